/*
 * Accepts one TCP client on a configured port, stops listening once it has that client, and passes
 * each chunk it sends to the protocol while counting the bytes against a limit. open() creates the
 * QTcpServer and wires its signals only once, and newConnection() adopts the first socket and
 * refuses the rest. readyRead() and disconnected() share the byte count and failure flags.
 * disconnected() reads any leftover bytes, asks on Linux through a duplicated descriptor whether
 * the peer reset the connection, then emits connectionClose(), and listens again only when
 * m_bRelisten is set. close() releases the watch descriptor, then the client socket, then the
 * server.
 */
#include "Interface/ITcpServer.h"

#include "Interface/ILog.h"
#include "Protocol/PProtocol.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
QString peerText(const QTcpSocket *socket)
{
    QHostAddress address = socket->peerAddress();
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        address = QHostAddress(ipv4); // the dual-stack listener reports "::ffff:a.b.c.d"
    return address.toString() + QLatin1Char(':') + QString::number(socket->peerPort());
}
} // namespace

ITcpServer::ITcpServer() = default;

ITcpServer::~ITcpServer()
{
    close();
}

// Because the server is created only once, a repeated open() does not connect the signals twice
// and goes straight to openServer().
bool ITcpServer::open()
{
    qCDebug(lcInterface) << "ITcpServer::open()";
    if (!m_pTcpServer) {
        m_pTcpServer = new QTcpServer(this);
        connect(m_pTcpServer, &QTcpServer::newConnection, this, &ITcpServer::newConnection);
        connect(m_pTcpServer, &QTcpServer::acceptError, this, &ITcpServer::serverror);
    }
    return openServer();
}

bool ITcpServer::openServer()
{
    if (!m_pTcpServer) {
        qCWarning(lcInterface) << "Attempting to open a QTcpServer that is null.";
        return false;
    }
    // m_nPort is cut to 16 bits. Port 0 asks the system to choose, so a server already listening
    // counts as open on any port; with port 10056 it counts only when it listens on 10056,
    // otherwise listen() is tried.
    const quint16 port = quint16(m_nPort);
    if (m_pTcpServer->isListening() && (port == 0 || m_pTcpServer->serverPort() == port)) {
        qCDebug(lcInterface).noquote()
            << "ITCPServer is already listening on port " + QString::number(serverPort());
        return true;
    }
    // The design tool runs on another computer: every local address is meant.
    if (m_pTcpServer->listen(QHostAddress::Any, port)) {
        qCDebug(lcInterface).noquote()
            << "ITCPServer has started listening on port " + QString::number(serverPort());
        return true;
    }
    // Kept so the caller can read the reason through listenError() after open() returns false.
    m_listenError = m_pTcpServer->errorString();
    qCWarning(lcInterface).noquote() << "Error " + QString::number(int(m_pTcpServer->serverError())) +
                                            ": Starting listener on port: " + QString::number(port) + " - " +
                                            m_pTcpServer->errorString();
    return false;
}

void ITcpServer::newConnection()
{
    // Takes every pending socket in one call: the first becomes the client and later ones in the
    // same batch are refused.
    while (m_pTcpServer && m_pTcpServer->hasPendingConnections()) {
        QTcpSocket *socket = m_pTcpServer->nextPendingConnection();
        if (!socket)
            break;
        if (m_pClientSocket) {
            refuse(socket);
            continue;
        }
        // Resetting these here makes receivedBytes(), transferFailed() and transferTooLarge()
        // describe only the newest connection.
        m_pClientSocket = socket;
        m_nReceivedBytes = 0;
        m_bTransferFailed = false;
        m_bTransferTooLarge = false;
        // Must run while Qt still holds the socket's descriptor, that is at acceptance, because Qt
        // closes it before reporting the disconnection.
        watchConnection(socket);
        qCDebug(lcInterface).noquote() << "Receive mode: connection from " + peerText(socket);
        connect(socket, &QTcpSocket::readyRead, this, &ITcpServer::readyRead);
        connect(socket, &QTcpSocket::readChannelFinished, this, &ITcpServer::readChannelFinished);
        connect(socket, &QTcpSocket::connected, this, &ITcpServer::connected);
        connect(socket, &QTcpSocket::disconnected, this, &ITcpServer::disconnected);
        connect(socket, &QTcpSocket::stateChanged, this, &ITcpServer::stateChanged);
        connect(socket, &QTcpSocket::errorOccurred, this, &ITcpServer::error);
    }
    // One panel at a time: nobody else gets in while this client is served.
    if (m_pClientSocket && m_pTcpServer)
        m_pTcpServer->close();
}

// Connections that slipped in together with the first one.
void ITcpServer::refuse(QTcpSocket *socket)
{
    qCWarning(lcInterface).noquote() << "Receive mode: refusing a second connection from " + peerText(socket);
    socket->abort();
    socket->deleteLater();
}

// Everything buffered is read even after a failure, so later chunks are discarded rather than left
// in the socket.
void ITcpServer::readyRead()
{
    if (!m_pClientSocket)
        return;
    const QByteArray bytes = m_pClientSocket->readAll();
    if (bytes.isEmpty() || m_bTransferFailed)
        return;
    // The check adds the new chunk before comparing: with the default limit of 67,108,864 bytes
    // and 67,108,000 already received, a 1,000-byte chunk gives 67,109,000 and aborts the
    // transfer.
    if (m_nReceivedBytes + bytes.size() > m_nMaxTransferBytes) {
        qCWarning(lcInterface).noquote() << "Receive mode: the transfer exceeds " +
                                                QString::number(m_nMaxTransferBytes) +
                                                " bytes; cutting it off.";
        m_bTransferFailed = true;
        m_bTransferTooLarge = true;
        m_pClientSocket->abort();
        return;
    }
    m_nReceivedBytes += bytes.size();
    // Without a protocol the bytes are still counted but go nowhere.
    if (m_pProtocol)
        m_pProtocol->readData(bytes, QString());
}

// The order matters: leftover bytes are read and the reset is checked before connectionClose() is
// emitted, so the protocol sees the final byte count and transferFailed() when it handles the
// close.
void ITcpServer::disconnected()
{
    if (!m_pClientSocket)
        return;
    // Whatever arrived together with the close belongs to the transfer.
    if (m_pClientSocket->bytesAvailable() > 0)
        readyRead();
    if (connectionWasReset()) {
        qCWarning(lcInterface)
            << "Receive mode: the sender reset the connection; the transfer is incomplete.";
        m_bTransferFailed = true;
    }
    releaseWatch();
    emit connectionClose();
    // The socket is cut from this object's slots before its deferred deletion, then cleared so
    // newConnection() adopts the next client, and openServer() reopens the listener that
    // newConnection() closed.
    if (m_bRelisten && m_pClientSocket) {
        m_pClientSocket->disconnect(this);
        m_pClientSocket->deleteLater();
        m_pClientSocket = nullptr;
        openServer();
    }
}

void ITcpServer::error(QAbstractSocket::SocketError socketError)
{
    // An orderly close arrives as RemoteHostClosedError and is no failure; a reset reports the
    // same error, which is why disconnected() asks the watch descriptor instead.
    if (socketError == QAbstractSocket::RemoteHostClosedError || !m_pClientSocket)
        return;
    m_bTransferFailed = true;
    qCDebug(lcInterface).noquote() << "Receive Mode TCP Error: " + m_pClientSocket->errorString();
}

void ITcpServer::serverror(QAbstractSocket::SocketError socketError)
{
    logMessage(QStringLiteral("Server error ") + QString::number(int(socketError)));
}

void ITcpServer::stateChanged(QAbstractSocket::SocketState socketState)
{
    logMessage(QStringLiteral("State ") + QString::number(int(socketState)));
}

void ITcpServer::connected()
{
    logMessage(QStringLiteral("Connected"));
}

void ITcpServer::readChannelFinished()
{
    logMessage(QStringLiteral("Read channel finished"));
}

void ITcpServer::aboutToClose()
{
    logMessage(QStringLiteral("About to close"));
}

// Drops its text, so the state, error and progress slots above produce no output.
void ITcpServer::logMessage(const QString &text)
{
    Q_UNUSED(text)
}

// Writes straight to the client, ignoring wait type, expected reply and timeout; returns 0 with no
// client, otherwise the socket's result, which is -1 on a write error.
int ITcpServer::writeData(const char *data, uint length, WaitType, const char *, int)
{
    if (!m_pClientSocket || !data)
        return 0;
    return int(m_pClientSocket->write(data, qint64(length)));
}

// Received data reaches the protocol through readyRead() instead.
int ITcpServer::readData(char *, uint, char *, uint)
{
    return 0;
}

// Qt reports a connection reset by the sender as the remote host closing,
// just like an orderly close, and closes its descriptor before telling. A
// second descriptor of the connection keeps it open long enough to ask how it
// ended: after an orderly close it waits for our close (CLOSE_WAIT), after a
// reset it is already closed.
void ITcpServer::watchConnection(QTcpSocket *socket)
{
    releaseWatch();
#ifdef Q_OS_LINUX
    // If dup() fails the descriptor is -1 and connectionWasReset() answers false.
    m_nWatchDescriptor = ::dup(int(socket->socketDescriptor()));
#else
    Q_UNUSED(socket)
#endif
}

// Answers false when there is no descriptor, when getsockopt() fails and on other systems, so a
// reset is then treated as an orderly close.
bool ITcpServer::connectionWasReset() const
{
#ifdef Q_OS_LINUX
    if (m_nWatchDescriptor < 0)
        return false;
    struct tcp_info info = {};
    socklen_t length = sizeof(info);
    if (::getsockopt(m_nWatchDescriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return false;
    return info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
}

// Leaves -1 behind, so a second call never closes the descriptor twice.
void ITcpServer::releaseWatch()
{
#ifdef Q_OS_LINUX
    if (m_nWatchDescriptor >= 0)
        ::close(m_nWatchDescriptor);
#endif
    m_nWatchDescriptor = -1;
}

// Slots are disconnected before disconnectFromHost(), so disconnected() does not emit
// connectionClose() or listen again during teardown; it always returns true.
bool ITcpServer::close()
{
    qCDebug(lcInterface) << "TCP Server closed cleanly.";
    releaseWatch();
    if (m_pClientSocket) {
        m_pClientSocket->disconnect(this);
        m_pClientSocket->disconnectFromHost();
        delete m_pClientSocket;
        m_pClientSocket = nullptr;
    }
    if (m_pTcpServer) {
        m_pTcpServer->disconnect(this);
        m_pTcpServer->close();
        delete m_pTcpServer;
        m_pTcpServer = nullptr;
    }
    return true;
}

void ITcpServer::trace()
{
    qCDebug(lcInterface) << this << getInterfaceName();
}

QString ITcpServer::getInterfaceName()
{
    return QStringLiteral("TcpServer Interface");
}

// Takes effect at the next open().
void ITcpServer::setPort(uint port)
{
    m_nPort = port;
}

quint16 ITcpServer::serverPort() const
{
    // The actual bound port, which differs from m_nPort when port 0 was asked for.
    return m_pTcpServer && m_pTcpServer->isListening() ? m_pTcpServer->serverPort() : 0;
}

bool ITcpServer::isListening() const
{
    return m_pTcpServer && m_pTcpServer->isListening();
}

void ITcpServer::debugMessage(const QString &text)
{
    // Prints only when m_bDebugMessages is set.
    if (m_bDebugMessages)
        qCDebug(lcInterface).noquote() << text;
}
