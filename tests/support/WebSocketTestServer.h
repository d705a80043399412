#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

// A stand-in for a networked amplifier's WebSocket stream: a plain (ws://)
// server on 127.0.0.1 at a port the system picks. It keeps the streams that
// connect, records the path each asked for and the texts each sent.
class WebSocketTestServer : public QObject
{
    Q_OBJECT

public:
    WebSocketTestServer();
    ~WebSocketTestServer() override;

    quint16 port() const { return m_server.serverPort(); }
    int clientCount() const;
    const QStringList &requestedPaths() const { return m_paths; }

    // Sends the text to every connected stream.
    void sendText(const QString &text);
    // Ends every connected stream with the close code.
    void closeClients(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    // Drops every connected stream without a close handshake.
    void abortClients();
    // Stops accepting streams; those connected stay.
    void stopListening() { m_server.close(); }

signals:
    void clientConnected();

private:
    QWebSocketServer m_server;
    QList<QPointer<QWebSocket>> m_clients;
    QStringList m_paths;
};
