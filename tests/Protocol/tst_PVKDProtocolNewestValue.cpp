// Two controls on one level parameter (a fader and its level buttons, as the
// protocol sees them: two transforms on one query) against the simulated
// processor, with and without subscriptions, the device answering at once or
// 150 ms late: what the controls are handed after a value has been sent, and
// after a value the device never took. The simulator runs in a thread of its
// own, since the application times it out.

#include "ControlOnNode.h"
#include "DeviceSimulator.h"
#include "FakeHardwareNode.h"
#include "Interface/ITcpClient.h"
#include "Patience.h"
#include "Protocol/PVKDProtocol.h"
#include "ServerThread.h"
#include "TestEnvironment.h"

#include <QHostAddress>
#include <QtTest>

#include <memory>

namespace {

const QByteArray LevelQuery("GA\"Mixer 1\">3");
const QByteArray LevelSet("SA \"Mixer 1\">3=");
const QString DeviceValue = QStringLiteral("-10.0");

// How the device takes the level's set commands.
enum class SetFault {
    None,
    Clamp,  // holds nothing below -40 dB, and says so when asked
    Refuse, // answers NAK and keeps its value
    Ignore  // never answers and keeps its value
};

class LevelSets : public SimCommandHandler
{
public:
    explicit LevelSets(SimProcessor *processor) : m_processor(processor) {}

    bool handle(int, const QByteArray &command, QList<QByteArray> &replies) override
    {
        if (fault == SetFault::None || !command.startsWith(LevelSet))
            return false;
        if (fault == SetFault::Clamp) {
            const double value = qMax(-40.0, command.mid(LevelSet.size()).toDouble());
            m_processor->setValue(LevelQuery, QByteArray::number(value, 'f', 1));
            replies.append(QByteArray(1, SimProcessor::Ack));
        } else if (fault == SetFault::Refuse) {
            replies.append(QByteArray(1, SimProcessor::Nak));
        }
        return true;
    }

    SetFault fault = SetFault::None;

private:
    SimProcessor *m_processor;
};

struct Device
{
    DeviceSimulator sim;
    LevelSets *sets = nullptr;

    Device()
    {
        auto handler = std::make_unique<LevelSets>(&sim.processor());
        sets = handler.get();
        sim.processor().addHandler(std::move(handler));
    }
};
using DeviceThread = ServerThread<Device>;

// The processor protocol on a real TCP transport, with a fader and level
// buttons on the level. The transport goes first.
struct App
{
    FakeHardwareNode chassis;
    FakeHardwareNode node{QStringLiteral("Mixer 1")};
    ControlOnNode fader{&node, QStringLiteral("1"), 3};
    ControlOnNode steps{&node, QStringLiteral("1"), 3};
    PVKDProtocol protocol;
    ITcpClient client;

    App()
    {
        chassis.setTitle(QStringLiteral("KOR-310"));
        node.setTitle(QStringLiteral("Input 5"));
        node.setParent(&chassis);
    }

    void sendPosition(const QString &value)
    {
        fader.transform.setData(value);
        protocol.sendPosition(&fader.transform);
    }
};

int logCount(DeviceThread &device, const QByteArray &command)
{
    return device.call([command](Device &d) { return d.sim.log().count(command); });
}

// What each control was handed from the given count of its replies on.
QStringList repliesFrom(const ControlOnNode &control, qsizetype first)
{
    return control.transform.replies.mid(first);
}

} // namespace

class TestPVKDProtocolNewestValue : public QObject
{
    Q_OBJECT

private:
    // The device holds -10.0 dB; the application is connected, knows whether
    // the device takes subscriptions and both controls show the device's
    // value.
    static void connect(DeviceThread &device, App &app, bool subscriptions, int answerMs)
    {
        const quint16 port = device.call([subscriptions, answerMs](Device &d) {
            d.sim.processor().setSubscriptionsSupported(subscriptions);
            d.sim.processor().setValue(LevelQuery, DeviceValue.toLatin1());
            if (answerMs > 0)
                d.sim.setFault(SimFault::Slow, answerMs);
            return d.sim.start() ? d.sim.tcpPort() : quint16(0);
        });
        QVERIFY(port != 0);
        app.client.setAddress(QHostAddress(QHostAddress::LocalHost));
        app.client.setPort(port);
        app.client.setRetryInterval(50);
        app.client.setProtocol(&app.protocol);
        app.protocol.setInterface(&app.client);
        // As the model has it: a transport that goes offline clears its
        // subscription state.
        QObject::connect(&app.client, &IInterface::interfaceStateChanged, &app.protocol, [&app](bool online) {
            if (!online)
                app.client.clearSubscriptions();
        });
        QVERIFY(app.client.open());
        QTRY_VERIFY_WITH_TIMEOUT(app.client.isSubscriptionSupportKnown(), patience());
        QCOMPARE(app.protocol.isSubscriptionSupported(), subscriptions);
        QVERIFY(app.protocol.receive(&app.fader.transform));
        QVERIFY(app.protocol.receive(&app.steps.transform));
        // Everything the device answers to that is in: one poll feeds both;
        // each subscribes, and each subscription's report feeds both.
        const QStringList answers(subscriptions ? 2 : 1, DeviceValue);
        QTRY_COMPARE_WITH_TIMEOUT(app.fader.transform.replies, answers, patience());
        QTRY_COMPARE_WITH_TIMEOUT(app.steps.transform.replies, answers, patience());
    }

private slots:
    void holdEndsAtTheFirstAnswerToAQueryAfterTheValue_data()
    {
        QTest::addColumn<int>("answerMs");
        QTest::newRow("answers at once") << 0;
        QTest::newRow("answers after 150 ms") << 150;
    }

    // The values of a drag with two polls among them, queued before the
    // transport sends any: the newest value takes the place of the one
    // before it, ahead of the second poll. The device holds nothing below
    // -40 dB: the answer to the first poll is older than the newest value
    // and is not shown, the answer to the second, the first query after the
    // value, is shown at once (no further poll is made).
    void holdEndsAtTheFirstAnswerToAQueryAfterTheValue()
    {
        QFETCH(int, answerMs);
        DeviceThread device;
        App app;
        connect(device, app, false, answerMs);
        if (QTest::currentTestFailed())
            return;
        device.call([](Device &d) { d.sets->fault = SetFault::Clamp; });
        const qsizetype faderFirst = app.fader.transform.replies.size();
        const qsizetype stepsFirst = app.steps.transform.replies.size();

        app.sendPosition(QStringLiteral("-20"));
        QVERIFY(app.protocol.receive(&app.steps.transform));
        app.sendPosition(QStringLiteral("-45"));
        app.sendPosition(QStringLiteral("-50"));
        QVERIFY(app.protocol.receive(&app.steps.transform));
        app.sendPosition(QStringLiteral("-55"));
        QStringList queued;
        for (const MessageItem &item : app.client.getQueuedMessages())
            queued.append(QString::fromLatin1(item.message.trimmed()));
        const QString set = QString::fromLatin1(LevelSet);
        const QString poll = QString::fromLatin1(LevelQuery);
        QCOMPARE(queued, QStringList({set + "-20", poll, set + "-55", poll}));

        const QStringList expected{"-20", "-45", "-50", "-55", "-40.0"};
        QTRY_COMPARE_WITH_TIMEOUT(repliesFrom(app.fader, faderFirst), expected, patience());
        QTRY_COMPARE_WITH_TIMEOUT(repliesFrom(app.steps, stepsFirst), expected, patience());
        QCOMPARE(logCount(device, LevelQuery), 3);
    }

    void reportsOlderThanTheValueSentAreNotShown_data()
    {
        QTest::addColumn<int>("answerMs");
        QTest::newRow("reports at once") << 0;
        QTest::newRow("reports after 150 ms") << 150;
    }

    // With subscriptions the device reports every value it takes, on a slow
    // link long after the next value has left. Four values reach the device
    // one by one; then another client sets the level. From the last value
    // on, each control is handed that value and then the other client's,
    // never a report of an older one. (Before, a report of the value sent
    // last may be shown: it is the device's word on the newest value.)
    void reportsOlderThanTheValueSentAreNotShown()
    {
        QFETCH(int, answerMs);
        DeviceThread device;
        App app;
        connect(device, app, true, answerMs);
        if (QTest::currentTestFailed())
            return;
        const qsizetype faderFirst = app.fader.transform.replies.size();
        const qsizetype stepsFirst = app.steps.transform.replies.size();

        const QStringList values{"-20", "-30", "-40", "-50"};
        for (const QString &value : values) {
            app.sendPosition(value);
            QTRY_COMPARE_WITH_TIMEOUT(logCount(device, LevelSet + value.toLatin1()), 1, patience());
        }
        device.call([](Device &d) { d.sim.processor().setValue(LevelQuery, "-33.5"); });

        for (const ControlOnNode *control : {&app.fader, &app.steps}) {
            const qsizetype first = control == &app.fader ? faderFirst : stepsFirst;
            QTRY_COMPARE_WITH_TIMEOUT(control->transform.lastReply(), QStringLiteral("-33.5"), patience());
            const QStringList handed = repliesFrom(*control, first);
            const qsizetype sent = handed.indexOf(QStringLiteral("-50"));
            QVERIFY2(sent >= 0, qPrintable(handed.join(", ")));
            bool changed = false;
            for (qsizetype i = sent; i < handed.size(); ++i) {
                changed = changed || handed.at(i) == QStringLiteral("-33.5");
                const QString newest = changed ? QStringLiteral("-33.5") : QStringLiteral("-50");
                QVERIFY2(handed.at(i) == newest, qPrintable(handed.join(", ")));
            }
        }
    }

    void lostValueShowsTheDevicesValue_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::addColumn<QString>("loss");
        for (bool subscriptions : {false, true}) {
            for (const char *loss : {"refused", "never answered", "dropped with the connection",
                                     "set while the device is away"}) {
                QTest::addRow("%s, %s", subscriptions ? "subscriptions" : "polling", loss)
                    << subscriptions << QString::fromLatin1(loss);
            }
        }
    }

    // A value the device refused, never answered, lost with the connection,
    // or that was set while the device was away: the parameter is asked
    // again without a poll, and the controls show the device's value.
    void lostValueShowsTheDevicesValue()
    {
        QFETCH(bool, subscriptions);
        QFETCH(QString, loss);
        DeviceThread device;
        App app;
        connect(device, app, subscriptions, 0);
        if (QTest::currentTestFailed())
            return;
        const qsizetype faderFirst = app.fader.transform.replies.size();
        const qsizetype stepsFirst = app.steps.transform.replies.size();
        QList<ControlOnNode *> shown{&app.fader, &app.steps};

        if (loss == QLatin1String("refused") || loss == QLatin1String("never answered")) {
            const SetFault fault = loss == QLatin1String("refused") ? SetFault::Refuse : SetFault::Ignore;
            device.call([fault](Device &d) { d.sets->fault = fault; });
            app.sendPosition(QStringLiteral("-30"));
        } else if (loss == QLatin1String("dropped with the connection")) {
            // Queued, and the device goes before the event loop turns.
            app.sendPosition(QStringLiteral("-30"));
            device.call([](Device &d) { d.sim.tcp().disconnectClients(); });
        } else {
            const quint16 port = device.call([](Device &d) {
                const quint16 listened = d.sim.tcp().port();
                d.sim.tcp().close();
                return listened;
            });
            QTRY_VERIFY_WITH_TIMEOUT(!app.client.getStatus(), patience());
            app.fader.transform.setData(QStringLiteral("-30"));
            QVERIFY(!app.protocol.sendPosition(&app.fader.transform));
            QVERIFY(device.call([port](Device &d) { return d.sim.tcp().listen(d.sim.address(), port); }));
            // Only the control whose value never left knows of it; the
            // others ask by themselves once polling finds them again.
            shown = {&app.fader};
        }

        for (ControlOnNode *control : std::as_const(shown)) {
            const qsizetype first = control == &app.fader ? faderFirst : stepsFirst;
            QTRY_VERIFY2_WITH_TIMEOUT(repliesFrom(*control, first).size() >= 1 &&
                                          control->transform.lastReply() == DeviceValue,
                                      qPrintable(repliesFrom(*control, first).join(", ")), patience());
        }
        QCOMPARE(device.call([](Device &d) { return d.sim.processor().value(LevelQuery); }),
                 DeviceValue.toLatin1());
    }
};

VANTOR_TEST_MAIN(TestPVKDProtocolNewestValue)
#include "tst_PVKDProtocolNewestValue.moc"
