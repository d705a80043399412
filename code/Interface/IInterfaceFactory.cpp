#include "Interface/IInterfaceFactory.h"

#include "Interface/ITcpClient.h"
#include "Interface/IUDPClient.h"

IInterfaceFactory::~IInterfaceFactory() = default;

IInterface *IInterfaceFactory::getInterface(const QString &key)
{
    if (key == QLatin1String("KA24"))
        return new IUDPClient;
    // "VXQ" and every other key: the device speaks text over TCP.
    return new ITcpClient;
}
