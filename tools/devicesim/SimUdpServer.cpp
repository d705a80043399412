/*
 * Serves a simulated loudspeaker array over UDP on a loopback address. onReadyRead() drains every
 * pending datagram, remembers its sender as the peer for sendRaw(), and logs each query line.
 * answer() then builds the reply according to the behaviour record (busy NACKs first, then silent,
 * NACK, garbage or normal handling by SimArray) and sends it at once or after a delay.
 */
#include "SimUdpServer.h"

#include "SimArray.h"
#include "SimCommandLog.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

SimUdpServer::SimUdpServer(SimArray *device, SimCommandLog *log, QObject *parent)
    : QObject(parent), m_pDevice(device), m_pLog(log)
{
}

bool SimUdpServer::bind(const QHostAddress &address, quint16 port)
{
    // Non-IPv4 or non-loopback addresses are refused before any socket exists.
    if (address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback()) {
        qWarning() << "devicesim: refusing to bind" << address.toString() << "- loopback (127.0.0.0/8) only";
        return false;
    }
    // Rebinding drops the previous socket first.
    close();
    m_pSocket = new QUdpSocket(this);
    if (!m_pSocket->bind(address, port)) {
        qWarning() << "devicesim: cannot bind" << address.toString() << port << m_pSocket->errorString();
        delete m_pSocket;
        m_pSocket = nullptr;
        return false;
    }
    connect(m_pSocket, &QUdpSocket::readyRead, this, &SimUdpServer::onReadyRead);
    m_Address = address;
    // Reads back the bound port, so a requested port 0 reports the one actually chosen.
    m_nPort = m_pSocket->localPort();
    return true;
}

void SimUdpServer::close()
{
    if (!m_pSocket)
        return;
    m_pSocket->disconnect(this);
    m_pSocket->close();
    // deleteLater rather than delete, since close() may run while the socket is still delivering a
    // signal.
    m_pSocket->deleteLater();
    m_pSocket = nullptr;
}

void SimUdpServer::sendRaw(const QByteArray &bytes)
{
    // Nothing is sent until some datagram has arrived and set the peer.
    if (m_pSocket && !m_LastPeer.isNull())
        m_pSocket->writeDatagram(bytes, m_LastPeer, m_nLastPeerPort);
}

void SimUdpServer::onReadyRead()
{
    // Rechecks m_pSocket on each pass, since close() may null it during handling.
    while (m_pSocket && m_pSocket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_pSocket->receiveDatagram();
        m_LastPeer = datagram.senderAddress();
        m_nLastPeerPort = quint16(datagram.senderPort());
        const QList<QByteArray> queries = SimArray::queries(datagram.data());
        for (const QByteArray &query : queries)
            m_pLog->record(QStringLiteral("udp"), m_nLastPeerPort, query);
        // A datagram with no query lines gets no answer.
        if (!queries.isEmpty())
            answer(m_LastPeer, m_nLastPeerPort, datagram.data());
    }
}

void SimUdpServer::answer(const QHostAddress &peer, quint16 peerPort, const QByteArray &datagram)
{
    QByteArray reply;
    // Each busy count is consumed by one datagram, whatever the answer mode.
    if (m_Behaviour.nackBusyCount > 0) {
        --m_Behaviour.nackBusyCount;
        reply = "NACK BUSY\r";
    } else {
        switch (m_Behaviour.answer) {
        case SimUdpBehaviour::Answer::Silent:
            return;
        case SimUdpBehaviour::Answer::Nack:
            for (const QByteArray &query : SimArray::queries(datagram))
                reply += "NACK " + m_pDevice->answerFor(query) + '\r';
            break;
        case SimUdpBehaviour::Answer::Garbage:
            reply = QByteArray("\x02#?\xfe garbage\x01", 13) + '\r';
            break;
        case SimUdpBehaviour::Answer::Normal:
            reply = m_pDevice->handle(datagram);
            break;
        }
    }
    // An empty reply, e.g. from the handler, sends nothing.
    if (reply.isEmpty())
        return;

    // The reply is captured by value, and the socket is checked at send time, so a delayed reply
    // after close() is dropped.
    auto send = [this, peer, peerPort, reply] {
        if (m_pSocket)
            m_pSocket->writeDatagram(reply, peer, peerPort);
    };
    if (m_Behaviour.delayMs > 0)
        QTimer::singleShot(m_Behaviour.delayMs, this, send);
    else
        send();
}
