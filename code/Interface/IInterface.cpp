/*
 * Supplies the null transport's defaults: open and close fail, writes and reads move zero bytes,
 * and subscriptions are unsupported. The protocol and owner are held through guarded pointers,
 * which read as null once their objects are deleted.
 */
#include "Interface/IInterface.h"

#include "Hardware/HNode.h"
#include "Interface/ILog.h"
#include "Protocol/PProtocol.h"

#include <QDebug>

IInterface::IInterface() : QObject(nullptr) {}

IInterface::~IInterface() = default;

bool IInterface::open()
{
    return false;
}

bool IInterface::close()
{
    return false;
}

void IInterface::attach() {}

void IInterface::release() {}

int IInterface::writeData(const char *, uint, WaitType, const char *, int)
{
    return 0;
}

int IInterface::writePosition(const char *data, uint length, WaitType waitType, const char *expected,
                              int timeout)
{
    // Unless overridden, a position value is written exactly like any other message, so nothing
    // queued is replaced.
    return writeData(data, length, waitType, expected, timeout);
}

int IInterface::readData(char *, uint, char *, uint)
{
    return 0;
}

bool IInterface::waitOnWrite(int)
{
    return false;
}

void IInterface::sendStatus()
{
    // Emits the stored flag as it stands, whether or not it changed.
    emit interfaceStateChanged(m_bStatus);
}

QString IInterface::getStatusLabel()
{
    return QStringLiteral("?");
}

void IInterface::trace()
{
    qCDebug(lcInterface) << this << getInterfaceName();
}

QString IInterface::getInterfaceName()
{
    return QStringLiteral("Null Interface");
}

QString IInterface::getAddressString()
{
    return QString();
}

void IInterface::setAddress(const QHostAddress &) {}

void IInterface::setPort(uint) {}

int IInterface::getConnectionState()
{
    return 0;
}

void IInterface::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
}

bool IInterface::isSubscriptionSupportKnown()
{
    return false;
}

void IInterface::clearSubscriptions() {}

bool IInterface::supportsSubscriptions()
{
    return false;
}

void IInterface::setSupportsSubscriptions(bool) {}

void IInterface::startStatusTimer() {}

PProtocol *IInterface::getProtocol() const
{
    // Null once the protocol has been deleted, because the pointer is guarded.
    return m_pProtocol.data();
}

void IInterface::setOwner(HNode *owner)
{
    m_pOwner = owner;
}

HNode *IInterface::getOwner() const
{
    return m_pOwner.data();
}
