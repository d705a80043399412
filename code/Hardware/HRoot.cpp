/*
 * Gives the tree's root node its fixed category name.
 */
#include "Hardware/HRoot.h"

HRoot::HRoot() = default;

QString HRoot::getNodeCategory()
{
    return QStringLiteral("Root");
}
