// How soon a device that has just come online is first asked for its values:
// the polling walk asks a control on its first visit, so the shown panel's
// device button is queried on the first polling tick after the connection,
// not several walks later. Counted in polling ticks, not in milliseconds, so
// that a loaded machine does not change the answer.

#include "AllowedWarnings.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"

#include <QtTest>

namespace {

const QByteArray ProgramQuery = "GA\"Program\">2";
const QByteArray Probe = "SUB";

} // namespace

class TestFirstPoll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void firstQueryFollowsTheConnectionAtOnce()
    {
        // The demo's amplifier has no proxy to reach here.
        AllowedWarnings amplifier(
            QStringLiteral("no Proxy configured for the VXQ|WebSocket|VXQ WebSocket stream"));
        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(false);
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

        MainWindow window;
        MModel *model = window.getModel();
        QVERIFY(model);
        QTimer *polling = model->getPollingTimer();
        QVERIFY(polling);

        // The window went online in its constructor; its ticks run from the
        // event loop, so none is missed from here on.
        int ticks = 0;
        int ticksAtProbe = -1;
        QList<int> ticksAtQueries;
        connect(polling, &QTimer::timeout, this, [&ticks] { ++ticks; });
        connect(&sim.log(), &SimCommandLog::commandLogged, this, [&](const QByteArray &command) {
            if (command == Probe && ticksAtProbe < 0)
                ticksAtProbe = ticks;
            if (command == ProgramQuery)
                ticksAtQueries.append(ticks);
        });
        window.show();

        QTRY_VERIFY_WITH_TIMEOUT(!ticksAtQueries.isEmpty(), patience());
        const int ticksAtQuery = ticksAtQueries.first();
        QVERIFY2(ticksAtProbe >= 0, "the device was queried before it was probed");
        // The walk of the demo's panel takes a few 5 ms steps: its first visit
        // after the connection falls within the next polling tick.
        QVERIFY2(ticksAtQuery - ticksAtProbe <= 1,
                 qPrintable(QStringLiteral("connected at tick %1, first query at tick %2")
                                .arg(ticksAtProbe)
                                .arg(ticksAtQuery)));

        // Then every fourth visit, as before. Counted from the second query
        // on, over three turns: the first may wait behind the burst of
        // queries that follows the connection, which a loaded machine
        // stretches, and one turn's query may wait a tick behind another's.
        QTRY_VERIFY_WITH_TIMEOUT(ticksAtQueries.size() >= 5, patience());
        QStringList seen;
        for (const int tick : qAsConst(ticksAtQueries))
            seen.append(QString::number(tick));
        QVERIFY2(ticksAtQueries.at(4) - ticksAtQueries.at(1) >= 3 * 3,
                 qPrintable(QStringLiteral("queries at ticks %1").arg(seen.join(QStringLiteral(", ")))));
    }
};

VANTOR_TEST_MAIN(TestFirstPoll)
#include "tst_FirstPoll.moc"
