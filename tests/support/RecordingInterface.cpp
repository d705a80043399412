#include "RecordingInterface.h"

bool RecordingInterface::open()
{
    ++opens;
    return openResult;
}

bool RecordingInterface::close()
{
    ++closes;
    return true;
}

int RecordingInterface::writeData(const char *data, uint length, WaitType waitType, const char *expected,
                                  int timeout)
{
    Write write;
    write.bytes = QByteArray(data, int(length));
    write.waitType = waitType;
    write.expected = expected ? QByteArray(expected) : QByteArray();
    write.timeout = timeout;
    writes.append(write);
    return waitType == SendImmediate ? int(length) : 0;
}

void RecordingInterface::setSupportsSubscriptions(bool value)
{
    supported = value;
    supportKnown = true;
}

void RecordingInterface::setStatus(bool online)
{
    m_bStatus = online;
    emit interfaceStateChanged(online);
}
