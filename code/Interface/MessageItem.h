#pragma once

#include "Interface/IInterface.h"

#include <QByteArray>

// One queued message of a device transport, TCP or UDP: how it is answered,
// its bytes, the key its reply starts with and how long the reply may take;
// and whether it is the position of a control, which a newer position of the
// same control may replace while it waits (an action never is).
struct MessageItem
{
    MessageItem() = default;
    MessageItem(WaitType type, const QByteArray &bytes, const char *expectedKey, int timeoutMs)
        : waitType(type), message(bytes), expected(expectedKey ? QByteArray(expectedKey) : QByteArray()),
          timeout(timeoutMs)
    {
    }

    qint32 waitType = NoWait;
    QByteArray message;
    QByteArray expected;
    qint32 timeout = 0;
    bool position = false;
    // The transport's number for the message, in the order handed over
    // (0: not numbered).
    quint64 number = 0;
};
