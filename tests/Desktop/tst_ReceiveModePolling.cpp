// Receive mode against the processor simulator: while the receive box is up
// no request of any poll goes out (the polling walk, the meters with their
// own rates, the room combining), and once the user cancels they all come
// back. Receive mode is started from the setup menu, as the user does.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "EventMarkers.h"
#include "ExpectedDialogs.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Interface/IComposite.h"
#include "Interface/ITcpClient.h"
#include "Interface/ITcpClientThread.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WMeter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QQuickItem>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

// How long a poll may be silent before it counts as stopped: the slowest
// poll here asks about once a second.
constexpr int QuietMs = 1500;

void click(MainWindow &window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window.getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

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

QMessageBox *receiveBox()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle() == QLatin1String("Receive Control Panel..."))
            return box;
    }
    return nullptr;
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
    }

    void cleanupTestCase()
    {
        MModel::setReceivePort(10056);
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
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MModel *model = window.getModel();
        QQuickItem *root = window.getView()->rootObject();
        QVERIFY(model->selectPanel(panel));
        QTRY_VERIFY2_WITH_TIMEOUT(requestsOnWire(sim, request) >= 2,
                                  qPrintable(QString::fromLatin1(sim.log().commands().join('|'))),
                                  patience());

        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        QTest::ignoreMessage(QtWarningMsg,
                             "Receive mode: the panel file is kept because the transfer was cancelled.");
        bool held = false;
        int resumedFrom = -1;
        // Once the box is up, inside its wait: requests already on their way
        // may still arrive, then the poll falls silent and stays so.
        const auto holdAndCancel = [&]() {
            QElapsedTimer sinceLast;
            sinceLast.start();
            int seen = requestsOnWire(sim, request);
            QTRY_VERIFY_WITH_TIMEOUT(
                [&]() {
                    const int now = requestsOnWire(sim, request);
                    if (now != seen) {
                        seen = now;
                        sinceLast.restart();
                    }
                    return sinceLast.elapsed() >= QuietMs;
                }(),
                patience());
            const int before = requestsOnWire(sim, request);
            // The polling tick is stopped. The timers that still run (the
            // meters' own, the walk's step, the visibility checks: none
            // longer than a meter's visibility check) have had their turn;
            // what they handed to a transport has gone out, and the
            // simulator, in this thread, has read it.
            QVERIFY(!model->getPollingTimer()->isActive());
            QVERIFY(waitPastTimersDueWithin(WMeter::VisibilityCheckMs));
            QTRY_VERIFY_WITH_TIMEOUT(transportsDrained(model), patience());
            QVERIFY(waitPastTimersDueWithin(0));
            QCOMPARE(requestsOnWire(sim, request), before);
            held = true;
            resumedFrom = before;
        };
        QObject::connect(model, &MModel::receiveWaiting, model, [&]() {
            QTimer::singleShot(0, model, [&]() {
                holdAndCancel();
                // The user cancels the box, whatever the checks found.
                QMessageBox *box = receiveBox();
                QVERIFY(box && box->button(QMessageBox::Cancel));
                box->button(QMessageBox::Cancel)->click();
            });
        });

        QQuickItem *setup = findItem(root, QStringLiteral("setupButton"));
        QVERIFY(setup);
        click(window, setup);
        QQuickItem *receive = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (receive = findItem(root, QStringLiteral("menuEntry3"))) && receive->isVisible(), patience());
        QCOMPARE(receive->property("text").toString(), QStringLiteral("Receive..."));
        click(window, receive);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isReceiving(), patience());
        QVERIFY(held);
        QCOMPARE(model->getCurrentPanel()->getTitle(), panel.section('\\', -1));

        // Cancelled: the same panel is polled again.
        QTRY_VERIFY_WITH_TIMEOUT(requestsOnWire(sim, request) >= resumedFrom + 2, patience());
    }
};

VANTOR_TEST_MAIN(TestReceiveModePolling)
#include "tst_ReceiveModePolling.moc"
