#pragma once

#include "SimArray.h"
#include "SimCommandLog.h"
#include "SimFaults.h"
#include "SimProcessor.h"
#include "SimRoomCombining.h"
#include "SimTcpServer.h"
#include "SimTelephone.h"
#include "SimUdpServer.h"

#include <QHostAddress>
#include <QObject>

// A set of simulated devices on one loopback address: a processor speaking the
// text command protocol on TCP and a loudspeaker array on UDP, sharing one
// command log. Tests start it in-process on port 0 and read the ports back;
// the vantor-devicesim program runs it on the default ports.
//
//     DeviceSimulator sim;
//     QVERIFY(sim.start());                  // 127.0.0.1, free ports
//     client.setPort(sim.tcpPort());
//     sim.setFault(SimFault::Silent);
//     QTRY_COMPARE(sim.log().count("SUB"), 1);
class DeviceSimulator : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultTcpPort = 10055;
    static constexpr quint16 DefaultUdpPort = 49494;

    explicit DeviceSimulator(QObject *parent = nullptr);
    ~DeviceSimulator() override;

    // Starts both servers (port 0: a free port). False when either fails.
    bool start(quint16 tcpPort = 0, quint16 udpPort = 0,
               const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    void stop();

    // The processor values the built-in demo reads, so that every control of
    // it shows a value from the start (the program does this at start).
    void loadDemoValues();

    quint16 tcpPort() const { return m_Tcp.port(); }
    quint16 udpPort() const { return m_Udp.port(); }
    QHostAddress address() const { return m_Address; }

    SimCommandLog &log() { return m_Log; }
    SimProcessor &processor() { return m_Processor; }
    SimArray &array() { return m_Array; }
    // The processor's room-combining groups (owned by the processor).
    SimRoomCombining &roomCombining() { return *m_pRoomCombining; }
    // The processor's telephone blocks (owned by the processor); the line
    // "Telephone" exists from the start.
    SimTelephone &telephone() { return *m_pTelephone; }
    SimTcpServer &tcp() { return m_Tcp; }
    SimUdpServer &udp() { return m_Udp; }

    // Switches one fault on both servers, clearing the others. The parameter
    // means: Refuse ms (3000), Slow ms (500), Split pieces (3), Merge window ms
    // (50), NakBusy datagrams (1); 0 picks the default in brackets.
    void setFault(SimFault fault, int parameter = 0);
    void clearFaults() { setFault(SimFault::None); }

private:
    SimCommandLog m_Log;
    SimProcessor m_Processor;
    SimArray m_Array;
    SimTcpServer m_Tcp;
    SimUdpServer m_Udp;
    QHostAddress m_Address;
    SimRoomCombining *m_pRoomCombining = nullptr;
    SimTelephone *m_pTelephone = nullptr;
};
