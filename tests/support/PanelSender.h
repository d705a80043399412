#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

// Plays the design tool of receive mode: connects to 127.0.0.1 at the port,
// writes the data in small chunks, one per event-loop turn, then ends the
// connection the chosen way.
class PanelSender : public QObject
{
    Q_OBJECT

public:
    enum class End {
        Close,   // an orderly close after the last byte
        KeepOpen // stays connected after the last byte
    };

    PanelSender(quint16 port, QByteArray data, int chunkSize = 997, End end = End::Close);

    void start();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    qint64 bytesSent() const { return m_sent; }
    QAbstractSocket::SocketError socketError() const { return m_socket.error(); }
    QTcpSocket &socket() { return m_socket; }
    // Breaks the connection off with a reset instead of an orderly close.
    void resetConnection();

signals:
    // The last chunk was handed over (and the close requested), or the
    // connection failed or was cut off.
    void finished();

private:
    void sendNextChunk();

    QTcpSocket m_socket;
    quint16 m_port;
    QByteArray m_data;
    int m_chunkSize;
    End m_end;
    qint64 m_sent = 0;
    bool m_finished = false;
};
