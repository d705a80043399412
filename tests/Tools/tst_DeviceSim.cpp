/*
 * Tests the device simulator on its own: SimProcessor's answers to single commands and its pushes
 * to subscribers, room combining through DeviceSimulator's processor, SimArray's answers to
 * datagrams, and the vantor-devicesim program run as a child process. The in-process tests call
 * handle with a client number and a command, then compare the answer lines it returns; pushes are
 * caught by a QSignalSpy on SimProcessor::push, which carries the subscribing client and the line.
 * The program tests wait for "ready" on standard output and read the ports from its "tcp
 * address:port" lines. They steer it with control lines on standard input and end it with "quit".
 */
#include "DeviceSimulator.h"
#include "Patience.h"

#include "Patience.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

namespace {
// The one-byte ASCII ACK and NAK: a set that is taken gets Ack alone, and a command that is not
// understood gets Nak.
const QByteArray Ack(1, 0x06);
const QByteArray Nak(1, 0x15);
} // namespace

// The simulator is the other end of every wire test: its own answers are
// checked here, without a client of ours in between.
class TestDeviceSim : public QObject
{
    Q_OBJECT

private slots:
    void processorAnswers_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QList<QByteArray>>("answers");
        // With no argument, SUB asks whether subscriptions are supported; the answer turns to "no"
        // once they are switched off.
        QTest::newRow("probe") << QByteArray("SUB") << QList<QByteArray>{"SUB,yes\r"};
        QTest::newRow("module set") << QByteArray("SA \"Mixer 1\">3=-10.5") << QList<QByteArray>{Ack};
        // Answered from the value that processorAnswers sets before calling handle.
        QTest::newRow("module query")
            << QByteArray("GA\"Mixer 1\">2") << QList<QByteArray>{"GA\"Mixer 1\">2=4\r"};
        // This index was never set, so the query answers 0.
        QTest::newRow("two-index query")
            << QByteArray("GA\"Mixer 1\">1>2") << QList<QByteArray>{"GA\"Mixer 1\">1>2=0\r"};
        QTest::newRow("channel set, no space") << QByteArray("SA\"Ch 1\">2=1") << QList<QByteArray>{Ack};
        QTest::newRow("parameter set") << QByteArray("SS 1a ") << QList<QByteArray>{Ack};
        // The parameter-set query is answered with "S" and a number, not by echoing the query as
        // GA does.
        QTest::newRow("parameter set query") << QByteArray("GS ") << QList<QByteArray>{"S 0\r"};
        QTest::newRow("group set") << QByteArray("SG 1a,-3.5") << QList<QByteArray>{Ack};
        QTest::newRow("group query") << QByteArray("GG 1b") << QList<QByteArray>{"GG 1b,0\r"};
        QTest::newRow("dialer command") << QByteArray("MA \"Dialer\">5") << QList<QByteArray>{Ack};
        // The meter values are stored under "1A" but queried as "1a", so group names match
        // whatever their case.
        QTest::newRow("meter query") << QByteArray("GL 1a") << QList<QByteArray>{"GL 1a [-20,-30,-40,-50]\r"};
        // A subscription is confirmed first and then followed at once by the current value, so the
        // answer has two lines.
        QTest::newRow("subscribe") << QByteArray("SUB \"GA\"Mixer 1\">2\"")
                                   << QList<QByteArray>{"SUB \"GA\"Mixer 1\">2\",yes\r",
                                                        "GA\"Mixer 1\">2=4\r"};
        QTest::newRow("unsubscribe") << QByteArray("UNS \"GA\"Mixer 1\">2\"")
                                     << QList<QByteArray>{"UNS \"GA\"Mixer 1\">2\",yes\r"};
        // A set with no "=value" part is refused.
        QTest::newRow("set without value") << QByteArray("SA \"Mixer 1\">3") << QList<QByteArray>{Nak};
        QTest::newRow("unknown") << QByteArray("XX 1") << QList<QByteArray>{Nak};
    }

    void processorAnswers()
    {
        QFETCH(QByteArray, command);
        QFETCH(QList<QByteArray>, answers);
        // A fresh processor for each row, so no row sees another row's values or subscriptions.
        SimProcessor processor;
        processor.setValue("GA\"Mixer 1\">2", "4");
        processor.setMeterValues("1A", {"-20", "-30", "-40", "-50"});
        // Each answer line ends in a carriage return; a set yields the bare Ack byte.
        QCOMPARE(processor.handle(1, command), answers);
    }

    void roomCombiningAnswers_data()
    {
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::addColumn<QList<QByteArray>>("answers");
        using Lines = QList<QByteArray>;
        // A group with no combined rooms still answers with a trailing comma and an empty list.
        QTest::newRow("nothing combined") << Lines{"GRC 1"} << Lines{"GRC 1,\r"};
        QTest::newRow("whole state") << Lines{"SRC 1,[1,2][3,4,5]", "GRC 1"}
                                     << Lines{Ack, "GRC 1,[1,2][3,4,5]\r"};
        // Rooms 3 and 4 are joined, then 5 is joined to 3, giving [3,4,5]; splitting 4 off leaves
        // [3,5].
        QTest::newRow("join and split") << Lines{"SRC 2,3,4,J", "SRC 2,3,5,J", "SRC 2,3,4,S", "GRC 2"}
                                        << Lines{Ack, Ack, Ack, "GRC 2,[3,5]\r"};
        // An empty list after the comma splits every room of the group.
        QTest::newRow("split all") << Lines{"SRC 1,[1,2]", "SRC 1,", "GRC 1"} << Lines{Ack, Ack, "GRC 1,\r"};
        QTest::newRow("groups apart") << Lines{"SRC 1,[1,2]", "GRC 2"} << Lines{Ack, "GRC 2,\r"};
        // Each of these gets Nak: a missing or non-numeric group, an unclosed bracket, an unknown
        // join/split letter, no argument.
        QTest::newRow("malformed") << Lines{"GRC", "GRC x", "SRC 1,[1,2", "SRC 1,2,3,X", "SRC"}
                                   << Lines{Nak, Nak, Nak, Nak, Nak};
    }

    void roomCombiningAnswers()
    {
        QFETCH(QList<QByteArray>, commands);
        QFETCH(QList<QByteArray>, answers);
        // All commands go to one processor as client 1, in order, so each query sees the sets
        // before it.
        DeviceSimulator sim;
        QList<QByteArray> got;
        for (const QByteArray &command : commands)
            got.append(sim.processor().handle(1, command));
        QCOMPARE(got, answers);
    }

    // A logic value set to "T" toggles, one set to "P" is on for a moment
    // and then off again, pushed to the subscribers both times.
    void toggleAndPulseSettleIntoStates()
    {
        SimProcessor processor;
        QSignalSpy pushes(&processor, &SimProcessor::push);
        processor.setValue("GA\"Logic\">1>3", "F");
        processor.handle(1, "SUB \"GA\"Logic\">1>3\"");
        // Starting from "F", the first T turns the value to "O" and the second turns it back to
        // "F".
        processor.handle(1, "SA \"Logic\">1>3=T");
        QCOMPARE(processor.value("GA\"Logic\">1>3"), QByteArray("O"));
        processor.handle(1, "SA \"Logic\">1>3=T");
        QCOMPARE(processor.value("GA\"Logic\">1>3"), QByteArray("F"));
        processor.handle(1, "SA \"Logic\">1>2=T"); // never set: numeric
        QCOMPARE(processor.value("GA\"Logic\">1>2"), QByteArray("1"));

        // A pulse shows "O" at once and falls back to "F" by itself after PulseMs, so the wait
        // allows four pulse lengths.
        processor.handle(1, "SA \"Logic\">1>3=P");
        QCOMPARE(processor.value("GA\"Logic\">1>3"), QByteArray("O"));
        QTRY_COMPARE_WITH_TIMEOUT(processor.value("GA\"Logic\">1>3"), QByteArray("F"),
                                  patience(4 * SimProcessor::PulseMs));
        // The last push is the fall back to "F", sent because the value was subscribed above.
        QCOMPARE(pushes.last().at(1).toByteArray(), QByteArray("GA\"Logic\">1>3=F\r"));
        QVERIFY(processor.hasValue("GA\"Logic\">1>3"));
        QVERIFY(!processor.hasValue("GA\"Logic\">1>4"));
    }

    // Every value the demo's controls read is there from the start.
    void demoValuesAreSet()
    {
        DeviceSimulator sim;
        // Before loadDemoValues this value is absent; loading the demo sets it.
        QVERIFY(!sim.processor().hasValue("GA\"Program\">4"));
        sim.loadDemoValues();
        QCOMPARE(sim.processor().value("GA\"Program\">4"), QByteArray("1"));
        QCOMPARE(sim.processor().value("GA\"Door Logic\">1>3"), QByteArray("F"));
    }

    void setsAreKeptAndPushedToSubscribers()
    {
        SimProcessor processor;
        QSignalSpy pushes(&processor, &SimProcessor::push);
        // Client 1 subscribes and client 2 sets, so the single push goes to client 1, not to the
        // client that made the change.
        processor.handle(1, "SUB \"GA\"Mixer 1\">3\"");
        processor.handle(2, "SA \"Mixer 1\">3=-6");
        QCOMPARE(processor.handle(2, "GA\"Mixer 1\">3"), QList<QByteArray>{"GA\"Mixer 1\">3=-6\r"});
        QCOMPARE(pushes.count(), 1);
        QCOMPARE(pushes.at(0).at(0).toInt(), 1);
        QCOMPARE(pushes.at(0).at(1).toByteArray(), QByteArray("GA\"Mixer 1\">3=-6\r"));

        processor.handle(2, "SA \"Mixer 1\">3=-6"); // unchanged: no push
        QCOMPARE(pushes.count(), 1);
        // After unsubscribing, not even a direct setValue pushes anything.
        processor.handle(1, "UNS \"GA\"Mixer 1\">3\"");
        processor.setValue("GA\"Mixer 1\">3", "1");
        QCOMPARE(pushes.count(), 1);

        // With subscriptions off, both the probe and a real subscription answer "no", and nothing
        // is recorded.
        processor.setSubscriptionsSupported(false);
        QCOMPARE(processor.handle(1, "SUB"), QList<QByteArray>{"SUB,no\r"});
        QCOMPARE(processor.handle(1, "SUB \"GS\""), QList<QByteArray>{"SUB \"GS\",no\r"});
        QCOMPARE(processor.subscriptionCount(), 0);
    }

    void arrayAnswers_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("answer");
        // The answer is ACK, the command, then the stored value, which arrayAnswers sets to 3
        // before the call.
        QTest::newRow("status") << QByteArray("STATUS 1 1\r") << QByteArray("ACK STATUS 1 1 3\r");
        QTest::newRow("version") << QByteArray("VERSION 2\r") << QByteArray("ACK FW VERSION 2 0\r");
        // Two commands in one datagram are answered in one datagram, in the order they came.
        QTest::newRow("combined") << QByteArray("GBKSTG\rGCP\r") << QByteArray("ACK GBKSTG 0\rACK GCP 0\r");
        QTest::newRow("reboot") << QByteArray("REBOOT\r") << QByteArray("ACK REBOOT\r");
        // An empty line gets no answer at all.
        QTest::newRow("empty") << QByteArray("\r") << QByteArray();
    }

    void arrayAnswers()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, answer);
        SimArray array;
        array.setValue("STATUS 1 1", "3");
        QCOMPARE(array.handle(datagram), answer);
    }

    void refusesAddressesOutsideLoopback()
    {
        DeviceSimulator sim;
        QTest::ignoreMessage(QtWarningMsg,
                             "devicesim: refusing to listen on \"0.0.0.0\" - loopback (127.0.0.0/8) only");
        // A wildcard address is refused with the warning above and start returns false.
        QVERIFY(!sim.start(0, 0, QHostAddress(QHostAddress::AnyIPv4)));
    }

    void programRunsAndTakesCommands()
    {
        const QString program = QStringLiteral(VANTOR_BINARY_DIR "/tools/devicesim/vantor-devicesim");
        QProcess sim;
        // Port 0 lets the system pick the ports, which the program prints; --watch names the key
        // whose commands it reports.
        sim.start(program, {QStringLiteral("--tcp-port"), QStringLiteral("0"), QStringLiteral("--udp-port"),
                            QStringLiteral("0"), QStringLiteral("--quiet"), QStringLiteral("--watch"),
                            QStringLiteral("GA\"Mixer 1\">3")});
        QVERIFY2(sim.waitForStarted(5000), qPrintable(sim.errorString()));

        QByteArray out;
        // readAllStandardOutput drains what it has read, so each poll appends to out, and "ready"
        // is found even when it comes in pieces.
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains("ready\n"), patience());
        const QRegularExpressionMatch port =
            QRegularExpression(QStringLiteral("tcp 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(out));
        QVERIFY(port.hasMatch());

        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port.captured(1).toUInt()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("SUB\r");
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()) == "SUB,yes\r", patience(5000));

        // "set" changes the value from the control side, and "fault silent" stops all answers;
        // each control line is confirmed with "ok".
        sim.write("set GA\"Mixer 1\">3 -10.5\nfault silent\n");
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).endsWith("ok\nok\n"), patience(5000));
        socket.write("GA\"Mixer 1\">3\r");
        // The simulator says it took the query; silent, it answers nothing.
        // An answer would come before the one to the query below, which the
        // comparison there would show.
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains("\nwatch "), patience(5000));
        QCOMPARE(socket.readAll(), QByteArray());

        // Once faults are off, the query is answered with the value given through the control line
        // earlier.
        sim.write("fault none\n");
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).endsWith("ok\n"), patience(5000));
        socket.write("GA\"Mixer 1\">3\r");
        answer.clear();
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()) == "GA\"Mixer 1\">3=-10.5\r", patience(5000));

        sim.write("quit\n");
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
    }

    // Several processors on consecutive addresses, and the watched commands
    // printed with the monotonic time they arrived at, by device.
    void programSimulatesManyDevicesAndStampsWatchedCommands()
    {
        const QString program = QStringLiteral(VANTOR_BINARY_DIR "/tools/devicesim/vantor-devicesim");
        QProcess sim;
        sim.start(program,
                  {QStringLiteral("--address"), QStringLiteral("127.0.0.21"), QStringLiteral("--devices"),
                   QStringLiteral("3"), QStringLiteral("--tcp-port"), QStringLiteral("0"),
                   QStringLiteral("--udp-port"), QStringLiteral("0"), QStringLiteral("--quiet"),
                   QStringLiteral("--watch"), QStringLiteral("\"Mixer 2\"")});
        QVERIFY2(sim.waitForStarted(5000), qPrintable(sim.errorString()));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains("ready\n"), patience());

        // QMap keeps its keys sorted, so the comparison below holds whatever order the program
        // prints its devices in.
        QMap<QString, quint16> ports;
        auto matches = QRegularExpression(QStringLiteral("tcp (127\\.0\\.0\\.\\d+):(\\d+)"))
                           .globalMatch(QString::fromUtf8(out));
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            ports.insert(match.captured(1), quint16(match.captured(2).toUInt()));
        }
        // Three devices take consecutive addresses, starting at the one given with --address.
        QCOMPARE(ports.keys(), QStringList({"127.0.0.21", "127.0.0.22", "127.0.0.23"}));

        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.22")),
                             ports.value(QStringLiteral("127.0.0.22")));
        QVERIFY(socket.waitForConnected(5000));
        const qint64 before = monotonicMicroseconds();
        // Only the second command names the watched "Mixer 2", so exactly one watch line is
        // expected.
        socket.write("SA\"Mixer 1\">1=-3\rSA\"Mixer 2\">1=-6\r");
        out.clear();
        QTRY_VERIFY_WITH_TIMEOUT((out += sim.readAllStandardOutput()).contains("\n"), patience(5000));
        const qint64 after = monotonicMicroseconds();
        const QRegularExpressionMatch line = QRegularExpression(QStringLiteral("^watch (\\d+) (\\S+) (.*)$"))
                                                 .match(QString::fromUtf8(out.trimmed()));
        QVERIFY2(line.hasMatch(), out.constData());
        const qint64 stamp = line.captured(1).toLongLong();
        // The stamp has to fall between readings of the same monotonic clock taken before sending
        // and after the line was seen.
        QVERIFY2(stamp >= before && stamp <= after, out.constData());
        QCOMPARE(line.captured(2), QStringLiteral("127.0.0.22"));
        QCOMPARE(line.captured(3), QStringLiteral("SA\"Mixer 2\">1=-6"));
        QVERIFY(!out.contains("Mixer 1"));

        sim.write("quit\n");
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
    }

    void programRefusesDeviceCounts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Each row has to end with exit code 2: no devices, a count that is not a number, or ten
        // devices from .250, which would run past .255.
        QTest::newRow("none") << QStringList({"--devices", "0"});
        QTest::newRow("not a number") << QStringList({"--devices", "many"});
        QTest::newRow("beyond 127.255.255.255")
            << QStringList({"--address", "127.255.255.250", "--devices", "10"});
    }

    void programRefusesDeviceCounts()
    {
        QFETCH(QStringList, arguments);
        QProcess sim;
        sim.start(QStringLiteral(VANTOR_BINARY_DIR "/tools/devicesim/vantor-devicesim"),
                  arguments + QStringList({"--tcp-port", "0", "--udp-port", "0", "--quiet"}));
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 2);
    }

private:
    // Seconds times a million plus nanoseconds divided by a thousand; 5 s and 2,500,000 ns give
    // 5,002,500 µs.
    static qint64 monotonicMicroseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }
};

VANTOR_TEST_MAIN(TestDeviceSim)
#include "tst_DeviceSim.moc"
