/*
 * Sends commands to one device over UDP and passes its replies to a worker thread that pairs them
 * with waiting messages. writeData() sends immediate messages itself and enqueues those that wait
 * for an answer in m_MessagesToSendQueue, which the worker drains. Incoming datagrams are filtered
 * by sender, stripped of a trailing CR and ';', put in m_ReceivedMessagesQueue and announced with
 * replyReady(). Both queues are shared with the worker and capped, and two burst counters
 * summarise dropped replies and refused datagrams in one warning each instead of one per event.
 * open() must bind a socket before anything is sent; close() stops the worker's processing and
 * defers the socket's deletion.
 */
#include "Interface/IUDPClient.h"

#include "Interface/ILog.h"
#include "Interface/IUDPClientThread.h"
#include "Protocol/PProtocol.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTime>
#include <QUdpSocket>

#include <limits>

// The refused-datagram report reads m_FirstRefusedSender and m_HostAddress, hence the lambda
// capturing this; the dropped-reply report needs only its count.
IUDPClient::IUDPClient()
    : m_DroppedReplies(&IUDPClient::reportDroppedReplies),
      m_RefusedDatagrams([this](int count) { reportRefusedDatagrams(count); })
{
    // The worker gets both queues before its thread starts.
    m_Worker.initializeThreadObjects(&m_MessagesToSendQueue, &m_ReceivedMessagesQueue);

    // Direct connections run each slot at once in the emitting thread instead of queuing it for
    // the worker's thread.
    connect(this, &IUDPClient::startMessageProcessing, &m_Worker, &IUDPClientThread::onStartMessageProcessing,
            Qt::DirectConnection);
    connect(this, &IUDPClient::quitMessageProcessing, &m_Worker, &IUDPClientThread::onQuitMessageProcessing,
            Qt::DirectConnection);
    connect(this, &IUDPClient::replyReady, &m_Worker, &IUDPClientThread::onReplyReady, Qt::DirectConnection);
    connect(&m_Worker, &IUDPClientThread::messageError, this, &IUDPClient::onMessageSendError,
            Qt::DirectConnection);
    connect(&m_Worker, &IUDPClientThread::messageTakenFromQueue, this, &IInterface::queuedMessageTaken,
            Qt::DirectConnection);
    m_Worker.start(QThread::InheritPriority);
}

IUDPClient::~IUDPClient()
{
    // Flushing logs the counts of a burst still pending so they are not lost.
    m_DroppedReplies.flush();
    m_RefusedDatagrams.flush();
    if (m_pUDPSocket) {
        // Cut from the slots first, so closing does not run stateChanged() and emit
        // quitMessageProcessing() before the worker is shut down.
        m_pUDPSocket->disconnect(this);
        m_pUDPSocket->close();
    }
    m_Worker.shutDown();
}

bool IUDPClient::open()
{
    qCDebug(lcInterface) << "UDPClient::   opening new socket";
    if (m_pUDPSocket)
        close();

    m_pUDPSocket = new QUdpSocket(this);
    // The array is reached directly, never through a proxy of the
    // application or of the system.
    m_pUDPSocket->setProxy(QNetworkProxy::NoProxy);
    connect(m_pUDPSocket, &QUdpSocket::readyRead, this, &IUDPClient::dataReady);
    connect(m_pUDPSocket, &QUdpSocket::errorOccurred, this, &IUDPClient::error);
    connect(m_pUDPSocket, &QUdpSocket::stateChanged, this, &IUDPClient::stateChanged);

    // Any IPv4 address and port 0 let the system choose the local port, which getLocalPort()
    // reports.
    const bool bound = m_pUDPSocket && m_pUDPSocket->bind(QHostAddress::AnyIPv4, 0);
    if (m_pUDPSocket) {
        qCDebug(lcInterface) << "UDPClient::   Socket is bound to address:" << m_pUDPSocket->localAddress();
        qCDebug(lcInterface) << "UDPClient::   Socket is bound to port:" << m_pUDPSocket->localPort();
    }
    return bound;
}

bool IUDPClient::close()
{
    qCDebug(lcInterface) << "IUDPClient::close, m_pUDPSocket = " << static_cast<void *>(m_pUDPSocket);
    // Stops the worker's processing even when there is no socket, and then returns false.
    if (m_Worker.isMessageProcessingActive())
        emit quitMessageProcessing();
    if (!m_pUDPSocket)
        return false;
    QUdpSocket *socket = m_pUDPSocket;
    // Cleared before closing, so anything running during close() sees no socket.
    m_pUDPSocket = nullptr;
    socket->disconnect(this);
    socket->close();
    // Deferred: close() may run inside the socket's own readyRead.
    socket->deleteLater();
    return true;
}

void IUDPClient::attach()
{
    if (!m_pUDPSocket)
        open();
}

void IUDPClient::release()
{
    close();
}

int IUDPClient::writeData(const char *data, uint length, WaitType waitType, const char *expected, int timeout)
{
    // Processing starts on the first write, even if this message is then dropped.
    if (!m_Worker.isMessageProcessingActive())
        emit startMessageProcessing();

    // Null, empty or over-long messages return 0; the length must fit an int for the QByteArray.
    if (!data || length == 0 || length > uint(std::numeric_limits<int>::max()))
        return 0;
    const QByteArray message(data, int(length));
    if (!m_pUDPSocket) {
        // A message that waits for an answer fails through the worker under its expected key
        // (empty when null), so the waiter hears of it; an immediate one just vanishes.
        if (waitType != SendImmediate)
            m_Worker.failLater(QByteArray(expected ? expected : ""));
        return 0;
    }

    switch (waitType) {
    case SendImmediate: {
        uint written = 0;
        onSendMessage(message, written);
        // Only immediate sends report bytes written; queued messages always return 0.
        return int(written);
    }
    case WaitForResponse:
    case WaitForMultiResponse:
    case WaitForResponseOnce:
        if (m_MessagesToSendQueue.size() >= MaxQueuedMessages) {
            // Warned once per overflow, not once per dropped message.
            if (!m_bQueueFullWarned)
                qCWarning(lcInterface).noquote()
                    << "IUDPClient: outgoing queue full (" + QString::number(MaxQueuedMessages) +
                           " messages); dropping messages, the first:"
                    << message.trimmed();
            m_bQueueFullWarned = true;
            m_Worker.failLater(QByteArray(expected ? expected : ""));
            return 0;
        }
        // Cleared on the first accepted message, so the next overflow warns again.
        m_bQueueFullWarned = false;
        m_MessagesToSendQueue.enqueue(UDPMessageItem(waitType, message, expected, timeout));
        return 0;
    default:
        // Every datagram waits for its answer; the other kinds have no
        // meaning here.
        qCWarning(lcInterface) << "IUDPClient: wait type" << int(waitType)
                               << "is not carried over UDP; message dropped";
        return 0;
    }
}

void IUDPClient::onSendMessage(const QByteArray &bytes, uint &bytesWritten)
{
    bytesWritten = 0;
    // Nothing is sent without a socket, a device address, or a port from 1 to 65535; a failed
    // writeDatagram() (-1) is reported as 0 bytes.
    if (!m_pUDPSocket || m_HostAddress.isNull() || m_nPort == 0 || m_nPort > 65535)
        return;
    const qint64 written = m_pUDPSocket->writeDatagram(bytes, m_HostAddress, quint16(m_nPort));
    bytesWritten = written < 0 ? 0 : uint(written);
}

bool IUDPClient::isFromDevice(const QHostAddress &sender) const
{
    return !m_HostAddress.isNull() && sender.isEqual(m_HostAddress, QHostAddress::ConvertV4MappedToIPv4);
}

void IUDPClient::dataReady()
{
    // Without a protocol the datagrams stay pending in the socket.
    if (!m_pUDPSocket || !m_pProtocol)
        return;
    // The socket is checked each round, so the loop stops once it has been cleared.
    while (m_pUDPSocket && m_pUDPSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_pUDPSocket->receiveDatagram();
        receiveDatagram(datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

void IUDPClient::receiveDatagram(const QByteArray &data, const QHostAddress &sender, quint16 senderPort)
{
    if (!m_pProtocol)
        return;
    if (!isFromDevice(sender)) {
        // A flood from a stranger is told once per burst, naming its first.
        if (m_RefusedDatagrams.pending() == 0)
            m_FirstRefusedSender = sender.toString() + QLatin1Char(':') + QString::number(senderPort);
        m_RefusedDatagrams.note();
        return;
    }
    QByteArray reply = data;
    // The CR goes before the ';': "VOL 3;\r" becomes "VOL 3", and a datagram of only ";\r" ends up
    // empty and is logged and dropped.
    if (reply.endsWith('\r'))
        reply.chop(1);
    if (reply.endsWith(';'))
        reply.chop(1);
    if (reply.isEmpty()) {
        qCDebug(lcInterface).noquote()
            << "UDPClient::   Response had zero size: " << data
            << "IPAddress: " + m_HostAddress.toString() + ":" + QString::number(m_nPort) +
                   " at TIME: " + QTime::currentTime().toString(QStringLiteral("H:mm:ss.zzz"));
        return;
    }
    queueReply(reply);
    emit replyReady();
}

void IUDPClient::queueReply(const QByteArray &reply)
{
    // At the cap the oldest reply gives way, so the newest are kept and the queue never holds more
    // than MaxQueuedReplies.
    if (m_ReceivedMessagesQueue.size() >= MaxQueuedReplies) {
        m_DroppedReplies.note();
        m_ReceivedMessagesQueue.dropOldest();
    }
    m_ReceivedMessagesQueue.enqueue(reply);
}

void IUDPClient::reportDroppedReplies(int count)
{
    qCWarning(lcInterface).noquote() << QStringLiteral(
                                            "IUDPClient: too many replies waiting (%1); dropped the "
                                            "oldest %2 of this burst")
                                            .arg(MaxQueuedReplies)
                                            .arg(count);
}

void IUDPClient::reportRefusedDatagrams(int count)
{
    qCWarning(lcInterface).noquote() << "UDPClient::   datagram from " + m_FirstRefusedSender +
                                            " refused: the device is " + m_HostAddress.toString() +
                                            QStringLiteral(" (%1 refused in this burst)").arg(count);
}

void IUDPClient::error(QAbstractSocket::SocketError socketError)
{
    // Only stored; nothing here acts on it.
    m_nSocketError = int(socketError);
}

void IUDPClient::stateChanged(QAbstractSocket::SocketState socketState)
{
    m_nSocketState = int(socketState);
    // A bound UDP socket stays in BoundState, so only closing or losing the socket stops the
    // worker's processing.
    if (socketState == QAbstractSocket::UnconnectedState || socketState == QAbstractSocket::ClosingState)
        emit quitMessageProcessing();
}

void IUDPClient::onMessageSendError(QByteArray)
{
    // Counts 1 to 12 and wraps: the thirteenth error brings the count back to 0.
    ++m_nMessageErrors;
    if (m_nMessageErrors > 12)
        m_nMessageErrors = 0;
}

void IUDPClient::announceInterfaceChanged(bool online)
{
    m_bStatus = online;
    // Any change of state, online or offline, starts the error count again.
    m_nMessageErrors = 0;
    emit interfaceStateChanged(online);
}

quint16 IUDPClient::getLocalPort() const
{
    // 0 when no socket is open.
    return m_pUDPSocket ? m_pUDPSocket->localPort() : 0;
}

int IUDPClient::getQueuedMessageCount() const
{
    return m_MessagesToSendQueue.size();
}

QString IUDPClient::getStatusLabel()
{
    return tr(" - Unknown State");
}

QString IUDPClient::getInterfaceName()
{
    return QStringLiteral("UDPClient Interface");
}

void IUDPClient::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
    // The worker holds the protocol guarded as well.
    m_Worker.setProtocol(protocol);
}
