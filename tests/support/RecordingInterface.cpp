/*
 * Records each message the protocol under test hands over as a Write in `writes`, in call order,
 * and counts open() and close() calls. writeData and writePosition differ only in the position
 * flag they store. The static recorded() builds every record and is also used by
 * RecordingTcpClient.
 */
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

RecordingInterface::Write RecordingInterface::recorded(const char *data, uint length, WaitType waitType,
                                                       const char *expected, int timeout, bool position)
{
    Write write;
    write.bytes = QByteArray(data, int(length));
    write.waitType = waitType;
    // A null key is stored as a null QByteArray instead of being read.
    write.expected = expected ? QByteArray(expected) : QByteArray();
    write.timeout = timeout;
    write.position = position;
    return write;
}

int RecordingInterface::writeData(const char *data, uint length, WaitType waitType, const char *expected,
                                  int timeout)
{
    writes.append(recorded(data, length, waitType, expected, timeout, false));
    // Only SendImmediate reports the whole length as sent; every other wait type returns 0. For
    // example, 5 bytes with SendImmediate return 5, and with NoWait return 0.
    return waitType == SendImmediate ? int(length) : 0;
}

int RecordingInterface::writePosition(const char *data, uint length, WaitType waitType, const char *expected,
                                      int timeout)
{
    writes.append(recorded(data, length, waitType, expected, timeout, true));
    return waitType == SendImmediate ? int(length) : 0;
}

void RecordingInterface::setSupportsSubscriptions(bool value)
{
    supported = value;
    // From now on supportsSubscriptions() reports `value`, until clearSubscriptions() makes
    // support unknown, and so false, again.
    supportKnown = true;
}

void RecordingInterface::setStatus(bool online)
{
    m_bStatus = online;
    // Emitting lets whatever is connected to interfaceStateChanged react as it would to a real
    // transport.
    emit interfaceStateChanged(online);
}
