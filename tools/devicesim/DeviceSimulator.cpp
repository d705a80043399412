/*
 * Wires the simulated devices together: the TCP server serves the processor and the UDP server the
 * array, and both write to the shared log. The constructor hands the room-combining and telephone
 * handlers to the processor and keeps raw pointers for the accessors. start() binds TCP first and
 * closes it again if UDP fails, so a failed start leaves neither server listening. setFault()
 * builds fresh default behaviours on every call, so each fault replaces every earlier one.
 */
#include "DeviceSimulator.h"

#include <memory>

// m_Tcp and m_Udp are declared after the log, processor and array, so these pointers refer to
// members that are already constructed.
DeviceSimulator::DeviceSimulator(QObject *parent)
    : QObject(parent), m_Tcp(&m_Processor, &m_Log), m_Udp(&m_Array, &m_Log)
{
    auto roomCombining = std::make_unique<SimRoomCombining>();
    // The raw pointer is taken before ownership moves to the processor, because the unique_ptr is
    // empty after the move.
    m_pRoomCombining = roomCombining.get();
    m_Processor.addHandler(std::move(roomCombining));

    auto telephone = std::make_unique<SimTelephone>(&m_Processor);
    m_pTelephone = telephone.get();
    // The line is added before the handover, so it exists from the first command on.
    m_pTelephone->addLine("Telephone");
    m_Processor.addHandler(std::move(telephone));
}

DeviceSimulator::~DeviceSimulator() = default;

void DeviceSimulator::loadDemoValues()
{
    // Gain blocks: levels in dB, mutes off, the program's source 1 (the
    // first entry of the demo's list, "Podium").
    m_Processor.setValue("GA\"Program\">1", "-10");
    m_Processor.setValue("GA\"Program\">2", "0");
    m_Processor.setValue("GA\"Program\">4", "1");
    m_Processor.setValue("GA\"Microphone\">1", "-20");
    m_Processor.setValue("GA\"Microphone\">2", "0");
    // The logic block: channels 1 and 2 numeric, 3 and 4 letters (off "F",
    // on "O"), 5 and 6 set and reset all.
    m_Processor.setValue("GA\"Door Logic\">1>1", "0");
    m_Processor.setValue("GA\"Door Logic\">1>2", "0");
    m_Processor.setValue("GA\"Door Logic\">1>3", "F");
    m_Processor.setValue("GA\"Door Logic\">1>4", "F");
    m_Processor.setValue("GA\"Door Logic\">1>5", "0");
    m_Processor.setValue("GA\"Door Logic\">1>6", "0");
}

bool DeviceSimulator::start(quint16 tcpPort, quint16 udpPort, const QHostAddress &address)
{
    m_Address = address;
    if (!m_Tcp.listen(address, tcpPort))
        return false;
    if (!m_Udp.bind(address, udpPort)) {
        m_Tcp.close();
        return false;
    }
    return true;
}

void DeviceSimulator::stop()
{
    m_Tcp.close();
    m_Udp.close();
}

void DeviceSimulator::setFault(SimFault fault, int parameter)
{
    SimTcpBehaviour tcp;
    SimUdpBehaviour udp;
    // A parameter of 0 or below picks the fallback: Slow with 0 gives 500 ms, Slow with 200 gives
    // 200 ms.
    auto orDefault = [parameter](int fallback) { return parameter > 0 ? parameter : fallback; };

    switch (fault) {
    case SimFault::None:
        break;
    case SimFault::Silent:
        tcp.answer = SimTcpBehaviour::Answer::Silent;
        udp.answer = SimUdpBehaviour::Answer::Silent;
        break;
    case SimFault::Nak:
        tcp.answer = SimTcpBehaviour::Answer::Nak;
        udp.answer = SimUdpBehaviour::Answer::Nack;
        break;
    case SimFault::NakBusy:
        tcp.answer = SimTcpBehaviour::Answer::Nak;
        // Here TCP naks every command while UDP keeps its normal answer and gets only a busy-nack
        // count, 1 by default.
        udp.nackBusyCount = orDefault(1);
        break;
    case SimFault::Close:
        tcp.closeOnCommand = true;
        break;
    case SimFault::Reset:
        tcp.resetOnCommand = true;
        break;
    case SimFault::Refuse:
        // Refuse acts on the server at once instead of through a behaviour, and the TCP behaviour
        // set below stays at its default.
        m_Tcp.refuseConnections(orDefault(3000), true);
        break;
    case SimFault::Slow:
        tcp.delayMs = orDefault(500);
        // Both servers get the same delay, so TCP and UDP answers slow down together.
        udp.delayMs = tcp.delayMs;
        break;
    case SimFault::Split:
        tcp.splitPieces = orDefault(3);
        break;
    case SimFault::Merge:
        tcp.mergeWindowMs = orDefault(50);
        break;
    case SimFault::Garbage:
        tcp.answer = SimTcpBehaviour::Answer::Garbage;
        udp.answer = SimUdpBehaviour::Answer::Garbage;
        break;
    }
    m_Tcp.setBehaviour(tcp);
    m_Udp.setBehaviour(udp);
}
