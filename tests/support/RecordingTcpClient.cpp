/*
 * Records writes as RecordingInterface does, through its recorded(), but on top of the TCP client
 * class, so protocol code takes its TCP-only path. setOnline() stands in for the connection events
 * a real client raises.
 */
#include "RecordingTcpClient.h"

int RecordingTcpClient::writeData(const char *data, uint length, WaitType waitType, const char *expected,
                                  int timeout)
{
    writes.append(RecordingInterface::recorded(data, length, waitType, expected, timeout, false));
    return waitType == SendImmediate ? int(length) : 0;
}

int RecordingTcpClient::writePosition(const char *data, uint length, WaitType waitType, const char *expected,
                                      int timeout)
{
    writes.append(RecordingInterface::recorded(data, length, waitType, expected, timeout, true));
    return waitType == SendImmediate ? int(length) : 0;
}

void RecordingTcpClient::setOnline(bool online, bool announce)
{
    // State and status are set before the signals, so handlers that read them see the new values.
    connectionState = online ? Online : Idle;
    m_bStatus = online;
    emit interfaceStateChanged(online);
    // connectionActive goes out only when going online with announce; going offline never emits
    // it.
    if (online && announce)
        emit connectionActive();
}
