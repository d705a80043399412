// How soon a device that has just come online is first asked for its values:
// the polling walk asks a control on its first visit, so the shown panel's
// device button is queried on the first polling tick after the connection,
// not several walks later. Counted in polling ticks, not in milliseconds, and
// at the application, where the walk decides, not at the simulator, which a
// loaded machine may reach a tick or two later: so that load does not change
// the answer.

#include "AllowedWarnings.h"
#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Controls/CControl.h"
#include "Desktop/Client/MainWindow.h"
#include "Model/MModel.h"
#include "Protocol/PProtocol.h"

#include <QtTest>

namespace {

const QByteArray ProgramQuery = "GA\"Program\">2";
const QByteArray Probe = "SUB";
// The demo's device button, which asks ProgramQuery.
const QString ProgramControl = QStringLiteral("Program Mute");

// The polling ticks, counted as they come, and the tick at which a control's
// device could first be reached and the one at which the control first asked
// it. Looked at before every event of the window's thread, the thread that
// polls: a query made in a tick's walk (or in a turn served after it) is seen
// before the next tick is counted, however late the loop runs.
class FirstQueryWatch : public QObject
{
public:
    FirstQueryWatch(QTimer *polling, CControl *control) : m_control(control)
    {
        connect(polling, &QTimer::timeout, this, [this] { ++m_ticks; });
        QCoreApplication::instance()->installEventFilter(this);
        look();
    }
    ~FirstQueryWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    int ticks() const { return m_ticks; }
    int tickOnline() const { return m_tickOnline; }
    int tickAsked() const { return m_tickAsked; }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        look();
        return false;
    }

private:
    void look()
    {
        if (!m_control)
            return;
        PProtocol *device = m_control->getPollingDevice();
        if (m_tickOnline < 0 && device && device->getInterfaceStatus())
            m_tickOnline = m_ticks;
        if (m_tickOnline >= 0 && m_tickAsked < 0 && m_control->lastVisitQueried())
            m_tickAsked = m_ticks;
    }

    QPointer<CControl> m_control;
    int m_ticks = 0;
    int m_tickOnline = -1;
    int m_tickAsked = -1;
};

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
        CControl *panel = model->getCurrentPanel();
        QVERIFY(panel);
        CControl *button = panel->findControl(ProgramControl);
        QVERIFY(button);
        const FirstQueryWatch watch(polling, button);
        int ticksAtProbe = -1;
        QList<int> ticksAtQueries;
        connect(&sim.log(), &SimCommandLog::commandLogged, this, [&](const QByteArray &command) {
            if (command == Probe && ticksAtProbe < 0)
                ticksAtProbe = watch.ticks();
            if (command == ProgramQuery)
                ticksAtQueries.append(watch.ticks());
        });
        window.show();

        QTRY_VERIFY_WITH_TIMEOUT(!ticksAtQueries.isEmpty(), patience());
        QVERIFY2(ticksAtProbe >= 0, "the device was queried before it was probed");
        // The walk asks the button on its first visit after the connection,
        // the visit of the next polling tick.
        QVERIFY(watch.tickOnline() >= 0);
        QVERIFY2(watch.tickAsked() >= 0 && watch.tickAsked() - watch.tickOnline() <= 1,
                 qPrintable(QStringLiteral("connected at tick %1, first query at tick %2")
                                .arg(watch.tickOnline())
                                .arg(watch.tickAsked())));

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
