/*
 * Turns a display row's stored type and colour into the lower-case strings that the dashboard
 * views read.
 */
#include "DeviceStatus/Model/DeviceStatusInterfaceFeatureDisplayObject.h"

DeviceStatusInterfaceFeatureDisplayObject::DeviceStatusInterfaceFeatureDisplayObject(QObject *parent)
    : QObject(parent)
{
}

QString DeviceStatusInterfaceFeatureDisplayObject::getItemDisplayType() const
{
    switch (m_displayType) {
    case TypeIndicator:
        return QStringLiteral("typeIndicator");
    case TypeText:
        return QStringLiteral("typeText");
    case TypeError:
        return QStringLiteral("typeError");
    case TypeWarning:
        return QStringLiteral("typeWarning");
    case TypeHeader:
        return QStringLiteral("typeHeader");
    // A type set through the int setter to anything outside the five known values gives an empty
    // string.
    default:
        return QString();
    }
}

QString DeviceStatusInterfaceFeatureDisplayObject::getIndicatorColorValue() const
{
    switch (m_indicatorColor) {
    case Red:
        return QStringLiteral("red");
    case Orange:
        return QStringLiteral("orange");
    case Yellow:
        return QStringLiteral("yellow");
    case Gray:
        return QStringLiteral("gray");
    case Green:
        return QStringLiteral("green");
    }
    // Reached only when the stored colour holds a value outside the five enumerators.
    return QStringLiteral("black");
}
