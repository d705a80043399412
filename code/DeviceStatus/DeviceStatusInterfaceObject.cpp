#include "DeviceStatus/DeviceStatusInterfaceObject.h"

#include "Protocol/PProtocol.h"

DeviceStatusInterfaceObject::DeviceStatusInterfaceObject(QObject *parent) : QObject(parent) {}

DeviceStatusInterfaceObject::~DeviceStatusInterfaceObject() = default;

void DeviceStatusInterfaceObject::setDeviceType(QString type)
{
    if (type == QLatin1String("KA24"))
        m_deviceType = DeviceTypeKA24;
    else if (type == QLatin1String("VXQ"))
        m_deviceType = DeviceTypeVXQ;
    else
        m_deviceType = DeviceTypeOther;
}

void DeviceStatusInterfaceObject::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
}

PProtocol *DeviceStatusInterfaceObject::getProtocol() const
{
    return m_pProtocol.data();
}
