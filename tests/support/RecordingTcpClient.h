#pragma once

#include "Interface/ITcpClient.h"
#include "RecordingInterface.h"

#include <QList>

// A TCP transport that records every message handed to it instead of queuing
// it, with a connection state the test sets. Its subscription-support flags
// are the real client's. Lets protocol tests see the probe and the
// unsubscribe commands, which only go to a TCP client.
class RecordingTcpClient : public ITcpClient
{
    Q_OBJECT

public:
    int writeData(const char *data, uint length, WaitType waitType, const char *expected,
                  int timeout) override;
    int writePosition(const char *data, uint length, WaitType waitType, const char *expected,
                      int timeout) override;
    int getConnectionState() override { return connectionState; }
    void startStatusTimer() override { ++statusTimerStarts; }

    // Online: status true and connection state 2, announced as a transport
    // does; with announce, connectionActive follows as after open().
    void setOnline(bool online, bool announce = false);

    QList<RecordingInterface::Write> writes;
    int connectionState = Idle;
    int statusTimerStarts = 0;
};
