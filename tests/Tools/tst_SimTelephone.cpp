// The simulated telephone block: what the processor answers to the two
// queries of a line, and how the actions move the call state.

#include "DeviceSimulator.h"
#include "EventMarkers.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QtTest>

namespace {
// Single-byte replies to an action: the rows expect Ack where the command is taken and Nak where
// it is refused and the state stays put.
const QByteArray Ack(1, 0x06);
const QByteArray Nak(1, 0x15);
} // namespace

// Every test builds its own DeviceSimulator, so no line state, delay or subscription carries over
// from one test or row to the next.
class TestSimTelephone : public QObject
{
    Q_OBJECT

private:
    // Returns the processor's one reply to the query. No reply, or more than one, gives an empty
    // array, which then fails the compare against the expected text.
    static QByteArray ask(DeviceSimulator &sim, const QByteArray &query)
    {
        const QList<QByteArray> replies = sim.processor().handle(1, query);
        return replies.size() == 1 ? replies.first() : QByteArray();
    }

private slots:
    void queriesAnswerStateAndCallerId()
    {
        DeviceSimulator sim;
        // A fresh line answers IDLE to the state query (>0>1) and an empty quoted string to the
        // caller-id query (>0>2).
        QCOMPARE(ask(sim, "GA\"Telephone\">0>1"), QByteArray("GA\"Telephone\">0>1=\"IDLE\"\r"));
        QCOMPARE(ask(sim, "GA\"Telephone\">0>2"), QByteArray("GA\"Telephone\">0>2=\"\"\r"));
        // ring() reports whether the line took the call; with no caller-id delay set, the caller
        // id is readable at once, as the next queries show.
        QVERIFY(sim.telephone().ring("Telephone", "5551234", "Smith & Sons"));
        QCOMPARE(ask(sim, "GA\"Telephone\">0>1"), QByteArray("GA\"Telephone\">0>1=\"INCOMING\"\r"));
        // The caller-id text is the prefix 12140000, the number and the name, joined by '&'; the
        // name's own '&' is sent as it stands.
        QCOMPARE(ask(sim, "GA\"Telephone\">0>2"),
                 QByteArray("GA\"Telephone\">0>2=\"12140000&5551234&Smith & Sons\"\r"));

        // A Voip line gives its caller id as the name followed by the number in angle brackets,
        // read here through callerId() rather than a query.
        sim.telephone().addLine("Desk", SimTelephone::Kind::Voip);
        QVERIFY(sim.telephone().ring("Desk", "201", "Jane Doe"));
        QCOMPARE(sim.telephone().callerId("Desk"), QByteArray("Jane Doe <201>"));
    }

    // The digit after the label picks the action. 2 dials the quoted number, 3 ends or declines, 4
    // accepts and 6 toggles hold. 1 sends one tone, or with ! flashes. 5, an unquoted number and
    // an unquoted label are all refused.
    void actions_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("state");

        QTest::newRow("dial") << QByteArray("IDLE") << QByteArray("MA \"Telephone\">2=\"5551234\"") << Ack
                              << QByteArray("OUTGOING");
        QTest::newRow("dial during a call")
            << QByteArray("ACTIVE") << QByteArray("MA \"Telephone\">2=\"5551234\"") << Nak
            << QByteArray("ACTIVE");
        QTest::newRow("dial without quotes")
            << QByteArray("IDLE") << QByteArray("MA \"Telephone\">2=5551234") << Nak << QByteArray("IDLE");
        QTest::newRow("end") << QByteArray("ACTIVE") << QByteArray("MA \"Telephone\">3") << Ack
                             << QByteArray("IDLE");
        // 3 with a call waiting drops only the waiting call and keeps the active one, while 3 on
        // ACTIVE alone goes to IDLE.
        QTest::newRow("decline a waiting call")
            << QByteArray("ACTIVE_INCOMING") << QByteArray("MA \"Telephone\">3") << Ack
            << QByteArray("ACTIVE");
        QTest::newRow("accept") << QByteArray("INCOMING") << QByteArray("MA \"Telephone\">4") << Ack
                                << QByteArray("ACTIVE");
        QTest::newRow("flash takes the waiting call")
            << QByteArray("ACTIVE_INCOMING") << QByteArray("MA \"Telephone\">1=!") << Ack
            << QByteArray("ACTIVE");
        QTest::newRow("hold") << QByteArray("ACTIVE") << QByteArray("MA \"Telephone\">6") << Ack
                              << QByteArray("HOLD");
        QTest::newRow("resume") << QByteArray("HOLD") << QByteArray("MA \"Telephone\">6") << Ack
                                << QByteArray("ACTIVE");
        QTest::newRow("tone") << QByteArray("ACTIVE") << QByteArray("MA \"Telephone\">1=7") << Ack
                              << QByteArray("ACTIVE");
        // A tone takes exactly one character: 7 gets Ack and 77 gets Nak, and neither changes the
        // state.
        QTest::newRow("bad tone") << QByteArray("ACTIVE") << QByteArray("MA \"Telephone\">1=77") << Nak
                                  << QByteArray("ACTIVE");
        QTest::newRow("unknown action")
            << QByteArray("IDLE") << QByteArray("MA \"Telephone\">5") << Nak << QByteArray("IDLE");
        QTest::newRow("no label") << QByteArray("IDLE") << QByteArray("MA Telephone>3") << Nak
                                  << QByteArray("IDLE");
    }

    void actions()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, state);

        DeviceSimulator sim;
        // The negative delay differs from the positive ones that let a dialled call ring back and
        // go ACTIVE; the rows check only the state the command itself leaves.
        sim.telephone().setAnswerDelay(-1);
        // forceState() must succeed, or the row would test a transition from some state other than
        // start.
        QVERIFY(sim.telephone().forceState("Telephone", start));
        // The returned list must hold exactly the one Ack or Nak byte.
        QCOMPARE(sim.processor().handle(1, command), QList<QByteArray>{reply});
        QCOMPARE(sim.telephone().state("Telephone"), state);
    }

    void dialledCallIsAnsweredAndPushed()
    {
        DeviceSimulator sim;
        sim.telephone().setAnswerDelay(100);
        // A subscriber of the state hears every change.
        QCOMPARE(sim.processor().handle(1, "SUB \"GA\"Telephone\">0>1\"").first(),
                 QByteArray("SUB \"GA\"Telephone\">0>1\",yes\r"));
        // Connecting before the dial catches even the first change, OUTGOING.
        QList<QByteArray> pushed;
        connect(&sim.processor(), &SimProcessor::push, this,
                [&](int, const QByteArray &bytes) { pushed.append(bytes); });
        sim.processor().handle(1, "MA \"Telephone\">2=\"5551234\"");
        // With a 100 ms answer delay the line moves to ACTIVE on its own timers; the compare polls
        // until then or until patience() runs out.
        QTRY_COMPARE_WITH_TIMEOUT(sim.telephone().state("Telephone"), QByteArray("ACTIVE"), patience());
        // Exactly these three pushes, in this order. The subscription's own yes went back as a
        // reply from handle, before the connection, so it is not among them.
        QCOMPARE(pushed, (QList<QByteArray>{"GA\"Telephone\">0>1=\"OUTGOING\"\r",
                                            "GA\"Telephone\">0>1=\"RINGBACK\"\r",
                                            "GA\"Telephone\">0>1=\"ACTIVE\"\r"}));
        // dialled() lists the numbers dialled on the line, here the one from the dial command.
        QCOMPARE(sim.telephone().dialled("Telephone"), QList<QByteArray>{"5551234"});

        // A call that is ended before the far end answers stays ended.
        sim.telephone().setAnswerDelay(200);
        // The active call is ended first because a dial during ACTIVE is refused, which would
        // leave no new call to cut short.
        sim.processor().handle(1, "MA \"Telephone\">3");
        sim.processor().handle(1, "MA \"Telephone\">2=\"5559876\"");
        sim.processor().handle(1, "MA \"Telephone\">3");
        // The ring-back (the simulator's, 200 ms after dialling), then the far
        // end's answer after it, have had their turn.
        QVERIFY(waitPastTimersDueWithin(qMax(200, sim.telephone().answerDelay())));
        // The second wait of one more answer delay, 200 ms, gives a timer that comes due after the
        // first wait its turn too.
        QVERIFY(waitPastTimersDueWithin(sim.telephone().answerDelay()));
        QCOMPARE(sim.telephone().state("Telephone"), QByteArray("IDLE"));
    }

    void waitingCallAndLateCallerId()
    {
        DeviceSimulator sim;
        // With a 100 ms caller-id delay, ring() rings at once but the caller id stays empty until
        // the delay passes.
        sim.telephone().setCallerIdDelay(100);
        QVERIFY(sim.telephone().ring("Telephone", "5551234", "Alice"));
        QCOMPARE(sim.telephone().callerId("Telephone"), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(sim.telephone().callerId("Telephone"), QByteArray("12140000&5551234&Alice"),
                                  patience());
        // Accepting makes the line ACTIVE, so the next ring becomes a waiting call with its own
        // delayed caller id.
        sim.processor().handle(1, "MA \"Telephone\">4");
        QVERIFY(sim.telephone().ring("Telephone", "5559876", "Bob"));
        QCOMPARE(sim.telephone().state("Telephone"), QByteArray("ACTIVE_INCOMING"));
        QTRY_COMPARE_WITH_TIMEOUT(sim.telephone().callerId("Telephone"), QByteArray("12140000&5559876&Bob"),
                                  patience());
        // A third caller is not taken while two are on the line.
        QVERIFY(!sim.telephone().ring("Telephone", "5550000", "Carol"));
        // A far-end hang-up with a call waiting takes the whole line to IDLE and clears the caller
        // id.
        QVERIFY(sim.telephone().remoteHangUp("Telephone"));
        QCOMPARE(sim.telephone().state("Telephone"), QByteArray("IDLE"));
        QCOMPARE(sim.telephone().callerId("Telephone"), QByteArray());
    }
};

VANTOR_TEST_MAIN(TestSimTelephone)
#include "tst_SimTelephone.moc"
