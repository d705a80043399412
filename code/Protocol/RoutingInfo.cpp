#include "Protocol/RoutingInfo.h"

#include "Transforms/TTransform.h"

RoutingInfo::RoutingInfo(QObject *parent)
    : QObject(parent)
{
}

RoutingInfo::RoutingInfo(int structIndex, TTransform *transform, const QString &queryMessage)
    : QObject(nullptr)
    , m_nStructIndex(structIndex)
    , m_pTransform(transform)
    , m_bHadTransform(transform != nullptr)
    , m_sQueryMessage(queryMessage)
{
}

RoutingInfo::~RoutingInfo() = default;

TTransform *RoutingInfo::getTransform() const
{
    return m_pTransform.data();
}

bool RoutingInfo::isOrphaned() const
{
    return m_bHadTransform && m_pTransform.isNull();
}
