// A telephone call through the whole application over loopback: the main
// window opens the demo archive, whose telephone block is the device
// simulator's line "Telephone"; the test pages to the dialer and works its
// real QML keys with the mouse, and the simulator's log shows what reached
// the wire.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "LoopClock.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WDialer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Longer than any test function runs: the test ends the refusal itself.
constexpr int RefuseUntilReleasedMs = 600000;
// The dialer's periods in this test: "Call Ended" for half a second, and
// "No Connection" after two silent seconds. The product's own (two and five
// seconds) are pinned by the dialer's unit test; here the whole application
// runs them, shortened so the test does not sit them out.
constexpr WDialer::Periods TestPeriods{500, 2000};
const QByteArray Line("Telephone");

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

WDialer *findDialer(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (auto *dialer = qobject_cast<WDialer *>(item))
        return dialer;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (WDialer *found = findDialer(child))
            return found;
    }
    return nullptr;
}

// The telephone block's commands that reached the simulator, in order.
QList<QByteArray> actions(DeviceSimulator &sim)
{
    QList<QByteArray> result;
    const auto commands = sim.log().commands(QStringLiteral("tcp"));
    for (const QByteArray &command : commands) {
        if (command.startsWith("MA "))
            result.append(command);
    }
    return result;
}

// Seconds of a call-time text "mm:ss" or "h:mm:ss"; -1 for other texts.
int callSeconds(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return -1;
    int seconds = 0;
    for (const QString &part : parts) {
        bool ok = false;
        seconds = seconds * 60 + part.toInt(&ok);
        if (!ok)
            return -1;
    }
    return seconds;
}

// When the dialer's status and caller ID changed, on the test's clock.
struct DialerWatch
{
    // Lower bounds are read on the wall clock, which a loaded machine only
    // lengthens; upper bounds on the loop's clock (LoopClock.h), on which a
    // step that waited too long still reads long and a loop that a busy
    // machine held up does not.
    QElapsedTimer clock;
    LoopClock loopClock;
    qint64 callEndedShown = -1;
    qint64 callEndedGone = -1;
    qint64 callEndedShownOnLoop = -1;
    qint64 callEndedGoneOnLoop = -1;
    qint64 incomingOnLoop = -1;
    qint64 callerShownOnLoop = -1;

    void attach(WDialer *dialer)
    {
        clock.start();
        loopClock.restart();
        QObject::connect(dialer, &WDialer::statusTextChanged, dialer, [this, dialer] {
            const bool ended = dialer->getStatusText() == QLatin1String("Call Ended");
            if (ended) {
                callEndedShown = clock.elapsed();
                callEndedShownOnLoop = loopClock.elapsed();
            } else if (callEndedShown >= 0 && callEndedGone < 0) {
                callEndedGone = clock.elapsed();
                callEndedGoneOnLoop = loopClock.elapsed();
            }
        });
        QObject::connect(dialer, &WDialer::dialerStateChanged, dialer, [this, dialer] {
            if (dialer->getDialerState() == WDialer::State_Incoming && incomingOnLoop < 0)
                incomingOnLoop = loopClock.elapsed();
        });
        QObject::connect(dialer, &WDialer::idStringChanged, dialer, [this, dialer] {
            if (dialer->getIdString() == QLatin1String("Jane Doe") && callerShownOnLoop < 0)
                callerShownOnLoop = loopClock.elapsed();
        });
    }
};

} // namespace

class TestDialerCall : public QObject
{
    Q_OBJECT

private:
    // A left click in the middle of the item, delivered to the view window.
    static bool click(MainWindow &window, QQuickItem *item)
    {
        if (!item || !item->isVisible() || item->width() <= 0)
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    // Pages right until the dialer's panel shows; its widget, or null. Each
    // click is done once the page moved on: pages before the dialer's never
    // show it, so waiting for the dialer alone would sit out every bound.
    static WDialer *showDialer(MainWindow &window)
    {
        QQuickItem *rootItem = window.getView()->rootObject();
        WDialer *dialer = findDialer(rootItem);
        if (!dialer)
            return nullptr;
        auto *root = qobject_cast<QQuickItem *>(dialer->getWidget());
        MModel *model = window.getModel();
        for (int page = 0; page < 8 && !root->isVisible(); ++page) {
            const QVariant before = model->getInterfaceProperty("pageIndex");
            click(window, findItem(rootItem, QStringLiteral("rightArrow")));
            (void)QTest::qWaitFor(
                [&] { return root->isVisible() || model->getInterfaceProperty("pageIndex") != before; },
                patience(1000));
        }
        return root->isVisible() ? dialer : nullptr;
    }

    static bool press(MainWindow &window, WDialer *dialer, const QString &keyName)
    {
        return click(window, findItem(qobject_cast<QQuickItem *>(dialer->getWidget()), keyName));
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void init() { WDialer::setDefaultPeriods(TestPeriods); }

    void cleanup()
    {
        WDialer::setDefaultPeriods({});
        DemoOnSimulator::removeDesigns();
    }

    void callFlow_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::newRow("device takes subscriptions") << true;
        QTest::newRow("device is polled") << false;
    }

    void callFlow()
    {
        QFETCH(bool, subscriptions);
        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(subscriptions);
        sim.telephone().setAnswerDelay(300);
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        WDialer *dialer = showDialer(window);
        QVERIFY(dialer);
        DialerWatch watch;
        watch.attach(dialer);
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_HangUp, patience());

        // Dialling: the digits stay local, the call key sends the number.
        for (const char *key : {"key_5", "key_5", "key_5", "key_1", "key_2", "key_3", "key_4"})
            QVERIFY(press(window, dialer, QLatin1String(key)));
        QCOMPARE(dialer->getDisplayText(), QStringLiteral("555-1234"));
        QVERIFY(actions(sim).isEmpty());
        QVERIFY(press(window, dialer, QStringLiteral("key_callOrEnd")));
        QTRY_COMPARE_WITH_TIMEOUT(actions(sim), QList<QByteArray>{"MA \"Telephone\">2=\"5551234\""},
                                  patience());
        QCOMPARE(sim.telephone().dialled(Line), QList<QByteArray>{"5551234"});

        // The far end answers: the call time runs.
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_Active, patience());
        QTRY_VERIFY_WITH_TIMEOUT(callSeconds(dialer->getStatusText()) >= 2, patience());
        QVERIFY(findItem(qobject_cast<QQuickItem *>(dialer->getWidget()), QStringLiteral("callTime"))
                    ->isVisible());

        // A tone during the call.
        QVERIFY(press(window, dialer, QStringLiteral("key_7")));
        QTRY_COMPARE_WITH_TIMEOUT(sim.telephone().tones(Line), QByteArray("7"), patience());

        // Hanging up: "Call Ended" for its period, then an empty line. Seen
        // by the signal: a loaded machine may look later than it went.
        QVERIFY(press(window, dialer, QStringLiteral("key_callOrEnd")));
        QTRY_VERIFY_WITH_TIMEOUT(watch.callEndedShown >= 0, patience());
        QTRY_VERIFY_WITH_TIMEOUT(watch.callEndedGone >= 0, patience());
        const qint64 shown = watch.callEndedGone - watch.callEndedShown;
        const qint64 shownOnLoop = watch.callEndedGoneOnLoop - watch.callEndedShownOnLoop;
        QVERIFY2(shown >= TestPeriods.callEndedMs * 9 / 10 && shownOnLoop <= TestPeriods.callEndedMs + 3000,
                 qPrintable(QStringLiteral("%1 ms, %2 ms at the loop's pace").arg(shown).arg(shownOnLoop)));
        QCOMPARE(dialer->getStatusText(), QString());
        QCOMPARE(dialer->getDisplayText(), QString());
        QCOMPARE(sim.telephone().state(Line), QByteArray("IDLE"));

        // An incoming call: the caller ID follows the state within a re-arm period.
        QVERIFY(sim.telephone().ring(Line, "5551234", "Jane Doe"));
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getIdString(), QStringLiteral("Jane Doe"), patience());
        QVERIFY(watch.incomingOnLoop >= 0);
        const qint64 callerDelay = watch.callerShownOnLoop - watch.incomingOnLoop;
        qInfo() << "caller ID shown" << callerDelay << "ms at the loop's pace after the Incoming state";
        QVERIFY2(callerDelay <= WDialer::CallerIdTimerMs, qPrintable(QString::number(callerDelay)));
        QCOMPARE(dialer->getDisplayText(), QStringLiteral("555-1234"));
        QQuickItem *panel =
            findItem(qobject_cast<QQuickItem *>(dialer->getWidget()), QStringLiteral("incomingPanel"));
        QVERIFY(panel && panel->isVisible());

        // Accepting on the incoming panel, then ending the call.
        QVERIFY(press(window, dialer, QStringLiteral("key_accept")));
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_Active, patience());
        QVERIFY(!panel->isVisible());
        QCOMPARE(dialer->getIdString(), QStringLiteral("Jane Doe"));
        QVERIFY(press(window, dialer, QStringLiteral("key_callOrEnd")));
        QTRY_COMPARE_WITH_TIMEOUT(sim.telephone().state(Line), QByteArray("IDLE"), patience());

        // Byte for byte, in order: call, tone, end, accept, end.
        QCOMPARE(actions(sim),
                 (QList<QByteArray>{"MA \"Telephone\">2=\"5551234\"", "MA \"Telephone\">1=7",
                                    "MA \"Telephone\">3", "MA \"Telephone\">4", "MA \"Telephone\">3"}));
    }

    void offlineDeviceShowsNoConnectionAndSendsNothing()
    {
        DeviceSimulator sim;
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));
        // The processor refuses connections until the test has seen what an
        // offline device shows: a loaded machine may take longer than any
        // fixed time to build the window and page to the dialer, and a device
        // that comes back is asked at once, which ends "No Connection".
        sim.tcp().refuseConnections(RefuseUntilReleasedMs);

        // Both outlive the window, whose dialer stamps them.
        bool noConnectionShown = false;
        bool markerFired = false;
        bool shownBeforeMarker = false;
        MainWindow window;
        // The status time runs from the panel's start, inside the window's
        // construction: "No Connection" comes when it ends, not a period later.
        // Timed against a marker timer started now and due half a period
        // after the status time (a coarse timer may be 5 % late): timers of
        // this thread fire in the order they fall due, so on time the status
        // time ends first, however late a loaded machine runs the loop or
        // long showing and paging take; a period late, the marker does.
        QTimer marker;
        marker.setSingleShot(true);
        marker.setTimerType(Qt::PreciseTimer);
        connect(&marker, &QTimer::timeout, this, [&markerFired] { markerFired = true; });
        marker.start(TestPeriods.statusMs * 3 / 2);
        WDialer *dialer = findDialer(window.getView()->rootObject());
        QVERIFY(dialer);
        const auto stamp = [&, dialer] {
            if (!noConnectionShown && dialer->getStatusText() == QLatin1String("No Connection")) {
                noConnectionShown = true;
                shownBeforeMarker = !markerFired;
            }
        };
        stamp();
        connect(dialer, &WDialer::statusTextChanged, this, stamp);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        QCOMPARE(showDialer(window), dialer);
        QTRY_VERIFY_WITH_TIMEOUT(noConnectionShown, patience());
        QVERIFY2(shownBeforeMarker, "\"No Connection\" came after a status time and a half");
        QCOMPARE(dialer->getDialerState(), WDialer::State_HangUp);

        for (const char *key :
             {"key_5", "key_5", "key_5", "key_1", "key_2", "key_3", "key_4", "key_callOrEnd"})
            QVERIFY(press(window, dialer, QLatin1String(key)));
        QCOMPARE(dialer->getDisplayText(), QStringLiteral("555-1234"));
        QVERIFY(sim.tcp().isRefusing());

        // Once the device takes connections again, nothing was left queued.
        sim.tcp().refuseConnections(0);
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("SUB") >= 1, patience(30000));
        QTRY_COMPARE_WITH_TIMEOUT(dialer->getDialerState(), WDialer::State_HangUp, patience());
        QTRY_VERIFY_WITH_TIMEOUT(dialer->getStatusText() != QLatin1String("No Connection"), patience());
        QVERIFY(actions(sim).isEmpty());
    }
};

VANTOR_TEST_MAIN(TestDialerCall)
#include "tst_DialerCall.moc"
