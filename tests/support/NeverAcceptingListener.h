#pragma once

#include <QHostAddress>

// A listener on 127.0.0.1 that never accepts: a device that cannot be reached
// or one that does not read.
// - FullBacklog: the backlog is filled at start, so the system drops every
//   further SYN; a connection attempt neither succeeds nor fails until it
//   times out, as with a device that is switched off.
// - Room: connections complete, but nothing sent is ever read; once the small
//   receive buffer is full the sender's data stays pending.
//
//     NeverAcceptingListener device;
//     QVERIFY(device.start(NeverAcceptingListener::FullBacklog));
//     client.setPort(device.port());
class NeverAcceptingListener
{
public:
    enum Backlog { FullBacklog, Room };

    NeverAcceptingListener() = default;
    ~NeverAcceptingListener();
    NeverAcceptingListener(const NeverAcceptingListener &) = delete;
    NeverAcceptingListener &operator=(const NeverAcceptingListener &) = delete;

    // False when the listener could not be made or its backlog not filled.
    bool start(Backlog backlog);
    quint16 port() const { return m_nPort; }
    QHostAddress address() const { return QHostAddress(QHostAddress::LocalHost); }

private:
    static constexpr int MaxFillers = 8;

    int m_nListener = -1;
    quint16 m_nPort = 0;
    // The connections that fill the backlog.
    int m_Fillers[MaxFillers] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
