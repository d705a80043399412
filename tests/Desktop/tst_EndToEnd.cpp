// The whole application over loopback: the main window starts the model on a
// demo archive whose processor is the device simulator on 127.0.0.1, polls the
// panel, carries a press on the panel to the wire and a pushed value to the
// widget, and follows the device going away. Opening, closing and opening
// again must leave nothing behind (the sanitizer build checks the memory).

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "LoopClock.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Interface/ITcpClient.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void collectButtons(QQuickItem *item, QList<WButton *> &buttons)
{
    if (!item)
        return;
    if (auto *button = qobject_cast<WButton *>(item))
        buttons.append(button);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectButtons(child, buttons);
}

// The demo's one device button, "Program Mute".
WButton *muteButton(VQmlFrame *view)
{
    QList<WButton *> buttons;
    collectButtons(view ? view->rootObject() : nullptr, buttons);
    for (WButton *button : buttons) {
        if (button->getNode())
            return button;
    }
    return nullptr;
}

const QByteArray ProgramQuery = "GA\"Program\">2";
// The demo's first panel subscribes to this many values (its mute button's
// among them); they are made one after another, not all at once.
constexpr int DemoSubscriptions = 2;
// One probe is sent at most this often: once, and resent by the transport
// when its answer is late (on a loaded machine).
constexpr int ProbeSends = 3;

// Commands the device received after its probe number `probe` (from 0).
int commandsAfterProbe(DeviceSimulator &sim, int probe)
{
    const QList<QByteArray> commands = sim.log().commands();
    int seen = 0;
    for (int i = 0; i < commands.size(); ++i) {
        if (commands.at(i) == "SUB" && seen++ == probe)
            return int(commands.size()) - i - 1;
    }
    return 0;
}

QByteArray subscriptionOf(const QByteArray &query)
{
    return "SUB \"" + query + '"';
}

// The commands the simulator received from the given index on.
QList<QByteArray> commandsFrom(DeviceSimulator &sim, int first)
{
    return sim.log().commands(QStringLiteral("tcp")).mid(first);
}

QSet<QByteArray> subscriptionsIn(const QList<QByteArray> &commands)
{
    QSet<QByteArray> subscriptions;
    for (const QByteArray &command : commands) {
        if (command.startsWith("SUB \""))
            subscriptions.insert(command);
    }
    return subscriptions;
}

// The connection indicator's image path names the given state's picture,
// and that picture, loaded from the built-in resources, is mostly that colour.
bool indicatorIs(const QVariant &path, const char *state, Qt::GlobalColor colour)
{
    const QString text = path.toString();
    if (!text.endsWith(QStringLiteral("/indicator_%1.png").arg(QLatin1String(state))))
        return false;
    const qsizetype images = text.indexOf(QStringLiteral("images/"));
    const QImage image(QLatin1Char(':') + (images < 0 ? text : text.mid(images - 1)));
    if (image.isNull())
        return false;
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    const int wanted = colour == Qt::red ? centre.red() : centre.green();
    const int other = colour == Qt::red ? centre.green() : centre.red();
    return centre.alpha() > 128 && wanted > 2 * other && wanted > 100;
}

int setCommands(DeviceSimulator &sim)
{
    int count = 0;
    const auto commands = sim.log().commands(QStringLiteral("tcp"));
    for (const QByteArray &command : commands) {
        if (command.startsWith("SA ") || command.startsWith("S "))
            ++count;
    }
    return count;
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // A polled device's values arrive sooner, by the same walk.
    void initTestCase() { DemoOnSimulator::setUpTestCase(DemoOnSimulator::ShortPollingTickMs); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void panelRunsAgainstTheSimulator_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::newRow("device takes subscriptions") << true;
        QTest::newRow("device is polled") << false;
    }

    void panelRunsAgainstTheSimulator()
    {
        QFETCH(bool, subscriptions);
        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(subscriptions);
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QVERIFY(model);

        // The probe follows the connection.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("SUB") >= 1, patience());

        // The shown panel's device button: subscribed once, or polled on the walk again and again.
        const QByteArray query = "GA\"Program\">2";
        if (subscriptions) {
            QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("SUB \"" + query + "\""), 1, patience());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(query) >= 3, patience());
        }

        WButton *button = muteButton(window.getView());
        QVERIFY(button);
        QTRY_COMPARE_WITH_TIMEOUT(model->getInterfaceProperty("connectInd").isValid(), true, patience());

        // A value the device pushes (or answers the next poll with) reaches the widget.
        QVERIFY(!button->isChecked());
        QVERIFY(sim.processor().setValue(query, "1"));
        QTRY_VERIFY_WITH_TIMEOUT(button->isChecked(), patience());

        // A press on the panel, delivered to the view window, reaches the wire.
        const int setsBefore = setCommands(sim);
        auto *item = qobject_cast<QQuickItem *>(button->getWidget());
        QVERIFY(item);
        QVERIFY(item->width() > 0 && item->height() > 0);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(setCommands(sim) > setsBefore, patience());

        // The device goes away: the indicator turns from green to red.
        QTRY_VERIFY_WITH_TIMEOUT(indicatorIs(model->getInterfaceProperty("connectInd"), "grn", Qt::green),
                                 patience());
        const QVariant green = model->getInterfaceProperty("connectInd");
        sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(model->getInterfaceProperty("connectInd") != green, patience());
        const QVariant lost = model->getInterfaceProperty("connectInd");
        QVERIFY2(indicatorIs(lost, "red", Qt::red), qPrintable(lost.toString()));
    }

    // The device drops the connection (closed or reset) and takes it back:
    // the model's offline handling makes the transport forget what it knew,
    // so the new connection starts with the probe and every subscription is
    // made again; a device without subscriptions is probed, then polled.
    void reconnectProbesAndSubscribesAgain_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::addColumn<bool>("reset");
        QTest::newRow("subscriptions, closed") << true << false;
        QTest::newRow("subscriptions, reset") << true << true;
        QTest::newRow("polled, closed") << false << false;
        QTest::newRow("polled, reset") << false << true;
    }

    void reconnectProbesAndSubscribesAgain()
    {
        QFETCH(bool, subscriptions);
        QFETCH(bool, reset);
        // The reconnect period, shortened for every transport the application
        // makes (the transport's own test pins the real 1.5 s).
        ITcpClient::setDefaultRetryInterval(300);
        const auto restore = qScopeGuard([] { ITcpClient::setDefaultRetryInterval(0); });
        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(subscriptions);
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));
        MainWindow window;
        window.show();
        MModel *model = window.getModel();
        QVERIFY(model);

        if (subscriptions)
            QTRY_COMPARE_WITH_TIMEOUT(sim.log().count(subscriptionOf(ProgramQuery)), 1, patience());
        else
            QTRY_VERIFY_WITH_TIMEOUT(sim.log().count(ProgramQuery) >= 2, patience());
        // One probe on the first connection (a loaded machine may let the
        // first connect time out, which makes a second connection; a slow
        // answer brings the transport's resends of the same probe).
        const QList<SimLogEntry> firstEntries = sim.log().entries();
        QVERIFY(!firstEntries.isEmpty());
        int probesOnFirst = 0;
        for (const SimLogEntry &entry : firstEntries)
            probesOnFirst += entry.peerPort == firstEntries.first().peerPort && entry.command == "SUB";
        QVERIFY2(probesOnFirst >= 1 && probesOnFirst <= ProbeSends,
                 qPrintable(QString::number(probesOnFirst)));
        QTRY_VERIFY_WITH_TIMEOUT(model->getInterfaceProperty("connectInd").isValid(), patience());
        const QVariant connected = model->getInterfaceProperty("connectInd");
        // Every subscription of the first connection is made before it drops.
        if (subscriptions) {
            QTRY_COMPARE_WITH_TIMEOUT(sim.processor().subscriptionCount(), DemoSubscriptions, patience());
            QTRY_COMPARE_WITH_TIMEOUT(subscriptionsIn(commandsFrom(sim, 0)).size(), DemoSubscriptions,
                                      patience());
        }
        const int dropAt = sim.log().size();
        const QSet<QByteArray> subscribedBefore = subscriptionsIn(commandsFrom(sim, 0));

        sim.tcp().disconnectClients(reset);
        QTRY_VERIFY_WITH_TIMEOUT(model->getInterfaceProperty("connectInd") != connected, patience());
        QTRY_COMPARE_WITH_TIMEOUT(model->getInterfaceProperty("connectInd"), connected, patience());

        // The new connection starts with the probe, and probes once.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().size() > dropAt, patience());
        QCOMPARE(commandsFrom(sim, dropAt).first(), QByteArray("SUB"));
        if (subscriptions) {
            QTRY_VERIFY_WITH_TIMEOUT(subscriptionsIn(commandsFrom(sim, dropAt)).contains(subscribedBefore),
                                     patience());
            QVERIFY(!subscribedBefore.isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(sim.processor().subscriptionCount(), int(subscribedBefore.size()),
                                      patience());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(commandsFrom(sim, dropAt).count(ProgramQuery) >= 2, patience());
            QVERIFY(subscriptionsIn(commandsFrom(sim, dropAt)).isEmpty());
        }
        const int probesOnNew = int(commandsFrom(sim, dropAt).count("SUB"));
        QVERIFY2(probesOnNew >= 1 && probesOnNew <= ProbeSends, qPrintable(QString::number(probesOnNew)));

        // A value changed on the device reaches the widget again.
        WButton *button = muteButton(window.getView());
        QVERIFY(button);
        QVERIFY(sim.processor().setValue(ProgramQuery, button->isChecked() ? "0" : "1"));
        const bool wanted = !button->isChecked();
        QTRY_COMPARE_WITH_TIMEOUT(button->isChecked(), wanted, patience());
    }

    // A device that keeps the connection but stops answering is noticed with
    // subscriptions too: the watchdog's probe goes unanswered, the link is
    // reset and the indicator turns within the watchdog's time and the
    // probe's attempts.
    void silentSubscribedDeviceTurnsTheIndicator()
    {
        // The watchdog's period, shortened for every transport the
        // application makes (the transport's own test pins the real 30 s).
        constexpr int WatchdogMs = 1000;
        ITcpClient::setDefaultHostStatusInterval(WatchdogMs);
        const auto restore = qScopeGuard([] { ITcpClient::setDefaultHostStatusInterval(0); });
        DeviceSimulator sim;
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));
        MainWindow window;
        window.show();
        MModel *model = window.getModel();
        QVERIFY(model);
        QTRY_COMPARE_WITH_TIMEOUT(sim.log().count(subscriptionOf(ProgramQuery)), 1, patience());
        QTRY_VERIFY_WITH_TIMEOUT(model->getInterfaceProperty("connectInd").isValid(), patience());
        const QVariant connected = model->getInterfaceProperty("connectInd");
        QSignalSpy disconnections(&sim.tcp(), &SimTcpServer::clientDisconnected);

        // Read on the loop's clock: detection that waits for more than the
        // watchdog and its link checks still reads too late, a loop that a
        // busy machine held up does not.
        LoopClock loopClock;
        sim.setFault(SimFault::Silent);
        constexpr int Limit = WatchdogMs + ITcpClient::LinkCheckAttempts * ITcpClient::LinkCheckTimeoutMs;
        QTRY_VERIFY_WITH_TIMEOUT(model->getInterfaceProperty("connectInd") != connected,
                                 patience(Limit + 15000));
        QVERIFY2(loopClock.elapsed() < Limit + 5000, qPrintable(QString::number(loopClock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(disconnections.count() >= 1, patience());
    }

    void openCloseOpen()
    {
        DeviceSimulator sim;
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));
        for (int round = 0; round < 2; ++round) {
            const int probes = sim.log().count("SUB");
            {
                MainWindow window;
                window.show();
                QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("SUB") > probes, patience());
                // A few commands of the first walk reach the device before the
                // window goes. They may come right behind the probe: counted
                // from the probe, not from when the test saw it.
                QTRY_VERIFY_WITH_TIMEOUT(commandsAfterProbe(sim, probes) >= 3, patience());
            }
        }
    }
};

VANTOR_TEST_MAIN(TestEndToEnd)
#include "tst_EndToEnd.moc"
