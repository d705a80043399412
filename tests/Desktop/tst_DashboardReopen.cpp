// The device status dashboard with a slow amplifier, in the whole
// application: the main window runs the demo, whose loudspeaker array is the
// simulator's UDP array and whose networked amplifier is the simulator's REST
// side and stream on port 80 of its own loopback address. The amplifier
// answers each REST request late; the dashboard must still show it healthy.

#include "AllowedWarnings.h"
#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ItemClick.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "SimAmplifierRest.h"
#include "SimAmplifierStream.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "DeviceStatus/DQmlDeviceStatusDialog.h"
#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Interface/IRestAPIClient.h"
#include "Model/MModel.h"
#include "Protocol/PVXQProtocol.h"
#include "Utilities/USettings.h"
#include "Views/VModeManager.h"
#include "Views/VQmlFrame.h"

#include <QElapsedTimer>
#include <QHttpServer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

#include <memory>

namespace {

const QHostAddress AmplifierAddress(QStringLiteral("127.0.0.84"));
constexpr quint16 AmplifierPort = 80;
// The refresh deadline of every device the application makes for the slow
// amplifier's case, shorter than the application's 15 s (which the device's
// own test pins).
constexpr int ShortDeadlineMs = 2000;

// The demo with its processor and array on the simulator and its amplifier
// on the amplifier's own address.
bool installDemo(DeviceSimulator &sim)
{
    DemoArchiveBuilder builder;
    DemoOnSimulator::pointAt(builder, sim.tcpPort());
    builder.replace(QStringLiteral("\"49494\""), QStringLiteral("\"%1\"").arg(sim.udpPort()));
    builder.replace(QStringLiteral("<Property name=\"deviceType\" value=\"VXQ-8\" />\n"
                                   "      <Property name=\"ipAddress\" value=\"127.0.0.1\" />"),
                    QStringLiteral("<Property name=\"deviceType\" value=\"VXQ-8\" />\n"
                                   "      <Property name=\"ipAddress\" value=\"%1\" />")
                        .arg(AmplifierAddress.toString()));
    return DemoOnSimulator::install(builder);
}

// The simulators and the application on the demo.
struct Rig
{
    bool start()
    {
        if (!sim.start())
            return false;
        sim.array().loadTypicalValues();
        rest.install(&ampServer);
        stream = std::make_unique<SimAmplifierStream>(&sim.log());
        ampBound = stream->listenWith(&ampServer, AmplifierAddress, AmplifierPort) == AmplifierPort;
        return installDemo(sim);
    }

    bool openWindow()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        return QTest::qWaitForWindowExposed(window.get(), patience());
    }

    VQmlFrame *view() const { return window->getView(); }
    DQmlDeviceStatusDialog *dialog() const { return window->getModel()->getStatusDialog(); }
    QQuickItem *dashboard() const { return qobject_cast<QQuickItem *>(dialog()->getQmlObject()); }
    QQuickItem *item(const QString &name) const { return findItemInTrees(dashboard(), name); }

    // A click on the tool bar's icon; the dashboard shows at once.
    bool clickDashboardIcon()
    {
        QQuickItem *icon = findItemInTrees(view()->rootObject(), QStringLiteral("dashboardIcon"));
        if (!QTest::qWaitFor([icon]() { return icon && icon->isVisible(); }, patience()))
            return false;
        return click(view(), icon) &&
               QTest::qWaitFor([this]() { return dashboard() != nullptr; }, patience());
    }

    bool waitForRefresh(int ms)
    {
        return QTest::qWaitFor([this]() { return dialog()->isOpen() && !dialog()->getIsReloading(); }, ms);
    }

    DeviceStatusInterfaceObject *amplifier() const
    {
        for (DeviceStatusInterfaceObject *device : dialog()->getDeviceList()) {
            if (device->getDeviceType() == DeviceStatusInterfaceObject::DeviceTypeVXQ)
                return device;
        }
        return nullptr;
    }

    DeviceSimulator sim;
    QHttpServer ampServer;
    SimAmplifierRest rest;
    std::unique_ptr<SimAmplifierStream> stream;
    bool ampBound = false;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// The amplifier is served on port 80, as the application reads it; binding
// a port below 1024 needs root.
#define START_RIG(rig)                                                                                       \
    do {                                                                                                     \
        QVERIFY((rig).start());                                                                              \
        if (!(rig).ampBound && ::geteuid() != 0)                                                             \
            QSKIP("The amplifier is served on port 80, which needs root.");                                  \
        QVERIFY((rig).ampBound);                                                                             \
    } while (false)

class TestDashboardReopen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }
    void cleanupTestCase()
    {
        DeviceStatusInterfaceObject::setDefaultRefreshDeadline(
            DeviceStatusInterfaceObject::DefaultRefreshDeadlineMs);
        DemoOnSimulator::tearDownTestCase();
    }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qml|QML|\\.qml")));
        USettings::setValue(USettings::Store::Dashboard, QString::fromLatin1(USettings::KeyDashboardPolling),
                            false);
        DeviceStatusInterfaceObject::setDefaultRefreshDeadline(
            DeviceStatusInterfaceObject::DefaultRefreshDeadlineMs);
    }
    void cleanup() { DemoOnSimulator::removeDesigns(); }

    // Opened, closed while the amplifier's fetch still runs, opened again:
    // the new opening gets the running fetch's answer and shows the
    // amplifier healthy.
    void reopenWhileTheAmplifierFetchRuns()
    {
        Rig rig;
        START_RIG(rig);
        // The amplifier keeps its answers back until the dashboard is open
        // again, so the fetch surely runs through the closing and reopening.
        rig.rest.setHoldingAnswers(true);
        QVERIFY(rig.openWindow());
        // The held request waits through a closing and a reopening, which a
        // loaded machine may stretch past the 5 s limit of a request: here
        // the limit is four times that, and stretches with patience.
        PVXQProtocol *protocol = nullptr;
        QList<HNode *> nodes;
        rig.window->getModel()->getHardwareRoot()->getNodeList(QStringLiteral("Chassis"), &nodes);
        for (HNode *node : qAsConst(nodes)) {
            if (HChassis *chassis = node ? node->asChassis() : nullptr; chassis && chassis->isVxqChassis())
                protocol = chassis->getVXQProtocol();
        }
        QVERIFY(protocol);
        protocol->getRestApiClient()->setTimeout(patience(4 * IRestAPIClient::DefaultTimeoutMs));
        QSignalSpy posted(&rig.rest, &SimAmplifierRest::requestReceived);

        QVERIFY(rig.clickDashboardIcon());
        QVERIFY(rig.dialog()->getIsReloading());
        // The fetch runs: its first request waits for its late answer.
        QVERIFY(posted.count() > 0 || posted.wait(patience()));
        QPointer<QQuickItem> dashboard = rig.dashboard();
        QVERIFY(click(rig.view(), rig.item(QStringLiteral("closeButton"))));
        QVERIFY(!rig.dialog()->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard, patience());

        QVERIFY(rig.clickDashboardIcon());
        QCOMPARE(rig.rest.heldAnswerCount(), 1);
        rig.rest.setHoldingAnswers(false);
        QVERIFY(rig.waitForRefresh(patience(40000)));
        // The new opening joined the running fetch: one chain of four reads.
        QCOMPARE(rig.rest.requestCount(), 4);
        DeviceStatusInterfaceObject *amplifier = rig.amplifier();
        QVERIFY(amplifier);
        QCOMPARE(amplifier->getDeviceConnectionStatusForUI(), QString("Connected"));
        const QStringList texts = shownTexts(rig.item(QStringLiteral("vxqCard")));
        QVERIFY2(texts.contains("Connected - 1"), qPrintable(texts.join('|')));
        QVERIFY2(!texts.join('|').contains("Unknown"), qPrintable(texts.join('|')));
    }

    // An amplifier whose every REST answer takes 0.6 s (within the 5 s limit
    // of each) needs more than 2.4 s for its chain, longer than the 2 s
    // deadline of an array here: it is still shown healthy, not as failed.
    void slowAmplifierOutlastsTheArrayDeadline()
    {
        DeviceStatusInterfaceObject::setDefaultRefreshDeadline(ShortDeadlineMs);
        // The deadline is short for the devices on the simulator too, which a
        // loaded machine may answer later than that: their deadline may pass.
        // The amplifier's (on its own address) may not.
        AllowedWarnings lateSimulatorDevices(
            QStringLiteral("^No complete answer from \".*\" \"127\\.0\\.0\\.1\" within %1 ms$")
                .arg(ShortDeadlineMs));
        Rig rig;
        START_RIG(rig);
        rig.rest.setResponseDelay(ShortDeadlineMs * 3 / 10);
        QVERIFY(rig.openWindow());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.clickDashboardIcon());
        QVERIFY(rig.waitForRefresh(patience(60000)));
        DeviceStatusInterfaceObject *amplifier = rig.amplifier();
        QVERIFY(amplifier);
        QCOMPARE(amplifier->getRefreshDeadline(), ShortDeadlineMs);
        QVERIFY2(clock.elapsed() > ShortDeadlineMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.rest.requestCount(), 4);
        QCOMPARE(amplifier->getDeviceConnectionStatusForUI(), QString("Connected"));
        const QStringList texts = shownTexts(rig.item(QStringLiteral("vxqCard")));
        QVERIFY2(texts.contains("Connected - 1"), qPrintable(texts.join('|')));
    }
};

VANTOR_TEST_MAIN(TestDashboardReopen)
#include "tst_DashboardReopen.moc"
