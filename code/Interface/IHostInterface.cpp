/*
 * Keeps a device's host address and port for a transport, and logs them with the protocol pointer
 * and the connection flag.
 */
#include "Interface/IHostInterface.h"

#include "Interface/ILog.h"
#include "Protocol/PProtocol.h"

#include <QDebug>

void IHostInterface::trace()
{
    qCDebug(lcInterface) << this << getInterfaceName() << getAddressString() << ":" << m_nPort
                         << static_cast<const void *>(m_pProtocol.data()) << m_bStatus;
}

QString IHostInterface::getAddressString()
{
    return m_HostAddress.toString();
}

void IHostInterface::setAddress(const QHostAddress &address)
{
    m_HostAddress = address;
}

void IHostInterface::setPort(uint port)
{
    m_nPort = port;
}
