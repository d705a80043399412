// A processor that restarts while the receive box is up: its connection drops
// and comes back, with none of its subscriptions. Once the user closes the
// box with nothing received, the processor is probed and subscribed again,
// whether it came back while the box was up or only afterwards, and the
// panel follows the device again. Receive mode is started from the setup
// menu and cancelled with the box's own button, as the user does. While
// the box is up nothing is asked, not even the probe of a new connection.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "ExpectedDialogs.h"
#include "ItemSearch.h"
#include "Patience.h"
#include "ReceiveFromMenu.h"
#include "ServerThread.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Interface/IComposite.h"
#include "Interface/ITcpClient.h"
#include "Model/MModel.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WButton.h"

#include <QMessageBox>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <time.h>

namespace {

// The reconnect period of every transport the application makes, shortened
// so that the device is back soon after it listens again (the transport's
// own test pins the real 1.5 s).
constexpr int RetryMs = 250;
// How soon after the later of the box closing and the device coming back
// every parameter is asked for again.
constexpr int AskedAgainMs = 5000;

const QByteArray ProgramQuery = "GA\"Program\">2";

// The simulated processor, in a thread of its own so that it answers the
// probe and the subscriptions while the test's thread is busy.
struct Simulator
{
    DeviceSimulator sim;
    // The session of the newest connection.
    int session = 0;

    Simulator()
    {
        QObject::connect(&sim.tcp(), &SimTcpServer::clientConnected, &sim, [this](int id) { session = id; });
    }
};
using SimulatorThread = ServerThread<Simulator>;

// The monotonic clock the simulator's log stamps its entries with.
qint64 monotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The queries subscribed by the commands of the log from the given entry on.
QSet<QByteArray> subscribedQueries(const QList<SimLogEntry> &entries, int first = 0)
{
    QSet<QByteArray> queries;
    for (int i = first; i < entries.size(); ++i) {
        const QByteArray &command = entries.at(i).command;
        if (command.startsWith("SUB \"") && command.endsWith('"'))
            queries.insert(command.mid(5, command.size() - 6));
    }
    return queries;
}

// The demo processor's transport.
ITcpClient *processorTransport(MModel *model, quint16 port)
{
    IComposite *transports = model->getTransports();
    for (int index = 0; transports && index < transports->getCount(); ++index) {
        auto *client = qobject_cast<ITcpClient *>(transports->getInterface(index));
        if (client && client->getPort() == port)
            return client;
    }
    return nullptr;
}

// The demo's one device button, "Program Mute".
WButton *muteButton(QQuickItem *root)
{
    QList<WButton *> buttons;
    collect(root, buttons);
    for (WButton *button : std::as_const(buttons)) {
        if (button->getNode())
            return button;
    }
    return nullptr;
}

} // namespace

class TestReceiveModeRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DemoOnSimulator::setUpTestCase();
        MModel::setReceivePort(0);
        ITcpClient::setDefaultRetryInterval(RetryMs);
    }

    void cleanupTestCase()
    {
        ITcpClient::setDefaultRetryInterval(0);
        MModel::setReceivePort(10056);
        DemoOnSimulator::tearDownTestCase();
    }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void restartedProcessorIsAskedAgain_data()
    {
        QTest::addColumn<bool>("backWhileOpen");
        QTest::newRow("back while the box is up") << true;
        QTest::newRow("back after the box closed") << false;
    }

    void restartedProcessorIsAskedAgain()
    {
        QFETCH(bool, backWhileOpen);

        SimulatorThread servers;
        const quint16 port = servers.call([](Simulator &s) {
            s.sim.start();
            return s.sim.tcpPort();
        });
        QVERIFY(port != 0);
        QVERIFY(DemoOnSimulator::installFor(port));

        MainWindow window;
        QVERIFY(DemoOnSimulator::showOnline(window));
        MModel *model = window.getModel();
        QQuickItem *root = window.getView()->rootObject();
        ITcpClient *transport = processorTransport(model, port);
        QVERIFY(transport);
        WButton *button = muteButton(root);
        QVERIFY(button);

        // The panel's values are subscribed, the mute button's among them.
        QTRY_VERIFY_WITH_TIMEOUT(servers.call([](Simulator &s) {
            return subscribedQueries(s.sim.log().entries()).contains(ProgramQuery);
        }),
                                 patience());
        const int firstSession = servers.call([](Simulator &s) { return s.session; });

        ExpectedDialogs boxes;
        boxes.expect(QStringLiteral("Receive Control Panel..."), QMessageBox::NoButton);
        // The user's own Cancel is no fault: told as information.
        QTest::ignoreMessage(QtInfoMsg,
                             "Receive mode: the panel file is kept because the transfer was cancelled.");

        int restartAt = -1;
        QSet<QByteArray> subscribedBefore;
        qint64 closedUs = 0;
        bool restarted = false;
        // The drop is caught as the transport reports it (after the model's
        // own handling): a device back at once may be online again before a
        // wait would look. What the transport was given up to then (the
        // offline handling's own, dropped with the connection, included) is
        // kept.
        bool watching = false;
        bool dropped = false;
        quint64 queuedAtDrop = 0;
        QObject::connect(transport, &IInterface::interfaceStateChanged, model, [&](bool online) {
            if (online || dropped || !watching)
                return;
            dropped = true;
            queuedAtDrop = transport->getLastQueuedNumber();
        });
        QObject::connect(model, &MModel::receiveWaiting, model, [&]() {
            QTimer::singleShot(0, model, [&]() {
                const auto cancel = qScopeGuard([&]() {
                    // The user closes the box, whatever the steps found.
                    closedUs = monotonicUs();
                    QVERIFY(cancelReceiveBox());
                });
                // The processor restarts: its connection goes with every
                // subscription it held.
                watching = true;
                const auto [index, before] = servers.call([&](Simulator &s) {
                    const QList<SimLogEntry> entries = s.sim.log().entries();
                    if (backWhileOpen)
                        s.sim.tcp().disconnectClients(false);
                    else
                        s.sim.tcp().close();
                    return std::make_pair(int(entries.size()), subscribedQueries(entries));
                });
                restartAt = index;
                subscribedBefore = before;
                QVERIFY(QTest::qWaitFor([&]() { return dropped; }, patience()));
                if (backWhileOpen) {
                    // Back with a new connection before the box closes.
                    QVERIFY(QTest::qWaitFor(
                        [&]() {
                            return transport->getStatus() &&
                                   servers.call([&](Simulator &s) { return s.session; }) != firstSession;
                        },
                        patience()));
                }
                // Nothing is asked while the box is up, not even the probe a
                // new connection brings (it would be queued as the connection
                // comes up).
                QCOMPARE(transport->getLastQueuedNumber(), queuedAtDrop);
                restarted = true;
            });
        });

        QVERIFY(receiveFromSetupMenu(window.getView(), root));
        QTRY_VERIFY_WITH_TIMEOUT(!model->isReceiving(), patience());
        QVERIFY(restarted);
        QVERIFY(subscribedBefore.contains(ProgramQuery));

        if (!backWhileOpen) {
            // The processor is back only now.
            QVERIFY(servers.call(
                [](Simulator &s) { return s.sim.tcp().listen(s.sim.address(), s.sim.tcpPort()); }));
        }

        // Every parameter subscribed before the restart is subscribed again on
        // the new connection, soon after the later of the two.
        const auto askedAgain = [&]() {
            return servers.call([&](Simulator &s) {
                if (s.session == firstSession)
                    return false;
                for (const QByteArray &query : std::as_const(subscribedBefore)) {
                    if (!s.sim.processor().isSubscribed(s.session, query))
                        return false;
                }
                return true;
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(askedAgain(), qPrintable(servers.call([&](Simulator &s) {
                                      return QString::fromLatin1(
                                          s.sim.log().commands().mid(restartAt).join('|'));
                                  })),
                                  patience(AskedAgainMs));

        // The new connection was probed, and not before the box closed.
        const QList<SimLogEntry> after =
            servers.call([&](Simulator &s) { return s.sim.log().entries().mid(restartAt); });
        qint64 probedUs = -1;
        for (const SimLogEntry &entry : after) {
            if (entry.command == "SUB") {
                probedUs = entry.monotonicUs;
                break;
            }
        }
        QVERIFY2(probedUs >= closedUs,
                 qPrintable(QStringLiteral("probed %1 us, closed %2 us").arg(probedUs).arg(closedUs)));

        // The panel tells the truth again: a change on the device reaches
        // the mute button.
        const bool wanted = !button->isChecked();
        QVERIFY(servers.call(
            [&](Simulator &s) { return s.sim.processor().setValue(ProgramQuery, wanted ? "1" : "0"); }));
        QTRY_COMPARE_WITH_TIMEOUT(button->isChecked(), wanted, patience());
    }
};

VANTOR_TEST_MAIN(TestReceiveModeRestart)
#include "tst_ReceiveModeRestart.moc"
