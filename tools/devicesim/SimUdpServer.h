#pragma once

#include "SimFaults.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QUdpSocket;
class SimArray;
class SimCommandLog;

// The UDP side of a simulated loudspeaker array: receives datagrams on a
// loopback address, logs each query line, and answers the sender, bent by the
// faults of its behaviour record.
class SimUdpServer : public QObject
{
    Q_OBJECT

public:
    SimUdpServer(SimArray *device, SimCommandLog *log, QObject *parent = nullptr);

    // Binds address:port (0 picks a free port). Only loopback addresses.
    bool bind(const QHostAddress &address, quint16 port);
    void close();
    quint16 port() const { return m_nPort; }
    QHostAddress address() const { return m_Address; }

    SimUdpBehaviour &behaviour() { return m_Behaviour; }
    void setBehaviour(const SimUdpBehaviour &behaviour) { m_Behaviour = behaviour; }

    // Sends a datagram from the array's socket to the last sender.
    void sendRaw(const QByteArray &bytes);

private slots:
    void onReadyRead();

private:
    void answer(const QHostAddress &peer, quint16 peerPort, const QByteArray &datagram);

    SimArray *m_pDevice;
    SimCommandLog *m_pLog;
    QUdpSocket *m_pSocket = nullptr;
    QHostAddress m_Address;
    quint16 m_nPort = 0;
    SimUdpBehaviour m_Behaviour;
    QHostAddress m_LastPeer;
    quint16 m_nLastPeerPort = 0;
};
