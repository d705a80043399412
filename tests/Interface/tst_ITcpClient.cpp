#include "Interface/ITcpClient.h"
#include "Interface/ITcpClientThread.h"
#include "Patience.h"

#include "AllowedWarnings.h"
#include "DeviceSimulator.h"
#include "LoopClock.h"
#include "MessageLog.h"
#include "RecordingProtocol.h"
#include "ServerThread.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// One message as a control hands it to its transport: a position (a fader's
// or level buttons' value), an action (a button's press or release, a typed
// value, a recall, a pass-through text) or a query. Its text is without the
// CR.
struct Written
{
    enum Kind { Position, Action, Query };
    Kind kind = Action;
    QByteArray text;
    WaitType waitType = WaitForAck;
};
Q_DECLARE_METATYPE(Written)

namespace {
const QByteArray SetCommand = "SA \"Mixer 1\">3=-10.5\r";
const QByteArray SetLogged = "SA \"Mixer 1\">3=-10.5";
// The reconnect period the reconnecting tests give their transport: the real
// path with a fifth of the real wait (pinned by periodsOfNewTransports()). The
// device's refusals below are measured in it.
constexpr int RetryMs = 300;

// A TCP transport pointed at an in-process simulator on 127.0.0.1.
struct Rig
{
    DeviceSimulator sim;
    RecordingProtocol protocol;
    ITcpClient client;

    Rig()
    {
        if (!sim.start())
            qFatal("the device simulator did not start");
        client.setProtocol(&protocol);
        client.setAddress(QHostAddress(QHostAddress::LocalHost));
        client.setPort(sim.tcpPort());
    }

    int write(const QByteArray &bytes, WaitType type, const char *key = "", int timeout = 200)
    {
        return client.writeData(bytes.constData(), uint(bytes.size()), type, key, timeout);
    }

    // As a fader or level buttons hand over their values.
    int writePosition(const QByteArray &bytes, WaitType type, int timeout = 200)
    {
        return client.writePosition(bytes.constData(), uint(bytes.size()), type, "", timeout);
    }

    // Opens on a silent device with one query in flight, received by the
    // device and never answered, so that everything written after it waits
    // in the queue.
    bool openWithOneInFlight()
    {
        sim.setFault(SimFault::Silent);
        if (!client.open() || !QTest::qWaitFor([this] { return sim.tcp().clientCount() == 1; }, patience()))
            return false;
        write("GA\"Busy\">1\r", WaitForResponse, "GA", patience(60000));
        return QTest::qWaitFor(
            [this] { return client.getQueuedMessageCount() == 0 && sim.log().count("GA\"Busy\">1") == 1; },
            patience());
    }
};

// The messages of the controls in the tables below: faders "A" and "B" on a
// processor without subscriptions (each value awaits an ACK), a group level,
// the "Hold" button of a logic channel, a value typed for fader "A", a
// recall, a room group's pass-through text and the queries of polling.
Written fader(const QByteArray &name, int value, WaitType waitType = WaitForAck)
{
    return {Written::Position, "SA \"" + name + "\">1=" + QByteArray::number(value), waitType};
}

Written groupLevel(int group, int value)
{
    return {Written::Position, "SG " + QByteArray::number(group) + ',' + QByteArray::number(value), NoWait};
}

Written hold(int value)
{
    return {Written::Action, "SA \"Door Logic\">1>1=" + QByteArray::number(value), WaitForAck};
}

Written typed(int value)
{
    return {Written::Action, "SA \"A\">1=" + QByteArray::number(value), WaitForAck};
}

Written recall(int preset)
{
    return {Written::Action, "SS " + QByteArray::number(preset) + ' ', NoWait};
}

Written passThrough(const QByteArray &text)
{
    return {Written::Action, text, WaitForAck};
}

Written query(const QByteArray &text)
{
    return {Written::Query, text, WaitForResponse};
}

// The one message of an offline spell: its first socket error (the failed
// reconnects that follow are not logged).
void expectOfflineSpell()
{
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Socket error \\d+ "));
}

// Refuses the first arrival of every set command with NAK and lets the device
// answer the resend: each failure is an isolated one.
class NakFirstAttempt : public SimCommandHandler
{
public:
    int naks = 0;

    bool handle(int, const QByteArray &command, QList<QByteArray> &replies) override
    {
        if (!command.startsWith("SA ") || m_seen.contains(command))
            return false;
        m_seen.insert(command);
        ++naks;
        replies.append(QByteArray(1, SimProcessor::Nak));
        return true;
    }

private:
    QSet<QByteArray> m_seen;
};

QString writePingStandIn(const QTemporaryDir &dir, int exitCode)
{
    const QString path = dir.filePath(QStringLiteral("ping"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                     .arg(dir.filePath(QStringLiteral("args")))
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
} // namespace

class TestITcpClient : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ITcpClient::setPingProgram(QStringLiteral("ping")); }

    void connectAndProbe_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("device takes subscriptions") << true << QByteArray("SUB,yes");
        QTest::newRow("device without subscriptions") << false << QByteArray("SUB,no");
    }

    void connectAndProbe()
    {
        QFETCH(bool, subscriptions);
        QFETCH(QByteArray, answer);
        Rig rig;
        rig.sim.processor().setSubscriptionsSupported(subscriptions);
        QSignalSpy state(&rig.client, &IInterface::interfaceStateChanged);
        QSignalSpy active(&rig.client, &ITcpClient::connectionActive);

        QVERIFY(rig.client.open());
        QVERIFY(rig.client.isOnline());
        QVERIFY(rig.client.getStatus());
        QCOMPARE(rig.client.getStatusLabel(), QStringLiteral(" - Online - Running"));
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), true);
        QCOMPARE(active.count(), 1);
        QVERIFY(rig.client.isHostStatusTimerActive());

        QCOMPARE(rig.write("SUB\r", WaitForResponse, "SUB"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.replies(), QList<QByteArray>{answer}, patience());
        QCOMPARE(rig.sim.log().commands(), QList<QByteArray>{"SUB"});
        QVERIFY(rig.protocol.timeouts.isEmpty());

        QVERIFY(rig.client.close());
        QVERIFY(!rig.client.getStatus());
        QCOMPARE(state.count(), 2);
        QCOMPARE(state.at(1).at(0).toBool(), false);
    }

    // The application's watchdog period is 30 s and it reconnects every
    // 1.5 s; a test shortens them for every transport made after.
    void periodsOfNewTransports_data()
    {
        QTest::addColumn<bool>("watchdog");
        QTest::addColumn<int>("real");
        QTest::newRow("watchdog") << true << 30000;
        QTest::newRow("reconnect") << false << 1500;
    }

    void periodsOfNewTransports()
    {
        QFETCH(bool, watchdog);
        QFETCH(int, real);
        const auto setDefault =
            watchdog ? &ITcpClient::setDefaultHostStatusInterval : &ITcpClient::setDefaultRetryInterval;
        const auto period = [watchdog] {
            const ITcpClient client;
            return watchdog ? client.hostStatusInterval() : client.retryInterval();
        };
        QCOMPARE(period(), real);
        setDefault(200);
        QCOMPARE(period(), 200);
        setDefault(0);
        QCOMPARE(period(), real);
    }

    void openNeedsAnAddressAndPort()
    {
        ITcpClient client;
        QTest::ignoreMessage(QtWarningMsg, "ITcpClient: no valid device address and port to connect to: :0");
        QVERIFY(!client.open());
        client.setAddress(QHostAddress(QHostAddress::LocalHost));
        client.setPort(70000);
        QTest::ignoreMessage(QtWarningMsg,
                             "ITcpClient: no valid device address and port to connect to: 127.0.0.1:70000");
        QVERIFY(!client.open());
        QVERIFY(!client.close());
        QCOMPARE(client.writeData("SUB\r", 4, SendImmediate, "SUB", 200), 0);
    }

    // Addresses that name no single device never reach the wire: a connection
    // to 0.0.0.0 would reach the simulator listening on 127.0.0.1.
    void addressesOfNoDeviceAreRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("unspecified IPv4") << "0.0.0.0";
        QTest::newRow("this network") << "0.0.0.1";
        QTest::newRow("unspecified IPv6") << "::";
        QTest::newRow("mapped unspecified") << "::ffff:0.0.0.0";
        QTest::newRow("broadcast") << "255.255.255.255";
        QTest::newRow("multicast") << "224.0.0.1";
    }

    void addressesOfNoDeviceAreRefused()
    {
        QFETCH(QString, address);
        Rig rig;
        QSignalSpy connections(&rig.sim.tcp(), &SimTcpServer::clientConnected);
        rig.client.setAddress(QHostAddress(address));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^ITcpClient: no valid device address and port to connect to: " +
                                             QRegularExpression::escape(address) + ":\\d+$"));
        QVERIFY(!rig.client.open());
        QVERIFY(!rig.client.getStatus());
        QVERIFY(!rig.client.isRetryTimerActive());
        // No attempt under way and none planned: nothing can connect.
        QVERIFY(!rig.client.isConnectAttemptActive());
        QCOMPARE(connections.count(), 0);
        QCOMPARE(rig.sim.log().size(), 0);
    }

    void answersToAnAwaitedAck_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("writes");
        QTest::newRow("ACK") << int(SimFault::None) << 1;
        QTest::newRow("NAK") << int(SimFault::Nak) << 3;
        QTest::newRow("garbage") << int(SimFault::Garbage) << 3;
        QTest::newRow("silence") << int(SimFault::Silent) << 3;
    }

    void answersToAnAwaitedAck()
    {
        QFETCH(int, fault);
        QFETCH(int, writes);
        Rig rig;
        rig.sim.setFault(SimFault(fault));
        QSignalSpy errors(rig.client.getWorker(), &ITcpClientThread::messageError);
        // When each write went out, on the sender's clock: the device dates a
        // command when it reads it, which a busy machine can hold up for one
        // write and not the next, so the gaps it sees may be shorter than the
        // sender's. This slot runs after the client's, which writes.
        QElapsedTimer clock;
        LoopClock loopClock;
        QList<qint64> writeTimes;
        QList<qint64> writeLoopTimes;
        QObject::connect(
            rig.client.getWorker(), &ITcpClientThread::sendMessage, &rig.client,
            [&](const QByteArray &bytes, uint &) {
                if (bytes != SetCommand)
                    return;
                writeTimes.append(clock.elapsed());
                writeLoopTimes.append(loopClock.elapsed());
            },
            Qt::DirectConnection);
        clock.start();
        QVERIFY(rig.client.open());

        QCOMPARE(rig.write(SetCommand, WaitForAck), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count(SetLogged), writes, patience(5000));
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.getWorker()->getState(), ITcpClientThread::Idle, patience());
        // The worker's tick stops once nothing is queued or awaited: no resend can follow.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.getWorker()->isTicking(), patience());
        QCOMPARE(rig.sim.log().count(SetLogged), writes);
        QCOMPARE(errors.count(), writes - 1 + (writes > 1 ? 1 : 0));
        QCOMPARE(rig.client.getMessageErrors(), errors.count());

        QCOMPARE(writeTimes.size(), writes);
        if (SimFault(fault) == SimFault::Silent) {
            // Each resend follows its own whole 200 ms wait after the write
            // before it (on the wall clock, which a loaded machine only
            // lengthens), and not much more (at the pace of the loop, which a
            // loaded machine does not stretch).
            for (int i = 1; i < writeTimes.size(); ++i) {
                const qint64 gap = writeTimes.at(i) - writeTimes.at(i - 1);
                const qint64 loopGap = writeLoopTimes.at(i) - writeLoopTimes.at(i - 1);
                QVERIFY2(gap >= 200 && loopGap < 1500,
                         qPrintable(QStringLiteral("%1 ms, %2 ms at the loop's pace").arg(gap).arg(loopGap)));
            }
        }
    }

    // A query that got no answer in time goes out again, and the device
    // answers both attempts, late: the first answer while the resend waits,
    // the second while the message after the query waits. That second answer
    // is the query's: it reaches the protocol, and the waiting message goes
    // out once and takes its own answer.
    void lateSecondAnswerOfAResentQuery_data()
    {
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<int>("waitType");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QList<QByteArray>>("replies");
        const QByteArray answer = "GA\"Door Logic\">1>1=0";
        QTest::newRow("a set waits for its ACK") << QByteArray("SA \"Door Logic\">1>5=1") << int(WaitForAck)
                                                 << QByteArray() << QList<QByteArray>{answer, answer};
        QTest::newRow("another query waits") << QByteArray("GA\"Door Logic\">1>2") << int(WaitForResponse)
                                             << QByteArray("GA\"Door Logic\">1>2=")
                                             << QList<QByteArray>{answer, answer, "GA\"Door Logic\">1>2=1"};
    }

    void lateSecondAnswerOfAResentQuery()
    {
        QFETCH(QByteArray, next);
        QFETCH(int, waitType);
        QFETCH(QByteArray, key);
        QFETCH(QList<QByteArray>, replies);
        const QByteArray query = "GA\"Door Logic\">1>1";
        // The device answers from a thread of its own, as the client's waits
        // run out and are measured on the test's thread.
        ServerThread<DeviceSimulator> device;
        const quint16 port = device.call([&](DeviceSimulator &sim) {
            sim.processor().setValue(query, "0");
            sim.processor().setValue("GA\"Door Logic\">1>2", "1");
            sim.tcp().lagAnswersTo(query);
            // The waiting message's own answer comes when the test lets it.
            sim.tcp().holdAnswersTo(next);
            return sim.start() ? sim.tcpPort() : quint16(0);
        });
        QVERIFY(port != 0);
        const auto received = [&device](const QByteArray &command) {
            return device.call([command](DeviceSimulator &sim) { return sim.log().count(command); });
        };
        RecordingProtocol protocol;
        ITcpClient client;
        client.setProtocol(&protocol);
        client.setAddress(QHostAddress(QHostAddress::LocalHost));
        client.setPort(port);
        QSignalSpy errors(client.getWorker(), &ITcpClientThread::messageError);
        QVERIFY(client.open());

        // The query's first attempt is answered only when the resend comes:
        // the resend waits long enough for that answer on any machine.
        const QByteArray queryKey = query + '=';
        const QByteArray queryBytes = query + '\r';
        const QByteArray nextBytes = next + '\r';
        client.writeData(queryBytes.constData(), uint(queryBytes.size()), WaitForResponse,
                         queryKey.constData(), patience(2000));
        client.writeData(nextBytes.constData(), uint(nextBytes.size()), WaitType(waitType), key.constData(),
                         patience(60000));
        QTRY_COMPARE_WITH_TIMEOUT(received(next), 1, patience(10000));
        QCOMPARE(received(query), 2);
        QCOMPARE(errors.count(), 1);
        // The second answer is taken up: handed to the protocol, or taken
        // for a failed answer to the waiting message.
        QTRY_VERIFY_WITH_TIMEOUT(protocol.replies().count(replies.first()) == 2 || errors.count() > 1,
                                 patience());
        device.call([](DeviceSimulator &sim) { sim.tcp().releaseHeldAnswers(); });
        QTRY_VERIFY_WITH_TIMEOUT(client.getWorker()->getState() == ITcpClientThread::Idle &&
                                     !client.getWorker()->isTicking(),
                                 patience());
        QCOMPARE(received(next), 1);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(protocol.replies(), replies);
    }

    void queryReplyReachesTheProtocol()
    {
        Rig rig;
        rig.sim.processor().setValue("GA\"Mixer 1\">3", "-10.5");
        QVERIFY(rig.client.open());
        rig.write("GA\"Mixer 1\">3\r", WaitForResponse, "GA\"Mixer 1\">3=");
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.replies(), QList<QByteArray>{"GA\"Mixer 1\">3=-10.5"},
                                  patience());
        QCOMPARE(rig.protocol.keys(), QStringList{QString()});
    }

    void slowSplitAndMergedRepliesArrive_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("parameter");
        QTest::newRow("split in 4") << int(SimFault::Split) << 4;
        QTest::newRow("merged") << int(SimFault::Merge) << 60;
        QTest::newRow("slow, inside the timeout") << int(SimFault::Slow) << 120;
    }

    void slowSplitAndMergedRepliesArrive()
    {
        QFETCH(int, fault);
        QFETCH(int, parameter);
        Rig rig;
        rig.sim.processor().setValue("GA\"Mixer 1\">3", "-10.5");
        rig.sim.processor().setValue("GA\"Mixer 1\">4", "2");
        rig.sim.setFault(SimFault(fault), parameter);
        QSignalSpy errors(rig.client.getWorker(), &ITcpClientThread::messageError);
        QVERIFY(rig.client.open());

        rig.write("GA\"Mixer 1\">3\r", WaitForResponse, "GA\"Mixer 1\">3=", 400);
        rig.write("SA \"Mixer 1\">5=1\r", WaitForAck, "", 400);
        rig.write("GA\"Mixer 1\">4\r", WaitForResponse, "GA\"Mixer 1\">4=", 400);
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.replies(),
                                  (QList<QByteArray>{"GA\"Mixer 1\">3=-10.5", "GA\"Mixer 1\">4=2"}),
                                  patience());
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.getWorker()->getState(), ITcpClientThread::Idle, patience());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(rig.sim.log().size(), 3);
    }

    void framingOfReceivedData_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<bool>("tailDropped");
        QTest::newRow("texts ending in ';' and a final CR")
            << QList<QByteArray>{"GA\"A\">1=1;GA\"A\">2=2;\r"}
            << QList<QByteArray>{"GA\"A\">1=1", "GA\"A\">2=2"} << false;
        QTest::newRow("texts ending in CR")
            << QList<QByteArray>{"X=1\rY=2\r"} << QList<QByteArray>{"X=1", "Y=2"} << false;
        QTest::newRow("two ';' in a row")
            << QList<QByteArray>{"X=1;;Y=2\r"} << QList<QByteArray>{"X=1", "Y=2"} << false;
        QTest::newRow("a lone ';'") << QList<QByteArray>{";"} << QList<QByteArray>{} << false;
        QTest::newRow("ACK before a reply")
            << QList<QByteArray>{"\x06X=1\r"} << QList<QByteArray>{"X=1"} << false;
        QTest::newRow("split across reads")
            << QList<QByteArray>{"X=", "1\rY", "=2", "\r"} << QList<QByteArray>{"X=1", "Y=2"} << false;
        QTest::newRow("unterminated tail waits")
            << QList<QByteArray>{"X=1\rY=2"} << QList<QByteArray>{"X=1"} << false;
        QTest::newRow("oversized tail is dropped")
            << QList<QByteArray>{QByteArray(70 * 1024, 'x'), QByteArray(2048, 'x') + "\rZ=1\r"}
            << QList<QByteArray>{"Z=1"} << true;
    }

    void framingOfReceivedData()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(bool, tailDropped);
        Rig rig;
        QVERIFY(rig.client.open());
        // With subscriptions every reply is handed on as it comes.
        rig.client.setSupportsSubscriptions(true);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.tcp().clientCount(), 1, patience());
        // How much is dropped depends on how the bytes arrive.
        if (tailDropped)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("^ITcpClient: 127\\.0\\.0\\.1 sent more than 64 KiB without a "
                                   "terminator; dropped \\d+ bytes$"));
        // Each write is read (and framed) before the next one goes out.
        auto *socket = rig.client.findChild<QTcpSocket *>();
        QVERIFY(socket);
        QSignalSpy reads(socket, &QIODevice::readyRead);
        for (const QByteArray &bytes : writes) {
            const qsizetype readsBefore = reads.count();
            rig.sim.tcp().sendRaw(bytes);
            QTRY_VERIFY_WITH_TIMEOUT(reads.count() > readsBefore, patience());
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.replies(), replies, patience());
        // Everything framed has been handed on: nothing more is to come.
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.client.getReceivedReplyCount() == 0 && !rig.client.getWorker()->isTicking(), patience());
        QCOMPARE(rig.protocol.replies(), replies);
    }

    void ackWithDataInOneRead()
    {
        Rig rig;
        rig.sim.setFault(SimFault::Silent);
        QSignalSpy errors(rig.client.getWorker(), &ITcpClientThread::messageError);
        QVERIFY(rig.client.open());
        rig.write(SetCommand, WaitForAck);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count(SetLogged), 1, patience());
        rig.sim.tcp().sendRaw("\x06GA\"Mixer 1\">3=-10.5\r");
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.getWorker()->getState(), ITcpClientThread::Idle, patience());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.getWorker()->isTicking(), patience());
        QCOMPARE(rig.sim.log().count(SetLogged), 1);
        QCOMPARE(errors.count(), 0);
        // The data is a reply of its own, queued and counted.
        QCOMPARE(rig.client.getReceivedReplyCount(), 1);

        rig.sim.clearFaults();
        rig.write("SA \"Mixer 1\">4=1\r", WaitForAck);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count("SA \"Mixer 1\">4=1"), 1, patience());
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.getReceivedReplyCount(), 0, patience());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.getWorker()->isTicking(), patience());
        QCOMPARE(errors.count(), 0);
    }

    // Only consecutive failures count against the link: a healthy device
    // that refuses a command now and then keeps its connection, whatever the
    // number of refusals over time.
    void isolatedFailuresKeepTheLink()
    {
        Rig rig;
        auto *handler = new NakFirstAttempt;
        rig.sim.processor().addHandler(std::unique_ptr<SimCommandHandler>(handler));
        QSignalSpy state(&rig.client, &IInterface::interfaceStateChanged);
        QSignalSpy disconnections(&rig.sim.tcp(), &SimTcpServer::clientDisconnected);
        QVERIFY(rig.client.open());
        state.clear();

        constexpr int Commands = ITcpClient::MessageErrorLimit + 2;
        for (int i = 0; i < Commands; ++i) {
            const QByteArray command = "SA \"Mixer 1\">" + QByteArray::number(i) + "=0";
            rig.write(command + '\r', WaitForAck);
            // Refused once, then acknowledged on the resend.
            QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count(command), 2, patience());
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.getQueuedMessageCount(), 0, patience());
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.getWorker()->getState(), ITcpClientThread::Idle, patience());
        QCOMPARE(handler->naks, Commands);
        QCOMPARE(rig.client.getMessageErrors(), 0);
        QCOMPARE(state.count(), 0);
        QCOMPARE(disconnections.count(), 0);
        QCOMPARE(rig.client.getConnectionState(), int(ITcpClient::Online));

        // Thirteen failures in a row reset the link.
        rig.sim.setFault(SimFault::Nak);
        for (int i = 0; i < 5; ++i)
            rig.write("SA \"Mixer 2\">" + QByteArray::number(i) + "=0\r", WaitForAck);
        QTRY_VERIFY_WITH_TIMEOUT(state.count() >= 1, patience());
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(disconnections.count(), 1, patience());
        int refused = 0;
        for (const QByteArray &command : rig.sim.log().commands())
            refused += command.startsWith("SA \"Mixer 2\"") ? 1 : 0;
        // The thirteenth refusal resets it (a resend may be on its way then).
        QVERIFY2(refused >= ITcpClient::MessageErrorLimit && refused <= ITcpClient::MessageErrorLimit + 1,
                 qPrintable(QString::number(refused)));
    }

    void reconnectsAfterTheDeviceDropsTheConnection_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("closed") << false;
        QTest::newRow("reset") << true;
    }

    void reconnectsAfterTheDeviceDropsTheConnection()
    {
        QFETCH(bool, reset);
        Rig rig;
        rig.client.setRetryInterval(RetryMs);
        QSignalSpy active(&rig.client, &ITcpClient::connectionActive);
        QVERIFY(rig.client.open());
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.tcp().clientCount(), 1, patience());

        QElapsedTimer clock;
        clock.start();
        expectOfflineSpell();
        rig.sim.tcp().disconnectClients(reset);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.getStatus(), patience());
        const qint64 offlineAt = clock.elapsed();
        LoopClock loopClock;
        QVERIFY(rig.client.getConnectionState() != ITcpClient::Online);
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.getStatus(), patience(8000));
        const qint64 gap = clock.elapsed() - offlineAt;
        // One reconnect period after the loss (on the wall clock, which a
        // loaded machine only lengthens), and not much later: read on the
        // loop's clock, a retry that waited for several periods still fails,
        // a loop that a busy machine held up does not.
        QVERIFY2(gap >= RetryMs * 4 / 5, qPrintable(QString::number(gap)));
        QVERIFY2(loopClock.elapsed() < RetryMs + 3000, qPrintable(QString::number(loopClock.elapsed())));
        QCOMPARE(rig.client.getConnectionState(), int(ITcpClient::Online));
        // A restored connection is announced like the first one, so that
        // the device behind it is probed again.
        QCOMPARE(active.count(), 2);

        rig.write("SUB\r", WaitForResponse, "SUB");
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.replies(), QList<QByteArray>{"SUB,yes"}, patience());
    }

    void reconnectsWhenTheDeviceAcceptsAgain()
    {
        Rig rig;
        rig.client.setRetryInterval(RetryMs);
        QVERIFY(rig.client.open());
        // Longer than a reconnect period: at least one attempt is refused.
        constexpr int RefusedMs = RetryMs * 5 / 3;
        QElapsedTimer clock;
        clock.start();
        LoopClock loopClock;
        expectOfflineSpell();
        rig.sim.tcp().refuseConnections(RefusedMs, true);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.getStatus(), patience());
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.getStatus(), patience());
        // Not before the device accepts again; soon after it, on the loop's
        // clock (see reconnectsAfterTheDeviceDropsTheConnection).
        QVERIFY2(clock.elapsed() >= RefusedMs - 100, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(loopClock.elapsed() < RefusedMs + 4000, qPrintable(QString::number(loopClock.elapsed())));
    }

    void openWhileRefusedKeepsTrying()
    {
        Rig rig;
        rig.client.setRetryInterval(RetryMs);
        constexpr int RefusedMs = RetryMs * 4 / 3;
        rig.sim.tcp().refuseConnections(RefusedMs, false);
        QElapsedTimer clock;
        clock.start();
        LoopClock loopClock;
        expectOfflineSpell();
        QVERIFY(!rig.client.open());
        QVERIFY(!rig.client.getStatus());
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.getConnectionState(), int(ITcpClient::Reconnecting), patience());
        QVERIFY(rig.client.isRetryTimerActive());
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.getStatus(), patience());
        QVERIFY2(clock.elapsed() >= RefusedMs - 100, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(loopClock.elapsed() < RefusedMs + 4000, qPrintable(QString::number(loopClock.elapsed())));
        QVERIFY(!rig.client.isRetryTimerActive());
    }

    // An offline device fails every reconnect attempt; the log says so once
    // and stays quiet until the connection comes back.
    void offlineDeviceIsLoggedOnce()
    {
        Rig rig;
        rig.client.setRetryInterval(RetryMs);
        rig.sim.tcp().refuseConnections(RetryMs * 8 / 3, false);
        MessageLog log;
        QVERIFY(!rig.client.open());
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.getStatus(), patience(12000));
        // At least two reconnect attempts were refused before this one.
        QCOMPARE(log.count(QStringLiteral("Socket error")), 1);
        QCOMPARE(log.count(QStringLiteral("Sock connect - ")), 1);
        QCOMPARE(log.count(QStringLiteral("ITcpClient: connected to")), 1);

        // Lost again: logged again, once.
        rig.sim.tcp().refuseConnections(RetryMs * 7 / 3, true);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.getStatus(), patience());
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.getStatus(), patience(12000));
        QCOMPARE(log.count(QStringLiteral("ITcpClient: lost the connection")), 1);
        QVERIFY(log.count(QStringLiteral("Socket error")) <= 2);
        QCOMPARE(log.count(QStringLiteral("Sock connect - ")), 2);
    }

    void silentDeviceIsResetWithoutASocketEvent()
    {
        Rig rig;
        rig.client.setRetryInterval(RetryMs);
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        QSignalSpy state(&rig.client, &IInterface::interfaceStateChanged);
        // Nothing answers, so the time each send waits changes nothing but
        // how soon the failures add up.
        for (int i = 0; i < 6; ++i)
            rig.write(QStringLiteral("SA \"Mixer 1\">%1=0\r").arg(i).toUtf8(), WaitForAck, "", 50);
        QTRY_VERIFY_WITH_TIMEOUT(state.count() >= 1, patience());
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.client.getStatus(), patience());
        QCOMPARE(rig.client.getConnectionState(), int(ITcpClient::Online));
        QCOMPARE(rig.client.getMessageErrors(), 0);
    }

    void closingNeverBlocksLong()
    {
        // A peer that accepts but never reads: the pending data cannot drain.
        QTcpServer deaf;
        QVERIFY(deaf.listen(QHostAddress(QHostAddress::LocalHost), 0));
        RecordingProtocol protocol;
        ITcpClient client;
        client.setProtocol(&protocol);
        client.setAddress(QHostAddress(QHostAddress::LocalHost));
        client.setPort(deaf.serverPort());
        QVERIFY(client.open());
        const QByteArray bulk(32 * 1024 * 1024, 'x');
        QCOMPARE(client.writeData(bulk.constData(), uint(bulk.size()), SendImmediate, "", 0), bulk.size());
        // A close that waited for the deaf peer would sit in a socket wait
        // until its time-out (seconds; Qt's default 30 s), using no processor
        // meanwhile. Closing at once takes milliseconds, however busy the
        // machine: the bound is far from both and stretches with patience.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(client.close());
        QVERIFY2(clock.elapsed() < patience(1000), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!client.getStatus());
    }

    void closedTransportStaysQuiet()
    {
        Rig rig;
        QSignalSpy verdicts(&rig.client, &ITcpClient::hostStatusChecked);
        rig.client.setHostStatusInterval(100);
        QVERIFY(rig.client.open());
        QVERIFY(rig.client.close());
        QVERIFY(!rig.client.isRetryTimerActive());
        QVERIFY(!rig.client.isHostStatusTimerActive());
        QCOMPARE(rig.write(SetCommand, WaitForAck), 0);
        QCOMPARE(rig.write("SUB\r", SendImmediate, "SUB"), 0);
        QCOMPARE(rig.client.getQueuedMessageCount(), 0);
        // No timer runs and no attempt is under way: nothing can follow.
        QVERIFY(!rig.client.isConnectAttemptActive());
        QCOMPARE(verdicts.count(), 0);
        QCOMPARE(rig.sim.log().size(), 0);
    }

    void hostWatchdogRunsThePingStandIn_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("reachable") << 0 << true;
        QTest::newRow("unreachable") << 1 << false;
        QTest::newRow("no ping program") << -1 << false;
    }

    void hostWatchdogRunsThePingStandIn()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, reachable);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ITcpClient::setPingProgram(exitCode < 0 ? dir.filePath(QStringLiteral("missing"))
                                                : writePingStandIn(dir, exitCode));
        // Said on every run that fails; how many run before the probe's answer
        // stops the watchdog depends on timing.
        AllowedWarnings missingPing;
        if (exitCode < 0)
            missingPing.allow(QStringLiteral("^ITcpClient: cannot run .*/missing - execvp: "));

        Rig rig;
        rig.client.setHostStatusInterval(300);
        QSignalSpy verdicts(&rig.client, &ITcpClient::hostStatusChecked);
        QVERIFY(rig.client.open());
        QVERIFY(verdicts.wait(patience(6000)));
        QCOMPARE(verdicts.at(0).at(0).toBool(), reachable);

        if (exitCode >= 0) {
            QFile args(dir.filePath(QStringLiteral("args")));
            QTRY_VERIFY_WITH_TIMEOUT(args.exists(), patience());
            QVERIFY(args.open(QIODevice::ReadOnly));
            const QStringList lines =
                QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines, ITcpClient::pingArguments(QStringLiteral("127.0.0.1")));
            QCOMPARE(lines.last(), QStringLiteral("127.0.0.1"));
        }
        if (reachable) {
            // Nothing is written, and the watchdog keeps watching.
            QVERIFY(verdicts.wait(patience(6000)));
            QCOMPARE(rig.sim.log().count("SUB"), 0);
        } else {
            // A probe goes out on the connection at once; the device's answer
            // shows it alive and stops the watchdog.
            QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count("SUB"), 1, patience());
            QTRY_VERIFY_WITH_TIMEOUT(!rig.client.isHostStatusTimerActive(), patience());
        }
    }

    void outgoingWrites_data()
    {
        QTest::addColumn<bool>("dropMeters");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("queued");
        QTest::newRow("ack awaited") << false << SetCommand << int(WaitForAck) << 1;
        QTest::newRow("reply awaited") << false << QByteArray("GA\"X\">1\r") << int(WaitForResponse) << 1;
        QTest::newRow("nothing awaited") << false << QByteArray("SS 1 \r") << int(NoWait) << 1;
        QTest::newRow("meter query") << false << QByteArray("GL 1A\r") << int(WaitForResponse) << 1;
        QTest::newRow("meter query on a proxy") << true << QByteArray("GL 1A\r") << int(WaitForResponse) << 0;
        QTest::newRow("GL inside a label on a proxy")
            << true << QByteArray("SA \"GLOBAL\">1=2\r") << int(WaitForAck) << 1;
        QTest::newRow("multi-line wait over TCP") << false << SetCommand << int(WaitForMultiResponse) << 0;
    }

    void outgoingWrites()
    {
        QFETCH(bool, dropMeters);
        QFETCH(QByteArray, message);
        QFETCH(int, type);
        QFETCH(int, queued);
        Rig rig;
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        rig.client.setDropMeterQueries(dropMeters);
        if (type == WaitForMultiResponse)
            QTest::ignoreMessage(QtWarningMsg,
                                 "ITcpClient: wait type 4 is not carried over TCP; message dropped");
        QCOMPARE(rig.write(message, WaitType(type)), 0);
        QCOMPARE(rig.client.getQueuedMessageCount(), queued);
    }

    void immediateWriteStartsTheWatchdog()
    {
        Rig rig;
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.tcp().clientCount(), 1, patience());
        rig.sim.tcp().sendRaw("X\r");
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.isHostStatusTimerActive(), patience());
        QCOMPARE(rig.write("SUB\r", SendImmediate, "SUB"), 4);
        QCOMPARE(rig.client.getQueuedMessageCount(), 0);
        QVERIFY(rig.client.isHostStatusTimerActive());
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count("SUB"), 1, patience());
    }

    // The outgoing queue holds at most MaxQueuedMessages distinct messages:
    // sets of as many different controls fill it, and what it refuses is told
    // once per burst, with the count of that burst and the first one.
    void outgoingQueueIsBounded()
    {
        Rig rig;
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        rig.client.refusedMessages().setWindow(patience(1500));
        MessageLog log;
        const QString told = QStringLiteral("outgoing queue full");
        const auto setOf = [](int control) {
            return "SA \"Mixer 1\">" + QByteArray::number(control) + "=-10.5";
        };
        for (int i = 0; i < ITcpClient::MaxQueuedMessages + 50; ++i)
            rig.write(setOf(i) + '\r', WaitForAck);
        QCOMPARE(rig.client.getQueuedMessageCount(), ITcpClient::MaxQueuedMessages);
        QCOMPARE(rig.client.getQueuedMessages().last().message,
                 setOf(ITcpClient::MaxQueuedMessages - 1) + '\r');
        QTRY_COMPARE_WITH_TIMEOUT(log.count(told), 1, patience(3000));
        QCOMPARE(
            log.count(QStringLiteral("vantor.interface"), QtWarningMsg,
                      QStringLiteral("ITcpClient: outgoing queue full (1000 messages); dropped 50 of this "
                                     "burst, the first: ") +
                          QString::fromUtf8(setOf(ITcpClient::MaxQueuedMessages))),
            1);
        QVERIFY(rig.client.close());
    }

    // A position for a control that already has positions waiting takes the
    // place of its newest waiting one: a control keeps the first position
    // that waits for it and its newest one. Queries, other controls, recalls
    // and texts that address no value are queued every time. The queue's
    // count of messages handed in (taken plus waiting, the polling walk's
    // mark) grows only by the entries added.
    void waitingSetsOfOneControlMerge_data()
    {
        QTest::addColumn<QList<QByteArray>>("written");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<QByteArray>>("queued");
        const QByteArray a1 = "SA \"Gain\">3=1\r", a2 = "SA \"Gain\">3=2\r", a3 = "SA \"Gain\">3=3\r",
                         a4 = "SA \"Gain\">3=4\r";
        QTest::newRow("a drag") << QList<QByteArray>{a1, a2, a3, a4} << int(WaitForAck)
                                << QList<QByteArray>{a1, a4};
        QTest::newRow("a drag, nothing awaited")
            << QList<QByteArray>{a1, a2, a3, a4} << int(NoWait) << QList<QByteArray>{a1, a4};
        QTest::newRow("a first value and the next")
            << QList<QByteArray>{a1, a2} << int(WaitForAck) << QList<QByteArray>{a1, a2};
        const QByteArray other = "SA \"Gain\">4=9\r";
        QTest::newRow("keeps its place")
            << QList<QByteArray>{a1, a2, other, a3} << int(WaitForAck) << QList<QByteArray>{a1, a3, other};
        const QList<QByteArray> controls{"SA \"Gain\">3>1=5\r",
                                         "SA \"Gain\">3>2=5\r",
                                         "SA\"Gain\">3=5\r",
                                         "SA \"Gain 2\">3=5\r",
                                         "SA \"A=B\">3=5\r",
                                         "SA \"A=C\">3=5\r",
                                         "MA \"Gain\">3=5\r",
                                         "SG 3,5\r",
                                         "SN 3,5\r",
                                         "SG 4,5\r",
                                         a1};
        QTest::newRow("different controls") << controls << int(WaitForAck) << controls;
        QTest::newRow("a group level") << QList<QByteArray>{"SG 3,1\r", "SG 3,2\r", "SG 3,3\r"} << int(NoWait)
                                       << QList<QByteArray>{"SG 3,1\r", "SG 3,3\r"};
        QTest::newRow("a label holding '='")
            << QList<QByteArray>{"SA \"A=B\">3=1\r", "SA \"A=B\">3=2\r", "SA \"A=B\">3=3\r"}
            << int(WaitForAck) << QList<QByteArray>{"SA \"A=B\">3=1\r", "SA \"A=B\">3=3\r"};
        const QList<QByteArray> recalls{"SS 1 \r", "SS 2 \r", "SS 3 \r"};
        QTest::newRow("scene recalls") << recalls << int(NoWait) << recalls;
        const QList<QByteArray> bare{"MA \"Gain\">3\r", "MA \"Gain\">3\r", "MA \"Gain\">3\r"};
        QTest::newRow("commands without a value") << bare << int(WaitForAck) << bare;
        const QList<QByteArray> pieces{"SA \"Gain\">3=1", "SA \"Gain\">3=2", "SA \"Gain\">3=3"};
        QTest::newRow("pass-through pieces") << pieces << int(WaitForAck) << pieces;
        const QList<QByteArray> queries{"GA\"Gain\">3\r", "GA\"Gain\">3\r", "GA\"Gain\">3\r"};
        QTest::newRow("queries") << queries << int(WaitForResponse) << queries;
    }

    void waitingSetsOfOneControlMerge()
    {
        QFETCH(QList<QByteArray>, written);
        QFETCH(int, type);
        QFETCH(QList<QByteArray>, queued);
        Rig rig;
        QVERIFY(rig.openWithOneInFlight());
        const quint64 handedIn = rig.client.getMessagesTaken();

        for (const QByteArray &message : written) {
            if (type == WaitForResponse)
                rig.write(message, WaitForResponse, message.chopped(1).constData());
            else
                rig.writePosition(message, WaitType(type));
        }
        QList<QByteArray> inQueue;
        for (const MessageItem &item : rig.client.getQueuedMessages())
            inQueue.append(item.message);
        QCOMPARE(inQueue, queued);
        QCOMPARE(rig.client.getMessagesTaken() + quint64(rig.client.getQueuedMessageCount()),
                 handedIn + quint64(queued.size()));
        QVERIFY(rig.client.close());
    }

    // What the user does against what reaches the device, on a device that
    // holds one query in flight, so that everything waits: a newer position
    // takes the place of an older one of the same control only where no
    // action, recall, group set or pass-through text stands between them, and
    // a group set passes no set at all. Every press and release of a button
    // reaches the device, in order. Queries and level requests stand in no
    // one's way, so a poll's reply shows the newer value.
    void userActionsReachTheWireInOrder_data()
    {
        QTest::addColumn<QList<Written>>("written");
        QTest::addColumn<QList<QByteArray>>("wire");
        const auto a = [](int value) { return fader("A", value); };
        const auto b = [](int value) { return fader("B", value); };
        const auto wire = [](const QList<Written> &messages) {
            QList<QByteArray> texts;
            for (const Written &message : messages)
                texts.append(message.text);
            return texts;
        };

        QTest::newRow("a drag") << QList<Written>{a(1), a(2), a(3), a(4)} << wire({a(1), a(4)});
        const QList<Written> subscribed{fader("A", 1, NoWait), fader("A", 2, NoWait), fader("A", 3, NoWait)};
        QTest::newRow("a drag, nothing awaited")
            << subscribed << wire({subscribed.first(), subscribed.last()});
        QTest::newRow("two faders in turn")
            << QList<Written>{a(1), b(1), a(2), b(2), a(3), b(3)} << wire({a(1), b(1), a(3), b(3)});
        QTest::newRow("past another fader's value")
            << QList<Written>{a(1), a(2), b(9), a(3)} << wire({a(1), a(3), b(9)});
        QTest::newRow("a recall between")
            << QList<Written>{a(1), a(2), recall(3), a(3)} << wire({a(1), a(2), recall(3), a(3)});
        QTest::newRow("a drag after a recall") << QList<Written>{a(1), a(2), recall(3), a(3), a(4), a(5)}
                                               << wire({a(1), a(2), recall(3), a(3), a(5)});
        QTest::newRow("a group set between") << QList<Written>{a(1), a(2), groupLevel(5, 1), a(3)}
                                             << wire({a(1), a(2), groupLevel(5, 1), a(3)});
        QTest::newRow("a group set never passes a set")
            << QList<Written>{groupLevel(5, 1), groupLevel(5, 2), a(1), groupLevel(5, 3)}
            << wire({groupLevel(5, 1), groupLevel(5, 2), a(1), groupLevel(5, 3)});
        QTest::newRow("a group set never passes another group's")
            << QList<Written>{groupLevel(5, 1), groupLevel(5, 2), groupLevel(6, 1), groupLevel(5, 3)}
            << wire({groupLevel(5, 1), groupLevel(5, 2), groupLevel(6, 1), groupLevel(5, 3)});
        QTest::newRow("a group level dragged")
            << QList<Written>{groupLevel(5, 1), groupLevel(5, 2), groupLevel(5, 3)}
            << wire({groupLevel(5, 1), groupLevel(5, 3)});
        const Written rooms = passThrough("SRC 1,[1,2]");
        QTest::newRow("a pass-through text between")
            << QList<Written>{a(1), a(2), rooms, a(3)} << wire({a(1), a(2), rooms, a(3)});
        QTest::newRow("a button between")
            << QList<Written>{a(1), a(2), hold(1), a(3)} << wire({a(1), a(2), hold(1), a(3)});
        QTest::newRow("a value typed for the fader")
            << QList<Written>{a(1), a(2), typed(7), a(3)} << wire({a(1), a(2), typed(7), a(3)});
        QTest::newRow("a press and its release")
            << QList<Written>{hold(1), hold(0)} << wire({hold(1), hold(0)});
        QTest::newRow("a double click") << QList<Written>{hold(1), hold(0), hold(1), hold(0)}
                                        << wire({hold(1), hold(0), hold(1), hold(0)});
        QTest::newRow("a press while the release before it waits")
            << QList<Written>{hold(0), hold(1), hold(0)} << wire({hold(0), hold(1), hold(0)});
        QTest::newRow("a double click during a drag")
            << QList<Written>{a(1), hold(1), a(2), hold(0), a(3), hold(1), a(4), hold(0), a(5)}
            << wire({a(1), hold(1), a(2), hold(0), a(3), hold(1), a(4), hold(0), a(5)});
        const Written asked = query("GA\"A\">1");
        QTest::newRow("a set while a query of the same control waits")
            << QList<Written>{a(1), a(2), asked, a(3)} << wire({a(1), a(3), asked});
        const Written levels = query("GL 1");
        QTest::newRow("a drag over a page of meters")
            << QList<Written>{a(1), levels, a(2), levels, a(3), levels, a(4)} << wire({a(1), levels, a(4)});
    }

    void userActionsReachTheWireInOrder()
    {
        QFETCH(QList<Written>, written);
        QFETCH(QList<QByteArray>, wire);
        Rig rig;
        QVERIFY(rig.openWithOneInFlight());
        const int from = rig.sim.log().size();
        // Long reply times: a busy machine sends nothing twice.
        const int timeout = patience(60000);
        for (const Written &message : written) {
            const QByteArray bytes = message.text + '\r';
            if (message.kind == Written::Position) {
                rig.writePosition(bytes, message.waitType, timeout);
            } else {
                const QByteArray key = message.kind != Written::Query  ? QByteArray()
                                       : message.text.startsWith("GL") ? message.text
                                                                       : message.text + '=';
                rig.write(bytes, message.waitType, key.constData(), timeout);
            }
        }

        // The device answers the query it holds, and everything after it at
        // once; a last query marks the end of what was written.
        const QByteArray end = "GA\"End\">1";
        rig.sim.setFault(SimFault::None);
        rig.sim.tcp().sendRaw("GA\"Busy\">1=0\r");
        rig.write(end + '\r', WaitForResponse, QByteArray(end + '=').constData(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.log().count(end) >= 1, patience());
        QList<QByteArray> sent = rig.sim.log().commands().mid(from);
        sent = sent.mid(0, sent.indexOf(end));
        QCOMPARE(sent, wire);
        QVERIFY(rig.client.close());
    }

    // A drag through a queue full of other faders' values: its values never
    // take their room, none is refused, and its last value goes out where its
    // first waited.
    void dragThroughAFullQueueLandsItsLastValue()
    {
        Rig rig;
        QVERIFY(rig.openWithOneInFlight());

        const auto fader = [](double value) {
            return "SA \"Gain\">1=" + QByteArray::number(value, 'f', 1) + '\r';
        };
        rig.writePosition(fader(0), WaitForAck);
        for (int i = 1; i < ITcpClient::MaxQueuedMessages; ++i)
            rig.writePosition("SA \"Level\">" + QByteArray::number(i) + "=-5\r", WaitForAck);
        QCOMPARE(rig.client.getQueuedMessageCount(), ITcpClient::MaxQueuedMessages);
        const quint64 handedIn = rig.client.getMessagesTaken() + quint64(rig.client.getQueuedMessageCount());

        // Three times the queue's size of values, down to -60.0.
        constexpr int Steps = 3 * ITcpClient::MaxQueuedMessages;
        for (int i = 1; i <= Steps; ++i)
            rig.writePosition(fader(-60.0 * i / Steps), WaitForAck);
        QCOMPARE(rig.client.refusedMessages().pending(), 0);
        QCOMPARE(rig.client.getQueuedMessageCount(), ITcpClient::MaxQueuedMessages);
        QCOMPARE(rig.client.getMessagesTaken() + quint64(rig.client.getQueuedMessageCount()), handedIn);
        QCOMPARE(rig.client.getQueuedMessages().head().message, fader(-60.0));

        // The device answers: the last value is the next message on the wire.
        rig.sim.setFault(SimFault::None);
        const int before = rig.sim.log().size();
        rig.sim.tcp().sendRaw("GA\"Busy\">1=0\r");
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.log().size() > before, patience());
        QCOMPARE(rig.sim.log().entries().at(before).command, fader(-60.0).chopped(1));
        QVERIFY(rig.client.close());
    }

    // Queries never take the user's room: with the queue full of queries a
    // command takes the place of the oldest waiting query, counted as having
    // left the queue (so the polling walk's marks hold); a query is refused.
    void fullQueueKeepsRoomForCommands()
    {
        Rig rig;
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.tcp().clientCount(), 1, patience());
        const auto query = [](int i) { return "GA\"Q" + QByteArray::number(i) + "\">1\r"; };
        for (int i = 0; i < ITcpClient::MaxQueuedMessages; ++i)
            rig.write(query(i), WaitForResponse, "GA");
        QCOMPARE(rig.client.getQueuedMessageCount(), ITcpClient::MaxQueuedMessages);
        const quint64 taken = rig.client.getMessagesTaken();
        const QByteArray oldest = rig.client.getQueuedMessages().head().message;

        constexpr int Commands = 5;
        for (int i = 0; i < Commands; ++i)
            rig.write("SA \"Mixer 1\">" + QByteArray::number(i) + "=-10.5\r", WaitForAck);
        QCOMPARE(rig.client.getQueuedMessageCount(), ITcpClient::MaxQueuedMessages);
        QCOMPARE(rig.client.refusedMessages().pending(), 0);
        QCOMPARE(rig.client.getMessagesTaken(), taken + Commands);
        int commands = 0;
        for (const MessageItem &item : rig.client.getQueuedMessages())
            commands += item.message.startsWith("SA ") ? 1 : 0;
        QCOMPARE(commands, Commands);
        QVERIFY(rig.client.getQueuedMessages().head().message != oldest);

        rig.client.refusedMessages().setWindow(patience(60000));
        rig.write(query(ITcpClient::MaxQueuedMessages), WaitForResponse, "GA");
        QCOMPARE(rig.client.refusedMessages().pending(), 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ITcpClient: outgoing queue full \\(1000 "
                                                              "messages\\); dropped 1 of this burst"));
        rig.client.refusedMessages().flush();
        QVERIFY(rig.client.close());
    }

    // A level request that still waits in the queue is not queued again: its
    // reply reaches every meter of the slot. Other queries are queued every
    // time.
    void waitingLevelRequestIsNotQueuedAgain()
    {
        Rig rig;
        QVERIFY(rig.openWithOneInFlight());
        for (int i = 0; i < 3; ++i) {
            rig.write("GL 1\r", WaitForResponse, "GL 1");
            rig.write("GL 2\r", WaitForResponse, "GL 2");
            rig.write("GA\"Mixer 1\">3\r", WaitForResponse, "GA\"Mixer 1\">3");
            rig.write(SetCommand, WaitForAck);
        }
        QList<QByteArray> queued;
        for (const MessageItem &item : rig.client.getQueuedMessages())
            queued.append(item.message);
        QCOMPARE(queued.count("GL 1\r"), 1);
        QCOMPARE(queued.count("GL 2\r"), 1);
        QCOMPARE(queued.count("GA\"Mixer 1\">3\r"), 3);
        QVERIFY(rig.client.close());
    }

    // Replies with nothing to take them fill the reply queue; every one
    // beyond it pushes out the oldest. Told once per burst, with its count.
    void replyFloodIsToldOncePerBurst()
    {
        Rig rig;
        rig.client.droppedReplies().setWindow(patience(1500));
        MessageLog log;
        const QString told = QStringLiteral("too many replies waiting");
        constexpr int Dropped = 2000;
        QByteArray flood;
        for (int i = 0; i < ITcpClient::MaxQueuedReplies + Dropped; ++i)
            flood += "JUNK " + QByteArray::number(i) + "\r";
        rig.client.receiveData(flood);
        QCOMPARE(log.count(told), 0); // told when the burst's window closes
        QTRY_COMPARE_WITH_TIMEOUT(log.count(told), 1, patience(3000));
        QCOMPARE(
            log.count(QStringLiteral("vantor.interface"), QtWarningMsg,
                      QStringLiteral("ITcpClient: too many replies waiting (%1); dropped the oldest %2 of "
                                     "this burst")
                          .arg(ITcpClient::MaxQueuedReplies)
                          .arg(Dropped)),
            1);
        QCOMPARE(rig.client.getReceivedReplyCount(), ITcpClient::MaxQueuedReplies);
    }
};

VANTOR_TEST_MAIN(TestITcpClient)
#include "tst_ITcpClient.moc"
