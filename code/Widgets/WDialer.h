#pragma once

#include "Widgets/WWidget.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QTimer>

// The widget item of a telephone dialer (panel keyword "dialer",
// "QmlDialer.qml") on the telephone block of a processor. It follows the
// line's call state, which the device reports as a word, asks for the caller
// ID while a call comes in, collects and formats the number to dial, and turns
// the keypad's requests into the block's action commands:
//   1 a tone digit or "!" (flash), 2 call "number", 3 end, 4 accept, 6 hold.
// The QML file raises the request signals and reads the properties.
class WDialer : public WWidget
{
    Q_OBJECT

    Q_PROPERTY(DialerState dialerState READ getDialerState WRITE setDialerState NOTIFY dialerStateChanged)
    Q_PROPERTY(bool isHoldActive READ getIsHoldActive WRITE setIsHoldActive NOTIFY holdStateChanged)
    Q_PROPERTY(QString callType READ getCallType NOTIFY callTypeChanged)
    Q_PROPERTY(QString idString READ getIdString NOTIFY idStringChanged)
    Q_PROPERTY(QString displayText READ getDisplayText WRITE setDisplayText NOTIFY displayTextChanged)
    Q_PROPERTY(QString statusText READ getStatusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool isAspectRatioCorrectionActive READ getIsAspectRatioCorrectionActive NOTIFY
                   aspectRatioCorrectionActivationChanged)
    Q_PROPERTY(QString primaryColor READ getPrimaryColor NOTIFY primaryColorChanged)
    Q_PROPERTY(QColor secondaryColor READ getSecondaryColor NOTIFY secondaryColorChanged)
    Q_PROPERTY(bool alwaysShowCallAndEnd READ getAlwaysShowCallAndEnd NOTIFY alwaysShowCallAndEndChanged)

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

    // Action numbers of the telephone block.
    enum Action { ActionDigit = 1, ActionCall = 2, ActionEnd = 3, ActionAccept = 4, ActionHold = 6 };

    // What the second query index asks the block for.
    enum Query { QueryState = 1, QueryCallerId = 2 };

    static constexpr int CallTimerMs = 1000;
    static constexpr int CallEndedTimerMs = 2000;
    static constexpr int StatusTimerMs = 5000;
    static constexpr int CallerIdTimerMs = 490;
    static constexpr int MaxCallerIdRounds = 40;
    static constexpr int MaxNumberLength = 64;

    // The periods a dialer takes at construction: how long "Call Ended"
    // shows, and how long the device may stay silent before "No Connection".
    // Tests shorten them; the defaults are the constants above.
    struct Periods
    {
        int callEndedMs = CallEndedTimerMs;
        int statusMs = StatusTimerMs;
    };
    static Periods defaultPeriods();
    static void setDefaultPeriods(const Periods &periods);

    // Source texts, translated where they are shown: the status while the
    // device is out of reach, and the caller line while no name is known and
    // after a flash joined the calls.
    static const char *const NoConnectionString;
    static const char *const UnknownCallerString;
    static const char *const ConferenceString;

    explicit WDialer(QQuickItem *parent = nullptr);
    ~WDialer() override;

    void configure(CAttributes *attributes) override;
    void load(QQuickItem *parent) override;
    bool process(QString &key, const QString &value) override;
    void scale(float factor, bool multiply) override;
    void offset(QPointF distance) override;
    void setTransform(TTransform *transform) override;
    void initialUpdate() override;

    DialerState getDialerState() const { return m_dialerState; }
    bool getIsHoldActive() const { return m_isHoldActive; }
    QString getCallType() const { return m_callType; }
    // The caller line as shown: the caller's name, or a translated mark.
    QString getIdString() const;
    QString getDisplayText() const { return m_displayText; }
    QString getStatusText() const { return m_statusText; }
    bool getIsAspectRatioCorrectionActive() const { return m_aspectRatioCorrection; }
    QString getPrimaryColor() const { return m_primaryColor; }
    QColor getSecondaryColor() const { return m_secondaryColor; }
    bool getAlwaysShowCallAndEnd() const { return m_alwaysShowCallAndEnd; }
    QString getNumber() const { return m_number; }
    QString getLastDialled() const { return m_lastDialled; }
    int getCallerIdRounds() const { return m_callerIdRounds; }

    void setDialerState(DialerState state);
    void setIsHoldActive(bool active);
    void setStatusText(const QString &text);
    void setIdString(const QString &text);
    void setDisplayText(const QString &text);
    void setIsAspectRatioCorrectionActive(bool active);

    // A call-state word (quotes are removed; "ERROR" and the protocol's
    // sync error only count as a sign of life).
    void setState(QString text);
    // The caller-ID reply: a VoIP line sends the name alone, an analog line
    // "field&number&name" (the name may itself hold "&").
    void parseCallerIdResponse(QString text);
    // Arms the next poll for the call state or the caller ID.
    void setQuery(int query);

    // The number as shown: ddd-dddd for 4 to 7 digits, (ddd) ddd-dddd for 8
    // to 10 digits, anything else unchanged.
    static QString formatNumber(const QString &number);
    // The call time of a duration: mm:ss, or h:mm:ss from an hour on.
    static QString formatCallTime(qint64 seconds);
    // The state of a device word; State_OTHER for a word outside the table.
    static DialerState stateForWord(const QString &word);
    // The colour the keypad draws a colour name in; black for unknown names.
    static bool isKnownColorName(const QString &name);
    // Whether a key may go into the number: one of 0-9, "*", "#", "+".
    static bool isNumberCharacter(const QString &key);
    // Whether a whole number may be dialled.
    static bool isDiallable(const QString &number);

public slots:
    // The reply handler, on the transform's replyValueReady().
    void setState() override;

signals:
    // Requests raised by QML.
    void accept();
    void backspace();
    void backspaceHeld();
    void clear();
    void end();
    void callOrEnd(bool doNotSendEnd);
    void digit(QString digit);
    void digitHeld(QString text);
    void digitHeldFiveSeconds(QString text);
    void directory();
    void hold();
    void addCallOrFlash();
    void endAndAccept();
    void declineAndStayActive();
    void holdAndAccept();
    void adjustHeight(float h);
    void adjustWidth(float w);

    // Notifications.
    void dialerStateChanged();
    void holdStateChanged(bool isActive);
    void callTypeChanged();
    void idStringChanged();
    void displayTextChanged();
    void statusTextChanged();
    void aspectRatioCorrectionActivationChanged();
    void primaryColorChanged();
    void secondaryColorChanged();
    void isLoggingActiveChanged();
    void alwaysShowCallAndEndChanged();

private slots:
    void onAccept();
    void onBackspace();
    void onBackspaceHeld();
    void onClear();
    void onEnd();
    void onCallOrEnd(bool doNotSendEnd);
    void onDigit(QString digit);
    void onDigitHeld(QString text);
    void onDigitHeldFiveSeconds(QString text);
    void onDirectory();
    void onHold();
    void onAddCallOrFlash();
    void onEndAndAccept();
    void onDeclineAndStayActive();
    void onHoldAndAccept();
    void onCallDurationTimerTimeOut();
    void onCallEndedTimerTimeOut();
    void onStatusUpdateTimeout();
    void onQueryTypeToggleTimerTimeout();

private:
    void sendModuleAction(int action, const QString &text);
    // The caller line shows one of the marks above instead of a name.
    void setIdMark(const char *mark);
    bool isCallerUnknown() const { return m_idMark == UnknownCallerString; }
    bool isIdEmpty() const { return !m_idMark && m_idString.isEmpty(); }
    void showNoConnection();
    void updateStatus();
    void updateDisplayText();
    void appendDigit(const QString &digit);
    void flashSwap();
    bool isEditingState() const;
    void startCallerIdTimer();

    DialerState m_dialerState = State_Startup;
    QString m_number;
    QString m_lastDialled;
    QString m_callType;
    // The caller's name as the device sent it, unless a mark stands instead.
    QString m_idString;
    const char *m_idMark = nullptr;
    QString m_displayText;
    QString m_statusText = QStringLiteral("---");
    bool m_showsNoConnection = false;
    bool m_isHoldActive = false;
    bool m_aspectRatioCorrection = true;
    QDateTime m_callStart;
    QTimer m_callTimer;
    QTimer m_callEndedTimer;
    QTimer m_statusTimer;
    QTimer m_callerIdTimer;
    int m_callerIdRounds = 0;
    QString m_primaryColor = QStringLiteral("black");
    quint8 m_secondaryRed = 128;
    quint8 m_secondaryGreen = 128;
    quint8 m_secondaryBlue = 128;
    QColor m_secondaryColor = QColor(128, 128, 128);
    bool m_alwaysShowCallAndEnd = false;
    QString m_savedId;
    const char *m_savedIdMark = nullptr;
    QString m_savedNumber;
    bool m_swap = false;
};
