/*
 * Drives a phone keypad widget from a telephone transform's replies and sends its key presses back
 * as call actions. Replies reach setState() through replyValueReady and are sorted by response
 * index into call-state words and caller-id text. setDialerState() then sets the poll rate, starts
 * or stops the call-duration, call-ended and caller-id timers, and arms the next query. The status
 * timer restarts on every reply; if it fires with the protocol down, the dialer drops to hang-up
 * and shows "No Connection". QML signals, connected in the constructor, reach the on...()
 * handlers, which edit the typed number or call sendModuleAction().
 */
#include "Widgets/WDialer.h"

#include "Controls/CAttributes.h"
#include "Protocol/PProtocol.h"
#include "Protocol/PVKDProtocol.h"
#include "Transforms/TTransform.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QStringList>

#include <cmath>

// Marked for translation but stored untranslated; tr() translates them when shown. A pointer to
// one of them serves as an id mark and is compared by identity.
const char *const WDialer::NoConnectionString = QT_TRANSLATE_NOOP("WDialer", "No Connection");
const char *const WDialer::UnknownCallerString = QT_TRANSLATE_NOOP("WDialer", "UNKNOWN");
const char *const WDialer::ConferenceString = QT_TRANSLATE_NOOP("WDialer", "CONFERENCE");

namespace {

// Pairs a reply word with its state. "HANGUP" and "IDLE" both mean hang-up, and stateForWord()
// turns any unlisted word into State_OTHER.
struct StateWord
{
    const char *word;
    WDialer::DialerState state;
};

// The words the telephone block reports its call state with.
const StateWord stateWords[] = {
    {"HANGUP", WDialer::State_HangUp},
    {"IDLE", WDialer::State_HangUp},
    {"ACTIVE", WDialer::State_Active},
    {"INCOMING", WDialer::State_Incoming},
    {"ACTIVE_INCOMING", WDialer::State_ActiveIncoming},
    {"OUTGOING", WDialer::State_Outgoing},
    {"RINGBACK", WDialer::State_RingBack},
    {"BUSY", WDialer::State_Busy},
    {"DIALING", WDialer::State_Dialing},
    {"DIALTONE", WDialer::State_DialTone},
    {"HOLD", WDialer::State_Hold},
};

// The colour folders the keypad images come in.
const char *const colorNames[] = {"black", "blue", "green", "pink", "red", "white", "yellow"};

// An empty text counts as all digits; formatNumber() rules that case out by its length check.
bool isAllDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A one-character key that can go down the line as a tone: a digit, "*" or "#".
bool isToneDigit(const QString &key)
{
    return key.size() == 1 && key != QLatin1String("+") && WDialer::isNumberCharacter(key);
}

// Seconds as two digits.
QString twoDigits(qint64 value)
{
    // Pads to width two with zeros, so 5 becomes "05". Wider values are not cut, which is why
    // minutes are taken modulo 60 first.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A function-local static, created on first use. setDefaultPeriods() affects only dialers built
// afterwards, because the constructor copies the periods into its timers.
WDialer::Periods &startPeriods()
{
    static WDialer::Periods periods;
    return periods;
}

} // namespace

WDialer::Periods WDialer::defaultPeriods()
{
    return startPeriods();
}

void WDialer::setDefaultPeriods(const Periods &periods)
{
    startPeriods() = periods;
}

WDialer::WDialer(QQuickItem *parent) : WWidget(parent)
{
    connect(this, &WDialer::accept, this, &WDialer::onAccept);
    connect(this, &WDialer::backspace, this, &WDialer::onBackspace);
    connect(this, &WDialer::backspaceHeld, this, &WDialer::onBackspaceHeld);
    connect(this, &WDialer::clear, this, &WDialer::onClear);
    connect(this, &WDialer::end, this, &WDialer::onEnd);
    connect(this, &WDialer::callOrEnd, this, &WDialer::onCallOrEnd);
    connect(this, &WDialer::digit, this, &WDialer::onDigit);
    connect(this, &WDialer::digitHeld, this, &WDialer::onDigitHeld);
    connect(this, &WDialer::digitHeldFiveSeconds, this, &WDialer::onDigitHeldFiveSeconds);
    connect(this, &WDialer::directory, this, &WDialer::onDirectory);
    connect(this, &WDialer::hold, this, &WDialer::onHold);
    connect(this, &WDialer::addCallOrFlash, this, &WDialer::onAddCallOrFlash);
    connect(this, &WDialer::endAndAccept, this, &WDialer::onEndAndAccept);
    connect(this, &WDialer::declineAndStayActive, this, &WDialer::onDeclineAndStayActive);
    connect(this, &WDialer::holdAndAccept, this, &WDialer::onHoldAndAccept);
    // The keypad keeps its proportions by resizing this item, not its root.
    connect(this, &WDialer::adjustHeight, this, [this](float h) { setHeight(qreal(h)); });
    connect(this, &WDialer::adjustWidth, this, [this](float w) { setWidth(qreal(w)); });

    // The call-ended and status periods are read once here; the call tick and caller-id periods
    // are fixed constants.
    const Periods periods = defaultPeriods();
    m_callTimer.setObjectName(QStringLiteral("callTimer"));
    m_callTimer.setInterval(CallTimerMs);
    m_callTimer.setTimerType(Qt::PreciseTimer);
    m_callEndedTimer.setObjectName(QStringLiteral("callEndedTimer"));
    m_callEndedTimer.setInterval(periods.callEndedMs);
    m_callEndedTimer.setSingleShot(true);
    m_statusTimer.setObjectName(QStringLiteral("statusTimer"));
    m_statusTimer.setInterval(periods.statusMs);
    m_statusTimer.setSingleShot(true);
    m_callerIdTimer.setObjectName(QStringLiteral("callerIdTimer"));
    m_callerIdTimer.setInterval(CallerIdTimerMs);
    // Children, so that tests and tools can find them by name.
    m_callTimer.setParent(this);
    m_callEndedTimer.setParent(this);
    m_statusTimer.setParent(this);
    m_callerIdTimer.setParent(this);
    connect(&m_callTimer, &QTimer::timeout, this, &WDialer::onCallDurationTimerTimeOut);
    connect(&m_callEndedTimer, &QTimer::timeout, this, &WDialer::onCallEndedTimerTimeOut);
    connect(&m_statusTimer, &QTimer::timeout, this, &WDialer::onStatusUpdateTimeout);
    connect(&m_callerIdTimer, &QTimer::timeout, this, &WDialer::onQueryTypeToggleTimerTimeout);

    emit displayTextChanged();
}

WDialer::~WDialer()
{
    m_callTimer.stop();
    m_callEndedTimer.stop();
    m_statusTimer.stop();
    m_callerIdTimer.stop();
    // Members: take them out of the child list before QObject deletes it.
    m_callTimer.setParent(nullptr);
    m_callEndedTimer.setParent(nullptr);
    m_statusTimer.setParent(nullptr);
    m_callerIdTimer.setParent(nullptr);
}

// --- Set-up -------------------------------------------------------------------------

void WDialer::load(QQuickItem *) {}

bool WDialer::process(QString &key, const QString &value)
{
    // Rect, geometry and data keys are handled by the shared WWidget parsers before the dialer's
    // own keys.
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processGeometry(key, value) || processData(key, value))
        return true;

    if (key == QLatin1String("primaryColor")) {
        // Names are compared trimmed and lower-cased against the colour folders, so " Blue "
        // selects "blue". Any other name falls back to black with a warning.
        const QString name = value.trimmed().toLower();
        if (isKnownColorName(name)) {
            m_primaryColor = name;
        } else {
            qCWarning(lcWidgets).noquote()
                << "WDialer: unknown colour" << value << "- the keypad is drawn in black";
            m_primaryColor = QStringLiteral("black");
        }
        emit primaryColorChanged();
    } else if (key == QLatin1String("secondaryColorRed")) {
        // Each component is stored on its own and combined only in configure(). The quint8 cast
        // keeps the low eight bits, so 300 becomes 44.
        m_secondaryRed = quint8(value.toUInt(nullptr, 10));
    } else if (key == QLatin1String("secondaryColorGreen")) {
        m_secondaryGreen = quint8(value.toUInt(nullptr, 10));
    } else if (key == QLatin1String("secondaryColorBlue")) {
        m_secondaryBlue = quint8(value.toUInt(nullptr, 10));
    } else if (key == QLatin1String("alwaysShowCallAndEnd")) {
        m_alwaysShowCallAndEnd = value.toInt(nullptr, 10) != 0;
    } else {
        return false;
    }
    return true;
}

void WDialer::configure(CAttributes *attributes)
{
    if (m_pWidget && attributes) {
        // The call type decides in parseCallerIdResponse() whether a caller-id reply is a plain
        // name (VoIP) or '&'-separated fields.
        const QString callType = attributes->getCallType();
        if (callType != m_callType) {
            m_callType = callType;
            emit callTypeChanged();
        }
    }
    // Built here, after process() has read all three components, so the order of the panel keys
    // does not matter.
    m_secondaryColor = QColor(m_secondaryRed, m_secondaryGreen, m_secondaryBlue, 255);
    emit secondaryColorChanged();
    setQuery(QueryState);
}

void WDialer::setTransform(TTransform *transform)
{
    // Only the old transform's reply connection is removed. UniqueConnection keeps a repeated call
    // with the same transform from connecting twice.
    if (m_pTransform && m_pTransform != transform)
        disconnect(m_pTransform, &TTransform::replyValueReady, this, nullptr);
    WWidget::setTransform(transform);
    if (transform)
        connect(transform, &TTransform::replyValueReady, this, qOverload<>(&WDialer::setState),
                Qt::UniqueConnection);
}

void WDialer::initialUpdate()
{
    WWidget::initialUpdate();
    // A device that never answers shows "No Connection" after the status
    // time, as one that stopped answering does.
    if (m_pTransform)
        m_statusTimer.start();
}

void WDialer::setQuery(int query)
{
    // The first index is always 0, which matches the check in setState(); the second index selects
    // the state or caller-id query.
    if (m_pTransform)
        m_pTransform->initializeQueryIndexes(0, query, false);
}

// --- Geometry -----------------------------------------------------------------------

void WDialer::scale(float factor, bool multiply)
{
    if (!m_pWidget)
        return;
    // A zero, infinite or NaN factor would give infinite or NaN coordinates, so the call is
    // skipped.
    if (!std::isfinite(factor) || factor == 0.0f) {
        qCWarning(lcWidgets) << "WDialer::scale: factor" << factor << "skipped";
        return;
    }
    const QRectF r = getBounds();
    const float x = multiply ? float(r.x()) * factor : float(r.x()) / factor;
    const float y = float(r.y()) * factor;
    const float width = float(r.width()) * factor;
    const float height = float(r.height()) * factor;
    // Aspect-ratio correction is off while x and y move and back on before the size changes, so
    // only the resize is corrected.
    setIsAspectRatioCorrectionActive(false);
    setProperty("x", qreal(x));
    setProperty("y", qreal(y));
    setIsAspectRatioCorrectionActive(true);
    setProperty("width", qreal(width));
    setProperty("height", qreal(height));
}

void WDialer::offset(QPointF distance)
{
    setIsAspectRatioCorrectionActive(false);
    WWidget::offset(distance);
    setIsAspectRatioCorrectionActive(true);
}

// --- Properties ---------------------------------------------------------------------

void WDialer::setIsHoldActive(bool active)
{
    if (m_isHoldActive == active)
        return;
    m_isHoldActive = active;
    emit holdStateChanged(active);
}

void WDialer::setStatusText(const QString &text)
{
    // Any status text clears the no-connection flag; showNoConnection() sets it again after its
    // own call.
    m_showsNoConnection = false;
    if (m_statusText == text)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

void WDialer::showNoConnection()
{
    setStatusText(tr(NoConnectionString));
    m_showsNoConnection = true;
}

QString WDialer::getIdString() const
{
    // A mark is stored untranslated and translated on each read, so the shown text follows the
    // current language.
    return m_idMark ? tr(m_idMark) : m_idString;
}

void WDialer::setIdString(const QString &text)
{
    // A device that names no caller may say so in the mark's own words.
    if (text == QLatin1String(UnknownCallerString)) {
        setIdMark(UnknownCallerString);
        return;
    }
    // An existing mark is cleared even when the text equals the stored string, because a mark
    // hides m_idString.
    if (!m_idMark && m_idString == text)
        return;
    m_idMark = nullptr;
    m_idString = text;
    emit idStringChanged();
}

void WDialer::setIdMark(const char *mark)
{
    // A null mark means no mark and falls back to an empty id string.
    if (!mark) {
        setIdString(QString());
        return;
    }
    // Marks are compared by pointer, so only the same constant counts as unchanged.
    if (m_idMark == mark)
        return;
    m_idMark = mark;
    m_idString.clear();
    emit idStringChanged();
}

void WDialer::setDisplayText(const QString &text)
{
    if (m_displayText == text)
        return;
    m_displayText = text;
    emit displayTextChanged();
}

void WDialer::setIsAspectRatioCorrectionActive(bool active)
{
    if (m_aspectRatioCorrection == active)
        return;
    m_aspectRatioCorrection = active;
    emit aspectRatioCorrectionActivationChanged();
}

// --- Replies ------------------------------------------------------------------------

void WDialer::setState()
{
    // Only replies with first response index 0, the one setQuery() arms, are handled.
    if (!m_pTransform || m_pTransform->getResponseIndex1() != 0)
        return;
    QString text;
    m_pTransform->getReplyData(text);
    const int which = m_pTransform->getResponseIndex2();
    if (which == QueryState) {
        setState(text);
    } else if (which == QueryCallerId) {
        parseCallerIdResponse(text);
        // After a caller-id answer, polling returns to the call state; the caller-id timer rearms
        // caller id while the caller stays unknown.
        setQuery(QueryState);
    }
}

void WDialer::setState(QString text)
{
    // Quotes are removed, so "\"ACTIVE\"" and "ACTIVE" match the same word.
    text.remove(QLatin1Char('"'));
    if (text == QLatin1String("ERROR") || text == PVKDProtocol::MessageSyncError) {
        // An error reply leaves the state unchanged and only restarts the status timer, so it
        // still counts as contact with the device.
        m_statusTimer.start();
        return;
    }
    setDialerState(stateForWord(text));
}

WDialer::DialerState WDialer::stateForWord(const QString &word)
{
    for (const StateWord &entry : stateWords) {
        if (word == QLatin1String(entry.word))
            return entry.state;
    }
    return State_OTHER;
}

void WDialer::setDialerState(DialerState state)
{
    // Every state reply, even an unchanged one, shows that the device answers. The no-connection
    // timeout is therefore pushed back, and a shown "No Connection" is replaced by the real
    // status.
    m_statusTimer.start();
    if (m_showsNoConnection)
        updateStatus();
    if (state == m_dialerState || !m_pTransform)
        return;

    // States that change quickly, and an active call whose caller is still unknown, use a poll
    // interval count of 1; all other states use 4.
    const bool fast = state == State_Incoming || state == State_ActiveIncoming || state == State_Outgoing ||
                      state == State_RingBack || state == State_Dialing || state == State_DialTone ||
                      (state == State_Active && isCallerUnknown());
    m_pTransform->setPollIntervalCount(fast ? 1 : 4);

    const DialerState previous = m_dialerState;
    m_dialerState = state;

    if (state == State_Active) {
        // The first duration tick is shown at once as "00:00" rather than a second later.
        m_callStart = QDateTime::currentDateTime();
        onCallDurationTimerTimeOut();
        m_callTimer.start();
    } else {
        m_callTimer.stop();
        // A hang-up after a real call shows "Call Ended" and clears the caller and the display.
        // The first hang-up after start-up only updates the status. While the call-ended timer
        // runs, onCallOrEnd() ignores presses.
        if (state == State_HangUp && previous != State_Startup) {
            setStatusText(tr("Call Ended"));
            m_callEndedTimer.start();
            setIdString(QString());
            setDisplayText(QString());
        } else {
            updateStatus();
        }
    }

    if (state == State_Incoming || state == State_ActiveIncoming) {
        if (state == State_ActiveIncoming) {
            // The current caller is saved for flashSwap() before the waiting call's caller id
            // replaces it; m_swap makes each flash exchange the two.
            m_savedId = m_idString;
            m_savedIdMark = m_idMark;
            m_savedNumber = m_displayText;
            m_swap = true;
        }
        // The caller shows as unknown until a caller-id reply names them.
        setIdMark(UnknownCallerString);
        setQuery(QueryCallerId);
        startCallerIdTimer();
    } else if (state == State_Active) {
        if (isCallerUnknown()) {
            setQuery(QueryCallerId);
            startCallerIdTimer();
        } else {
            m_callerIdTimer.stop();
        }
    } else {
        m_callerIdTimer.stop();
        // Any other state ends the call context: the saved caller, swap mode and caller-id polling
        // are dropped, and polling returns to the call state.
        m_savedId.clear();
        m_savedIdMark = nullptr;
        m_savedNumber.clear();
        m_swap = false;
        setQuery(QueryState);
    }

    emit dialerStateChanged();
}

void WDialer::startCallerIdTimer()
{
    // The count restarts at zero, so each new call gets the full number of caller-id retries.
    m_callerIdRounds = 0;
    m_callerIdTimer.start();
}

void WDialer::updateStatus()
{
    QString text;
    bool hold = false;
    switch (m_dialerState) {
    case State_Active:
        text = tr("Active");
        break;
    case State_Incoming:
        text = tr("Incoming");
        break;
    case State_ActiveIncoming:
        text = tr("Active + Incoming");
        break;
    case State_Outgoing:
    case State_RingBack:
    case State_Dialing:
    case State_DialTone:
        text = tr("Dialing");
        break;
    case State_Busy:
        text = tr("Busy");
        break;
    case State_Hold:
        text = tr("Hold");
        hold = true;
        break;
    case State_HangUp:
    case State_OTHER:
    case State_Startup:
        break;
    }
    // Hold is false for every state except Hold.
    setIsHoldActive(hold);
    setStatusText(text);
}

void WDialer::parseCallerIdResponse(QString text)
{
    text.remove(QLatin1Char('"'));
    // A VoIP reply is just the caller name and carries no number, so the number is cleared.
    if (m_callType == QLatin1String("VoIP")) {
        setIdString(text);
        m_number.clear();
    } else {
        // Other replies are split at '&': the second field is the number and the third the name. A
        // name containing '&' is rejoined, so "a&5551234&Smith&Co" gives number "5551234" and name
        // "Smith&Co". Empty fields leave the old value.
        QStringList parts = text.split(QLatin1Char('&'), Qt::KeepEmptyParts);
        if (parts.size() > 3) {
            const QString name = parts.mid(2).join(QLatin1Char('&'));
            parts = QStringList{parts.at(0), parts.at(1), name};
        }
        if (parts.size() > 2 && !parts.at(2).isEmpty())
            setIdString(parts.at(2));
        if (parts.size() > 1 && !parts.at(1).isEmpty())
            m_number = parts.at(1);
    }
    // Caller-id polling stops once a real name is known.
    if (!isIdEmpty() && !isCallerUnknown())
        m_callerIdTimer.stop();
    updateDisplayText();
}

// --- Display ------------------------------------------------------------------------

QString WDialer::formatNumber(const QString &number)
{
    const int size = int(number.size());
    // Only digit strings of 4 to 10 characters are formatted; anything else, such as a number with
    // * or #, is shown as typed.
    if (!isAllDigits(number) || size < 4 || size > 10)
        return number;
    QString text = number;
    // Up to seven digits get a dash after the third, so "5551234" becomes "555-1234".
    if (size <= 7)
        return text.insert(3, QLatin1Char('-'));
    // Eight to ten digits get parentheses and a dash: "5551234567" becomes "(555) 123-4567". The
    // dash is inserted first so that index 6 still counts from the original digits.
    text.insert(6, QLatin1Char('-'));
    text.insert(3, QStringLiteral(") "));
    return text.prepend(QLatin1Char('('));
}

QString WDialer::formatCallTime(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    const qint64 minutes = seconds / 60;
    QString text;
    // Hours appear only from one hour on and are not padded: 3725 seconds give "1:02:05", and 65
    // give "01:05".
    if (minutes / 60 > 0)
        text = QString::number(minutes / 60) + QLatin1Char(':');
    return text + twoDigits(minutes % 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

void WDialer::updateDisplayText()
{
    setDisplayText(formatNumber(m_number));
}

bool WDialer::isKnownColorName(const QString &name)
{
    for (const char *known : colorNames) {
        if (name == QLatin1String(known))
            return true;
    }
    return false;
}

bool WDialer::isNumberCharacter(const QString &key)
{
    if (key.size() != 1)
        return false;
    const QChar c = key.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') ||
           c == QLatin1Char('#') || c == QLatin1Char('+');
}

bool WDialer::isDiallable(const QString &number)
{
    // Both the length and the characters are limited, because the number is placed between quotes
    // in the call command.
    if (number.isEmpty() || number.size() > MaxNumberLength)
        return false;
    for (const QChar c : number) {
        if (!isNumberCharacter(QString(c)))
            return false;
    }
    return true;
}

// --- Timers -------------------------------------------------------------------------

void WDialer::onCallDurationTimerTimeOut()
{
    // Rounded: a tick that comes a little early still counts its second.
    const qint64 ms = m_callStart.isValid() ? m_callStart.msecsTo(QDateTime::currentDateTime()) : 0;
    // Adding 500 before dividing rounds to the nearest second: 1499 ms shows 1, and 1500 ms shows
    // 2.
    const qint64 seconds = (ms + 500) / 1000;
    setStatusText(formatCallTime(seconds));
}

void WDialer::onCallEndedTimerTimeOut()
{
    // When the call-ended pause runs out, the typed number is cleared and the status shows the
    // hang-up state, which is empty.
    m_number.clear();
    updateDisplayText();
    updateStatus();
}

void WDialer::onStatusUpdateTimeout()
{
    // Without a model, no connection check is made and the timer is not restarted.
    if (!getModel())
        return;
    // A missing protocol or a down interface forces hang-up and then "No Connection". The order
    // matters: setDialerState() restarts the timer and may set "Call Ended", which
    // showNoConnection() then overwrites while setting the flag.
    if (!m_pProtocol || !m_pProtocol->getInterfaceStatus()) {
        setDialerState(State_HangUp);
        showNoConnection();
        return;
    }
    // With the interface up, the check simply repeats after another status period.
    m_statusTimer.start();
}

void WDialer::onQueryTypeToggleTimerTimeout()
{
    // Caller id is asked again only while the state query is armed and the caller is unknown or
    // unnamed. Each caller-id reply rearms the state query, so the two alternate until
    // MaxCallerIdRounds is exceeded.
    const int armed = m_pTransform ? m_pTransform->getQueryIndex2() : int(QueryState);
    if (armed != QueryState || !(isIdEmpty() || isCallerUnknown()))
        return;
    setQuery(QueryCallerId);
    ++m_callerIdRounds;
    if (m_callerIdRounds > MaxCallerIdRounds)
        m_callerIdTimer.stop();
}

// --- Requests -----------------------------------------------------------------------

bool WDialer::isEditingState() const
{
    // The typed number may be edited only while no call is in progress.
    return m_dialerState == State_HangUp || m_dialerState == State_OTHER || m_dialerState == State_Startup;
}

void WDialer::appendDigit(const QString &digit)
{
    if (m_number.size() >= MaxNumberLength)
        return;
    m_number += digit;
    updateDisplayText();
}

void WDialer::onDigit(QString digit)
{
    if (!isNumberCharacter(digit))
        return;
    // During a call or at dial tone, a key is both shown and sent as a tone digit. While idle it
    // only edits the number, and in other states it is ignored.
    if (m_dialerState == State_Active || m_dialerState == State_DialTone) {
        // A tone goes to the line; "+" is no tone.
        if (!isToneDigit(digit))
            return;
        appendDigit(digit);
        sendModuleAction(ActionDigit, digit);
    } else if (isEditingState()) {
        appendDigit(digit);
    }
}

void WDialer::onDigitHeld(QString text)
{
    onDigit(text);
}

void WDialer::onDigitHeldFiveSeconds(QString) {}

void WDialer::onDirectory() {}

void WDialer::onBackspace()
{
    if (!isEditingState() || m_number.isEmpty())
        return;
    m_number.chop(1);
    updateDisplayText();
}

void WDialer::onBackspaceHeld()
{
    // Holding backspace clears the whole number through the clear signal, but only while editing.
    if (isEditingState())
        emit clear();
}

void WDialer::onClear()
{
    m_number.clear();
    updateDisplayText();
}

void WDialer::onCallOrEnd(bool doNotSendEnd)
{
    // Presses during the "Call Ended" pause are ignored, so a quick second press cannot redial at
    // once.
    if (m_callEndedTimer.isActive())
        return;
    // In the hang-up, dial-tone or unknown state, a typed number is dialled. With an empty number,
    // the last dialled one is put back into the display without dialling, so a second press dials
    // it.
    if (m_dialerState == State_HangUp || m_dialerState == State_DialTone || m_dialerState == State_OTHER) {
        if (!m_number.isEmpty()) {
            // The number goes between quotes into the command: only what a
            // keypad can type is dialled.
            if (!isDiallable(m_number)) {
                qCWarning(lcWidgets).noquote()
                    << "WDialer: the number" << m_number.left(MaxNumberLength) << "cannot be dialled";
                return;
            }
            m_lastDialled = m_number;
            sendModuleAction(ActionCall, QLatin1Char('"') + m_number + QLatin1Char('"'));
        } else if (!m_lastDialled.isEmpty()) {
            m_number = m_lastDialled;
            updateDisplayText();
        }
        return;
    }
    // In any other state the press sends End, unless doNotSendEnd is set; in that case it does
    // nothing.
    if (!doNotSendEnd)
        sendModuleAction(ActionEnd, QString());
}

void WDialer::onEnd()
{
    sendModuleAction(ActionEnd, QString());
}

void WDialer::onDeclineAndStayActive()
{
    sendModuleAction(ActionEnd, QString());
}

void WDialer::onAccept()
{
    sendModuleAction(ActionAccept, QString());
}

void WDialer::onEndAndAccept()
{
    sendModuleAction(ActionAccept, QString());
}

void WDialer::onHoldAndAccept()
{
    sendModuleAction(ActionHold, QString());
    sendModuleAction(ActionAccept, QString());
}

void WDialer::onHold()
{
    if (m_dialerState == State_Active)
        sendModuleAction(ActionHold, QString());
}

void WDialer::onAddCallOrFlash()
{
    if (m_dialerState == State_Active) {
        // Flash also swaps the shown caller, except once "CONFERENCE" is shown; the "!" digit is
        // sent in both states.
        if (m_idMark != ConferenceString)
            flashSwap();
        sendModuleAction(ActionDigit, QStringLiteral("!"));
    } else if (m_dialerState == State_ActiveIncoming) {
        sendModuleAction(ActionDigit, QStringLiteral("!"));
    }
}

// With a second call waiting each flash exchanges the shown and the held
// caller; without one the first flash shows the saved pair and the second
// "CONFERENCE".
void WDialer::flashSwap()
{
    // The saved values are copied first, because with m_swap set the current caller is moved into
    // them.
    const QString rememberedId = m_savedId;
    const char *rememberedMark = m_savedIdMark;
    const QString rememberedNumber = m_savedNumber;
    if (m_swap) {
        m_savedId = m_idString;
        m_savedIdMark = m_idMark;
        m_savedNumber = m_number;
    } else {
        // Without a waiting call, the next flash shows "CONFERENCE" and an empty number.
        m_savedId.clear();
        m_savedIdMark = ConferenceString;
        m_savedNumber.clear();
    }
    if (rememberedMark)
        setIdMark(rememberedMark);
    else
        setIdString(rememberedId);
    m_number = rememberedNumber;
    updateDisplayText();
}

void WDialer::sendModuleAction(int action, const QString &text)
{
    // Nothing is sent without a transform, its attributes and a protocol. The action goes into
    // send index 1 and the text into the data, both set on the transform before send().
    if (!m_pTransform || !m_pTransform->getAttributes() || !m_pProtocol)
        return;
    m_pTransform->setSendIndex1(action);
    m_pTransform->setData(text);
    m_pProtocol->send(m_pTransform);
}
