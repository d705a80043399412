/*
 * Accepts WebSocket connections on a local port the system picks, gives each socket this object as
 * parent, and records the path it requested. The other methods act on the kept sockets. The
 * sockets are held through QPointer, so every loop skips those already destroyed. The server's
 * signal clientConnected fires once per accepted socket.
 */
#include "WebSocketTestServer.h"

WebSocketTestServer::WebSocketTestServer()
    : m_server(QStringLiteral("amplifier"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, [this]() {
        // One newConnection may stand for several pending sockets, so the loop takes them until
        // none is left.
        while (QWebSocket *socket = m_server.nextPendingConnection()) {
            // With this as parent, the sockets are deleted with the server.
            socket->setParent(this);
            m_paths.append(socket->requestUrl().path());
            m_clients.append(socket);
            emit clientConnected();
        }
    });
    // The assert fires only in debug builds; Q_UNUSED keeps release builds quiet about the unused
    // flag.
    const bool listening = m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    Q_ASSERT(listening);
    Q_UNUSED(listening)
}

WebSocketTestServer::~WebSocketTestServer()
{
    for (const auto &client : std::as_const(m_clients)) {
        // Streams are dropped without a close handshake before the server goes.
        if (client)
            client->abort();
    }
}

int WebSocketTestServer::clientCount() const
{
    int count = 0;
    for (const auto &client : m_clients) {
        // Sockets that are closing or closed stay in the list but are not counted.
        if (client && client->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void WebSocketTestServer::sendText(const QString &text)
{
    for (const auto &client : std::as_const(m_clients)) {
        if (client && client->state() == QAbstractSocket::ConnectedState)
            client->sendTextMessage(text);
    }
}

void WebSocketTestServer::closeClients(QWebSocketProtocol::CloseCode code)
{
    // Unlike sendText, close goes to every kept socket, whatever its state.
    for (const auto &client : std::as_const(m_clients)) {
        if (client)
            client->close(code);
    }
}

void WebSocketTestServer::abortClients()
{
    for (const auto &client : std::as_const(m_clients)) {
        if (client)
            client->abort();
    }
}
