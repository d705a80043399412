#pragma once

#include "Interface/IInterface.h"

#include <QByteArray>

// One queued datagram of the UDP transport; the same record as a TCP message.
struct UDPMessageItem
{
    UDPMessageItem() = default;
    UDPMessageItem(WaitType type, const QByteArray &bytes, const char *expectedKey, int timeoutMs)
        : waitType(type), message(bytes), expected(expectedKey ? QByteArray(expectedKey) : QByteArray()),
          timeout(timeoutMs)
    {
    }

    qint32 waitType = NoWait;
    QByteArray message;
    QByteArray expected;
    qint32 timeout = 0;
};
