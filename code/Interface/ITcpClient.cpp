#include "Interface/ITcpClient.h"

#include "Interface/ILog.h"
#include "Interface/ITcpClientThread.h"
#include "Protocol/PProtocol.h"
#include "Utilities/UDefaultTime.h"
#include "Utilities/UHostName.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkProxy>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTime>

#include <limits>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;

QString &pingProgramPath()
{
    static QString program = QStringLiteral("ping");
    return program;
}

bool isTerminator(char c)
{
    return c == '\r' || c == ';';
}

// Lets a closing connection send what it still holds without anyone waiting
// for it: the socket lives on by itself, under the application object so that
// it never outlives it, and goes once disconnected or when the grace ends.
void lingerUntilDisconnected(QTcpSocket *socket, int graceMs)
{
    QObject *keeper = QCoreApplication::instance();
    if (!keeper) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setParent(keeper);
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(graceMs, socket, [socket]() {
        socket->abort();
        socket->deleteLater();
    });
}
#ifdef Q_OS_UNIX
// A connection to a local port nobody listens on can be made with that same
// port as its own: the socket then talks to itself, never to a device.
bool isConnectedToItself(int descriptor)
{
    sockaddr_storage local;
    sockaddr_storage peer;
    socklen_t localLength = sizeof(local);
    socklen_t peerLength = sizeof(peer);
    std::memset(&local, 0, sizeof(local));
    std::memset(&peer, 0, sizeof(peer));
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
        ::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
        return false;
    return localLength == peerLength && std::memcmp(&local, &peer, localLength) == 0;
}
#endif
} // namespace

ITcpClient::ITcpClient()
    : m_RefusedMessages([this](int count) { reportRefusedMessages(count); }),
      m_DroppedReplies(&ITcpClient::reportDroppedReplies)
{
    m_Worker.initializeThreadObjects(&m_MessagesToSendQueue, &m_ReceivedMessagesQueue);

    connect(this, &ITcpClient::startMessageProcessing, &m_Worker, &ITcpClientThread::onStartMessageProcessing,
            Qt::DirectConnection);
    connect(this, &ITcpClient::quitMessageProcessing, &m_Worker, &ITcpClientThread::onQuitMessageProcessing,
            Qt::DirectConnection);
    connect(this, &ITcpClient::replyReady, &m_Worker, &ITcpClientThread::onReplyReady, Qt::DirectConnection);
    connect(&m_Worker, &ITcpClientThread::sendMessage, this, &ITcpClient::onSendMessage,
            Qt::DirectConnection);
    connect(&m_Worker, &ITcpClientThread::messageError, this, &ITcpClient::onMessageSendError,
            Qt::DirectConnection);
    connect(&m_Worker, &ITcpClientThread::messageTakenFromQueue, this, &IInterface::queuedMessageTaken,
            Qt::DirectConnection);
    connect(&m_Worker, &ITcpClientThread::replyAccepted, this, &ITcpClient::onReplyAccepted,
            Qt::DirectConnection);
    connect(&m_Worker, &ITcpClientThread::messageLost, this, &IInterface::messageLost, Qt::DirectConnection);
    m_Worker.start(QThread::InheritPriority);

    initializeState();

    m_RetryTimer.setSingleShot(false);
    m_RetryTimer.setInterval(m_nRetryInterval);
    connect(&m_RetryTimer, &QTimer::timeout, this, &ITcpClient::retry);

    m_HostStatusTimer.setSingleShot(true);
    m_HostStatusTimer.setInterval(m_nHostStatusInterval);
    connect(&m_HostStatusTimer, &QTimer::timeout, this, &ITcpClient::onHostStatusTimerTimesout);

    m_PingTimer.setSingleShot(true);
    m_PingTimer.setInterval(PingTimeoutMs);
    connect(&m_PingTimer, &QTimer::timeout, this, &ITcpClient::onPingTimeout);

    m_LinkCheckTimer.setSingleShot(true);
    m_LinkCheckTimer.setInterval(LinkCheckTimeoutMs);
    connect(&m_LinkCheckTimer, &QTimer::timeout, this, &ITcpClient::onLinkCheckTimeout);

    m_ConnectTimer.setSingleShot(true);
    connect(&m_ConnectTimer, &QTimer::timeout, this, &ITcpClient::onConnectAttemptTimeout);

    // The verdict comes from the exit status; the output is not needed.
    m_HostStatusProcess.setStandardOutputFile(QProcess::nullDevice());
    m_HostStatusProcess.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_HostStatusProcess, &QProcess::finished, this, &ITcpClient::onHostStatusProcessFinished);
    connect(&m_HostStatusProcess, &QProcess::errorOccurred, this, &ITcpClient::onHostStatusProcessError);
}

ITcpClient::~ITcpClient()
{
    m_RetryTimer.stop();
    m_HostStatusTimer.stop();
    m_PingTimer.stop();
    m_LinkCheckTimer.stop();
    m_ConnectTimer.stop();
    cancelReconnectAttempt();
    m_HostStatusProcess.disconnect(this);
    if (m_HostStatusProcess.state() != QProcess::NotRunning) {
        m_HostStatusProcess.kill();
        m_HostStatusProcess.waitForFinished(1000);
    }
    if (m_TcpSocket) {
        m_TcpSocket->disconnect(this);
        m_TcpSocket->abort();
    }
    m_RefusedMessages.flush();
    m_DroppedReplies.flush();
    m_Worker.shutDown();
}

void ITcpClient::initializeState()
{
    m_eConnectionState = Idle;
    m_nSocketState = 0;
    m_nSocketError = -1;
}

bool ITcpClient::open()
{
    qCDebug(lcInterface) << "ITcpClient::open, m_TcpSocket = " << static_cast<void *>(m_TcpSocket);
    if (m_TcpSocket)
        close();

    if (!UHostName::isDeviceAddress(m_HostAddress) || m_nPort == 0 || m_nPort > 65535) {
        qCWarning(lcInterface).noquote() << "ITcpClient: no valid device address and port to connect to:"
                                         << m_HostAddress.toString() + ":" + QString::number(m_nPort);
        return false;
    }

    // A new connection starts the state machine afresh, so the connection it
    // brings up counts as a first connection.
    initializeState();
    m_PendingBytes.clear();
    m_bDiscardingTail = false;

    m_TcpSocket = new QTcpSocket(this);
    // A device is reached directly: a proxy setting of the system would send
    // every attempt through each configured proxy in turn.
    m_TcpSocket->setProxy(QNetworkProxy::NoProxy);
    qCDebug(lcInterface) << "QTcpSocket object created.";
    setupSlots();
    return connectToServer();
}

void ITcpClient::setupSlots()
{
    connect(m_TcpSocket, &QTcpSocket::connected, this, &ITcpClient::onConnected);
    connect(m_TcpSocket, &QTcpSocket::disconnected, this, &ITcpClient::onDisconnected);
    connect(m_TcpSocket, &QTcpSocket::readyRead, this, &ITcpClient::dataReady);
    connect(m_TcpSocket, &QTcpSocket::errorOccurred, this, &ITcpClient::error);
    connect(m_TcpSocket, &QTcpSocket::stateChanged, this, &ITcpClient::stateChanged);
}

// One attempt, made in the background: an answer that is there at once (as on
// the loopback) brings the transport online before this returns; otherwise the
// attempt's end moves the state machine on later, and after the connect
// timeout the attempt is given up as the socket's own wait would give it up.
bool ITcpClient::connectToServer()
{
    QPointer<QTcpSocket> socket = m_TcpSocket;
    qCDebug(lcInterface).noquote() << "Sock connect (2?) - " + m_HostAddress.toString() + ":" +
                                          QString::number(m_nPort);
    // The attempt is under way from here, as the socket would report it.
    m_nSocketState = QAbstractSocket::ConnectingState;
    stateDispatcher();
    startConnectAttempt();
    // Signals delivered by the attempt may have closed this transport.
    if (!socket || socket != m_TcpSocket)
        return false;
    if (m_eConnectionState == Connecting && isConnectAttemptActive()) {
        qCDebug(lcInterface).noquote()
            << "Sock wait connect (2?) - " + QString::number(m_nConnectTimeout) + " ms";
        m_ConnectTimer.start(m_nConnectTimeout);
    }
    return isOnline();
}

bool ITcpClient::close()
{
    if (m_Worker.isMessageProcessingActive())
        emit quitMessageProcessing();

    QPointer<QTcpSocket> socket = m_TcpSocket;
    if (!socket) {
        m_RetryTimer.stop();
        m_HostStatusTimer.stop();
        return false;
    }

    const QAbstractSocket::SocketState socketState = socket->state();
    if (socketState == QAbstractSocket::HostLookupState || socketState == QAbstractSocket::ConnectingState) {
        // An attempt still under way has nothing to close cleanly.
        socket->abort();
    } else if (socketState != QAbstractSocket::UnconnectedState) {
        qCDebug(lcInterface) << "Sock disconnect";
        socket->disconnectFromHost();
        // Pending data gets a short grace in the background, then the
        // connection is cut; the transport is closed from here on.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState && socket == m_TcpSocket) {
            m_TcpSocket = nullptr;
            socket->disconnect(this);
            lingerUntilDisconnected(socket, CloseWaitMs);
        }
    }

    qCDebug(lcInterface) << "Sock close";
    if (socket && socket == m_TcpSocket)
        discardSocket();
    m_RetryTimer.stop();
    m_HostStatusTimer.stop();
    m_ConnectTimer.stop();
    stopLinkCheck();
    cancelReconnectAttempt();
    m_PendingBytes.clear();
    m_bDiscardingTail = false;
    m_eConnectionState = Idle;
    m_nSocketState = 0;
    m_nSocketError = -1;
    if (m_bStatus)
        announceInterfaceChanged(false);
    return true;
}

void ITcpClient::discardSocket()
{
    QTcpSocket *socket = m_TcpSocket;
    m_TcpSocket = nullptr;
    if (!socket)
        return;
    socket->disconnect(this);
    socket->close();
    // Deferred: close() may run inside one of the socket's own signals.
    socket->deleteLater();
}

void ITcpClient::attach()
{
    if (!m_TcpSocket)
        open();
}

void ITcpClient::release()
{
    close();
}

int ITcpClient::writeData(const char *data, uint length, WaitType waitType, const char *expected, int timeout)
{
    return write(data, length, waitType, expected, timeout, false);
}

int ITcpClient::writePosition(const char *data, uint length, WaitType waitType, const char *expected,
                              int timeout)
{
    return write(data, length, waitType, expected, timeout, true);
}

int ITcpClient::write(const char *data, uint length, WaitType waitType, const char *expected, int timeout,
                      bool position)
{
    if (!data || length == 0 || length > uint(std::numeric_limits<int>::max()))
        return 0;
    const QByteArray message(data, int(length));

    // Meter queries never reach a networked amplifier's proxy.
    if (m_bDropMeterQueries && message.startsWith("GL"))
        return 0;
    if (!m_TcpSocket)
        return 0;

    switch (waitType) {
    case SendImmediate: {
        uint written = 0;
        onSendMessage(message, written);
        return int(written);
    }
    case WaitForAck:
    case WaitForResponse:
    case NoWait: {
        MessageItem item(waitType, message, expected, timeout);
        // Only a set command that addresses a control's value holds a
        // position; anything else is sent as written.
        item.position = position && !setTarget(item).isEmpty();
        queueMessage(item);
        return 0;
    }
    default:
        qCWarning(lcInterface) << "ITcpClient: wait type" << int(waitType)
                               << "is not carried over TCP; message dropped";
        return 0;
    }
}

namespace {
bool isQuery(const MessageItem &item)
{
    return item.waitType == WaitForResponse;
}

// A level request: its reply reaches every meter of the card slot it names.
bool isLevelRequest(const MessageItem &item)
{
    return isQuery(item) && item.message.startsWith("GL ");
}

// A group's level or setting: it moves its members as well.
bool isGroupSet(const MessageItem &item)
{
    return item.message.startsWith("SG ") || item.message.startsWith("SN ");
}
} // namespace

// The control a set command addresses: what stands before its value, the
// last '=' of "SA "label">i=v", "SA"channel">i=v" and "MA "label">i=v", the
// comma of "SG a,v" and "SN a,v". Anything else addresses no control whose
// waiting value a newer one may take over: queries, "SS n " (a recall), "MA"
// without a value and the pieces of a pass-through text.
QByteArray ITcpClient::setTarget(const MessageItem &item)
{
    if (item.waitType == WaitForResponse || !item.expected.isEmpty())
        return {};
    const QByteArray &message = item.message;
    if (!message.endsWith('\r'))
        return {};
    if (message.startsWith("SA") || message.startsWith("MA")) {
        const int opening = message.indexOf('"');
        if (opening != 2 && !(opening == 3 && message.at(2) == ' '))
            return {};
        const int closing = message.indexOf('"', opening + 1);
        const int equals = message.lastIndexOf('=');
        if (closing < 0 || equals < closing)
            return {};
        return message.left(equals + 1);
    }
    if (message.startsWith("SG ") || message.startsWith("SN ")) {
        const int comma = message.indexOf(',');
        if (comma <= 3)
            return {};
        return message.left(comma + 1);
    }
    return {};
}

// A level request that already waits is not queued again: its reply serves
// whoever asks now as well.
//
// A position for a control that already has positions waiting takes over the
// newest of them, in its place, unless something it may not pass stands
// between them: a control keeps at most the first position that waits for it
// there and its newest one, so a drag holds no more than two entries however
// long it lasts, its last value goes out at the place of the values it
// replaced, and the counts stay as they are (the polling walk's marks hold).
// An action (a button's press or release, a recall, a pass-through text) is
// never replaced: each one reaches the device, in the order written.
//
// When the queue is full a query is refused, while a command takes the place
// of the oldest waiting query (the user's own commands never lose their room
// to polling) or, with no query waiting, the position its control still has
// waiting: the newest position of a control is never refused.
void ITcpClient::queueMessage(MessageItem item)
{
    item.number = ++m_nMessageNumbers;
    m_nLastQueuedNumber = item.number;
    if (isLevelRequest(item) && m_MessagesToSendQueue.contains([&item](const MessageItem &waiting) {
            return waiting.message == item.message && waiting.expected == item.expected &&
                   waiting.waitType == item.waitType;
        }))
        return;
    const QList<int> positions = replaceablePositions(item);
    if (positions.size() >= WaitingSetsPerControl) {
        replaceQueued(positions.last(), item);
        return;
    }
    if (m_MessagesToSendQueue.size() >= MaxQueuedMessages &&
        (isQuery(item) || !m_Worker.dropQueuedMessage(isQuery))) {
        if (!positions.isEmpty()) {
            replaceQueued(positions.last(), item);
            return;
        }
        noteRefusedMessage(item.message);
        return;
    }
    m_MessagesToSendQueue.enqueue(item);
}

// The messages go out in the order of their numbers: a position that takes
// an older one's place goes out there, and takes its number too.
void ITcpClient::replaceQueued(int index, MessageItem item)
{
    item.number = m_MessagesToSendQueue.items().at(index).number;
    m_nLastQueuedNumber = item.number;
    m_MessagesToSendQueue.replaceAt(index, item);
}

// Oldest first, the waiting positions of the item's control behind the last
// message the item may not pass. Queries never stand in the way (a poll's
// reply then shows the newer value); an action, a recall or a pass-through
// text always does. Another control's position does only where one of the
// two sets a group's level or setting, which moves its members: the group's
// and its members' values reach the device in the order written.
QList<int> ITcpClient::replaceablePositions(const MessageItem &item) const
{
    if (!item.position)
        return {};
    const QByteArray target = setTarget(item);
    const QQueue<MessageItem> &waiting = m_MessagesToSendQueue.items();
    QList<int> found;
    for (int i = int(waiting.size()) - 1; i >= 0; --i) {
        const MessageItem &other = waiting.at(i);
        if (isQuery(other))
            continue;
        if (other.position && other.message.startsWith(target) && setTarget(other) == target) {
            found.prepend(i);
            continue;
        }
        if (!other.position || isGroupSet(item) || isGroupSet(other))
            break;
    }
    return found;
}

void ITcpClient::noteRefusedMessage(const QByteArray &message)
{
    if (m_RefusedMessages.pending() == 0)
        m_FirstRefusedMessage = message.trimmed();
    m_RefusedMessages.note();
}

void ITcpClient::reportRefusedMessages(int count)
{
    qCWarning(lcInterface).noquote()
        << QStringLiteral(
               "ITcpClient: outgoing queue full (%1 messages); dropped %2 of this burst, the first:")
               .arg(MaxQueuedMessages)
               .arg(count)
        << m_FirstRefusedMessage;
}

void ITcpClient::reportDroppedReplies(int count)
{
    qCWarning(lcInterface).noquote()
        << QStringLiteral("ITcpClient: too many replies waiting (%1); dropped the oldest %2 of this burst")
               .arg(MaxQueuedReplies)
               .arg(count);
}

int ITcpClient::readData(char *, uint, char *, uint)
{
    return 0;
}

bool ITcpClient::waitOnWrite(int ms)
{
    qCDebug(lcInterface).noquote() << "Waiting for write - " + QString::number(ms) + " ms";
    if (!m_TcpSocket)
        return false;
    return m_TcpSocket->waitForBytesWritten(ms);
}

void ITcpClient::onSendMessage(QByteArray bytes, uint &bytesWritten)
{
    bytesWritten = 0;
    if (m_TcpSocket) {
        const qint64 written = m_TcpSocket->write(bytes);
        bytesWritten = written < 0 ? 0 : uint(written);
        // The socket would hand the bytes on only when the event loop turns
        // again, while the reply timer runs from now: after a busy stretch of
        // the GUI thread the message would time out before it had even left,
        // and go out a second time close behind the first.
        if (written > 0)
            m_TcpSocket->flush();
    }
    if (!m_HostStatusTimer.isActive())
        m_HostStatusTimer.start(m_nHostStatusInterval);
}

// Only consecutive failures count against the link: an answer shows it works.
void ITcpClient::onReplyAccepted()
{
    m_nMessageErrors = 0;
}

void ITcpClient::onMessageSendError(QByteArray)
{
    ++m_nMessageErrors;
    // A silent device produces no socket event: the reset must not wait for one.
    if (m_eConnectionState == Online && m_nMessageErrors >= MessageErrorLimit)
        scheduleStateMachine();
}

void ITcpClient::dataReady()
{
    if (!m_TcpSocket || !m_pProtocol)
        return;
    receiveData(m_TcpSocket->readAll());
}

void ITcpClient::receiveData(const QByteArray &chunk)
{
    if (!m_pProtocol || chunk.isEmpty())
        return;

    QByteArray core = chunk;
    if (core.endsWith('\r'))
        core.chop(1);
    if (core.endsWith(';'))
        core.chop(1);
    // Anything beyond a bare terminator shows the device is alive.
    if (!core.isEmpty()) {
        m_HostStatusTimer.stop();
        stopLinkCheck();
    }

    if (frameReceivedData(chunk) > 0)
        emit replyReady();
}

// Replies end at ';' or CR; the ACK and NAK bytes stand alone. Only complete
// replies are queued: a partial one waits in the buffer for the rest.
int ITcpClient::frameReceivedData(const QByteArray &chunk)
{
    int queued = 0;
    QByteArray incoming = chunk;
    if (m_bDiscardingTail) {
        // The rest of an oversized reply is skipped up to its terminator.
        int end = 0;
        while (end < incoming.size() && !isTerminator(incoming.at(end)))
            ++end;
        if (end == incoming.size())
            return 0;
        m_bDiscardingTail = false;
        incoming.remove(0, end + 1);
    }
    const int scannedBefore = m_PendingBytes.size();
    m_PendingBytes.append(incoming);
    const int size = m_PendingBytes.size();
    const char *bytes = m_PendingBytes.constData();

    int pos = 0;
    while (pos < size) {
        const char c = bytes[pos];
        if (c == Ack || c == Nak) {
            queueReply(QByteArray(1, c));
            ++queued;
            ++pos;
            continue;
        }
        if (isTerminator(c)) {
            ++pos;
            continue;
        }
        // The pending tail held no terminator: search only the new bytes.
        int end = pos == 0 ? qMax(pos, scannedBefore) : pos;
        while (end < size && !isTerminator(bytes[end]))
            ++end;
        if (end == size)
            break;
        queueReply(m_PendingBytes.mid(pos, end - pos));
        ++queued;
        pos = end + 1;
    }
    m_PendingBytes.remove(0, pos);

    if (m_PendingBytes.size() > MaxPendingBytes) {
        qCWarning(lcInterface).noquote() << "ITcpClient: " + m_HostAddress.toString() +
                                                " sent more than 64 KiB without a terminator; dropped " +
                                                QString::number(m_PendingBytes.size()) + " bytes";
        m_PendingBytes.clear();
        m_bDiscardingTail = true;
    }
    return queued;
}

void ITcpClient::queueReply(const QByteArray &reply)
{
    if (m_ReceivedMessagesQueue.size() >= MaxQueuedReplies) {
        m_DroppedReplies.note();
        m_ReceivedMessagesQueue.dropOldest();
    }
    m_ReceivedMessagesQueue.enqueue(reply);
}

void ITcpClient::onConnected()
{
    qCDebug(lcInterface) << "Client connected.";
    m_PendingBytes.clear();
    m_bDiscardingTail = false;
    m_nSocketState = QAbstractSocket::ConnectedState;
    stateDispatcher();
}

void ITcpClient::onDisconnected()
{
    qCDebug(lcInterface) << "Client disconnected.";
    m_nSocketState = QAbstractSocket::UnconnectedState;
    stateDispatcher();
}

void ITcpClient::stateChanged(QAbstractSocket::SocketState socketState)
{
    m_nSocketState = int(socketState);
    m_nSocketError = -1;
    stateDispatcher();
    if (socketState == QAbstractSocket::UnconnectedState && m_TcpSocket)
        m_RetryTimer.start(m_nRetryInterval);
}

void ITcpClient::error(QAbstractSocket::SocketError socketError)
{
    // An offline device fails every reconnect attempt: only the first failure
    // since the connection was last up is logged, and as information: a
    // refused or unreachable device is a normal event of the network.
    if (m_bStatus || !m_bOfflineErrorLogged)
        qCInfo(lcInterface).noquote()
            << "Socket error" << int(socketError) << QTime::currentTime().toString(QStringLiteral("mm:ss.z"))
            << peerText();
    m_bOfflineErrorLogged = true;
    m_nSocketError = int(socketError);
    stateDispatcher();
}

void ITcpClient::announceInterfaceChanged(bool online)
{
    const bool changed = m_bStatus != online;
    m_bStatus = online;
    m_nMessageErrors = 0;
    if (online) {
        m_bOfflineErrorLogged = false;
        m_bRetryTraced = false;
        if (changed)
            qCInfo(lcInterface).noquote() << "ITcpClient: connected to" << peerText();
    } else {
        stopLinkCheck();
        if (changed)
            qCInfo(lcInterface).noquote() << "ITcpClient: lost the connection to" << peerText();
    }
    emit interfaceStateChanged(online);
}

QString ITcpClient::peerText() const
{
    return m_HostAddress.toString() + QLatin1Char(':') + QString::number(m_nPort);
}

void ITcpClient::scheduleStateMachine()
{
    if (m_bStateMachineScheduled)
        return;
    m_bStateMachineScheduled = true;
    QTimer::singleShot(0, this, &ITcpClient::runStateMachine);
}

void ITcpClient::runStateMachine()
{
    m_bStateMachineScheduled = false;
    stateDispatcher();
}

void ITcpClient::stateDispatcher()
{
    switch (m_eConnectionState) {
    case Idle:
        if (m_nSocketState == QAbstractSocket::HostLookupState ||
            m_nSocketState == QAbstractSocket::ConnectingState)
            m_eConnectionState = Connecting;
        break;

    case Connecting:
        if (m_nSocketState == QAbstractSocket::ConnectedState) {
            m_eConnectionState = Online;
            m_ConnectTimer.stop();
            m_HostStatusTimer.start(m_nHostStatusInterval);
            announceInterfaceChanged(true);
            emit startMessageProcessing();
            emit connectionActive();
        } else if (m_nSocketState == QAbstractSocket::UnconnectedState) {
            m_eConnectionState = Reconnecting;
            m_ConnectTimer.stop();
            m_RetryTimer.start(m_nRetryInterval);
            announceInterfaceChanged(false);
        }
        break;

    case Online:
        if (m_nMessageErrors >= MessageErrorLimit) {
            m_eConnectionState = Resetting;
            m_nMessageErrors = 0;
            emit quitMessageProcessing();
            // The disconnection follows at once instead of on a socket event
            // that a silent device never causes.
            scheduleStateMachine();
        } else if (m_nSocketError == QAbstractSocket::RemoteHostClosedError) {
            m_eConnectionState = Reconnecting;
            m_RetryTimer.start(m_nRetryInterval);
            announceInterfaceChanged(false);
            emit quitMessageProcessing();
        } else if (m_nSocketState == QAbstractSocket::UnconnectedState) {
            m_eConnectionState = Idle;
            announceInterfaceChanged(false);
            emit quitMessageProcessing();
        }
        break;

    case Reconnecting:
        if (m_nSocketState == QAbstractSocket::ConnectedState) {
            m_eConnectionState = Online;
            m_HostStatusTimer.start(m_nHostStatusInterval);
            m_RetryTimer.stop();
            announceInterfaceChanged(true);
            emit startMessageProcessing();
            // A restored connection may lead to a restarted or replaced
            // device: it is probed again like a new one.
            emit connectionActive();
        } else if (!m_TcpSocket) {
            m_eConnectionState = Idle;
        }
        break;

    case Resetting: {
        m_eConnectionState = Reconnecting;
        if (m_TcpSocket && m_TcpSocket->state() != QAbstractSocket::UnconnectedState) {
            qCDebug(lcInterface) << "Sock disconnect (2)";
            // Cut at once: a clean close would wait on a peer that may never answer.
            m_TcpSocket->abort();
        } else {
            qCDebug(lcInterface) << "Sock state == QAbstractSocket::UnconnectedState";
        }
        m_RetryTimer.start(m_nRetryInterval);
        m_nSocketError = -1;
        announceInterfaceChanged(false);
        break;
    }
    }
}

void ITcpClient::retry()
{
    if (!m_TcpSocket || m_bStatus)
        return;
    if (!UHostName::isDeviceAddress(m_HostAddress)) {
        if (!m_bRetryTraced)
            qCWarning(lcInterface).noquote()
                << "ITcpClient: no valid device address to reconnect to:" << peerText();
        m_bRetryTraced = true;
        return;
    }
    QPointer<QTcpSocket> socket = m_TcpSocket;
    const bool trace = !m_bRetryTraced;
    m_bRetryTraced = true;
    if (trace)
        qCDebug(lcInterface).noquote()
            << "Sock connect - " + m_HostAddress.toString() + ":" + QString::number(m_nPort);
    // An attempt still under way from the last round is given up first.
    cancelReconnectAttempt();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    if (!socket || socket != m_TcpSocket)
        return;
    startConnectAttempt();
}

// Exactly one connection attempt, without waiting. The socket's own connect
// tries a refused address a second time, so where the platform allows the
// attempt is made here and the connection handed to the socket; its reports
// then move the state machine on (a connection stops the retry timer).
void ITcpClient::startConnectAttempt()
{
#ifdef Q_OS_UNIX
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof(storage));
    socklen_t length = 0;
    bool isIPv4 = false;
    const quint32 ipv4 = m_HostAddress.toIPv4Address(&isIPv4);
    if (isIPv4) {
        auto *address = reinterpret_cast<sockaddr_in *>(&storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(quint16(m_nPort));
        address->sin_addr.s_addr = htonl(ipv4);
        length = sizeof(sockaddr_in);
    } else {
        auto *address = reinterpret_cast<sockaddr_in6 *>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(quint16(m_nPort));
        const Q_IPV6ADDR ipv6 = m_HostAddress.toIPv6Address();
        std::memcpy(&address->sin6_addr, &ipv6, sizeof(ipv6));
        length = sizeof(sockaddr_in6);
    }
    const int descriptor = ::socket(storage.ss_family, SOCK_STREAM, 0);
    if (descriptor >= 0) {
        ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
        int result;
        do {
            result = ::connect(descriptor, reinterpret_cast<sockaddr *>(&storage), length);
        } while (result < 0 && errno == EINTR);
        if (result == 0 && !isConnectedToItself(descriptor)) {
            adoptConnection(descriptor);
            return;
        }
        if (result == 0)
            errno = ECONNREFUSED;
        if (errno == EINPROGRESS) {
            m_nAttemptDescriptor = descriptor;
            // A peer on this machine has usually answered already: take the
            // outcome now, without waiting for it.
            pollfd outcome{descriptor, POLLOUT, 0};
            if (::poll(&outcome, 1, 0) > 0) {
                finishConnectAttempt();
                return;
            }
            m_pAttemptNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
            connect(m_pAttemptNotifier, &QSocketNotifier::activated, this,
                    &ITcpClient::onConnectAttemptReady);
            return;
        }
        const int failure = errno;
        ::close(descriptor);
        connectAttemptFailed(failure == ECONNREFUSED ? QAbstractSocket::ConnectionRefusedError
                                                     : QAbstractSocket::NetworkError);
        return;
    }
#endif
    m_TcpSocket->connectToHost(m_HostAddress, quint16(m_nPort), QIODevice::ReadWrite);
}

bool ITcpClient::isConnectAttemptActive() const
{
    if (m_nAttemptDescriptor >= 0)
        return true;
    if (!m_TcpSocket)
        return false;
    const QAbstractSocket::SocketState socketState = m_TcpSocket->state();
    return socketState == QAbstractSocket::HostLookupState || socketState == QAbstractSocket::ConnectingState;
}

void ITcpClient::onConnectAttemptReady()
{
    finishConnectAttempt();
}

void ITcpClient::finishConnectAttempt()
{
#ifdef Q_OS_UNIX
    const int descriptor = int(m_nAttemptDescriptor);
    m_nAttemptDescriptor = -1;
    if (m_pAttemptNotifier) {
        m_pAttemptNotifier->setEnabled(false);
        m_pAttemptNotifier->deleteLater();
        m_pAttemptNotifier = nullptr;
    }
    if (descriptor < 0)
        return;
    int failure = 0;
    socklen_t length = sizeof(failure);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &failure, &length) < 0)
        failure = errno;
    if (failure == 0 && isConnectedToItself(descriptor))
        failure = ECONNREFUSED;
    if (failure == 0) {
        adoptConnection(descriptor);
        return;
    }
    ::close(descriptor);
    connectAttemptFailed(failure == ECONNREFUSED ? QAbstractSocket::ConnectionRefusedError
                         : failure == ETIMEDOUT  ? QAbstractSocket::SocketTimeoutError
                                                 : QAbstractSocket::NetworkError);
#endif
}

// A failed attempt of open() ends as the socket's own connect would end: with
// the unconnected state, which starts reconnecting. A failed reconnect attempt
// only leaves the retry timer to try again.
void ITcpClient::connectAttemptFailed(QAbstractSocket::SocketError socketError)
{
    error(socketError);
    if (m_eConnectionState != Connecting || !m_TcpSocket)
        return;
    m_nSocketState = QAbstractSocket::UnconnectedState;
    m_nSocketError = -1;
    stateDispatcher();
}

// The connect timeout of open() ran out with the attempt still under way.
void ITcpClient::onConnectAttemptTimeout()
{
    if (m_eConnectionState != Connecting || !m_TcpSocket)
        return;
    cancelReconnectAttempt();
    const QAbstractSocket::SocketState socketState = m_TcpSocket->state();
    if (socketState == QAbstractSocket::HostLookupState || socketState == QAbstractSocket::ConnectingState)
        m_TcpSocket->abort();
    if (m_TcpSocket && m_eConnectionState == Connecting)
        connectAttemptFailed(QAbstractSocket::SocketTimeoutError);
}

void ITcpClient::adoptConnection(qintptr descriptor)
{
    if (!m_TcpSocket || m_bStatus) {
#ifdef Q_OS_UNIX
        ::close(int(descriptor));
#endif
        return;
    }
    m_PendingBytes.clear();
    m_bDiscardingTail = false;
    m_ConnectTimer.stop();
    // The socket reports the connected state, which brings the client online.
    if (!m_TcpSocket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                          QIODevice::ReadWrite)) {
#ifdef Q_OS_UNIX
        ::close(int(descriptor));
#endif
        return;
    }
    if (m_eConnectionState != Online && m_TcpSocket) {
        m_nSocketState = QAbstractSocket::ConnectedState;
        stateDispatcher();
    }
}

void ITcpClient::cancelReconnectAttempt()
{
    if (m_pAttemptNotifier) {
        m_pAttemptNotifier->setEnabled(false);
        m_pAttemptNotifier->deleteLater();
        m_pAttemptNotifier = nullptr;
    }
#ifdef Q_OS_UNIX
    if (m_nAttemptDescriptor >= 0)
        ::close(int(m_nAttemptDescriptor));
#endif
    m_nAttemptDescriptor = -1;
}

void ITcpClient::onHostStatusTimerTimesout()
{
    // A closed transport has no device to watch.
    if (!m_TcpSocket)
        return;
    // With subscriptions nothing is polled, so a device that stays connected
    // but answers nothing would go unnoticed: the probe must be answered.
    if (isOnline() && supportsSubscriptions()) {
        startLinkCheck();
        return;
    }
    if (m_HostStatusProcess.state() != QProcess::NotRunning) {
        m_HostStatusTimer.start(m_nHostStatusInterval);
        return;
    }
    const QString address = m_HostAddress.toString();
    if (m_HostAddress.isNull() || address.isEmpty() || address.startsWith(QLatin1Char('-'))) {
        qCWarning(lcInterface).noquote() << "ITcpClient: no valid address to ping:" << address;
        m_HostStatusTimer.start(m_nHostStatusInterval);
        return;
    }
    m_HostStatusProcess.start(pingProgram(), pingArguments(address), QIODevice::ReadOnly);
    m_PingTimer.start(PingTimeoutMs);
}

void ITcpClient::onHostStatusProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_PingTimer.stop();
    judgeHostStatus(exitStatus == QProcess::NormalExit && exitCode == 0);
}

void ITcpClient::onHostStatusProcessError(QProcess::ProcessError processError)
{
    if (processError != QProcess::FailedToStart)
        return; // a crash or kill also ends in finished()
    m_PingTimer.stop();
    qCWarning(lcInterface).noquote() << "ITcpClient: cannot run" << pingProgram() << "-"
                                     << m_HostStatusProcess.errorString();
    judgeHostStatus(false);
}

void ITcpClient::onPingTimeout()
{
    if (m_HostStatusProcess.state() != QProcess::NotRunning)
        m_HostStatusProcess.kill();
}

void ITcpClient::judgeHostStatus(bool reachable)
{
    emit hostStatusChecked(reachable);
    if (!m_TcpSocket)
        return;
    if (!reachable) {
        // A write on a broken connection makes the socket report it.
        qCDebug(lcInterface).noquote()
            << "Host " + m_HostAddress.toString() + " does not answer a ping; probing the connection";
        writeData("SUB\r", 4, SendImmediate, "SUB", 200);
    }
    if (m_TcpSocket)
        m_HostStatusTimer.start(m_nHostStatusInterval);
}

void ITcpClient::startLinkCheck()
{
    if (m_LinkCheckTimer.isActive())
        return;
    m_nLinkCheckAttempts = 0;
    sendLinkProbe();
}

void ITcpClient::sendLinkProbe()
{
    ++m_nLinkCheckAttempts;
    m_LinkCheckTimer.start(LinkCheckTimeoutMs);
    writeData("SUB\r", 4, SendImmediate, "SUB", LinkCheckTimeoutMs);
}

void ITcpClient::stopLinkCheck()
{
    m_LinkCheckTimer.stop();
    m_nLinkCheckAttempts = 0;
}

void ITcpClient::onLinkCheckTimeout()
{
    if (!m_TcpSocket || !isOnline())
        return;
    if (m_nLinkCheckAttempts < LinkCheckAttempts) {
        sendLinkProbe();
        return;
    }
    // A device that goes silent is a normal event of the network.
    qCInfo(lcInterface).noquote() << "ITcpClient: the device at" << peerText() << "answered none of"
                                  << LinkCheckAttempts << "probes; resetting the connection";
    m_nLinkCheckAttempts = 0;
    resetLink();
}

// Resets the connection as repeated message errors do.
void ITcpClient::resetLink()
{
    m_nMessageErrors = qMax(m_nMessageErrors, int(MessageErrorLimit));
    stateDispatcher();
}

void ITcpClient::setPingProgram(const QString &program)
{
    pingProgramPath() = program.isEmpty() ? QStringLiteral("ping") : program;
}

QString ITcpClient::pingProgram()
{
    return pingProgramPath();
}

QStringList ITcpClient::pingArguments(const QString &address)
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-w"), QStringLiteral("2000"), address};
#elif defined(Q_OS_DARWIN)
    return {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"),
            QStringLiteral("-t"), QStringLiteral("2"),  address};
#else
    return {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"),
            QStringLiteral("-W"), QStringLiteral("2"),  address};
#endif
}

namespace {
UDefaultTime g_defaultHostStatusInterval(ITcpClient::HostStatusIntervalMs);
} // namespace

void ITcpClient::setDefaultHostStatusInterval(int ms)
{
    g_defaultHostStatusInterval.set(ms);
}

int ITcpClient::defaultHostStatusInterval()
{
    return g_defaultHostStatusInterval.get();
}

void ITcpClient::setHostStatusInterval(int ms)
{
    m_nHostStatusInterval = qMax(1, ms);
    m_HostStatusTimer.setInterval(m_nHostStatusInterval);
}

namespace {
UDefaultTime g_defaultRetryInterval(ITcpClient::RetryIntervalMs);
} // namespace

void ITcpClient::setDefaultRetryInterval(int ms)
{
    g_defaultRetryInterval.set(ms);
}

int ITcpClient::defaultRetryInterval()
{
    return g_defaultRetryInterval.get();
}

void ITcpClient::setRetryInterval(int ms)
{
    m_nRetryInterval = qMax(1, ms);
    m_RetryTimer.setInterval(m_nRetryInterval);
}

int ITcpClient::getQueuedMessageCount() const
{
    return m_MessagesToSendQueue.size();
}

int ITcpClient::getReceivedReplyCount() const
{
    return m_ReceivedMessagesQueue.size();
}

QString ITcpClient::getStatusLabel()
{
    switch (m_eConnectionState) {
    case Idle:
        return tr(" - Offline - Idle");
    case Connecting:
        return tr(" - Offline - Connecting");
    case Online:
        return tr(" - Online - Running");
    case Reconnecting:
        return tr(" - Offline - Reconnecting");
    case Resetting:
        return tr(" - Offline - Resetting");
    }
    return tr(" - Unknown State");
}

QString ITcpClient::getInterfaceName()
{
    return QStringLiteral("TcpClient Interface");
}

int ITcpClient::getConnectionState()
{
    return m_eConnectionState;
}

void ITcpClient::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
    // The worker holds the protocol guarded as well.
    m_Worker.setProtocol(protocol);
}

bool ITcpClient::isSubscriptionSupportKnown()
{
    return m_bSubscriptionSupportKnown;
}

void ITcpClient::clearSubscriptions()
{
    if (!m_pProtocol)
        return;
    m_bSubscriptionSupportKnown = false;
    // Until the next probe is answered the device is dispatched as one that
    // takes no subscriptions: every message waits for its own answer.
    m_bSupportsSubscriptions = false;
    m_Worker.setSupportsSubscriptions(false);
    if (m_nSocketState != QAbstractSocket::UnconnectedState)
        m_pProtocol->clearSubscriptions();
    else
        m_pProtocol->onOnlineStateChanged(false);
}

bool ITcpClient::supportsSubscriptions()
{
    return m_bSubscriptionSupportKnown && m_bSupportsSubscriptions;
}

void ITcpClient::setSupportsSubscriptions(bool supported)
{
    m_bSupportsSubscriptions = supported;
    m_bSubscriptionSupportKnown = true;
    m_Worker.setSupportsSubscriptions(supported);
}

void ITcpClient::startStatusTimer()
{
    if (!m_HostStatusTimer.isActive())
        m_HostStatusTimer.start(m_nHostStatusInterval);
}
