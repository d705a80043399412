/*
 * Routing entries record at construction whether a transform was given, so a later null guarded
 * pointer shows that transform was deleted.
 */
#include "Protocol/RoutingInfo.h"

#include "Transforms/TTransform.h"

RoutingInfo::RoutingInfo(QObject *parent)
    : QObject(parent)
{
}

RoutingInfo::RoutingInfo(int structure, TTransform *transform, const QString &queryMessage)
    : QObject(nullptr)
    , m_nStructIndex(structure)
    , m_pTransform(transform)
    , m_bHadTransform(transform != nullptr)
    , m_queryMessage(queryMessage)
{
}
