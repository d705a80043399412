#include "ControlOnNode.h"
#include "Controls/CControl.h"
#include "DeviceSimulator.h"
#include "FakeHardwareNode.h"
#include "Interface/IDispatchWorker.h"
#include "Interface/ITcpClient.h"
#include "MessageLog.h"
#include "Patience.h"
#include "Protocol/PVKDProtocol.h"
#include "TestEnvironment.h"
#include "Transforms/TPassThrough.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
const QByteArray MixerQuery("GA\"Mixer 1\">3");
const QByteArray OtherQuery("GA\"Mixer 1\">4");

using Control = ControlOnNode;

// The processor protocol on a real TCP transport to the device simulator on
// 127.0.0.1. The transport goes first, so no reply reaches a protocol or a
// transform that is gone.
struct Link
{
    DeviceSimulator sim;
    FakeHardwareNode chassis;
    FakeHardwareNode node{QStringLiteral("Mixer 1")};
    FakeHardwareNode group{QStringLiteral("Rooms")};
    Control mixer{&node, QStringLiteral("1"), 3};
    Control other{&node, QStringLiteral("1"), 4};
    Control meter{&node, QStringLiteral("10"), 0};
    CControl roomControl;
    TPassThrough rooms;
    PVKDProtocol protocol;
    ITcpClient client;

    Link()
    {
        chassis.setTitle(QStringLiteral("KOR-310"));
        node.setTitle(QStringLiteral("Input 5"));
        node.setPortIndex(5);
        node.setParent(&chassis);
        group.setQueryText(QStringLiteral("GRC 1\r"));
        QString keyword = QStringLiteral("list");
        QString key = QStringLiteral("struct");
        roomControl.processAttributes(keyword, key, QStringLiteral("9"));
        rooms.setAttributes(roomControl.getAttributes());
        rooms.setNode(&group);
    }

    bool connect(bool subscriptions)
    {
        sim.processor().setSubscriptionsSupported(subscriptions);
        if (!sim.start())
            return false;
        client.setAddress(sim.address());
        client.setPort(sim.tcpPort());
        client.setProtocol(&protocol);
        protocol.setInterface(&client);
        return client.open();
    }

    int count(const QByteArray &command) { return sim.log().count(command); }

    // A query of another parameter and its answer: everything the device
    // sent before that answer has been delivered once it is in.
    bool roundTrip()
    {
        const int before = int(other.transform.replies.size());
        if (!protocol.receive(&other.transform))
            return false;
        return QTest::qWaitFor([&] { return other.transform.replies.size() > before; }, patience(5000));
    }
};
// A device that names meter slots in lower case: "GL a [...]" answers "GL A".
class LowerCaseMeterSlots : public SimCommandHandler
{
public:
    bool handle(int, const QByteArray &command, QList<QByteArray> &replies) override
    {
        if (!command.startsWith("GL "))
            return false;
        replies.append("GL " + command.mid(3).trimmed().toLower() + " [-20,-30,-40,-50]\r");
        return true;
    }
};
} // namespace

// The processor protocol against the simulated processor over loopback: the
// probe, polling, set commands with their ACK, pushed values, meters, room
// combining and unsubscribing, with and without subscription support.
// A processor that answers every command 150 ms late, from a thread of its
// own: it answers while the GUI thread of the test is held up. It answers
// the probe "no" and a query with its value.
class LateProcessor : public QThread
{
public:
    static constexpr int AnswerMs = 150;

    ~LateProcessor() override
    {
        quit();
        wait();
    }

    quint16 listen()
    {
        start();
        m_Ready.acquire();
        return m_Port;
    }

    QList<QByteArray> received() const
    {
        QMutexLocker lock(&m_Mutex);
        return m_Received;
    }
    int answered() const
    {
        QMutexLocker lock(&m_Mutex);
        return m_Answered;
    }

protected:
    void run() override
    {
        QTcpServer server;
        if (server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0))
            m_Port = server.serverPort();
        m_Ready.release();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            QTcpSocket *socket = server.nextPendingConnection();
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                qsizetype end;
                while ((end = buffer->indexOf('\r')) >= 0) {
                    const QByteArray command = buffer->left(end);
                    buffer->remove(0, end + 1);
                    answerLater(socket, command);
                }
            });
        });
        exec();
    }

private:
    void answerLater(QTcpSocket *socket, const QByteArray &command)
    {
        {
            QMutexLocker lock(&m_Mutex);
            m_Received.append(command);
        }
        const QByteArray answer = command == "SUB" ? QByteArray("SUB,no\r") : command + "=-10.5\r";
        QTimer::singleShot(AnswerMs, socket, [this, socket, answer] {
            socket->write(answer);
            socket->flush();
            QMutexLocker lock(&m_Mutex);
            ++m_Answered;
        });
    }

    mutable QMutex m_Mutex;
    QList<QByteArray> m_Received;
    int m_Answered = 0;
    QSemaphore m_Ready;
    quint16 m_Port = 0;
};

class TestPVKDProtocolLoopback : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void withoutSubscriptions()
    {
        Link link;
        QVERIFY(link.connect(false));

        // Probe: asked once on connecting, answered "no".
        QTRY_VERIFY_WITH_TIMEOUT(link.client.isSubscriptionSupportKnown(), patience(5000));
        QVERIFY(!link.client.supportsSubscriptions());
        QVERIFY(!link.protocol.isSubscriptionSupported());
        QCOMPARE(link.count("SUB"), 1);

        // Poll: every query goes on the wire and its answer comes back.
        link.sim.processor().setValue(MixerQuery, "-10.5");
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(link.mixer.transform.lastReply(), QStringLiteral("-10.5"), patience(5000));
        link.sim.processor().setValue(MixerQuery, "-12");
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(link.mixer.transform.lastReply(), QStringLiteral("-12"), patience(5000));
        QCOMPARE(link.count(MixerQuery), 2);

        // Set: written once, acknowledged, stored by the device.
        link.mixer.transform.setData(QStringLiteral("-7"));
        QVERIFY(link.protocol.send(&link.mixer.transform));
        QVERIFY(link.roundTrip());
        QCOMPARE(link.sim.processor().value(MixerQuery), QByteArray("-7"));
        QCOMPARE(link.count("SA \"Mixer 1\">3=-7"), 1);

        // No subscriptions: a change on the device is not pushed.
        const int replies = int(link.mixer.transform.replies.size());
        link.sim.processor().setValue(MixerQuery, "-1");
        QVERIFY(link.roundTrip());
        QCOMPARE(link.mixer.transform.replies.size(), replies);

        // Meter: one value picked from the level list.
        link.sim.processor().setMeterValues("3", {"-20", "-30", "-40", "-50"});
        link.protocol.getMeterStatus(&link.meter.transform);
        QTRY_COMPARE_WITH_TIMEOUT(link.meter.transform.lastReply(), QStringLiteral("-30"), patience(5000));

        // Room combining: the "GRC 1,..." answer is accepted, not resent.
        link.sim.roomCombining().setCombos(1, {{1, 2}, {3, 4}});
        QVERIFY(link.protocol.receive(&link.rooms));
        QTRY_COMPARE_WITH_TIMEOUT(link.group.responses(), QStringList{"GRC 1,[1,2][3,4]"}, patience(5000));
        QVERIFY(link.roundTrip());
        QCOMPARE(link.count("GRC 1"), 1);

        // Clearing unsubscribes nothing: nothing was subscribed.
        link.client.clearSubscriptions();
        QVERIFY(link.roundTrip());
        for (const QByteArray &command : link.sim.log().commands())
            QVERIFY2(!command.startsWith("UNS"), command.constData());
    }

    void withSubscriptions()
    {
        Link link;
        QVERIFY(link.connect(true));

        // Probe answered "yes": the three flags agree.
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), patience(5000));
        QVERIFY(link.client.isSubscriptionSupportKnown());
        QVERIFY(link.client.supportsSubscriptions());
        QCOMPARE(link.count("SUB"), 1);

        // The first query subscribes; the device answers with the value.
        link.sim.processor().setValue(MixerQuery, "-10.5");
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(link.mixer.transform.lastReply(), QStringLiteral("-10.5"), patience(5000));
        QCOMPARE(link.count("SUB \"" + MixerQuery + "\""), 1);
        QCOMPARE(link.sim.processor().subscriptionCount(), 1);

        // Later queries write nothing.
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QCOMPARE(link.client.getQueuedMessageCount(), 0);

        // Pushed update: a change on the device reaches the transform.
        link.sim.processor().setValue(MixerQuery, "-3");
        QTRY_COMPARE_WITH_TIMEOUT(link.mixer.transform.lastReply(), QStringLiteral("-3"), patience(5000));

        // Set: not waited for; the device stores it and pushes it back.
        link.mixer.transform.setData(QStringLiteral("-7"));
        QVERIFY(link.protocol.send(&link.mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(link.mixer.transform.lastReply(), QStringLiteral("-7"), patience(5000));
        QCOMPARE(link.sim.processor().value(MixerQuery), QByteArray("-7"));
        QCOMPARE(link.count("SA \"Mixer 1\">3=-7"), 1);
        QCOMPARE(link.count(MixerQuery), 0); // never polled

        // Meters and room combining are polled even so.
        link.protocol.getMeterStatus(&link.meter.transform);
        QTRY_VERIFY_WITH_TIMEOUT(!link.meter.transform.replies.isEmpty(), patience(5000));
        link.sim.roomCombining().setCombos(1, {{2, 3}});
        QVERIFY(link.protocol.receive(&link.rooms));
        QTRY_COMPARE_WITH_TIMEOUT(link.group.responses(), QStringList{"GRC 1,[2,3]"}, patience(5000));
        QCOMPARE(link.count("GRC 1"), 1);

        // Unsubscribe: the transport clears its subscription state.
        link.client.clearSubscriptions();
        QTRY_COMPARE_WITH_TIMEOUT(link.count("UNS \"" + MixerQuery + "\""), 1, patience(5000));
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.processor().subscriptionCount(), 0, patience(5000));
        QVERIFY(!link.protocol.getSubscriptionManager().keys().contains(QStringLiteral("SUB \"") +
                                                                        MixerQuery + QLatin1Char('"')));

        // A change is no longer pushed, and the next query probes again.
        const int replies = int(link.mixer.transform.replies.size());
        link.sim.processor().setValue(MixerQuery, "-1");
        QVERIFY(link.roundTrip());
        QCOMPARE(link.mixer.transform.replies.size(), replies);
        QCOMPARE(link.count("SUB"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), patience(5000));
    }

    // Meter keys are case-blind on the transport too: a lower-case slot in
    // the reply answers the query, so each poll is written once and the
    // link is never reset.
    void lowerCaseMeterSlotAnswersThePoll()
    {
        Link link;
        link.sim.processor().addHandler(std::make_unique<LowerCaseMeterSlots>());
        FakeHardwareNode chassis;
        chassis.setTitle(QStringLiteral("ZQ-3300"));
        FakeHardwareNode usb(QStringLiteral("USB 1"));
        usb.setTitle(QStringLiteral("USB In"));
        usb.setParent(&chassis);
        QCOMPARE(usb.getSlotIndex(), 10);
        Control meter(&usb, QStringLiteral("10"), 0);
        QVERIFY(link.connect(false));
        QTRY_VERIFY_WITH_TIMEOUT(link.client.isSubscriptionSupportKnown(), patience(5000));
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);

        constexpr int Polls = 5;
        for (int poll = 1; poll <= Polls; ++poll) {
            link.protocol.getMeterStatus(&meter.transform);
            QTRY_COMPARE_WITH_TIMEOUT(meter.transform.replies.size(), poll, patience(5000));
            QCOMPARE(meter.transform.lastReply(), QStringLiteral("-20"));
        }
        QVERIFY(link.roundTrip());
        QCOMPARE(link.count("GL A"), Polls);
        QCOMPARE(link.client.getMessageErrors(), 0);
        QCOMPARE(state.count(), 0);
        QCOMPARE(link.sim.tcp().clientCount(), 1);
    }

    // Handing the transport over again (the protocol does so when it gets
    // its model) probes nothing a second time.
    void oneProbePerConnection()
    {
        Link link;
        QVERIFY(link.connect(true));
        link.protocol.setInterface(&link.client);
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), patience(5000));
        link.protocol.setInterface(&link.client);
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.processor().subscriptionCount(), 1, patience(5000));
        QVERIFY(link.roundTrip());
        QCOMPARE(link.count("SUB"), 1);
    }

    // The GUI thread may be busy right after a message went out (a panel is
    // being built as the connection comes up). The message leaves at once
    // all the same, and an answer that came in meanwhile is the answer: the
    // probe and the first query go out once each, not a second time close
    // behind the first before the device could have answered.
    void busyGuiThreadSendsNothingTwice()
    {
        LateProcessor device;
        const quint16 port = device.listen();
        QVERIFY(port != 0);
        FakeHardwareNode chassis;
        FakeHardwareNode node{QStringLiteral("Mixer 1")};
        chassis.setTitle(QStringLiteral("KOR-310"));
        node.setTitle(QStringLiteral("Input 5"));
        node.setParent(&chassis);
        Control mixer{&node, QStringLiteral("1"), 3};
        PVKDProtocol protocol;
        ITcpClient client;
        client.setAddress(QHostAddress(QStringLiteral("127.0.0.1")));
        client.setPort(port);
        client.setProtocol(&protocol);
        protocol.setInterface(&client);

        // Each message sent holds the GUI thread until the device has
        // answered everything it got and the message's 200 ms have passed.
        const auto holdUp = [&device] {
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < patience(2000) &&
                   (held.elapsed() < 2 * PVKDProtocol::DefaultTimeoutMs || device.received().isEmpty() ||
                    device.answered() < device.received().size()))
                QThread::msleep(5);
        };
        QObject::connect(client.getWorker(), &IDispatchWorker::messageTakenFromQueue, &client, holdUp);

        QVERIFY(client.open());
        QTRY_VERIFY_WITH_TIMEOUT(client.isSubscriptionSupportKnown(), patience(10000));
        QVERIFY(protocol.receive(&mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(mixer.transform.replies.size(), 1, patience(10000));
        QCOMPARE(mixer.transform.lastReply(), QStringLiteral("-10.5"));
        // Everything sent has been answered and nothing waits to go out.
        QTRY_VERIFY_WITH_TIMEOUT(client.getWorker()->getState() == IDispatchWorker::Idle &&
                                     device.answered() == device.received().size(),
                                 patience(10000));
        QCOMPARE(device.received(), (QList<QByteArray>{"SUB", MixerQuery}));
    }

    // Labels from a design or panel file that would end their quoted field
    // or start a second command never reach the wire; a quote is reported
    // once per control, not on every polling pass.
    void unsafeLabelsNeverReachTheWire_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("structure");
        QTest::addColumn<bool>("quote");
        QTest::newRow("quote and a second field") << "X\">9=0"
                                                  << "1" << true;
        QTest::newRow("quote, two indexes") << "X\">9=0"
                                            << "2" << true;
        QTest::newRow("quote, named") << "Mix\"er"
                                      << "3" << true;
        QTest::newRow("quote, dialer") << "Dial\""
                                       << "8" << true;
        QTest::newRow("lone quote") << "\""
                                    << "1" << true;
        QTest::newRow("carriage return") << "X\rSA \"Y\">1=0"
                                         << "1" << false;
        QTest::newRow("line feed") << "X\nSA \"Y\">1=0"
                                   << "1" << false;
        QTest::newRow("NUL") << QStringLiteral("X") + QChar(0) + QStringLiteral("Y") << "1" << false;
    }

    void unsafeLabelsNeverReachTheWire()
    {
        QFETCH(QString, label);
        QFETCH(QString, structure);
        QFETCH(bool, quote);
        Link link;
        FakeHardwareNode node(label);
        node.setParent(&link.chassis);
        Control control(&node, structure, 1);
        control.set(QStringLiteral("index2"), QStringLiteral("1"));
        QVERIFY(link.connect(false));
        QTRY_VERIFY_WITH_TIMEOUT(link.client.isSubscriptionSupportKnown(), patience(5000));

        MessageLog log;
        for (int pass = 0; pass < 3; ++pass) {
            control.transform.setData(QStringLiteral("1"));
            QVERIFY(!link.protocol.send(&control.transform));
            link.protocol.receive(&control.transform);
        }
        QVERIFY(link.roundTrip());
        const QList<QByteArray> commands = link.sim.log().commands();
        QCOMPARE(commands.size(), 2); // the probe and the round trip's query
        QCOMPARE(commands.at(0), QByteArray("SUB"));
        QCOMPARE(commands.at(1), QByteArray("GA\"Mixer 1\">4"));
        if (quote)
            QCOMPARE(log.count(QStringLiteral("holds a double quote")), 1);
    }

    // With subscriptions nothing is polled: the watchdog's probe must be
    // answered, else the link is reset after the usual attempts.
    void watchdogProbeMustBeAnswered()
    {
        Link link;
        QVERIFY(link.connect(true));
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), patience(5000));
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.processor().subscriptionCount(), 1, patience(5000));
        // The value the device pushes after its "yes" comes last: once it is
        // in, no answer is on its way that would stop the watchdog armed below
        // (on a busy machine the two may arrive in separate reads).
        QTRY_VERIFY_WITH_TIMEOUT(!link.mixer.transform.replies.isEmpty(), patience(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!link.client.isHostStatusTimerActive(), patience(5000));
        link.client.setHostStatusInterval(300);
        QSignalSpy state(&link.client, &IInterface::interfaceStateChanged);
        QSignalSpy disconnections(&link.sim.tcp(), &SimTcpServer::clientDisconnected);

        // Answered: the link stays.
        QVERIFY(link.protocol.receive(&link.mixer.transform)); // keeps the watchdog running
        QTRY_COMPARE_WITH_TIMEOUT(link.count("SUB"), 2, patience(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!link.client.isLinkCheckActive(), patience(5000));
        QCOMPARE(state.count(), 0);

        // Unanswered: three probes, then the reset, told as a normal event
        // of the network (information), not as a fault.
        QTest::ignoreMessage(
            QtInfoMsg,
            QRegularExpression("^ITcpClient: the device at 127\\.0\\.0\\.1:\\d+ answered none of 3 "
                               "probes; resetting the connection$"));
        link.sim.setFault(SimFault::Silent);
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QTRY_VERIFY_WITH_TIMEOUT(state.count() >= 1, patience(5000));
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QCOMPARE(link.count("SUB"), 2 + ITcpClient::LinkCheckAttempts);
        QTRY_COMPARE_WITH_TIMEOUT(disconnections.count(), 1, patience(5000));
    }

    void subscriptionsEndWhenTheConnectionDrops()
    {
        Link link;
        QVERIFY(link.connect(true));
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.isSubscriptionSupported(), patience(5000));
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(link.sim.processor().subscriptionCount(), 1, patience(5000));

        // The device drops the connection: the transport reports it and
        // clears its subscription state (as the model has it do), and the
        // protocol forgets every entry.
        QObject::connect(&link.client, &IInterface::interfaceStateChanged, &link.protocol,
                         [&link](bool online) {
                             if (!online)
                                 link.client.clearSubscriptions();
                         });
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Socket error \\d+ ")); // once while offline
        link.sim.tcp().disconnectClients();
        QTRY_VERIFY_WITH_TIMEOUT(!link.client.getStatus(), patience(5000));
        QTRY_VERIFY_WITH_TIMEOUT(link.protocol.getSubscriptionManager().isEmpty(), patience(5000));
        QVERIFY(!link.protocol.isSubscriptionSupported());
        QVERIFY(!link.client.isSubscriptionSupportKnown());

        // Back online after the reconnect: the next query polls and is
        // answered.
        QTRY_VERIFY_WITH_TIMEOUT(link.client.getStatus(), patience());
        link.sim.processor().setValue(MixerQuery, "-2");
        QVERIFY(link.protocol.receive(&link.mixer.transform));
        QTRY_COMPARE_WITH_TIMEOUT(link.mixer.transform.lastReply(), QStringLiteral("-2"), patience(5000));
    }
};

VANTOR_TEST_MAIN(TestPVKDProtocolLoopback)
#include "tst_PVKDProtocolLoopback.moc"
