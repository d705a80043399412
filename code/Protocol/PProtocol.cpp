/*
 * Gives the base protocol its default behaviour. Most operations do nothing or report false, so a
 * subclass overrides only what its device speaks. The base holds a guarded pointer to one
 * transport and turns that transport's queuedMessageTaken signal into its own
 * transportQueueAdvanced; setInterface moves this connection whenever the transport changes.
 * queueMark and hasSent work as a pair: a caller takes a mark, then waits until the transport's
 * count of taken messages reaches it.
 */
#include "Protocol/PProtocol.h"

#include "Interface/IInterface.h"
#include "Protocol/PLog.h"

#include <QDebug>
#include <QScopedValueRollback>

PProtocol::PProtocol() : QObject(nullptr) {}

PProtocol::~PProtocol() = default;

bool PProtocol::send(TTransform *)
{
    return false;
}

bool PProtocol::sendPosition(TTransform *transform)
{
    // The rollback sets the flag only while send runs and restores it on every return path, so a
    // subclass reads isSendingPosition inside send to tell a position from an action.
    const QScopedValueRollback<bool> position(m_bSendingPosition, true);
    return send(transform);
}

bool PProtocol::receive(TTransform *)
{
    return false;
}

bool PProtocol::send(QList<TTransform *>)
{
    return false;
}

bool PProtocol::send(const QString &)
{
    return false;
}

bool PProtocol::receive(const QString &)
{
    return false;
}

bool PProtocol::readData(const QByteArray &, QString)
{
    return false;
}

void PProtocol::checkForSubscriptionResponseTimeout(QString) {}

QString PProtocol::getProtocolName()
{
    return QStringLiteral("----");
}

void PProtocol::setInterface(IInterface *transport)
{
    // Setting the same transport again returns here, so its signal is never connected twice.
    if (m_pInterface == transport)
        return;
    if (m_pInterface)
        disconnect(m_pInterface, &IInterface::queuedMessageTaken, this, &PProtocol::transportQueueAdvanced);
    m_pInterface = transport;
    if (transport)
        connect(transport, &IInterface::queuedMessageTaken, this, &PProtocol::transportQueueAdvanced);
}

bool PProtocol::hasQueuedMessages() const
{
    return m_pInterface && m_pInterface->getQueuedMessageCount() > 0;
}

quint64 PProtocol::queueMark() const
{
    // The mark counts every message taken plus every message still queued: with 10 taken and 3
    // queued it is 13, and hasSent(13) turns true once the transport has taken 13.
    return m_pInterface ? m_pInterface->getMessagesTaken() + quint64(m_pInterface->getQueuedMessageCount())
                        : 0;
}

bool PProtocol::hasSent(quint64 mark) const
{
    // An empty queue holds nothing of them, even where a new transport
    // counts afresh.
    return !m_pInterface || m_pInterface->getQueuedMessageCount() == 0 ||
           m_pInterface->getMessagesTaken() >= mark;
}

IInterface *PProtocol::getInterface() const
{
    return m_pInterface.data();
}

void PProtocol::setModel(MPanelHost *model)
{
    m_pModel = model;
}

void PProtocol::clearSubscriptions() {}

bool PProtocol::isSubscriptionSupported()
{
    return false;
}

void PProtocol::getMeterStatus(TTransform *) {}

QString PProtocol::getInterfaceAddress()
{
    // Without a transport there is no address to give.
    return m_pInterface ? m_pInterface->getAddressString() : QString();
}

bool PProtocol::onOnlineStateChanged(bool)
{
    return false;
}

bool PProtocol::getInterfaceStatus()
{
    return m_pInterface && m_pInterface->getStatus();
}

void PProtocol::disablePolling()
{
    // The signal is emitted only while a model is set, because the model is what connects it.
    if (m_pModel)
        emit pollingEnableRequested(false);
}

void PProtocol::trace()
{
    qCDebug(lcProtocol) << this << getProtocolName() << static_cast<QObject *>(m_pInterface.data());
}
