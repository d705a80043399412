// The device status dashboard of the largest design the application opens:
// 128 loudspeaker arrays and 127 networked amplifiers beside the demo's
// processor. None of the devices is there, so the amplifiers fail at once
// and the arrays run to their refresh deadline. Opening the dashboard and
// the answers that follow must never hold the GUI thread for work that grows
// with the number of devices: no turn of its event loop, from the click to
// the end of every refresh, takes more than MostCpuPerTurnMs of the
// thread's processor time (read in processor time, so that a machine busy
// with other work does not lengthen it).

#include "AllowedWarnings.h"
#include "ClosedPort.h"
#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "ItemClick.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"

#include "Desktop/Client/MainWindow.h"
#include "DeviceStatus/DQmlDeviceStatusDialog.h"
#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {

constexpr int Arrays = 128;
constexpr int Amplifiers = 127;
// The most processor time one turn of the GUI thread's loop may take while
// the dashboard opens and refreshes. The longest took 0.5 to 0.6 s in the
// sanitizer Debug build on a machine already busy with builds, 1.8 to 2.0 s
// there beside eight more busy loops (a thread that shares its core runs
// slower, and more events wait for each turn).
constexpr int MostCpuPerTurnMs = 4000;

// The demo's array and amplifier, as its design project holds them.
const char *const DemoDevices = "    <Node className=\"Talvo.Fabrix.Nodes.Devices.Zarn\" cardType=\"\" "
                                "typeNumber=\"9\" portIndex=\"0\">\n"
                                "      <Property name=\"title\" value=\"KA24\" />\n"
                                "      <Property name=\"label\" value=\"Demo Array\" />\n"
                                "      <Property name=\"nodeID\" value=\"7001\" />\n"
                                "      <Property name=\"ipAddress\" value=\"127.0.0.1\" />\n"
                                "      <Property name=\"serialPortNumber\" value=\"49494\" />\n"
                                "    </Node>\n"
                                "    <Node className=\"Talvo.Fabrix.Nodes.Devices.Pellum\" cardType=\"\" "
                                "typeNumber=\"3\" portIndex=\"0\">\n"
                                "      <Property name=\"title\" value=\"VXQ-8\" />\n"
                                "      <Property name=\"label\" value=\"Demo Amplifier\" />\n"
                                "      <Property name=\"nodeID\" value=\"7002\" />\n"
                                "      <Property name=\"deviceType\" value=\"VXQ-8\" />\n"
                                "      <Property name=\"ipAddress\" value=\"127.0.0.1\" />\n"
                                "    </Node>\n";

// In place of the demo's array and amplifier: `Arrays` arrays on a UDP port
// where nothing answers and `Amplifiers` amplifiers on addresses where
// nothing listens.
QString manyDevices(quint16 arrayPort)
{
    QString nodes;
    for (int i = 1; i <= Arrays; ++i)
        nodes += QStringLiteral("    <Node className=\"Talvo.Fabrix.Nodes.Devices.Zarn\" cardType=\"\" "
                                "typeNumber=\"9\" portIndex=\"0\">\n"
                                "      <Property name=\"title\" value=\"KA24\" />\n"
                                "      <Property name=\"label\" value=\"Array %1\" />\n"
                                "      <Property name=\"nodeID\" value=\"%2\" />\n"
                                "      <Property name=\"ipAddress\" value=\"127.0.0.1\" />\n"
                                "      <Property name=\"serialPortNumber\" value=\"%3\" />\n"
                                "    </Node>\n")
                     .arg(i)
                     .arg(7000 + i)
                     .arg(arrayPort);
    for (int i = 1; i <= Amplifiers; ++i)
        nodes += QStringLiteral("    <Node className=\"Talvo.Fabrix.Nodes.Devices.Pellum\" cardType=\"\" "
                                "typeNumber=\"3\" portIndex=\"0\">\n"
                                "      <Property name=\"title\" value=\"VXQ-8\" />\n"
                                "      <Property name=\"label\" value=\"Amplifier %1\" />\n"
                                "      <Property name=\"nodeID\" value=\"%2\" />\n"
                                "      <Property name=\"deviceType\" value=\"VXQ-8\" />\n"
                                "      <Property name=\"ipAddress\" value=\"127.0.1.%3\" />\n"
                                "    </Node>\n")
                     .arg(i)
                     .arg(8000 + i)
                     .arg(i);
    return nodes;
}

// The event loop of the GUI thread seen through the ticks of a short precise
// timer: each gap between two ticks holds at least one whole turn of the
// loop. It keeps the longest gap on the wall clock and the most processor
// time the thread spent within one gap; a busy machine lengthens the first
// by the time the thread waits for a processor, but not the second.
class TurnWatch : public QObject
{
public:
    TurnWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(TickMs);
        connect(&m_timer, &QTimer::timeout, this, [this]() { tick(); });
        m_clock.start();
        m_lastCpuNs = ThreadCpuTimer::cpuNs();
        m_timer.start();
    }
    // Ends the watch with a last gap (the one the caller's own work is in).
    void stop()
    {
        tick();
        m_timer.stop();
    }
    qint64 longestMs() const { return m_longestNs / 1000000; }
    qint64 mostCpuMs() const { return m_mostCpuNs / 1000000; }

    static constexpr int TickMs = 5;

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = ThreadCpuTimer::cpuNs();
        m_longestNs = qMax(m_longestNs, now - m_lastNs);
        m_mostCpuNs = qMax(m_mostCpuNs, cpu - m_lastCpuNs);
        m_lastNs = now;
        m_lastCpuNs = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_lastCpuNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_mostCpuNs = 0;
};

} // namespace

class TestDashboardAtTheBound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }
    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }
    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void opensWithoutHoldingTheLoop()
    {
        // The arrays that never answer, and the amplifiers' refused requests.
        AllowedWarnings absent(QStringLiteral("^No complete answer from "));
        absent.allow(QStringLiteral("^API Error Response: "));
        DemoArchiveBuilder builder;
        DemoOnSimulator::pointAt(builder, closedPort());
        builder.replace(QString::fromLatin1(DemoDevices), manyDevices(closedPort()));
        QVERIFY(DemoOnSimulator::install(builder));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        VQmlFrame *view = window.getView();
        QQuickItem *icon = findItemInTrees(view->rootObject(), QStringLiteral("dashboardIcon"));
        QTRY_VERIFY_WITH_TIMEOUT(icon && icon->isVisible(), patience(30000));
        DQmlDeviceStatusDialog *dialog = window.getModel()->getStatusDialog();
        QCOMPARE(window.getModel()->getDeviceStatusList().size(), Arrays + Amplifiers);

        QElapsedTimer clock;
        TurnWatch watch;
        clock.start();
        QVERIFY(click(view, icon));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->getQmlObject(), patience(30000));
        QSignalSpy frames(view, &QQuickWindow::frameSwapped);
        QVERIFY(frames.wait(patience()));
        const qint64 shownMs = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->getIsReloading(), patience(60000));
        watch.stop();
        // The wall-clock figures are to read (a busy machine moves them); the
        // processor time of the longest turn is the bound.
        qInfo() << "shown after" << shownMs << "ms; longest loop turn" << watch.longestMs()
                << "ms; most processor time in one turn" << watch.mostCpuMs() << "ms; refresh over after"
                << clock.elapsed() << "ms";
        QVERIFY2(watch.mostCpuMs() <= patience(MostCpuPerTurnMs),
                 qPrintable(QStringLiteral("one turn of the GUI thread took %1 ms of processor time")
                                .arg(watch.mostCpuMs())));

        // Every device ended its refresh, and the cards count them all.
        int ended = 0;
        for (DeviceStatusInterfaceObject *device : dialog->getDeviceList())
            ended += device->isRefreshRunning() ? 0 : 1;
        QCOMPARE(ended, Arrays + Amplifiers);
        auto *dashboard = dialog->getQmlObject();
        QTRY_COMPARE_WITH_TIMEOUT(findItemInTrees(dashboard, QStringLiteral("ka24Card"))
                                      ->findChild<QObject *>("countText")
                                      ->property("text"),
                                  QVariant(QStringLiteral("128 arrays discovered")), patience());
        QCOMPARE(findItemInTrees(dashboard, QStringLiteral("vxqCard"))
                     ->findChild<QObject *>("countText")
                     ->property("text"),
                 QVariant(QStringLiteral("127 amps discovered")));
    }
};

VANTOR_TEST_MAIN(TestDashboardAtTheBound)
#include "tst_DashboardAtTheBound.moc"
