#pragma once

#include "Interface/IInterface.h"

#include <QByteArray>
#include <QList>

// A transport that records every message handed to it instead of sending it,
// with settable status and subscription support. Protocol tests check the
// exact bytes, wait type, key and timeout through it.
class RecordingInterface : public IInterface
{
    Q_OBJECT

public:
    struct Write
    {
        QByteArray bytes;
        WaitType waitType = NoWait;
        QByteArray expected;
        int timeout = 0;
        // Handed over as a control's position (writePosition).
        bool position = false;
    };

    bool open() override;
    bool close() override;
    int writeData(const char *data, uint length, WaitType waitType, const char *expected,
                  int timeout) override;
    int writePosition(const char *data, uint length, WaitType waitType, const char *expected,
                      int timeout) override;
    QString getInterfaceName() override { return QStringLiteral("Recording Interface"); }
    QString getAddressString() override { return address; }
    int getConnectionState() override { return connectionState; }
    bool isSubscriptionSupportKnown() override { return supportKnown; }
    bool supportsSubscriptions() override { return supportKnown && supported; }
    void setSupportsSubscriptions(bool value) override;
    void clearSubscriptions() override { supportKnown = false; }
    void startStatusTimer() override { ++statusTimerStarts; }

    // Sets the status and announces it, as a real transport does.
    void setStatus(bool online);

    // The record of one message handed over.
    static Write recorded(const char *data, uint length, WaitType waitType, const char *expected, int timeout,
                          bool position);

    QList<Write> writes;
    QString address = QStringLiteral("127.0.0.1");
    int connectionState = 0;
    bool supportKnown = false;
    bool supported = false;
    int statusTimerStarts = 0;
    bool openResult = true;
    int opens = 0;
    int closes = 0;
};
