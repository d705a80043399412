// The device status dashboard of the largest design the application opens:
// 128 loudspeaker arrays and 127 networked amplifiers beside the demo's
// processor. None of the devices is there, so the amplifiers fail at once
// and the arrays run to their refresh deadline. Opening the dashboard and
// the answers that follow must never hold the GUI thread for work that grows
// with the number of devices: the longest turn of its event loop, from the
// click to the end of every refresh, takes no more of the thread's processor
// time with 255 devices than with 8, beyond MostGrowthPerTurnMs (read in
// processor time, so that a machine busy with other work does not lengthen
// it; both are read in one run, so that the build and the machine weigh on
// both alike).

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

// The design at the bound, and a small one to compare it with.
constexpr int Arrays = 128;
constexpr int Amplifiers = 127;
constexpr int FewArrays = 4;
constexpr int FewAmplifiers = 4;
// How much more processor time the longest turn of the GUI thread's loop
// may take with the design at the bound than with the small one. The
// longest turn builds the dashboard: in the sanitizer Debug build 0.33 to
// 0.47 s with 8 devices, 0.50 to 0.65 s with 255; work of 4 ms a device
// more in one turn passes this.
constexpr int MostGrowthPerTurnMs = 1000;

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

// In place of the demo's array and amplifier: `arrays` arrays on a UDP port
// where nothing answers and `amplifiers` amplifiers on addresses where
// nothing listens.
QString manyDevices(int arrays, int amplifiers, quint16 arrayPort)
{
    QString nodes;
    for (int i = 1; i <= arrays; ++i)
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
    for (int i = 1; i <= amplifiers; ++i)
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

    void opensWithoutHoldingTheLoop_data()
    {
        QTest::addColumn<int>("arrays");
        QTest::addColumn<int>("amplifiers");
        // The small design first: it is the measure the bound is read against.
        QTest::newRow("8 devices") << FewArrays << FewAmplifiers;
        QTest::newRow("255 devices") << Arrays << Amplifiers;
    }

    void opensWithoutHoldingTheLoop()
    {
        QFETCH(int, arrays);
        QFETCH(int, amplifiers);
        // The arrays that never answer, and the amplifiers' refused requests.
        AllowedWarnings absent(QStringLiteral("^No complete answer from "));
        absent.allow(QStringLiteral("^API Error Response: "));
        DemoArchiveBuilder builder;
        DemoOnSimulator::pointAt(builder, closedPort());
        builder.replace(QString::fromLatin1(DemoDevices), manyDevices(arrays, amplifiers, closedPort()));
        QVERIFY(DemoOnSimulator::install(builder));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        VQmlFrame *view = window.getView();
        QQuickItem *icon = findItemInTrees(view->rootObject(), QStringLiteral("dashboardIcon"));
        QTRY_VERIFY_WITH_TIMEOUT(icon && icon->isVisible(), patience(30000));
        DQmlDeviceStatusDialog *dialog = window.getModel()->getStatusDialog();
        QCOMPARE(window.getModel()->getDeviceStatusList().size(), arrays + amplifiers);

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
        if (arrays == FewArrays) {
            m_fewDevicesCpuMs = watch.mostCpuMs();
        } else {
            QVERIFY2(m_fewDevicesCpuMs >= 0, "the small design was not measured");
            QVERIFY2(watch.mostCpuMs() <= m_fewDevicesCpuMs + patience(MostGrowthPerTurnMs),
                     qPrintable(QStringLiteral("one turn of the GUI thread took %1 ms of processor time "
                                               "with %2 devices, %3 ms with %4")
                                    .arg(watch.mostCpuMs())
                                    .arg(arrays + amplifiers)
                                    .arg(m_fewDevicesCpuMs)
                                    .arg(FewArrays + FewAmplifiers)));
        }

        // Every device ended its refresh, and the cards count them all.
        int ended = 0;
        for (DeviceStatusInterfaceObject *device : dialog->getDeviceList())
            ended += device->isRefreshRunning() ? 0 : 1;
        QCOMPARE(ended, arrays + amplifiers);
        auto *dashboard = dialog->getQmlObject();
        QTRY_COMPARE_WITH_TIMEOUT(findItemInTrees(dashboard, QStringLiteral("ka24Card"))
                                      ->findChild<QObject *>("countText")
                                      ->property("text"),
                                  QVariant(QStringLiteral("%1 arrays discovered").arg(arrays)), patience());
        QCOMPARE(findItemInTrees(dashboard, QStringLiteral("vxqCard"))
                     ->findChild<QObject *>("countText")
                     ->property("text"),
                 QVariant(QStringLiteral("%1 amps discovered").arg(amplifiers)));
    }

private:
    // The longest turn's processor time with the small design (ms).
    qint64 m_fewDevicesCpuMs = -1;
};

VANTOR_TEST_MAIN(TestDashboardAtTheBound)
#include "tst_DashboardAtTheBound.moc"
