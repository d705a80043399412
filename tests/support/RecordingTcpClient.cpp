#include "RecordingTcpClient.h"

int RecordingTcpClient::writeData(const char *data, uint length, WaitType waitType, const char *expected,
                                  int timeout)
{
    RecordingInterface::Write write;
    write.bytes = QByteArray(data, int(length));
    write.waitType = waitType;
    write.expected = expected ? QByteArray(expected) : QByteArray();
    write.timeout = timeout;
    writes.append(write);
    return waitType == SendImmediate ? int(length) : 0;
}

void RecordingTcpClient::setOnline(bool online, bool announce)
{
    connectionState = online ? Online : Idle;
    m_bStatus = online;
    emit interfaceStateChanged(online);
    if (online && announce)
        emit connectionActive();
}
