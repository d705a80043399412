#include "SimAmplifierPort.h"

#include "SimAmplifierStream.h"

#include <QTcpSocket>

SimAmplifierPort::SimAmplifierPort(SimAmplifierStream *stream, QObject *parent)
    : QTcpServer(parent), m_pStream(stream)
{
}

void SimAmplifierPort::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { route(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// Looks at the request head without taking it, so that the side that gets
// the connection reads the request itself.
void SimAmplifierPort::route(QTcpSocket *socket)
{
    const QByteArray head = socket->peek(MaxHeadBytes);
    if (!head.contains("\r\n\r\n") && head.size() < MaxHeadBytes)
        return; // the rest of the head is still on its way
    socket->disconnect(this);
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);

    const QByteArray lower = head.toLower();
    const bool upgrade = lower.contains("\r\nupgrade: websocket") || lower.contains("\r\nupgrade:websocket");
    if (upgrade && m_pStream) {
        m_pStream->takeTcpSocket(socket);
    } else {
        addPendingConnection(socket);
        emit newConnection();
    }
    // The new owner listens from now on; the bytes already here are news to it.
    QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}
