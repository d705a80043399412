/*
 * Simulates a processor's telephone blocks, one call-state machine per label. handle() parses each
 * "MA" action command, and apply() moves the line's state and caller fields. setLineState() and
 * publishCallerId() then write the state word and the caller-ID text, both quoted, into the
 * processor under the two GA queries, and callerId() reads the latter back from there. Delayed
 * steps (ringback, auto-answer, late caller ID) run through later(), which drops a step if the
 * line's generation changed meanwhile.
 */
#include "SimTelephone.h"

#include "SimProcessor.h"

#include <QPointer>
#include <QTimer>

namespace {
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;
constexpr int RingBackDelayMs = 200;

QByteArray quotedValue(const QByteArray &text)
{
    // Wraps the text in double quotes, e.g. IDLE becomes "IDLE", the form the processor stores.
    return '"' + text + '"';
}

bool isCallState(const QByteArray &state)
{
    // These are the states with a call in progress; tone digits are kept only in these and in
    // DIALTONE.
    return state == "ACTIVE" || state == "HOLD" || state == "ACTIVE_INCOMING";
}
} // namespace

SimTelephone::SimTelephone(SimProcessor *processor) : m_pProcessor(processor) {}

SimTelephone::~SimTelephone() = default;

QByteArray SimTelephone::stateQuery(const QByteArray &label)
{
    // For label Telephone this gives GA"Telephone">0>1.
    return "GA\"" + label + "\">0>1";
}

QByteArray SimTelephone::callerIdQuery(const QByteArray &label)
{
    return "GA\"" + label + "\">0>2";
}

void SimTelephone::addLine(const QByteArray &label, Kind kind)
{
    Line line;
    line.kind = kind;
    // insert replaces an existing line of the same label, resetting its state, callers, dialled
    // numbers and tones.
    m_Lines.insert(label, line);
    m_pProcessor->setValue(stateQuery(label), quotedValue(line.state));
    m_pProcessor->setValue(callerIdQuery(label), quotedValue(QByteArray()));
}

QByteArray SimTelephone::state(const QByteArray &label) const
{
    return m_Lines.value(label).state;
}

QByteArray SimTelephone::callerId(const QByteArray &label) const
{
    // The caller ID is read back from the processor rather than from the Line, so it reflects
    // exactly what was published; the surrounding quotes are stripped.
    QByteArray text = m_pProcessor->value(callerIdQuery(label));
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

QList<QByteArray> SimTelephone::dialled(const QByteArray &label) const
{
    return m_Lines.value(label).dialled;
}

QByteArray SimTelephone::tones(const QByteArray &label) const
{
    return m_Lines.value(label).tones;
}

// MA "label">action[=value]
bool SimTelephone::handle(int, const QByteArray &command, QList<QByteArray> &replies)
{
    if (!command.startsWith("MA"))
        return false;
    const QByteArray rest = command.mid(2).trimmed();
    const int closing = rest.indexOf('"', 1);
    // Needs a quoted label, then '>' and at least one more character. For "Telephone">3, closing
    // is 10, the size 13 equals closing+3 and '>' sits at 11, so label is Telephone and tail is 3.
    if (!rest.startsWith('"') || closing < 0 || rest.size() < closing + 3 || rest.at(closing + 1) != '>') {
        replies.append(QByteArray(1, Nak));
        return true;
    }
    const QByteArray label = rest.mid(1, closing - 1);
    const QByteArray tail = rest.mid(closing + 2);
    const int equals = tail.indexOf('=');
    bool ok = false;
    // An empty or non-numeric action fails toInt, which makes the reply a Nak.
    const int action = (equals < 0 ? tail : tail.left(equals)).toInt(&ok);
    const QByteArray value = equals < 0 ? QByteArray() : tail.mid(equals + 1);
    // An unknown label becomes a new analog line even when the action is then refused.
    if (!hasLine(label))
        addLine(label);
    replies.append(QByteArray(1, ok && apply(label, action, value) ? Ack : Nak));
    return true;
}

bool SimTelephone::apply(const QByteArray &label, int action, const QByteArray &value)
{
    Line &line = m_Lines[label];
    const QByteArray state = line.state;
    switch (action) {
    case 1:
        // Flash takes a waiting call, dropping the current one; in any other state it is
        // acknowledged and does nothing.
        if (value == "!") {
            if (state == "ACTIVE_INCOMING") {
                line.current = line.waiting;
                line.waiting = Caller();
                setLineState(label, "ACTIVE");
                publishCallerId(label, line.current);
            }
            return true;
        }
        if (value.size() != 1 || !QByteArray("0123456789*#").contains(value.at(0)))
            return false;
        // A valid digit outside a call or dial tone is acknowledged but not recorded.
        if (isCallState(state) || state == "DIALTONE")
            line.tones += value;
        return true;
    case 2: {
        // The number must be quoted and non-empty; a bare or empty value leaves number empty and
        // the action is refused.
        const QByteArray number = value.size() >= 2 && value.startsWith('"') && value.endsWith('"')
                                      ? value.mid(1, value.size() - 2)
                                      : QByteArray();
        if (number.isEmpty() || (state != "IDLE" && state != "HANGUP" && state != "DIALTONE"))
            return false;
        dial(label, line, number);
        return true;
    }
    case 3:
        // With a call waiting, ending declines the waiting call and keeps the current caller
        // shown; otherwise the whole line returns to IDLE.
        if (state == "ACTIVE_INCOMING") {
            line.waiting = Caller();
            setLineState(label, "ACTIVE");
            publishCallerId(label, line.current);
        } else {
            line.current = line.waiting = Caller();
            setLineState(label, "IDLE");
            publishCallerId(label, Caller());
        }
        return true;
    case 4:
        // Accepting a first ring keeps the caller ID already published.
        if (state == "INCOMING") {
            setLineState(label, "ACTIVE");
        } else if (state == "ACTIVE_INCOMING") {
            line.current = line.waiting;
            line.waiting = Caller();
            setLineState(label, "ACTIVE");
            publishCallerId(label, line.current);
        }
        return true;
    case 6:
        if (state == "ACTIVE")
            setLineState(label, "HOLD");
        else if (state == "HOLD")
            setLineState(label, "ACTIVE");
        return true;
    default:
        return false;
    }
}

void SimTelephone::dial(const QByteArray &label, Line &line, const QByteArray &number)
{
    line.dialled.append(number);
    line.current = Caller();
    line.tones.clear();
    setLineState(label, "OUTGOING");
    publishCallerId(label, Caller());
    // The OUTGOING state was set first, so the timer captures the bumped generation; any state
    // change within 200 ms cancels the ringback.
    later(label, RingBackDelayMs, &SimTelephone::ringBack);
}

void SimTelephone::ringBack(const QByteArray &label)
{
    setLineState(label, "RINGBACK");
    // A negative answer delay leaves the line in RINGBACK until remoteAnswer() or another change.
    if (m_nAnswerDelayMs >= 0)
        later(label, m_nAnswerDelayMs, &SimTelephone::connectCall);
}

void SimTelephone::connectCall(const QByteArray &label)
{
    setLineState(label, "ACTIVE");
}

bool SimTelephone::ring(const QByteArray &label, const QByteArray &number, const QByteArray &name)
{
    if (!hasLine(label))
        addLine(label);
    Line &line = m_Lines[label];
    const bool duringCall = line.state == "ACTIVE";
    // A line already ringing, dialling or on hold refuses a new call.
    if (!duringCall && line.state != "IDLE" && line.state != "HANGUP")
        return false;
    Caller caller{number, name};
    if (duringCall)
        line.waiting = caller;
    else
        line.current = caller;
    setLineState(label, duringCall ? "ACTIVE_INCOMING" : "INCOMING");
    if (m_nCallerIdDelayMs > 0) {
        publishCallerId(label, Caller());
        // setLineState has just bumped the generation, so the delayed caller ID is dropped if the
        // call is answered or ends first.
        later(label, m_nCallerIdDelayMs, &SimTelephone::showCallerId);
    } else {
        publishCallerId(label, caller);
    }
    return true;
}

void SimTelephone::showCallerId(const QByteArray &label)
{
    const Line &line = m_Lines[label];
    // While a call waits, the waiting caller is the one shown, matching what ring() stored.
    publishCallerId(label, line.state == "ACTIVE_INCOMING" ? line.waiting : line.current);
}

bool SimTelephone::remoteAnswer(const QByteArray &label)
{
    if (!hasLine(label) || (state(label) != "RINGBACK" && state(label) != "OUTGOING"))
        return false;
    // Bumping the generation here also cancels a pending connectCall.
    setLineState(label, "ACTIVE");
    return true;
}

bool SimTelephone::remoteHangUp(const QByteArray &label)
{
    if (!hasLine(label))
        return false;
    Line &line = m_Lines[label];
    line.current = line.waiting = Caller();
    setLineState(label, "IDLE");
    publishCallerId(label, Caller());
    return true;
}

bool SimTelephone::forceState(const QByteArray &label, const QByteArray &word)
{
    // These characters are rejected, so the quoted value written to the processor never contains
    // them.
    if (word.isEmpty() || word.contains('"') || word.contains('\r') || word.contains(';'))
        return false;
    if (!hasLine(label))
        addLine(label);
    setLineState(label, word);
    return true;
}

void SimTelephone::setLineState(const QByteArray &label, const QByteArray &word)
{
    Line &line = m_Lines[label];
    // Every state change bumps the generation, invalidating every timer scheduled for this line
    // before it; publishCallerId does not bump it.
    ++line.generation;
    line.state = word;
    m_pProcessor->setValue(stateQuery(label), quotedValue(word));
}

void SimTelephone::publishCallerId(const QByteArray &label, const Caller &caller)
{
    // value() on a missing label yields a default analog Line.
    m_pProcessor->setValue(callerIdQuery(label), quotedValue(callerIdText(m_Lines.value(label), caller)));
}

QByteArray SimTelephone::callerIdText(const Line &line, const Caller &caller) const
{
    // An empty caller publishes "" on both kinds of line.
    if (caller.number.isEmpty() && caller.name.isEmpty())
        return QByteArray();
    if (line.kind == Kind::Voip)
        return caller.number.isEmpty() ? caller.name : caller.name + " <" + caller.number + '>';
    // An analog line's caller ID: the date and time (MMDDhhmm), number, name.
    return "12140000&" + caller.number + '&' + caller.name;
}

void SimTelephone::later(const QByteArray &label, int ms, void (SimTelephone::*step)(const QByteArray &))
{
    const int generation = m_Lines.value(label).generation;
    // The timer uses this as its context, so it never fires after the object is gone.
    QTimer::singleShot(ms, this, [this, label, generation, step] {
        if (m_Lines.value(label).generation == generation)
            (this->*step)(label);
    });
}
