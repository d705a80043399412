// The device status dashboard in the whole application: the main window runs
// the demo, whose design holds a loudspeaker array (the simulator's UDP
// array) and a networked amplifier (the simulator's REST side and stream on
// port 80 of its own loopback address). The dashboard is opened through the
// tool bar's icon and driven by clicks on its own QML items; what it shows
// and what reaches the wire are checked against the simulators, which run
// in a thread of their own: the application's time-outs run while the test's
// thread is busy, and the simulators answer meanwhile.

#include "AllowedWarnings.h"
#include "DemoArchiveBuilder.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ItemClick.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "SceneGeometry.h"
#include "ServerThread.h"
#include "SimAmplifierRest.h"
#include "SimAmplifierStream.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "DeviceStatus/DQmlDeviceStatusDialog.h"
#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VModeManager.h"
#include "Views/VQmlFrame.h"

#include <QElapsedTimer>
#include <QHttpServer>
#include <QPieSeries>
#include <QPieSlice>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QHostAddress AmplifierAddress(QStringLiteral("127.0.0.84"));
// The dashboard's periods, shorter than the application's 10 s auto-refresh
// and 6 s reboot follow-up (which the dashboard's own test pins): the
// timing is checked against these, in the application's own wiring.
const DQmlDeviceStatusDialog::Periods ShortPeriods{800, 1200};
constexpr quint16 AmplifierPort = 80;
// The least height of a legible text, in device pixels.
constexpr qreal LeastTextPixels = 8.0;

// Saves what the window shows when VANTOR_GRAB_DIR names a folder (to look
// at the screens by hand).
void grabTo(QQuickWindow *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("VANTOR_GRAB_DIR");
    if (!folder.isEmpty() && window)
        window->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool centreShown(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return centre.y() > 0 && centre.y() < window->height();
}

// Turns the mouse wheel over the page until `shown()` holds. The next turn
// comes as soon as the page has moved from the last and stopped; a turn that
// moves nothing (the page not laid out yet, or at its end) is followed by
// another after half a second.
template <typename Shown> bool scrollUntil(QQuickWindow *window, QQuickItem *page, Shown shown)
{
    if (!window || !page)
        return false;
    for (int turn = 0; turn < 40 && !shown(); ++turn) {
        const qreal from = page->property("contentY").toReal();
        const auto movedAndStopped = [page, from, &shown]() {
            return shown() ||
                   (!page->property("moving").toBool() && page->property("contentY").toReal() != from);
        };
        // Beside the cards: a chart would take the wheel.
        const QPointF at = page->mapToScene(QPointF(4, page->height() / 2.0));
        QWheelEvent wheel(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // A page takes one turn per moment in time.
        wheel.setTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
        QGuiApplication::sendEvent(window, &wheel);
        if (!QTest::qWaitFor(movedAndStopped, 500))
            continue; // nothing moved: turn again
    }
    return QTest::qWaitFor(shown, patience(30000));
}

// Scrolls until the item's centre is in the window.
bool scrollIntoView(QQuickWindow *window, QQuickItem *page, QQuickItem *item)
{
    return item && scrollUntil(window, page, [window, item]() { return centreShown(window, item); });
}

// The demo with its processor and array on the simulator and its amplifier
// on the amplifier's own address.
bool installDemo(quint16 tcpPort, quint16 udpPort, const QString &skin)
{
    DemoArchiveBuilder builder;
    builder.replace(QStringLiteral("<skin>Light</skin>"), QStringLiteral("<skin>%1</skin>").arg(skin));
    DemoOnSimulator::pointAt(builder, tcpPort);
    builder.replace(QStringLiteral("\"49494\""), QStringLiteral("\"%1\"").arg(udpPort));
    builder.replace(QStringLiteral("<Property name=\"deviceType\" value=\"VXQ-8\" />\n"
                                   "      <Property name=\"ipAddress\" value=\"127.0.0.1\" />"),
                    QStringLiteral("<Property name=\"deviceType\" value=\"VXQ-8\" />\n"
                                   "      <Property name=\"ipAddress\" value=\"%1\" />")
                        .arg(AmplifierAddress.toString()));
    return DemoOnSimulator::install(builder);
}

void setPollingSwitch(bool on)
{
    USettings::setValue(USettings::Store::Dashboard, QString::fromLatin1(USettings::KeyDashboardPolling), on);
}

struct Rig;
QQuickItem *shownCard(const Rig &rig);

// The simulated processor and array, and the amplifier's REST side and
// stream on one port: made, run and ended in the simulators' thread.
struct Simulators
{
    DeviceSimulator sim;
    QHttpServer ampServer;
    SimAmplifierRest rest;
    std::unique_ptr<SimAmplifierStream> stream;
};

// The simulators and the application on the demo.
struct Rig
{
    bool start(const QString &skin = QStringLiteral("Light"))
    {
        struct Started
        {
            bool simulator = false;
            bool amplifier = false;
            quint16 tcpPort = 0;
            quint16 udpPort = 0;
        };
        const Started started = simulators.call([](Simulators &s) {
            Started result;
            result.simulator = s.sim.start();
            if (!result.simulator)
                return result;
            s.sim.array().loadTypicalValues();
            s.rest.install(&s.ampServer);
            s.stream = std::make_unique<SimAmplifierStream>(&s.sim.log());
            result.amplifier =
                s.stream->listenWith(&s.ampServer, AmplifierAddress, AmplifierPort) == AmplifierPort;
            result.tcpPort = s.sim.tcpPort();
            result.udpPort = s.sim.udpPort();
            return result;
        });
        ampBound = started.amplifier;
        return started.simulator && installDemo(started.tcpPort, started.udpPort, skin);
    }

    // What the simulators saw, read in their thread.
    int logCount(const QByteArray &command)
    {
        return simulators.call([command](Simulators &s) { return s.sim.log().count(command); });
    }
    int arrayFetches() { return logCount("ARRAY"); }
    int rebootCount()
    {
        return simulators.call([](Simulators &s) { return s.sim.array().rebootCount(); });
    }
    int restRequestCount()
    {
        return simulators.call([](Simulators &s) { return s.rest.requestCount(); });
    }
    QList<SimLogEntry> entriesOf(const QByteArray &command)
    {
        return simulators.call([command](Simulators &s) { return s.sim.log().entriesOf(command); });
    }
    SimCommandLog *log()
    {
        return simulators.call([](Simulators &s) { return &s.sim.log(); });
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

    // Opens the dashboard with the tool bar's icon and waits for the first
    // refresh to end.
    bool openDashboard()
    {
        QQuickItem *icon = findItemInTrees(view()->rootObject(), QStringLiteral("dashboardIcon"));
        if (!QTest::qWaitFor([icon]() { return icon && icon->isVisible(); }, patience(30000)))
            return false;
        if (!click(view(), icon))
            return false;
        return QTest::qWaitFor([this]() { return dashboard() != nullptr; }, patience(30000)) &&
               waitForRefresh();
    }

    bool waitForRefresh()
    {
        return QTest::qWaitFor([this]() { return dialog()->isOpen() && !dialog()->getIsReloading(); },
                               patience(30000));
    }

    // The page stack has ended its transition (it takes no input during one).
    bool waitForStack() const
    {
        return QTest::qWaitFor(
            [this]() {
                QQuickItem *stack = item(QStringLiteral("dashboardStack"));
                return stack && !stack->property("busy").toBool();
            },
            patience(30000));
    }

    DeviceStatusInterfaceObject *device(int type) const
    {
        for (DeviceStatusInterfaceObject *device : dialog()->getDeviceList()) {
            if (device->getDeviceType() == type)
                return device;
        }
        return nullptr;
    }

    ServerThread<Simulators> simulators;
    bool ampBound = false;
    std::unique_ptr<MainWindow> window;
};

// Every text shown under the item.
void collectShownTexts(QQuickItem *item, QList<QQuickItem *> &texts)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty())
        texts.append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectShownTexts(child, texts);
}

// The first device card of the detail page's list.
QQuickItem *shownCard(const Rig &rig)
{
    QQuickItem *list = rig.item(QStringLiteral("deviceList"));
    if (!list || !list->isVisible())
        return nullptr;
    QQuickItem *header = findItemInTrees(list, QStringLiteral("cardHeader"));
    // The header sits in the card's column, in the card.
    return header && header->parentItem() ? header->parentItem()->parentItem() : nullptr;
}

} // namespace

// The amplifier is served on port 80, as the application reads it. CTest runs
// the test in a network namespace of its own (tests/run-in-netns.sh), where
// any user may bind it; the test never skips.
#define START_RIG(rig, ...)                                                                                  \
    do {                                                                                                     \
        QVERIFY((rig).start(__VA_ARGS__));                                                                   \
        QVERIFY2((rig).ampBound, "port 80 of 127.0.0.84 could not be bound: run the test through ctest");    \
    } while (false)

class TestDashboardEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Every text the dashboard shows is whole, between its sides and at
    // least 8 device pixels high; `texts` gets the texts looked at.
    static QStringList textFaults(const Rig &rig, qreal ratio, QList<QQuickItem *> *texts)
    {
        QStringList faults;
        const QRectF view(QPointF(0, 0), QSizeF(rig.view()->size()));
        const QRectF dashboard = sceneRectOf(rig.dashboard()).intersected(view);
        collectShownTexts(rig.dashboard(), *texts);
        for (const QQuickItem *text : std::as_const(*texts)) {
            const QString shown = text->property("text").toString();
            const QRectF painted = paintedTextRect(text);
            if (text->property("truncated").toBool())
                faults << QStringLiteral("\"%1\" is cut short").arg(shown);
            if (painted.left() < dashboard.left() - 0.5 || painted.right() > dashboard.right() + 0.5)
                faults << QStringLiteral("\"%1\" (%2) runs out of the dashboard's sides (%3)")
                              .arg(shown, describeRect(painted), describeRect(dashboard));
            if (painted.height() * ratio < LeastTextPixels)
                faults << QStringLiteral("\"%1\" is %2 device pixels high")
                              .arg(shown)
                              .arg(painted.height() * ratio);
        }
        return faults;
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }
    void cleanupTestCase()
    {
        DQmlDeviceStatusDialog::setDefaultPeriods({});
        DemoOnSimulator::tearDownTestCase();
    }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qml|QML|\\.qml")));
        setPollingSwitch(false);
        DQmlDeviceStatusDialog::setDefaultPeriods(ShortPeriods);
    }
    void cleanup()
    {
        setPollingSwitch(false);
        DemoOnSimulator::removeDesigns();
        UScreenMetrics::pinResolution(100.0f);
    }

    // At the resolution and the device pixel ratio the screen gives (ctest
    // runs it at 1, 1.5 and 2, see tst_DashboardEndToEnd.cmake), where the
    // window keeps its physical size: the dashboard shows what it shows at
    // ratio 1, every text whole, legible and between its sides, the first
    // card's legend on the page as it opens and the second's once scrolled
    // to, then the amplifiers' page with its rows, in both skins.
    void wholeDashboardShowsAtTheScreensRatio_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::newRow("Light") << "Light";
        QTest::newRow("Dark") << "Dark";
    }

    void wholeDashboardShowsAtTheScreensRatio()
    {
        QFETCH(QString, skin);
        const QSize screen = UScreenMetrics::primaryScreenSize();
        UScreenMetrics::unpin();
        UScreenMetrics::pinPrimaryScreenSize(screen);
        Rig rig;
        START_RIG(rig, skin);
        QVERIFY(rig.openWindow());
        QVERIFY(rig.openDashboard());
        QVERIFY(rig.waitForStack());
        QVERIFY(DemoOnSimulator::settle(rig.view()));
        QQuickItem *page = rig.item("familyPage");
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->property("moving").toBool(), patience());
        const qreal ratio = rig.view()->effectiveDevicePixelRatio();
        qInfo() << "device pixel ratio" << ratio << "view" << rig.view()->size();
        grabTo(rig.view(), QStringLiteral("%1-%2-families").arg(ratio).arg(skin));

        const QRectF view(QPointF(0, 0), QSizeF(rig.view()->size()));
        QList<QQuickItem *> texts;
        QStringList faults = textFaults(rig, ratio, &texts);
        // Each card's legend comes into view on the page, whole, as the
        // first one is at ratio 1 without scrolling.
        for (const char *name : {"ka24Card", "vxqCard"}) {
            QQuickItem *card = rig.item(name);
            QList<QQuickItem *> cardTexts;
            if (card)
                collectShownTexts(card, cardTexts);
            const auto legend =
                std::find_if(cardTexts.cbegin(), cardTexts.cend(), [](const QQuickItem *text) {
                    return text->property("text").toString() == QLatin1String("Connected - 1");
                });
            if (legend == cardTexts.cend()) {
                faults << QStringLiteral("%1 shows no legend line").arg(QLatin1String(name));
                continue;
            }
            // The page's own shown part: its top is the top bar's bottom.
            const auto onPage = [&]() {
                const QRectF shownPage = sceneRectOf(page).intersected(view).adjusted(-0.5, -0.5, 0.5, 0.5);
                return shownPage.contains(paintedTextRect(*legend));
            };
            if (QLatin1String(name) != QLatin1String("ka24Card"))
                scrollUntil(rig.view(), page, onPage);
            if (!onPage())
                faults << QStringLiteral("the legend of %1 (%2) does not show on the page")
                              .arg(QLatin1String(name), describeRect(paintedTextRect(*legend)));
        }

        // The amplifiers' page, with the rows of the amplifier: its card
        // scrolled to (the legend's check above may not have).
        QVERIFY(scrollIntoView(rig.view(), page, rig.item("vxqCard")));
        QTRY_VERIFY_WITH_TIMEOUT(!page->property("moving").toBool(), patience());
        QVERIFY(click(rig.view(), rig.item("vxqCard")));
        QTRY_VERIFY_WITH_TIMEOUT(shownCard(rig), patience(30000));
        QVERIFY(rig.waitForStack());
        QVERIFY(click(rig.view(), findItemInTrees(shownCard(rig), "cardHeader")));
        QTRY_VERIFY_WITH_TIMEOUT(findItemInTrees(shownCard(rig), "cardRows")->isVisible(), patience());
        QVERIFY(DemoOnSimulator::settle(rig.view()));
        grabTo(rig.view(), QStringLiteral("%1-%2-amplifiers").arg(ratio).arg(skin));
        QList<QQuickItem *> detailTexts;
        faults << textFaults(rig, ratio, &detailTexts);

        for (const QString &fault : std::as_const(faults))
            qInfo().noquote() << "FAULT" << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
        QVERIFY(texts.size() >= 10);
        QVERIFY(detailTexts.size() >= 10);
    }

    // Both family cards with their doughnuts, then each family's detail page
    // with the rows the simulators' values give, in both skins.
    void cardsSlicesAndRowsShowTheSimulators_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QColor>("barColour");
        QTest::newRow("Light") << "Light" << QColor("#F3F3F3");
        QTest::newRow("Dark") << "Dark" << QColor("#5D6061");
    }

    void cardsSlicesAndRowsShowTheSimulators()
    {
        QFETCH(QString, skin);
        QFETCH(QColor, barColour);
        Rig rig;
        START_RIG(rig, skin);
        QVERIFY(rig.openWindow());
        QVERIFY(rig.openDashboard());
        QCOMPARE(VModeManager::instance()->getObject(), rig.dashboard());
        QCOMPARE(rig.item("dashboardTopBar")->property("color").value<QColor>(), barColour);

        DeviceStatusInterfaceObject *array = rig.device(DeviceStatusInterfaceObject::DeviceTypeKA24);
        DeviceStatusInterfaceObject *amplifier = rig.device(DeviceStatusInterfaceObject::DeviceTypeVXQ);
        QVERIFY(array && amplifier);
        QCOMPARE(array->getDeviceConnectionStatusForUI(), QString("Connected"));
        QCOMPARE(amplifier->getDeviceConnectionStatusForUI(), QString("Connected"));
        QVERIFY(rig.restRequestCount() >= 4);

        const struct
        {
            const char *card;
            const char *count;
        } families[] = {{"ka24Card", "1 arrays discovered"}, {"vxqCard", "1 amps discovered"}};
        for (const auto &family : families) {
            QQuickItem *card = rig.item(family.card);
            QVERIFY2(card && card->isVisible(), family.card);
            QCOMPARE(findItemInTrees(card, "countText")->property("text").toString(), QString(family.count));
            QAbstractSeries *series = nullptr;
            QVERIFY(QMetaObject::invokeMethod(findItemInTrees(card, "statusChart"), "series",
                                              Q_RETURN_ARG(QAbstractSeries *, series), Q_ARG(int, 0)));
            auto *pie = qobject_cast<QPieSeries *>(series);
            QVERIFY(pie);
            QCOMPARE(pie->holeSize(), 0.5);
            QCOMPARE(pie->count(), 1);
            QCOMPARE(pie->slices().at(0)->label(), QString("Connected - 1"));
            QCOMPARE(pie->slices().at(0)->value(), 1.0);
            QCOMPARE(pie->slices().at(0)->color(), QColor("#009944"));
            QVERIFY(shownTexts(card).contains("Connected - 1"));
        }

        grabTo(rig.view(), skin + "-families");
        // The array's card in the list layout (the demo window is not wider
        // than 768); a click on its header shows its rows.
        QVERIFY(click(rig.view(), rig.item("ka24Card")));
        QTRY_VERIFY_WITH_TIMEOUT(shownCard(rig), patience(30000));
        QVERIFY(rig.waitForStack());
        QCOMPARE(rig.item("dashboardTitle")->property("text").toString(), QString("KA24 Details"));
        QCOMPARE(rig.item("closeButton")->property("text").toString(), QString("Back"));
        QCOMPARE(rig.item("deviceList")->property("count").toInt(), 1);
        QVERIFY(findItemInTrees(shownCard(rig), "rebootButton")->isVisible());
        QVERIFY(!findItemInTrees(shownCard(rig), "cardRows")->isVisible());
        QVERIFY(click(rig.view(), findItemInTrees(shownCard(rig), "cardHeader")));
        QTRY_VERIFY_WITH_TIMEOUT(findItemInTrees(shownCard(rig), "cardRows")->isVisible(), patience());
        grabTo(rig.view(), skin + "-arrays");
        QStringList texts = shownTexts(shownCard(rig));
        for (const char *expected :
             {"Demo Array", "127.0.0.1", "Module Count: 3", "Connected", "Firmware Version", "1.62",
              "Currently Active Preset", "Main Hall", "Module 1 Temperature", "44C / 111.2F",
              "Backup strategy Input Mode", "Signal presence"})
            QVERIFY2(texts.contains(expected), qPrintable(QString(expected) + " in " + texts.join('|')));
        auto *rows = findItemInTrees(findItemInTrees(shownCard(rig), "cardRows"), "featureRows");
        QVERIFY(rows);
        QCOMPARE(rows->property("count").toInt(), array->getSortedDisplayItemList().size());

        // Back to the families, then the amplifier's rows: no Reboot for it.
        QVERIFY(click(rig.view(), rig.item("closeButton")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.item("closeButton")->property("text").toString(), QString("Close"),
                                  patience());
        QVERIFY(rig.waitForStack());
        QVERIFY(scrollIntoView(rig.view(), rig.item("familyPage"), rig.item("vxqCard")));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.item("familyPage")->property("moving").toBool(), patience());
        QVERIFY(click(rig.view(), rig.item("vxqCard")));
        QTRY_VERIFY_WITH_TIMEOUT(shownCard(rig), patience(30000));
        QVERIFY(rig.waitForStack());
        QCOMPARE(rig.item("dashboardTitle")->property("text").toString(), QString("VXQ Details"));
        QVERIFY(!findItemInTrees(shownCard(rig), "rebootButton")->isVisible());
        QVERIFY(click(rig.view(), findItemInTrees(shownCard(rig), "cardHeader")));
        QTRY_VERIFY_WITH_TIMEOUT(findItemInTrees(shownCard(rig), "cardRows")->isVisible(), patience());
        grabTo(rig.view(), skin + "-amplifiers");
        texts = shownTexts(shownCard(rig));
        for (const char *expected :
             {"Demo Amplifier", "127.0.0.84", "Standby Status", "Amp Temp. CH 1 and CH 2", "40C / 104F",
              "42C / 107.6F", "Output Channel: 1", "Output Channel: 4"})
            QVERIFY2(texts.contains(expected), qPrintable(QString(expected) + " in " + texts.join('|')));

        QVERIFY(click(rig.view(), rig.item("closeButton")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.item("closeButton")->property("text").toString(), QString("Close"),
                                  patience());
        QVERIFY(rig.waitForStack());
        QVERIFY(click(rig.view(), rig.item("closeButton")));
        QVERIFY(!rig.dialog()->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!VModeManager::instance()->getObject(), patience());
    }

    // Held for a second, the popup sends one reboot; pressing again or
    // holding on sends nothing more. The next refresh follows the follow-up
    // period (6 s in the application) after the answer.
    void confirmedRebootSendsOneRequestAndRefreshesSixSecondsLater()
    {
        Rig rig;
        START_RIG(rig);
        QVERIFY(rig.openWindow());
        QVERIFY(rig.openDashboard());
        QCOMPARE(rig.dialog()->rebootRefreshDelay(), ShortPeriods.rebootRefreshMs);
        QVERIFY(click(rig.view(), rig.item("ka24Card")));
        QTRY_VERIFY_WITH_TIMEOUT(
            shownCard(rig) && findItemInTrees(shownCard(rig), "rebootButton")->isVisible(), patience(30000));
        QVERIFY(rig.waitForStack());
        QVERIFY(click(rig.view(), findItemInTrees(shownCard(rig), "rebootButton")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.item("holdButton"), patience());
        QVERIFY(rig.dialog()->getIsRebootDialogOpen());
        QQuickItem *popup = rig.item("rebootPopup");
        QPointer<QQuickItem> guard = popup;
        const QStringList texts = shownTexts(popup);
        QVERIFY(texts.contains("Reboot Demo Array"));
        QVERIFY(texts.contains("Are you sure you want to reboot Demo Array with IP address: 127.0.0.1?"));

        // A short press sends nothing.
        QQuickItem *hold = rig.item("holdButton");
        QVERIFY(click(rig.view(), hold));
        QTRY_VERIFY_WITH_TIMEOUT(!popup->findChild<QObject *>("holdTimer")->property("running").toBool(),
                                 patience());

        QSignalSpy rebooted(rig.dialog(), &DQmlDeviceStatusDialog::deviceRebootedSuccessfully);
        const int fetchesBefore = rig.arrayFetches();
        const QPoint centre = hold->mapToScene(QPointF(hold->width() / 2, hold->height() / 2)).toPoint();
        QTest::mousePress(rig.view(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_COMPARE_WITH_TIMEOUT(rebooted.count(), 1, patience(30000));
        QCOMPARE(rig.rebootCount(), 1);
        QCOMPARE(hold->property("text").toString(), QString("Reboot command sent, please wait"));
        QVERIFY(!hold->isEnabled());
        // Held on, released and pressed again: nothing more is sent.
        QTest::mouseRelease(rig.view(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mousePress(rig.view(), Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, patience(30000)); // closes 2 s after the answer
        QTest::mouseRelease(rig.view(), Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(!rig.dialog()->getIsRebootDialogOpen());
        QCOMPARE(rig.rebootCount(), 1);
        QCOMPARE(rig.logCount("REBOOT"), 1);

        // The follow-up refresh reaches the array one follow-up period after
        // the reboot (a coarse timer: within 5 %).
        QTRY_VERIFY_WITH_TIMEOUT(rig.arrayFetches() > fetchesBefore, patience(30000));
        const qint64 rebootAt = rig.entriesOf("REBOOT").first().elapsedMs;
        const qint64 fetchAt = rig.entriesOf("ARRAY").at(fetchesBefore).elapsedMs;
        const int followUp = ShortPeriods.rebootRefreshMs;
        QVERIFY2(fetchAt - rebootAt >= followUp * 95 / 100 && fetchAt - rebootAt < followUp + patience(30000),
                 qPrintable(QString::number(fetchAt - rebootAt)));
        QVERIFY(rig.waitForRefresh());
        QCOMPARE(rig.rebootCount(), 1);
    }

    // Closed within the 6 s after a reboot answer and opened again: the new
    // opening refreshes at once, nothing of the old one is left pending, and
    // the old follow-up never comes.
    void closeWithinTheFollowUpAndReopen()
    {
        // The application's own periods: the closing must come within the
        // follow-up, which this test never waits for.
        DQmlDeviceStatusDialog::setDefaultPeriods({});
        Rig rig;
        START_RIG(rig);
        QVERIFY(rig.openWindow());
        QVERIFY(rig.openDashboard());
        QQuickItem *ka24 = rig.item("ka24Card");
        QVERIFY(click(rig.view(), ka24));
        QTRY_VERIFY_WITH_TIMEOUT(
            shownCard(rig) && findItemInTrees(shownCard(rig), "rebootButton")->isVisible(), patience(30000));
        QVERIFY(rig.waitForStack());
        QVERIFY(click(rig.view(), findItemInTrees(shownCard(rig), "rebootButton")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.item("holdButton"), patience());
        QSignalSpy rebooted(rig.dialog(), &DQmlDeviceStatusDialog::deviceRebootedSuccessfully);
        QQuickItem *hold = rig.item("holdButton");
        const QPoint centre = hold->mapToScene(QPointF(hold->width() / 2, hold->height() / 2)).toPoint();
        QTest::mousePress(rig.view(), Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(rebooted.wait(patience(30000)));
        QTest::mouseRelease(rig.view(), Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(rig.dialog()->isRebootRefreshPending());

        // Close at once: the popup through its shade, then Back and Close.
        QPointer<QQuickItem> dashboard = rig.dashboard();
        QPointer<QQuickItem> popup = rig.item("rebootPopup");
        QVERIFY(clickAt(rig.view(), rig.item("rebootPopupShade"), QPointF(4, 4)));
        QTRY_VERIFY_WITH_TIMEOUT(!popup, patience());
        QVERIFY(!rig.dialog()->getIsRebootDialogOpen());
        QVERIFY(click(rig.view(), rig.item("closeButton")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.item("closeButton")->property("text").toString(), QString("Close"),
                                  patience());
        QVERIFY(rig.waitForStack());
        QVERIFY(click(rig.view(), rig.item("closeButton")));
        QVERIFY(!rig.dialog()->isOpen());
        QVERIFY(!rig.dialog()->isRebootRefreshPending());
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard, patience());
        const int fetchesBefore = rig.arrayFetches();

        QVERIFY(rig.openDashboard());
        QCOMPARE(rig.arrayFetches(), fetchesBefore + 1);
        QVERIFY(!rig.dialog()->isRebootRefreshPending());
        QVERIFY(!rig.dialog()->getIsRebootDialogOpen());
        QVERIFY(rig.item("refreshButton")->isVisible());
        QVERIFY(rig.item("lastUpdatedLabel")->property("text").toString().startsWith("Last updated at: "));
        QCOMPARE(rig.rebootCount(), 1);
    }

    // With the stored switch on, every completed refresh is followed by the
    // next one an auto-refresh period (10 s in the application) later; with
    // it off there is none.
    void autoRefreshEveryTenSeconds()
    {
        setPollingSwitch(true);
        Rig rig;
        START_RIG(rig);
        QVERIFY(rig.openWindow());
        QSignalSpy completed(rig.window->getModel()->getStatusDialog(),
                             &DQmlDeviceStatusDialog::deviceListReloadingCompleted);
        // Each completed refresh is followed by the next one's first request
        // one period later (a coarse timer: within 5 %). Both are timed as
        // they happen, the opening's refresh included.
        QElapsedTimer clock;
        clock.start();
        qint64 completedAt = -1;
        QList<qint64> fetchedAt;
        connect(rig.dialog(), &DQmlDeviceStatusDialog::deviceListReloadingCompleted, this,
                [&]() { completedAt = clock.elapsed(); });
        connect(rig.log(), &SimCommandLog::commandLogged, this, [&](const QByteArray &command) {
            if (command == "ARRAY")
                fetchedAt.append(clock.elapsed());
        });
        QVERIFY(rig.openDashboard());
        QCOMPARE(rig.dialog()->pollingInterval(), ShortPeriods.pollingMs);
        QVERIFY(rig.dialog()->isPollingTimerActive());
        QVERIFY(completedAt >= 0);
        for (int round = 0; round < 2; ++round) {
            const qint64 previousCompletion = completedAt;
            // The first request after the completion (a late reply may bring a resend).
            const auto firstAfter = [&]() {
                for (qint64 at : qAsConst(fetchedAt)) {
                    if (at >= previousCompletion)
                        return at;
                }
                return qint64(-1);
            };
            QTRY_VERIFY_WITH_TIMEOUT(firstAfter() >= 0, patience(30000));
            const qint64 wait = firstAfter() - previousCompletion;
            const int period = ShortPeriods.pollingMs;
            QVERIFY2(wait >= period * 95 / 100 && wait < period + patience(30000),
                     qPrintable(QString::number(wait)));
            QVERIFY(rig.waitForRefresh());
            QVERIFY(rig.dialog()->isPollingTimerActive());
        }
        QVERIFY(completed.count() >= 3);

        // Switched off, the running wait ends the polling.
        setPollingSwitch(false);
        const int fetches = rig.arrayFetches();
        QTRY_VERIFY_WITH_TIMEOUT(rig.arrayFetches() > fetches, patience(30000));
        QVERIFY(rig.waitForRefresh());
        QVERIFY(!rig.dialog()->isPollingTimerActive());
    }

    // Opening, closing and opening again leaves nothing behind (the sanitizer
    // build checks the memory at exit) and never a stuck refresh.
    void openCloseOpen()
    {
        Rig rig;
        START_RIG(rig);
        QVERIFY(rig.openWindow());
        for (int round = 0; round < 3; ++round) {
            QVERIFY(rig.openDashboard());
            QPointer<QQuickItem> dashboard = rig.dashboard();
            QVERIFY(click(rig.view(), rig.item("closeButton")));
            QTRY_VERIFY_WITH_TIMEOUT(!dashboard, patience());
            QVERIFY(!rig.dialog()->isOpen());
            QVERIFY(!rig.dialog()->getIsReloading());
            QVERIFY(!VModeManager::instance()->getObject());
        }
        // Closed in the middle of a refresh, then opened again.
        QQuickItem *icon = findItemInTrees(rig.view()->rootObject(), QStringLiteral("dashboardIcon"));
        QVERIFY(click(rig.view(), icon));
        QTRY_VERIFY_WITH_TIMEOUT(rig.dashboard(), patience());
        QVERIFY(rig.dialog()->getIsReloading());
        rig.dialog()->closeDeviceStatusDialog();
        QVERIFY(!rig.dialog()->getIsReloading());
        QVERIFY(rig.openDashboard());
        rig.window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

VANTOR_TEST_MAIN(TestDashboardEndToEnd)
#include "tst_DashboardEndToEnd.moc"
