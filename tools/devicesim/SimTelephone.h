#pragma once

#include "SimCommandHandler.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>

class SimProcessor;

// The telephone blocks of a simulated processor (analog or VoIP lines). Each
// line, named by its block label, has a call state and a caller ID, which the
// processor answers to the two queries of the block (and pushes to their
// subscribers):
//   GA"label">0>1    the call state word, quoted, e.g. GA"Telephone">0>1="IDLE"
//   GA"label">0>2    the caller ID, quoted: "date&number&name" on an analog
//                    line, "name <number>" on a VoIP line
// The block's actions change the state (each is acknowledged):
//   MA "label">1=d   a tone digit during a call; "!" (flash) takes a waiting
//                    call
//   MA "label">2="n" dials n: OUTGOING, RINGBACK, then ACTIVE once the far end
//                    answers (after the answer delay, or remoteAnswer())
//   MA "label">3     ends the call (declines a waiting one)
//   MA "label">4     accepts the ringing or waiting call
//   MA "label">6     holds the active call, or takes it back from hold
// ring() makes a line ring with a caller ID. A line comes into being with
// addLine() or with the first action sent to its label.
class SimTelephone : public QObject, public SimCommandHandler
{
    Q_OBJECT

public:
    enum class Kind { Analog, Voip };

    explicit SimTelephone(SimProcessor *processor);
    ~SimTelephone() override;

    bool handle(int session, const QByteArray &command, QList<QByteArray> &replies) override;

    // A line in state IDLE with an empty caller ID.
    void addLine(const QByteArray &label, Kind kind = Kind::Analog);
    bool hasLine(const QByteArray &label) const { return m_Lines.contains(label); }
    QByteArray state(const QByteArray &label) const;
    QByteArray callerId(const QByteArray &label) const;
    // Every number dialled on the line, and the tones sent during calls.
    QList<QByteArray> dialled(const QByteArray &label) const;
    QByteArray tones(const QByteArray &label) const;

    // An incoming call: INCOMING, or ACTIVE_INCOMING while a call is active.
    bool ring(const QByteArray &label, const QByteArray &number, const QByteArray &name);
    // The far end answers the outgoing call, or hangs up.
    bool remoteAnswer(const QByteArray &label);
    bool remoteHangUp(const QByteArray &label);
    // Any state word, e.g. BUSY or a word the dialer does not know.
    bool forceState(const QByteArray &label, const QByteArray &word);

    // How long a dialled call rings before the far end answers; negative:
    // until remoteAnswer(). 1500 ms unless set.
    void setAnswerDelay(int ms) { m_nAnswerDelayMs = ms; }
    int answerDelay() const { return m_nAnswerDelayMs; }
    // How long the caller ID of a ringing line stays empty. 0 unless set.
    void setCallerIdDelay(int ms) { m_nCallerIdDelayMs = ms; }

    static QByteArray stateQuery(const QByteArray &label);
    static QByteArray callerIdQuery(const QByteArray &label);

private:
    struct Caller
    {
        QByteArray number;
        QByteArray name;
    };

    struct Line
    {
        Kind kind = Kind::Analog;
        QByteArray state = "IDLE";
        Caller current;
        Caller waiting;
        QList<QByteArray> dialled;
        QByteArray tones;
        int generation = 0; // bumped on every change; stale timers check it
    };

    bool apply(const QByteArray &label, int action, const QByteArray &value);
    void dial(const QByteArray &label, Line &line, const QByteArray &number);
    void setLineState(const QByteArray &label, const QByteArray &word);
    void publishCallerId(const QByteArray &label, const Caller &caller);
    // Runs the step later unless the line changed meanwhile.
    void later(const QByteArray &label, int ms, void (SimTelephone::*step)(const QByteArray &));
    void ringBack(const QByteArray &label);
    void connectCall(const QByteArray &label);
    void showCallerId(const QByteArray &label);
    QByteArray callerIdText(const Line &line, const Caller &caller) const;

    SimProcessor *m_pProcessor;
    QMap<QByteArray, Line> m_Lines;
    int m_nAnswerDelayMs = 1500;
    int m_nCallerIdDelayMs = 0;
};
