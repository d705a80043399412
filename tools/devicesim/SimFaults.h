#pragma once

#include <QString>
#include <QStringList>

// The faults a test can switch on, one at a time through DeviceSimulator, or
// combined through the behaviour records of the servers.
enum class SimFault {
    None,
    Silent,  // commands are logged and never answered
    Nak,     // every command is answered with NAK ("NACK" on UDP)
    NakBusy, // UDP: the next n datagrams are answered "NACK BUSY"
    Close,   // the connection is closed when the next command arrives
    Reset,   // the connection is reset (RST) when the next command arrives
    Refuse,  // connections are refused for a while (parameter: ms)
    Slow,    // every reply waits (parameter: ms)
    Split,   // every reply is written in several pieces (parameter: pieces)
    Merge,   // replies are gathered and written together (parameter: window ms)
    Garbage  // commands are answered with bytes that mean nothing
};

QString simFaultName(SimFault fault);
bool simFaultFromName(const QString &name, SimFault *fault);
QStringList simFaultNames();

// How the TCP side answers.
struct SimTcpBehaviour
{
    enum class Answer { Normal, Silent, Nak, Garbage };
    Answer answer = Answer::Normal;
    bool closeOnCommand = false;
    bool resetOnCommand = false;
    int delayMs = 0;       // every reply (and push) waits this long
    int splitPieces = 1;   // each reply is written in this many pieces...
    int splitGapMs = 25;   // ...this far apart
    int mergeWindowMs = 0; // > 0: replies are gathered this long, then written in one write
};

// How the UDP side answers.
struct SimUdpBehaviour
{
    enum class Answer { Normal, Silent, Nack, Garbage };
    Answer answer = Answer::Normal;
    int nackBusyCount = 0; // the next n datagrams are answered "NACK BUSY"
    int delayMs = 0;
};
