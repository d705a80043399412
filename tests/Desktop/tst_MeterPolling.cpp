// The demo's meters against the processor simulator: the level requests go
// out at the meters' rates only while their panel is shown, and a reply moves
// the bar and the image.

#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WMeter.h"
#include "Widgets/WMeterImage.h"

#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray LevelQuery = "GL 1";
// The first panel's device button, asked for on every round of the polling walk.
const QByteArray ProgramQuery = "GA\"Program\">2";

template <typename Widget> Widget *findWidget(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (auto *widget = qobject_cast<Widget *>(item))
        return widget;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (Widget *found = findWidget<Widget>(child))
            return found;
    }
    return nullptr;
}

// Waits until the polling walk has made `rounds` more rounds (asked for the
// first panel's device button that many more times) and every timer of this
// thread already running with an interval of at most `timersMs` has fired (a
// marker due after them, as waitPastTimersDueWithin() starts one, has).
bool waitForRoundsAndTimers(DeviceSimulator &sim, int rounds, int timersMs)
{
    const int from = sim.log().count(ProgramQuery);
    bool fired = false;
    QTimer marker;
    marker.setSingleShot(true);
    marker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&marker, &QTimer::timeout, [&fired] { fired = true; });
    marker.start(timersMs + timersMs / 20 + 1);
    return QTest::qWaitFor([&]() { return fired && sim.log().count(ProgramQuery) >= from + rounds; },
                           timersMs + patience());
}

QList<qint64> levelQueryTimes(DeviceSimulator &sim)
{
    QList<qint64> times;
    const auto entries = sim.log().entriesOf(LevelQuery);
    for (const SimLogEntry &entry : entries)
        times.append(entry.elapsedMs);
    return times;
}

} // namespace

class TestMeterPolling : public QObject
{
    Q_OBJECT

private:
    // The demo with its processor at the simulator and the two meters at the
    // given rates.
    bool installPanelFor(const DeviceSimulator &sim, const QString &meterRate, const QString &imageRate)
    {
        DemoArchiveBuilder builder;
        DemoOnSimulator::pointAt(builder, sim.tcpPort());
        builder.replace(QStringLiteral("<meterRate>4x/s</meterRate>"),
                        QStringLiteral("<meterRate>") + meterRate + QStringLiteral("</meterRate>"));
        builder.replace(QStringLiteral("<meterRate>2x/s</meterRate>"),
                        QStringLiteral("<meterRate>") + imageRate + QStringLiteral("</meterRate>"));
        return DemoOnSimulator::install(builder);
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void levelRequestsFollowThePanel_data()
    {
        QTest::addColumn<QString>("meterRate");
        QTest::addColumn<QString>("imageRate");
        QTest::addColumn<double>("slowest");
        QTest::addColumn<double>("fastest");
        // Requests per second on the wire: at least the faster meter's rate
        // (both read the same slot, and a request that still waits serves
        // both), at most the two meters' rates and one more per visibility
        // check of the bar meter. The polling walk leaves the meters to their
        // own timers.
        QTest::newRow("slow") << "1x/s"
                              << "1x/s" << 0.9 << 3.5;
        QTest::newRow("fast") << "5x/s"
                              << "5x/s" << 4.5 << 11.5;
    }

    void levelRequestsFollowThePanel()
    {
        QFETCH(QString, meterRate);
        QFETCH(QString, imageRate);
        QFETCH(double, slowest);
        QFETCH(double, fastest);

        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(false);
        sim.processor().setMeterValues("1", {"-10", "-60", "-60", "-60"});
        QVERIFY(sim.start());
        QVERIFY(installPanelFor(sim, meterRate, imageRate));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("SUB") >= 1, patience());

        auto *meter = findWidget<WMeter>(window.getView()->rootObject());
        auto *image = findWidget<WMeterImage>(window.getView()->rootObject());
        QVERIFY(meter && image);
        auto *bar = qobject_cast<QQuickItem *>(meter->getWidget());
        auto *picture = qobject_cast<QQuickItem *>(image->getWidget());
        // The longest period of the meters' own timers: their rates and the
        // bar meter's visibility check.
        const int metersMs = qMax(qMax(meter->getVisibilityCheckInterval(), meter->getStatusInterval()),
                                  image->getStatusInterval());

        // The meters sit on the second panel: while the first is shown nobody
        // asks, however many rounds the polling walk makes (two, so one
        // whole round lies between them) and whatever the meters' timers do.
        QVERIFY(!meter->isVisible());
        QVERIFY(waitForRoundsAndTimers(sim, 2, metersMs));
        QVERIFY(!meter->isPolling());
        QCOMPARE(sim.log().count(LevelQuery), 0);

        // Shown: requests at the meters' rates, and the reply moves the bar.
        QVERIFY(model->selectPanel(QStringLiteral("..\\Demo\\Mixer")));
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(LevelQuery) >= 1, patience());
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("colorAtPoint2").toString(), QStringLiteral("#fff780"),
                                  patience());
        QCOMPARE(bar->property("colorAtPoint1").toString(), QStringLiteral("#21f321"));
        QVERIFY(bar->property("colorStopPoint2").toDouble() > 0.1);
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("path").toString(),
                                  QStringLiteral("../images/meterYellow.png"), patience());

        // The rate over the requests of the next two seconds on the
        // simulator's clock (the log's own times, not a sleep of the test):
        // two periods of the slowest rate.
        const int first = sim.log().count(LevelQuery);
        const auto spanSinceFirst = [&]() {
            const QList<qint64> all = levelQueryTimes(sim);
            return all.size() > first ? all.last() - all.at(first - 1) : qint64(0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(spanSinceFirst() >= 2000, patience());
        const QList<qint64> times = levelQueryTimes(sim).mid(first - 1);
        QVERIFY(times.size() >= 3);
        const double perSecond = (times.size() - 1) * 1000.0 / double(times.last() - times.first());
        qDebug() << "level requests per second:" << perSecond;
        QVERIFY2(perSecond >= slowest && perSecond <= fastest, qPrintable(QString::number(perSecond)));

        // Another panel. The meters stop asking; requests already queued on
        // the transport (the meters' and the polling walk's, and their
        // resends when an answer is late) still go out. Drained is when a
        // whole round of the first panel's polling walk passes without one;
        // after that, nothing while the walk makes two more rounds and the
        // meters' timers have their turn.
        const int before = sim.log().count(LevelQuery);
        QVERIFY(model->selectPanel(QStringLiteral("..\\Demo\\Home")));
        QTRY_VERIFY_WITH_TIMEOUT(!meter->isPolling(), patience());
        int drained = -1;
        const bool settled = QTest::qWaitFor(
            [&]() {
                const int levels = sim.log().count(LevelQuery);
                const int rounds = sim.log().count(ProgramQuery);
                if (!QTest::qWaitFor([&]() { return sim.log().count(ProgramQuery) >= rounds + 2; },
                                     patience()))
                    return false;
                if (sim.log().count(LevelQuery) != levels)
                    return false;
                drained = levels;
                return true;
            },
            patience());
        QVERIFY(settled);
        // A few requests were queued, each sent at most three times.
        QVERIFY2(drained - before <= 3 * 4, qPrintable(QString::number(drained - before)));
        QVERIFY(waitForRoundsAndTimers(sim, 2, metersMs));
        QCOMPARE(sim.log().count(LevelQuery), drained);
    }
};

VANTOR_TEST_MAIN(TestMeterPolling)
#include "tst_MeterPolling.moc"
