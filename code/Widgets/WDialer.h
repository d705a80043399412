#pragma once

#include "Widgets/WWidget.h"

// The widget item of a telephone dialer (panel keyword "dialer",
// "QmlDialer.qml"). First form: the type and its call states exist for QML
// (WDialer.State_HangUp and so on) and for the factory; the call handling
// comes with the dialer.
class WDialer : public WWidget
{
    Q_OBJECT

public:
    // The line's call state, as the device reports it.
    enum DialerState {
        State_HangUp = 0,         // "HANGUP", "IDLE"
        State_Active = 1,         // "ACTIVE"
        State_Incoming = 2,       // "INCOMING"
        State_ActiveIncoming = 3, // "ACTIVE_INCOMING"
        State_Outgoing = 4,       // "OUTGOING"
        State_RingBack = 5,       // "RINGBACK"
        State_Busy = 6,           // "BUSY"
        State_Dialing = 7,        // "DIALING"
        State_DialTone = 8,       // "DIALTONE"
        State_Hold = 9,           // "HOLD"
        State_OTHER = 10,         // any other word
        State_Startup = 11        // no report yet
    };
    Q_ENUM(DialerState)

    explicit WDialer(QQuickItem *parent = nullptr);
    ~WDialer() override;

    DialerState getDialerState() const { return m_dialerState; }

protected:
    DialerState m_dialerState = State_Startup;
};
