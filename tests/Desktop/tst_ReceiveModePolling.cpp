// Receive mode against the processor simulator: while the receive box is up
// no request of any poll goes out (the polling walk, the meters with their
// own rates, the room combining), and once the user cancels they all come
// back. Receive mode is started from the setup menu, as the user does.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "EventMarkers.h"
#include "ExpectedDialogs.h"
#include "Patience.h"
#include "ReceiveFromMenu.h"
#include "TestEnvironment.h"

#include "Controls/CComposite.h"
#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Hardware/HRCGroup.h"
#include "Interface/IComposite.h"
#include "Interface/ITcpClient.h"
#include "Interface/ITcpClientThread.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WMeter.h"
#include "Widgets/WMeterImage.h"

#include <QMessageBox>
#include <QQuickItem>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

// The meters check their visibility at this period, no shorter than the
// demo's slowest meter rate (2x/s), as the application's check is longer
// than any rate.
constexpr int VisibilityCheckMs = 500;

// The room group asks its device again this soon after a request, instead of
// about a second: the room panel's requests, counted before and after receive
// mode, then come at the polling walk's own pace. Nothing here is measured
// against the hold-off.
constexpr int RoomHoldOffMs = 250;

// How many requests of one poll kind the processor got so far.
int requestsOnWire(DeviceSimulator &sim, const QByteArray &prefix)
{
    int count = 0;
    const auto entries = sim.log().entries();
    for (const SimLogEntry &entry : entries) {
        if (entry.command.startsWith(prefix))
            ++count;
    }
    return count;
}

// Every device transport has sent all it was given: no message waits in a
// worker, and no byte in a socket.
bool transportsDrained(MModel *model)
{
    IComposite *transports = model->getTransports();
    for (int index = 0; transports && index < transports->getCount(); ++index) {
        auto *client = qobject_cast<ITcpClient *>(transports->getInterface(index));
        if (!client)
            continue;
        if (client->getWorker()->isTicking())
            return false;
        const auto sockets = client->findChildren<QTcpSocket *>();
        for (const QTcpSocket *socket : sockets) {
            if (socket->bytesToWrite() > 0)
                return false;
        }
    }
    return true;
}

// The longest period of the meters' timers, which go on running while the
// polls are held: the visibility checks and the rates.
int longestMeterPeriod(QQuickItem *item)
{
    int longest = 0;
    if (auto *meter = qobject_cast<WMeter *>(item))
        longest = qMax(meter->getVisibilityCheckInterval(), meter->getStatusInterval());
    if (auto *image = qobject_cast<WMeterImage *>(item))
        longest = image->getStatusInterval();
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        longest = qMax(longest, longestMeterPeriod(child));
    return longest;
}

} // namespace

class TestReceiveModePolling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DemoOnSimulator::setUpTestCase();
        MModel::setReceivePort(0);
        WMeter::setDefaultPeriods({VisibilityCheckMs, WMeter::PeakTimeoutMs});
        HRCGroup::setDefaultQueryHoldOff(RoomHoldOffMs);
    }

    void cleanupTestCase()
    {
        MModel::setReceivePort(10056);
        WMeter::setDefaultPeriods({});
        HRCGroup::setDefaultQueryHoldOff(0);
        DemoOnSimulator::tearDownTestCase();
    }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void receiveModeHoldsEveryPoll_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("meters") << "..\\Demo\\Mixer" << QByteArray("GL 1");
        QTest::newRow("gain blocks (polling walk)") << "..\\Demo\\Mixer" << QByteArray("GA\"Microphone\"");
        QTest::newRow("dialer (polling walk)") << "..\\Demo\\Phone" << QByteArray("GA\"Telephone\"");
        QTest::newRow("room combining") << "..\\Demo\\Rooms" << QByteArray("GRC 1");
    }

    void receiveModeHoldsEveryPoll()
    {
        QFETCH(QString, panel);
        QFETCH(QByteArray, request);

        DeviceSimulator sim;
        // Without subscriptions every value is polled.
        sim.processor().setSubscriptionsSupported(false);
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        QQuickItem *root = window.getView()->rootObject();
        QVERIFY(model->selectPanel(panel));
        QTRY_VERIFY2_WITH_TIMEOUT(requestsOnWire(sim, request) >= 2,
                                  qPrintable(QString::fromLatin1(sim.log().commands().join('|'))),
                                  patience());

        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        // The user's own Cancel is no fault: told as information.
        QTest::ignoreMessage(QtInfoMsg,
                             "Receive mode: the panel file is kept because the transfer was cancelled.");
        bool held = false;
        int resumedFrom = -1;
        // Once the box is up, inside its wait: requests already on their way
        // may still arrive, then the poll falls silent and stays so.
        const auto holdAndCancel = [&]() {
            // The polling tick is stopped.
            QVERIFY(!model->getPollingTimer()->isActive());
            // A window: the timers that still run (the meters' own, the
            // walk's step, the visibility checks) have had their turn; what
            // they handed to a transport has gone out and been answered, so
            // the simulator, in this thread, has read it.
            const int longest = qMax(longestMeterPeriod(root), int(CComposite::WalkStepMs));
            const auto windowPasses = [&]() {
                return waitPastTimersDueWithin(longest) &&
                       QTest::qWaitFor([&]() { return transportsDrained(model); }, patience()) &&
                       waitPastTimersDueWithin(0);
            };
            // Silent is a whole window without a request; requests already
            // on their way may have come in the windows before.
            int before = -1;
            const bool silent = QTest::qWaitFor(
                [&]() {
                    const int seen = requestsOnWire(sim, request);
                    if (!windowPasses() || requestsOnWire(sim, request) != seen)
                        return false;
                    before = seen;
                    return true;
                },
                patience());
            QVERIFY2(silent, qPrintable(QString::number(requestsOnWire(sim, request))));
            held = true;
            resumedFrom = before;
        };
        QObject::connect(model, &MModel::receiveWaiting, model, [&]() {
            QTimer::singleShot(0, model, [&]() {
                holdAndCancel();
                // The user cancels the box, whatever the checks found.
                QVERIFY(cancelReceiveBox());
            });
        });

        QVERIFY(receiveFromSetupMenu(window.getView(), root));
        QTRY_VERIFY_WITH_TIMEOUT(!model->isReceiving(), patience());
        QVERIFY(held);
        QCOMPARE(model->getCurrentPanel()->getTitle(), panel.section('\\', -1));

        // Cancelled: the same panel is polled again.
        QTRY_VERIFY_WITH_TIMEOUT(requestsOnWire(sim, request) >= resumedFrom + 2, patience());
    }
};

VANTOR_TEST_MAIN(TestReceiveModePolling)
#include "tst_ReceiveModePolling.moc"
