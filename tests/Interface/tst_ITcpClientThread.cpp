#include "Interface/ITcpClientThread.h"
#include "Patience.h"

#include "LoopClock.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QByteArray Ack(1, 0x06);
const QByteArray Nak(1, 0x15);

// The worker with its queues, a recording protocol and a stand-in for the
// socket that records every write and accepts all bytes unless told not to.
struct Worker
{
    ICountedQueue<MessageItem> toSend;
    const QSemaphore &toSendCount = toSend.semaphore();
    ICountedQueue<QByteArray> received;
    const QSemaphore &receivedCount = received.semaphore();
    RecordingProtocol protocol;
    ITcpClientThread worker{nullptr};
    QList<QByteArray> writes;
    QList<qint64> writeTimes;
    QList<qint64> writeLoopTimes;
    QElapsedTimer clock;
    LoopClock loopClock;
    bool acceptWrites = true;

    Worker()
    {
        worker.initializeThreadObjects(&toSend, &received);
        worker.setProtocol(&protocol);
        QObject::connect(
            &worker, &ITcpClientThread::sendMessage, &worker,
            [this](QByteArray bytes, uint &written) {
                writes.append(bytes);
                writeTimes.append(clock.elapsed());
                writeLoopTimes.append(loopClock.elapsed());
                written = acceptWrites ? uint(bytes.size()) : 0;
            },
            Qt::DirectConnection);
        clock.start();
    }
    ~Worker() { worker.onQuitMessageProcessing(); }

    void queue(WaitType type, const QByteArray &bytes, const char *key = "", int timeout = 200)
    {
        toSend.enqueue(MessageItem(type, bytes, key, timeout));
    }
    // Nothing queued and the tick stopped: nothing more can be written, so an
    // absence check needs no waiting time of its own.
    bool settled() const { return toSend.isEmpty() && !worker.isTicking(); }
    void reply(const QByteArray &bytes, bool notify = true)
    {
        received.enqueue(bytes);
        if (notify)
            worker.onReplyReady();
    }
};
} // namespace

class TestITcpClientThread : public QObject
{
    Q_OBJECT

private slots:
    void noWaitMessageGoesOutOnce()
    {
        Worker w;
        w.worker.onStartMessageProcessing();
        w.queue(NoWait, "SS 1a \r");
        w.queue(NoWait, "SG 1,2\r");
        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), 2, patience());
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.writes.size(), 2);
    }

    void ackAwaited_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("errors");
        QTest::newRow("ACK") << Ack << 1 << 0;
        QTest::newRow("NAK") << Nak << 3 << 3;
        QTest::newRow("other text") << QByteArray("GA\"X\">1=2") << 3 << 3;
    }

    void ackAwaited()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, writes);
        QFETCH(int, errors);
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.queue(WaitForAck, "SA \"X\">1=2\r", "", 2000);
        // Answer every write as it happens.
        int answered = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (answered < w.writes.size()) {
                    ++answered;
                    w.reply(answer);
                }
                return w.worker.getState() == ITcpClientThread::Idle && answered > 0;
            }(),
            patience(5000));
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.writes.size(), writes);
        QCOMPARE(errorSpy.count(), errors);
    }

    void ackWithDataStaysInStep()
    {
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.queue(WaitForAck, "SA \"X\">1=2\r");
        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), 1, patience());
        w.reply(Ack + "GA\"X\">1=2");
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
        QCOMPARE(errorSpy.count(), 0);
        // The data behind the ACK is one counted reply of its own.
        QCOMPARE(w.received.size(), 1);
        QCOMPARE(w.received.head(), QByteArray("GA\"X\">1=2"));
        QCOMPARE(w.receivedCount.available(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.writes.size(), 1);
    }

    void queryReply_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("writes");
        QTest::newRow("matching") << QList<QByteArray>{"GA\"X\">1=-3.5"}
                                  << QList<QByteArray>{"GA\"X\">1=-3.5"} << 1;
        QTest::newRow("behind ACK bytes")
            << QList<QByteArray>{Ack + Ack + "GA\"X\">1=4"} << QList<QByteArray>{"GA\"X\">1=4"} << 1;
        QTest::newRow("lone ACK, then the reply")
            << QList<QByteArray>{Ack, "GA\"X\">1=5"} << QList<QByteArray>{"GA\"X\">1=5"} << 1;
        QTest::newRow("two lines") << QList<QByteArray>{"GA\"X\">1=6\rGA\"X\">1=7"}
                                   << QList<QByteArray>{"GA\"X\">1=6", "GA\"X\">1=7"} << 1;
        QTest::newRow("ending in CR adds an empty line")
            << QList<QByteArray>{"GA\"X\">1=8\r"} << QList<QByteArray>{"GA\"X\">1=8", ""} << 1;
    }

    void queryReply()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, writes);
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.queue(WaitForResponse, "GA\"X\">1\r", "GA\"X\">1=", 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), 1, patience());
        for (const QByteArray &answer : answers) {
            w.reply(answer);
            QTRY_VERIFY_WITH_TIMEOUT(w.received.isEmpty(), patience());
        }
        QTRY_COMPARE_WITH_TIMEOUT(w.worker.getState(), ITcpClientThread::Idle, patience());
        QCOMPARE(w.protocol.replies(), lines);
        QCOMPARE(w.writes.size(), writes);
        QCOMPARE(errorSpy.count(), 0);
    }

    void unansweredQueryIsSentThreeTimes()
    {
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.queue(WaitForResponse, "GA\"X\">1\r", "GA\"X\">1=", 150);
        QTRY_COMPARE_WITH_TIMEOUT(errorSpy.count(), 3, patience(5000));
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.writes.size(), 3);
        QCOMPARE(errorSpy.count(), 3);
        QCOMPARE(w.protocol.timeouts, QStringList({QStringLiteral("GA\"X\">1="), QStringLiteral("GA\"X\">1="),
                                                   QStringLiteral("GA\"X\">1=")}));
        // Each resend waits for the time-out (on the wall clock, which a loaded
        // machine only lengthens) and not much longer: on the loop's clock, a
        // resend held back for many ticks still fails, a loop that a busy
        // machine held up does not.
        for (int i = 1; i < w.writeTimes.size(); ++i) {
            const qint64 gap = w.writeTimes.at(i) - w.writeTimes.at(i - 1);
            const qint64 loopGap = w.writeLoopTimes.at(i) - w.writeLoopTimes.at(i - 1);
            QVERIFY2(gap >= 140 && loopGap < 1500,
                     qPrintable(QStringLiteral("%1 ms, %2 ms at the loop's pace").arg(gap).arg(loopGap)));
        }
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
    }

    // A reply that comes before the message's wait has run out answers it:
    // the wait is never cut short. The query goes out just past a whole
    // second of the monotonic clock, where a coarse timer of 1000 ms would be
    // rounded down to the whole second and run out 25 to 45 ms early; the
    // reply comes 8 ms before the wait ends. The reply's timer is due before
    // the wait's, and due timers fire in the order they are due however late
    // the loop gets to them, so a busy machine cannot make the reply late.
    void replyWithinTheWaitAnswers()
    {
        constexpr int WaitMs = 1000;
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        QTimer answer;
        answer.setSingleShot(true);
        answer.setTimerType(Qt::PreciseTimer);
        connect(&answer, &QTimer::timeout, this, [&w] { w.reply("GA\"X\">1=5"); });
        QObject::connect(
            &w.worker, &ITcpClientThread::sendMessage, &w.worker,
            [&answer](QByteArray, uint &) { answer.start(WaitMs - 8); }, Qt::DirectConnection);
        w.worker.onStartMessageProcessing();
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());

        // The idle worker sends on its next tick, within 10 ms of the queueing.
        const auto intoSecond = [] {
            QElapsedTimer now;
            now.start();
            return now.msecsSinceReference() % 1000;
        };
        for (qint64 at = intoSecond(); at < 25 || at >= 35; at = intoSecond()) {
            if (at < 20 || at >= 35)
                QTest::qWait(int((1020 - at) % 1000));
        }
        w.queue(WaitForResponse, "GA\"X\">1\r", "GA\"X\">1=", WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.protocol.replies().size(), 1, patience(5000));
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
        QCOMPARE(errorSpy.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.writes.size(), 1);
    }

    void zeroTimeoutFailsAtFirstTick()
    {
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.queue(WaitForResponse, "GA\"X\">1\r", "GA\"X\">1=", 0);
        QTRY_COMPARE_WITH_TIMEOUT(errorSpy.count(), 3, patience());
        QCOMPARE(w.writes.size(), 3);
    }

    void lastReplyOfATickCounts()
    {
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.queue(WaitForResponse, "GA\"X\">1\r", "GA\"X\">1=", 1000);
        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), 1, patience());
        w.reply("GA\"X\">1=1", false);
        w.reply("GA\"Y\">1=1", true);
        QCOMPARE(errorSpy.count(), 1);
        QCOMPARE(w.worker.getState(), ITcpClientThread::Resend);
    }

    void failedWritesAreCounted()
    {
        Worker w;
        w.acceptWrites = false;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.queue(NoWait, "SS 1 \r");
        QTRY_COMPARE_WITH_TIMEOUT(errorSpy.count(), 3, patience());
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.writes.size(), 3);
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
    }

    void staleRepliesDoNotAnswerTheNextMessage()
    {
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.reply("GA\"Late\">1=1", false);
        w.reply(Nak, false);
        w.queue(WaitForAck, "SA \"X\">1=2\r");
        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), 1, patience());
        QVERIFY(w.received.isEmpty());
        QCOMPARE(w.receivedCount.available(), 0);
        w.reply(Ack);
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
        QCOMPARE(errorSpy.count(), 0);
    }

    // A message that ran out of time may still be answered, late, while the
    // message after it waits: that answer never counts for the waiting one.
    // A query's late reply carries its key and reaches the protocol; a late
    // NAK (an earlier set was still owed its answer) is no refusal.
    void lateAnswerOfAnEarlierMessage_data()
    {
        const QByteArray query = "GA\"Door Logic\">1>1\r";
        const QByteArray key = "GA\"Door Logic\">1>1=";
        const QByteArray answer = "GA\"Door Logic\">1>1=0";
        const QByteArray set = "SA \"Door Logic\">1>5=1\r";
        const QByteArray otherQuery = "GA\"Door Logic\">1>2\r";
        const QByteArray otherKey = "GA\"Door Logic\">1>2=";
        const QByteArray otherAnswer = "GA\"Door Logic\">1>2=1";
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("firstType");
        QTest::addColumn<QByteArray>("firstKey");
        QTest::addColumn<int>("timeouts");
        QTest::addColumn<QByteArray>("firstAnswer");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<int>("nextType");
        QTest::addColumn<QByteArray>("nextKey");
        QTest::addColumn<QByteArray>("late");
        QTest::addColumn<QByteArray>("nextAnswer");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("resent query, a set waits")
            << query << int(WaitForResponse) << key << 1 << answer << set << int(WaitForAck) << QByteArray()
            << answer << Ack << QList<QByteArray>{answer, answer};
        QTest::newRow("resent query, another query waits")
            << query << int(WaitForResponse) << key << 1 << answer << otherQuery << int(WaitForResponse)
            << otherKey << answer << otherAnswer << QList<QByteArray>{answer, answer, otherAnswer};
        QTest::newRow("given-up query, a set waits")
            << query << int(WaitForResponse) << key << 3 << QByteArray() << set << int(WaitForAck)
            << QByteArray() << answer << Ack << QList<QByteArray>{answer};
        QTest::newRow("resent set, a set waits: late NAK")
            << QByteArray("SA \"Door Logic\">1>1=1\r") << int(WaitForAck) << QByteArray() << 1 << Ack << set
            << int(WaitForAck) << QByteArray() << Nak << Ack << QList<QByteArray>{};
        QTest::newRow("resent set, a query waits: late NAK")
            << QByteArray("SA \"Door Logic\">1>1=1\r") << int(WaitForAck) << QByteArray() << 1 << Ack
            << otherQuery << int(WaitForResponse) << otherKey << Nak << otherAnswer
            << QList<QByteArray>{otherAnswer};
    }

    void lateAnswerOfAnEarlierMessage()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, firstType);
        QFETCH(QByteArray, firstKey);
        QFETCH(int, timeouts);
        QFETCH(QByteArray, firstAnswer);
        QFETCH(QByteArray, next);
        QFETCH(int, nextType);
        QFETCH(QByteArray, nextKey);
        QFETCH(QByteArray, late);
        QFETCH(QByteArray, nextAnswer);
        QFETCH(QList<QByteArray>, lines);
        Worker w;
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        // The last attempt of the first message is answered as it goes out:
        // queued before its wait starts, so that no busy stretch of the test
        // can let that wait run out too.
        const int firstWrites = firstAnswer.isEmpty() ? timeouts : timeouts + 1;
        QObject::connect(
            &w.worker, &ITcpClientThread::sendMessage, &w.worker,
            [&](QByteArray bytes, uint &) {
                if (!firstAnswer.isEmpty() && bytes == first && w.writes.count(first) == firstWrites)
                    w.reply(firstAnswer, false);
            },
            Qt::DirectConnection);
        w.worker.onStartMessageProcessing();
        w.queue(WaitType(firstType), first, firstKey.constData(), 100);
        w.queue(WaitType(nextType), next, nextKey.constData(), patience(60000));

        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), firstWrites + 1, patience(5000));
        QCOMPARE(w.writes.last(), next);
        QCOMPARE(errorSpy.count(), timeouts);
        w.reply(late);
        QCOMPARE(w.worker.getState(), ITcpClientThread::WaitingForReply);
        w.reply(nextAnswer);
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.writes.count(next), 1);
        QCOMPARE(errorSpy.count(), timeouts);
        QCOMPARE(w.protocol.replies(), lines);
    }

    void subscriptionModeForwardsEverything()
    {
        Worker w;
        w.worker.setSupportsSubscriptions(true);
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        // Pushed values arrive while nothing is awaited.
        w.reply("GA\"X\">1=1", false);
        QTRY_COMPARE_WITH_TIMEOUT(w.protocol.replies(), QList<QByteArray>{"GA\"X\">1=1"}, patience());

        // A reply slower than one tick but inside its timeout is no failure.
        w.queue(WaitForResponse, "SUB \"GA\"X\">2\"\r", "SUB \"GA\"X\">2\",yes", 1000);
        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), 1, patience());
        const int steps = w.worker.getDispatchStepCount();
        QTRY_VERIFY_WITH_TIMEOUT(w.worker.getDispatchStepCount() >= steps + 2, patience());
        QCOMPARE(errorSpy.count(), 0);
        w.reply("SUB \"GA\"X\">2\",yes");
        QTRY_COMPARE_WITH_TIMEOUT(w.protocol.replies().size(), 2, patience());
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.writes.size(), 1);
        QCOMPARE(errorSpy.count(), 0);
    }

    // A line of one batch withdraws subscriptions (the device answers the
    // probe "no") while nothing is awaited: the lines after it answer nothing
    // and are dropped, with no error and nothing sent.
    void subscriptionsWithdrawnInsideABatch()
    {
        Worker w;
        w.worker.setSupportsSubscriptions(true);
        QObject::connect(
            &w.protocol, &RecordingProtocol::replyReceived, &w.worker,
            [&w](const QByteArray &reply) {
                if (reply == "SUB,no")
                    w.worker.setSupportsSubscriptions(false);
            },
            Qt::DirectConnection);
        QSignalSpy errorSpy(&w.worker, &ITcpClientThread::messageError);
        w.worker.onStartMessageProcessing();
        w.reply("SUB,no", false);
        w.reply("GA\"X\">1=1", false);
        QTRY_VERIFY_WITH_TIMEOUT(w.received.isEmpty(), patience());
        QCOMPARE(w.receivedCount.available(), 0);
        QCOMPARE(w.protocol.replies(), QList<QByteArray>{"SUB,no"});
        QCOMPARE(errorSpy.count(), 0);
        QVERIFY(w.writes.isEmpty());
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
    }

    void resetEmptiesBothQueues()
    {
        Worker w;
        w.queue(WaitForAck, "SA \"X\">1=2\r");
        w.reply("GA\"X\">1=2", false);
        w.worker.onStartMessageProcessing();
        QVERIFY(w.toSend.isEmpty());
        QVERIFY(w.received.isEmpty());
        QCOMPARE(w.toSendCount.available(), 0);
        QCOMPARE(w.receivedCount.available(), 0);
        QVERIFY(w.worker.isMessageProcessingActive());
        w.worker.onQuitMessageProcessing();
        QVERIFY(!w.worker.isMessageProcessingActive());
        QVERIFY(!w.worker.isTicking());
        QVERIFY(w.writes.isEmpty());
    }

    // With nothing queued or awaited the tick stops; what is queued then
    // wakes it, and it stops again once the work is done.
    void idleWorkerSleepsUntilSomethingIsQueued_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::newRow("polled device") << false;
        QTest::newRow("device with subscriptions") << true;
    }

    void idleWorkerSleepsUntilSomethingIsQueued()
    {
        QFETCH(bool, subscriptions);
        Worker w;
        w.worker.setSupportsSubscriptions(subscriptions);
        w.worker.onStartMessageProcessing();
        const int steps = w.worker.getDispatchStepCount();
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        QCOMPARE(w.worker.getDispatchStepCount(), steps);

        w.queue(WaitForAck, "SA \"X\">1=2\r");
        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), 1, patience());
        QVERIFY(w.worker.isTicking());
        w.reply(Ack);
        QCOMPARE(w.worker.getState(), ITcpClientThread::Idle);
        QTRY_VERIFY_WITH_TIMEOUT(!w.worker.isTicking(), patience());

        // A reply nobody awaits: handed on with subscriptions, else left for
        // the next message to drop, without a tick.
        w.reply("GA\"X\">1=1", false);
        if (subscriptions)
            QTRY_COMPARE_WITH_TIMEOUT(w.protocol.replies(), QList<QByteArray>{"GA\"X\">1=1"}, patience());
        QTRY_VERIFY_WITH_TIMEOUT(!w.worker.isTicking(), patience());
        QVERIFY(w.settled());
        QCOMPARE(w.protocol.replies().size(), subscriptions ? 1 : 0);
        QCOMPARE(w.writes.size(), 1);
    }

    // Waking does not speed the pace: one message starts per tick.
    void messagesQueuedTogetherGoOneTickApart()
    {
        Worker w;
        w.worker.onStartMessageProcessing();
        QTRY_VERIFY_WITH_TIMEOUT(w.settled(), patience());
        for (int i = 0; i < 4; ++i)
            w.queue(NoWait, "SS " + QByteArray::number(i) + " \r");
        QTRY_COMPARE_WITH_TIMEOUT(w.writes.size(), 4, patience());
        for (int i = 1; i < w.writeTimes.size(); ++i) {
            const qint64 gap = w.writeTimes.at(i) - w.writeTimes.at(i - 1);
            QVERIFY2(gap >= ITcpClientThread::DispatchIntervalMs - 2, qPrintable(QString::number(gap)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.worker.isTicking(), patience());
    }

    // A message queued after the tick stopped goes out on the next tick of the
    // pace the worker kept, not a fresh interval after it was queued. The test
    // places two timers of its own, due just before and just after that tick:
    // due timers fire in the order of their due times however late the event
    // loop gets to them, so a busy machine cannot move the send out from
    // between them, while a fresh interval would send it after both.
    void messageQueuedWhileIdleKeepsThePace()
    {
        constexpr qint64 Ms = 1000000; // in nanoseconds
        constexpr qint64 Period = ITcpClientThread::DispatchIntervalMs * Ms;
        QStringList order;
        Worker w;
        QTimer before;
        QTimer after;
        for (QTimer *timer : {&before, &after}) {
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
        }
        connect(&before, &QTimer::timeout, this, [&] { order << "tick before"; });
        connect(&after, &QTimer::timeout, this, [&] { order << "tick after"; });
        connect(
            &w.worker, &ITcpClientThread::sendMessage, this, [&](QByteArray, uint &) { order << "message"; },
            Qt::DirectConnection);

        // Starting the worker steps it once, inside the call; it finds nothing
        // and stops its tick. Two whole periods later, 6 to 7 ms into a period,
        // the message is queued: the kept tick is then 3 to 4 ms away, a fresh
        // interval 10 ms. The event loop does not run meanwhile, so nothing
        // else steps the worker. An attempt the thread was preempted in (the
        // step or the queueing not dated to within half a millisecond) is
        // started again.
        bool dated = false;
        for (int attempt = 0; attempt < 50 && !dated; ++attempt) {
            const qint64 stepFrom = w.clock.nsecsElapsed();
            w.worker.onStartMessageProcessing();
            const qint64 stepTo = w.clock.nsecsElapsed();
            QVERIFY(!w.worker.isTicking());
            if (stepTo - stepFrom > Ms / 2)
                continue;
            qint64 idle = 0;
            do
                idle = w.clock.nsecsElapsed() - stepTo;
            while (idle < 2 * Period || idle % Period < 6 * Ms || idle % Period >= 7 * Ms);
            w.queue(NoWait, "SS 1 \r");
            const qint64 now = w.clock.nsecsElapsed();
            if (now - stepTo >= idle - idle % Period + 7 * Ms)
                continue;
            // The worker's step came between stepFrom and stepTo, so the kept
            // tick is due within 1.5 ms after this.
            const qint64 tick = stepFrom + (idle / Period + 1) * Period;
            before.start(int((tick - 2 * Ms - now) / Ms));
            after.start(int((tick + 3 * Ms - now + Ms - 1) / Ms));
            dated = w.clock.nsecsElapsed() - now < Ms / 2;
            if (!dated) {
                before.stop();
                after.stop();
            }
        }
        QVERIFY2(dated, "the test thread was never left to run for long enough to date a step");
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, patience());
        QCOMPARE(order, QStringList({"tick before", "message", "tick after"}));
    }
};

VANTOR_TEST_MAIN(TestITcpClientThread)
#include "tst_ITcpClientThread.moc"
