/*
 * Accepts loopback-only connections, keeps one Session per socket with its read buffer, timers and
 * queued output, and passes each CR-terminated command through handleCommand to the SimProcessor.
 * Answers and device pushes go through deliver, which applies the delay, then write, which applies
 * merge or split; both find the session by id, so an answer whose connection has gone is dropped.
 * Refusing closes the listening socket, and a timer reopens it on the same port.
 */
#include "SimTcpServer.h"

#include "SimCommandLog.h"
#include "SimProcessor.h"

#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {
// Fixed bytes ending in CR, sent for every command under the Garbage answer.
const QByteArray GarbageReply = QByteArray("\x02#?\xfe\x7fgarbage\x01\xff", 14) + '\r';

bool isLoopbackIPv4(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.isLoopback();
}
} // namespace

SimTcpServer::SimTcpServer(SimProcessor *device, SimCommandLog *log, QObject *parent)
    : QObject(parent), m_pDevice(device), m_pLog(log)
{
    m_pRefuseTimer = new QTimer(this);
    m_pRefuseTimer->setSingleShot(true);
    connect(m_pRefuseTimer, &QTimer::timeout, this, [this] {
        m_bRefusing = false;
        if (m_pServer && !m_pServer->isListening()) {
            if (m_pServer->listen(m_Address, m_nPort))
                emit listeningAgain();
            else
                qWarning() << "devicesim: cannot listen again on port" << m_nPort << m_pServer->errorString();
        }
    });
    connect(m_pDevice, &SimProcessor::push, this, &SimTcpServer::onPush);
}

SimTcpServer::~SimTcpServer()
{
    for (auto it = m_Sessions.begin(); it != m_Sessions.end(); ++it) {
        if (it.value().socket) {
            // Signals are cut first so that abort cannot call onDisconnected while the sessions
            // are being torn down.
            it.value().socket->disconnect(this);
            it.value().socket->abort();
        }
    }
    m_Sessions.clear();
}

bool SimTcpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!isLoopbackIPv4(address)) {
        qWarning() << "devicesim: refusing to listen on" << address.toString()
                   << "- loopback (127.0.0.0/8) only";
        return false;
    }
    if (!m_pServer) {
        m_pServer = new QTcpServer(this);
        connect(m_pServer, &QTcpServer::newConnection, this, &SimTcpServer::onNewConnection);
    }
    if (!m_pServer->listen(address, port)) {
        qWarning() << "devicesim: cannot listen on" << address.toString() << port << m_pServer->errorString();
        return false;
    }
    m_Address = address;
    // serverPort gives the real port when 0 was asked for, and the refuse timer reopens on that
    // port.
    m_nPort = m_pServer->serverPort();
    return true;
}

void SimTcpServer::close()
{
    m_pRefuseTimer->stop();
    m_bRefusing = false;
    if (m_pServer)
        m_pServer->close();
    disconnectClients(false);
}

bool SimTcpServer::isListening() const
{
    return m_pServer && m_pServer->isListening();
}

void SimTcpServer::refuseConnections(int ms, bool dropExisting)
{
    if (!m_pServer)
        return;
    m_bRefusing = true;
    // With the listening socket closed, new attempts fail until the timer reopens it; a zero or
    // negative ms reopens it on the next timer turn.
    m_pServer->close();
    if (dropExisting)
        disconnectClients(false);
    m_pRefuseTimer->start(qMax(0, ms));
}

void SimTcpServer::disconnectClients(bool reset)
{
    // The keys are copied and rechecked because closing a socket may emit disconnected at once,
    // and onDisconnected then takes it out of m_Sessions.
    const QList<QTcpSocket *> sockets = m_Sessions.keys();
    for (QTcpSocket *socket : sockets) {
        if (!m_Sessions.contains(socket))
            continue;
        if (reset)
            resetSocket(socket);
        else
            socket->disconnectFromHost();
    }
}

void SimTcpServer::sendRaw(const QByteArray &bytes)
{
    // Goes around the behaviour record: no delay, merge or split.
    for (auto it = m_Sessions.begin(); it != m_Sessions.end(); ++it) {
        if (it.value().socket) {
            it.value().socket->write(bytes);
            it.value().socket->flush();
        }
    }
}

void SimTcpServer::resetSocket(QTcpSocket *socket)
{
#ifdef Q_OS_UNIX
    // A zero linger time makes the close send RST instead of FIN.
    const struct linger noLinger = {1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger, sizeof(noLinger));
#endif
    socket->abort();
}

void SimTcpServer::onNewConnection()
{
    while (m_pServer->hasPendingConnections()) {
        QTcpSocket *socket = m_pServer->nextPendingConnection();
        if (m_bRefusing) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Session session;
        session.id = m_nNextSession++;
        session.socket = socket;
        // Both timers are children of the socket, so they are deleted with it; session ids start
        // at 1 and are not reused.
        session.mergeTimer = new QTimer(socket);
        session.mergeTimer->setSingleShot(true);
        session.pieceTimer = new QTimer(socket);
        session.pieceTimer->setSingleShot(true);
        connect(session.mergeTimer, &QTimer::timeout, this, [this, socket] { flushMerged(socket); });
        connect(session.pieceTimer, &QTimer::timeout, this, [this, socket] { writeNextPiece(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
        m_Sessions.insert(socket, session);
        emit clientConnected(session.id);
    }
}

void SimTcpServer::onDisconnected(QTcpSocket *socket)
{
    if (!m_Sessions.contains(socket))
        return;
    const Session session = m_Sessions.take(socket);
    m_pDevice->sessionClosed(session.id);
    socket->disconnect(this);
    socket->deleteLater();
    emit clientDisconnected(session.id);
}

void SimTcpServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_Sessions.find(socket);
    if (it == m_Sessions.end())
        return;
    it.value().buffer.append(socket->readAll());

    QList<QByteArray> commands;
    QByteArray &buffer = it.value().buffer;
    int end;
    // Each CR ends a command, and the empty ones from a bare CR are skipped: "GS \rGG 1a\rGN"
    // yields two commands and keeps "GN" for the next read.
    while ((end = buffer.indexOf('\r')) >= 0) {
        const QByteArray command = buffer.left(end);
        buffer.remove(0, end + 1);
        if (!command.isEmpty())
            commands.append(command);
    }
    if (buffer.size() > MaxCommandBytes) {
        qWarning() << "devicesim: dropping" << buffer.size() << "bytes without a CR";
        buffer.clear();
    }

    for (const QByteArray &command : commands) {
        // A fault may have closed the connection on an earlier command.
        auto current = m_Sessions.find(socket);
        if (current == m_Sessions.end())
            return;
        handleCommand(current.value(), command);
    }
}

void SimTcpServer::handleCommand(Session &session, const QByteArray &command)
{
    QTcpSocket *socket = session.socket;
    const int id = session.id;
    // Every command is logged, whatever the fault; the peer port is 0 once the socket is gone.
    m_pLog->record(QStringLiteral("tcp"), socket ? socket->peerPort() : 0, command);
    if (!socket)
        return;

    // Reset is checked before close, and both before the answer mode; none of the modes other than
    // Normal hands the command to the device, so its values stay as they were.
    if (m_Behaviour.resetOnCommand) {
        resetSocket(socket);
        return;
    }
    if (m_Behaviour.closeOnCommand) {
        socket->disconnectFromHost();
        return;
    }
    switch (m_Behaviour.answer) {
    case SimTcpBehaviour::Answer::Silent:
        return;
    case SimTcpBehaviour::Answer::Nak:
        deliver(id, {QByteArray(1, SimProcessor::Nak)});
        return;
    case SimTcpBehaviour::Answer::Garbage:
        deliver(id, {GarbageReply});
        return;
    case SimTcpBehaviour::Answer::Normal:
        // Answers kept back from an earlier lagging command go out before this command is handled,
        // so they come ahead of this command's own answer.
        if (!session.lagging.isEmpty())
            deliver(id, std::exchange(session.lagging, {}));
        if (!m_LaggingCommand.isEmpty() && command == m_LaggingCommand) {
            // The device handles the command now, so its values change at once; only the answers
            // wait.
            session.lagging = m_pDevice->handle(id, command);
            return;
        }
        if (!m_HeldCommand.isEmpty() && command == m_HeldCommand) {
            // Held answers are keyed by session id, so those whose connection closed before
            // release are dropped in write.
            m_HeldAnswers.append({id, m_pDevice->handle(id, command)});
            return;
        }
        deliver(id, m_pDevice->handle(id, command));
        return;
    }
}

void SimTcpServer::releaseHeldAnswers()
{
    // The command is cleared first so that nothing more is held, and m_HeldAnswers is emptied by
    // exchange before the loop.
    m_HeldCommand.clear();
    const auto held = std::exchange(m_HeldAnswers, {});
    for (const auto &answers : held)
        deliver(answers.first, answers.second);
}

void SimTcpServer::onPush(int session, const QByteArray &bytes)
{
    // Pushes obey only the Silent fault; under Nak or Garbage they still go out as normal.
    if (m_Behaviour.answer == SimTcpBehaviour::Answer::Silent)
        return;
    deliver(session, {bytes});
}

void SimTcpServer::deliver(int sessionId, const QList<QByteArray> &replies)
{
    if (replies.isEmpty())
        return;
    if (m_Behaviour.delayMs > 0) {
        // The timer captures the session id, not the socket, so write drops the answer if the
        // connection has gone by then.
        QTimer::singleShot(m_Behaviour.delayMs, this,
                           [this, sessionId, replies] { write(sessionId, replies); });
        return;
    }
    write(sessionId, replies);
}

SimTcpServer::Session *SimTcpServer::sessionById(int id)
{
    for (auto it = m_Sessions.begin(); it != m_Sessions.end(); ++it) {
        if (it.value().id == id)
            return &it.value();
    }
    return nullptr;
}

void SimTcpServer::write(int sessionId, const QList<QByteArray> &replies)
{
    Session *session = sessionById(sessionId);
    if (!session || !session->socket)
        return;
    QTcpSocket *socket = session->socket;

    // Merge takes precedence over split. The window starts with the first reply and is not
    // restarted, so everything arriving within mergeWindowMs of it goes out in one write.
    if (m_Behaviour.mergeWindowMs > 0) {
        session->merged.append(replies);
        if (!session->mergeTimer->isActive())
            session->mergeTimer->start(m_Behaviour.mergeWindowMs);
        return;
    }
    if (m_Behaviour.splitPieces > 1) {
        for (const QByteArray &reply : replies) {
            // Pieces are ceil(size / pieces) bytes: a 10-byte reply with splitPieces 3 has a step
            // of 4, giving pieces of 4, 4 and 2; a reply shorter than splitPieces goes out byte by
            // byte.
            const int pieces = qMin(m_Behaviour.splitPieces, int(reply.size()));
            const int step = (int(reply.size()) + pieces - 1) / qMax(1, pieces);
            for (int at = 0; at < reply.size(); at += step)
                session->pieces.append(reply.mid(at, step));
        }
        // Pieces of later replies join the same queue; if a gap is already running, they wait
        // their turn.
        if (!session->pieceTimer->isActive())
            writeNextPiece(socket);
        return;
    }
    for (const QByteArray &reply : replies) {
        socket->write(reply);
        socket->flush();
    }
}

void SimTcpServer::flushMerged(QTcpSocket *socket)
{
    auto it = m_Sessions.find(socket);
    if (it == m_Sessions.end() || it.value().merged.isEmpty())
        return;
    // The replies are concatenated with nothing added between them.
    socket->write(it.value().merged.join());
    socket->flush();
    it.value().merged.clear();
}

void SimTcpServer::writeNextPiece(QTcpSocket *socket)
{
    auto it = m_Sessions.find(socket);
    if (it == m_Sessions.end() || it.value().pieces.isEmpty())
        return;
    socket->write(it.value().pieces.takeFirst());
    socket->flush();
    // The next piece follows after splitGapMs, at least 1 ms.
    if (!it.value().pieces.isEmpty())
        it.value().pieceTimer->start(qMax(1, m_Behaviour.splitGapMs));
}
