/*
 * Tests IUDPClient, a queued UDP request and reply transport, against an in-process
 * DeviceSimulator on loopback. Each test builds a Rig, opens the client and writes with a wait
 * type and a key. It then checks the replies and keys that RecordingProtocol recorded, the
 * commands the simulator logged, and the worker's messageError signal. Simulator faults (NAK, NAK
 * busy, silence) drive resends and failures, which reach the protocol as "Timeout occoured" with
 * IDS_NETWORK_ERROR prefixed to the key. Other tests check the bounds on the outgoing and reply
 * queues, refusal of foreign and empty datagrams, and which wait types are accepted.
 */
#include "Interface/IUDPClient.h"
#include "Interface/IUDPClientThread.h"
#include "Patience.h"

#include "DeviceSimulator.h"
#include "MessageLog.h"
#include "RecordingProtocol.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {
// A UDP transport pointed at an in-process simulated array on 127.0.0.1.
struct Rig
{
    DeviceSimulator sim;
    RecordingProtocol protocol;
    IUDPClient client;

    Rig()
    {
        // No test here can proceed without the simulator, so a failed start aborts the run through
        // qFatal.
        if (!sim.start())
            qFatal("the device simulator did not start");
        client.setProtocol(&protocol);
        client.setAddress(QHostAddress(QHostAddress::LocalHost));
        // The client targets the UDP port the simulator got when it started.
        client.setPort(sim.udpPort());
    }

    // Passes the size as uint and the key as a C string; the timeout defaults to 200 and goes to
    // writeData unchanged.
    int write(const QByteArray &bytes, WaitType type, const QByteArray &key, int timeout = 200)
    {
        return client.writeData(bytes.constData(), uint(bytes.size()), type, key.constData(), timeout);
    }
};
} // namespace

class TestIUDPClient : public QObject
{
    Q_OBJECT

private slots:
    void singleQueryIsAnswered_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("errors");
        // Columns are the simulator fault, the reply and key the protocol must get, how often the
        // simulator logs the query, and how many messageError signals fire. A plain ACK is one
        // send, and the key is the query without its carriage return.
        QTest::newRow("ACK") << int(SimFault::None) << QByteArray("STATUS 1 1 7") << "STATUS 1 1" << 1 << 0;
        // The adjacent literals join into "IDS_NACK_RECEIVEDSTATUS 1 1": a NAK marks the key but
        // still passes the reply after one send.
        QTest::newRow("NACK") << int(SimFault::Nak) << QByteArray("STATUS 1 1 7")
                              << "IDS_NACK_RECEIVED"
                                 "STATUS 1 1"
                              << 1 << 0;
        // NAK busy makes the client send again: two sends and one error, then the ACK arrives with
        // the plain key.
        QTest::newRow("NACK BUSY, then ACK")
            << int(SimFault::NakBusy) << QByteArray("STATUS 1 1 7") << "STATUS 1 1" << 2 << 1;
        // With no answer there are 4 sends and 4 errors, then the failure reply, whose key is
        // IDS_NETWORK_ERROR followed by the key exactly as written, carriage return included.
        QTest::newRow("silence") << int(SimFault::Silent) << QByteArray("Timeout occoured")
                                 << "IDS_NETWORK_ERROR"
                                    "STATUS 1 1\r"
                                 << 4 << 4;
    }

    void singleQueryIsAnswered()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, reply);
        QFETCH(QString, key);
        QFETCH(int, sends);
        QFETCH(int, errors);
        Rig rig;
        rig.sim.array().setValue("STATUS 1 1", "7");
        rig.sim.setFault(SimFault(fault));
        QSignalSpy errorSpy(rig.client.getWorker(), &IUDPClientThread::messageError);
        QVERIFY(rig.client.open());
        // A freshly opened client reports false, and it still does at the end of the test.
        QCOMPARE(rig.client.getStatus(), false);

        // A queued WaitForResponse write returns 0; the answer reaches the protocol later.
        QCOMPARE(rig.write("STATUS 1 1\r", WaitForResponse, "STATUS 1 1\r"), 0);
        // Five seconds of patience leave room for the four sends of the silent row.
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.received.size(), 1, patience(5000));
        QCOMPARE(rig.protocol.received.at(0).first, reply);
        QCOMPARE(rig.protocol.received.at(0).second, key);
        QCOMPARE(rig.sim.log().count("STATUS 1 1"), sends);
        QCOMPARE(errorSpy.count(), errors);
        // With nothing left to do the worker stops ticking.
        // Stopped, it sends and answers nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.client.getWorker()->isMessageProcessingActive(), patience());
        // Unchanged counts after the worker stops show that no further send or reply follows.
        QCOMPARE(rig.protocol.received.size(), 1);
        QCOMPARE(rig.sim.log().count("STATUS 1 1"), sends);
        QVERIFY(!rig.client.getStatus());
    }

    void combinedQueryAnswersLineByLine_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("keys");
        // Three queries go out in one datagram with WaitForMultiResponse. Each answer line reaches
        // the protocol separately, with its ACK stripped and keyed by the matching query's name.
        QTest::newRow("every line answered")
            << QByteArray("ACK GBKSTG 1\rACK GINPUT 2\rACK GCP 3\r")
            << QList<QByteArray>{"GBKSTG 1", "GINPUT 2", "GCP 3"} << QStringList{"GBKSTG", "GINPUT", "GCP"};
        // A line naming a different command than its slot (STATUS where GINPUT was asked) is keyed
        // IDS_UNKNOWN_RECEIVED plus the expected name. A NACK line is keyed IDS_NACK_RECEIVED plus
        // its name, and its text is still passed.
        QTest::newRow("a line out of place") << QByteArray("ACK GBKSTG 1\rACK STATUS 1 1 0\rNACK GCP 3\r")
                                             << QList<QByteArray>{"GBKSTG 1", "STATUS 1 1 0", "GCP 3"}
                                             << QStringList{"GBKSTG",
                                                            "IDS_UNKNOWN_RECEIVED"
                                                            "GINPUT",
                                                            "IDS_NACK_RECEIVED"
                                                            "GCP"};
        // Two lines for three queries are not accepted: after the attempts end, one failure reply
        // arrives, keyed IDS_NETWORK_ERROR plus the whole multi-line key.
        QTest::newRow("two lines for three queries, first not the whole key")
            << QByteArray("ACK GBKSTG 1\rACK GINPUT 2\r") << QList<QByteArray>{"Timeout occoured"}
            << QStringList{"IDS_NETWORK_ERROR"
                           "GBKSTG\rGINPUT\rGCP\r"};
    }

    void combinedQueryAnswersLineByLine()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, keys);
        Rig rig;
        // The simulator is silent, so the only answers come from the test itself.
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        QSignalSpy logged(&rig.sim.log(), &SimCommandLog::commandLogged);
        rig.write("GBKSTG\rGINPUT\rGCP\r", WaitForMultiResponse, "GBKSTG\rGINPUT\rGCP\r");
        // Answer each attempt until the transport accepts or gives up.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Three logged commands make one attempt; clearing the spy means each resend is
                // answered exactly once with the same raw text.
                if (logged.count() >= 3) {
                    logged.clear();
                    rig.sim.udp().sendRaw(answer);
                }
                // Done only when something reached the protocol and the worker has stopped, so a
                // late resend cannot slip past the checks.
                return !rig.protocol.received.isEmpty() &&
                       !rig.client.getWorker()->isMessageProcessingActive();
            }(),
            patience());
        QCOMPARE(rig.protocol.replies(), lines);
        QCOMPARE(rig.protocol.keys(), keys);
    }

    void datagramsFromOtherSendersAreRefused()
    {
        Rig rig;
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        QUdpSocket stranger;
        if (!stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0))
            QSKIP("127.0.0.2 is not usable on this machine");

        // A flood from the stranger is told once for the burst, with its count.
        rig.client.refusedDatagrams().setWindow(patience(60000));
        rig.write("GCP\r", WaitForResponse, "GCP", 1000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count("GCP"), 1, patience());
        constexpr int Flood = 50;
        // Fifty answers that match the pending query are sent to the client's own port; they are
        // refused by source address alone.
        for (int i = 0; i < Flood; ++i)
            stranger.writeDatagram("ACK GCP 9\r", QHostAddress(QHostAddress::LocalHost),
                                   rig.client.getLocalPort());
        // The device's answer, sent after the stranger's datagrams, is the
        // only one taken.
        rig.sim.udp().sendRaw("ACK GCP 4\r");
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.replies(), QList<QByteArray>{"GCP 4"}, patience());
        // pending counts refused datagrams not yet reported in a warning.
        QTRY_COMPARE_WITH_TIMEOUT(rig.client.refusedDatagrams().pending(), Flood, patience());
        QCOMPARE(rig.protocol.received.size(), 1);
        QCOMPARE(rig.sim.log().count("GCP"), 1);
        // Registered before flush, which emits the single warning carrying the count of 50.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^UDPClient:: +datagram from 127\\.0\\.0\\.2:\\d+ "
                                              "refused: the device is 127\\.0\\.0\\.1 \\(%1 "
                                              "refused in this burst\\)$")
                                   .arg(Flood)));
        rig.client.refusedDatagrams().flush();
    }

    // The outgoing queue holds at most MaxQueuedMessages: each message beyond
    // it is refused and answered as failed (from the event loop, with its own
    // key), with one warning for the whole overflow; nothing refused is sent.
    void outgoingQueueIsBounded()
    {
        Rig rig;
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        const int cap = IUDPClient::MaxQueuedMessages;
        constexpr int Beyond = 3;
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^IUDPClient: outgoing queue full \\(%1 messages\\); "
                                              "dropping messages, the first: Q %1$")
                                   .arg(cap)));
        for (int i = 0; i < cap + Beyond; ++i) {
            const QByteArray text = "Q " + QByteArray::number(i);
            // The long timeout keeps queued messages from expiring during the test. Every write
            // returns 0, including the refused ones.
            QCOMPARE(rig.write(text + '\r', WaitForResponse, text, patience(60000)), 0);
        }
        QCOMPARE(rig.client.getQueuedMessageCount(), cap);
        QCOMPARE(rig.protocol.received.size(), 0); // answered later, never inside the call
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.received.size(), Beyond, patience());
        for (int i = 0; i < Beyond; ++i) {
            QCOMPARE(rig.protocol.received.at(i).first, QByteArray("Timeout occoured"));
            // The refused messages are answered in order, cap+0 to cap+2, each with its own key.
            QCOMPARE(rig.protocol.received.at(i).second, "IDS_NETWORK_ERRORQ " + QString::number(cap + i));
        }
        // The first queued message is the one on the wire; none beyond the cap is.
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count("Q 0"), 1, patience());
        // None of the messages beyond the cap was ever logged by the simulator.
        for (int i = 0; i < Beyond; ++i)
            QCOMPARE(rig.sim.log().count("Q " + QByteArray::number(cap + i)), 0);
    }

    // Junk from the device's own address while nothing waits for it fills
    // the reply queue; every datagram beyond it pushes out the oldest. The
    // flood is told once per burst, as a warning with the count of that
    // burst, not once per datagram.
    void replyFloodIsToldOncePerBurst()
    {
        Rig rig;
        QVERIFY(rig.client.open());
        // One window spans the whole burst, even on a slow machine.
        rig.client.droppedReplies().setWindow(patience(1500));
        MessageLog log;
        const QString told = QStringLiteral("too many replies waiting");
        // Calls receiveDatagram directly with the device's address and port, bypassing the socket.
        // Since nothing waits, every datagram goes into the reply queue.
        const auto flood = [&rig](int datagrams) {
            for (int i = 0; i < datagrams; ++i)
                rig.client.receiveDatagram("JUNK " + QByteArray::number(i),
                                           QHostAddress(QHostAddress::LocalHost), rig.sim.udpPort());
        };
        constexpr int Dropped = 2000;
        // The queue fills at MaxQueuedReplies, then the next 2000 each push out the oldest, so the
        // warning must report 2000.
        flood(IUDPClient::MaxQueuedReplies + Dropped);
        QCOMPARE(log.count(told), 0); // told when the burst's window closes
        QTRY_COMPARE_WITH_TIMEOUT(log.count(told), 1, patience());
        // %1 is filled with the cap here; %2 is left for each burst's dropped count.
        const QString burst =
            QStringLiteral("IUDPClient: too many replies waiting (%1); dropped the oldest %2 "
                           "of this burst")
                .arg(IUDPClient::MaxQueuedReplies);
        // Matched by category vantor.interface and warning level as well as by text.
        QCOMPARE(log.count(QStringLiteral("vantor.interface"), QtWarningMsg, burst.arg(Dropped)), 1);

        // The next burst is counted afresh.
        flood(3);
        // A second warning, counting only the 3 of the new burst.
        QTRY_COMPARE_WITH_TIMEOUT(log.count(told), 2, patience());
        QCOMPARE(log.count(QStringLiteral("vantor.interface"), QtWarningMsg, burst.arg(3)), 1);
    }

    void emptyDatagramsAreDropped()
    {
        Rig rig;
        rig.sim.setFault(SimFault::Silent);
        QVERIFY(rig.client.open());
        rig.write("GCP\r", WaitForResponse, "GCP", 1000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count("GCP"), 1, patience());
        // A bare carriage return and a lone ";" are dropped without satisfying the pending GCP.
        rig.sim.udp().sendRaw("\r");
        rig.sim.udp().sendRaw(";\r");
        // Answered after the empty ones: only this answer is taken.
        rig.sim.udp().sendRaw("ACK GCP 1;\r");
        // The trailing ";" and the ACK prefix are stripped, leaving "GCP 1".
        QTRY_COMPARE_WITH_TIMEOUT(rig.protocol.replies(), QList<QByteArray>{"GCP 1"}, patience());
        QCOMPARE(rig.protocol.received.size(), 1);
        QCOMPARE(rig.sim.log().count("GCP"), 1);
    }

    void writesAndWaitTypes()
    {
        Rig rig;
        QVERIFY(rig.client.open());
        QVERIFY(rig.client.getLocalPort() != 0);
        // SendImmediate skips the queue and returns the byte count: 7 for "REBOOT\r".
        QCOMPARE(rig.write("REBOOT\r", SendImmediate, "REBOOT"), 7);
        QCOMPARE(rig.client.getQueuedMessageCount(), 0);
        // The worker is active after an immediate send even though nothing is queued.
        QVERIFY(rig.client.getWorker()->isMessageProcessingActive());
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.log().count("REBOOT"), 1, patience());

        QTest::ignoreMessage(QtWarningMsg,
                             "IUDPClient: wait type 0 is not carried over UDP; message dropped");
        // WaitForAck (type 0) and NoWait (type 2) are refused with a warning, return 0, and leave
        // the queue empty.
        QCOMPARE(rig.write("GCP\r", WaitForAck, "GCP"), 0);
        QTest::ignoreMessage(QtWarningMsg,
                             "IUDPClient: wait type 2 is not carried over UDP; message dropped");
        QCOMPARE(rig.write("GCP\r", NoWait, "GCP"), 0);
        QCOMPARE(rig.client.getQueuedMessageCount(), 0);
        // WaitForResponse also returns 0 but is queued, so the count becomes 1.
        QCOMPARE(rig.write("GCP\r", WaitForResponse, "GCP"), 0);
        QCOMPARE(rig.client.getQueuedMessageCount(), 1);

        QVERIFY(rig.client.close());
        QVERIFY(!rig.client.isOpen());
        QVERIFY(!rig.client.getWorker()->isMessageProcessingActive());
        // After close a write still returns 0, and the label reads " - Unknown State".
        QCOMPARE(rig.write("GCP\r", WaitForResponse, "GCP"), 0);
        QCOMPARE(rig.client.getStatusLabel(), QStringLiteral(" - Unknown State"));
    }
};

VANTOR_TEST_MAIN(TestIUDPClient)
#include "tst_IUDPClient.moc"
