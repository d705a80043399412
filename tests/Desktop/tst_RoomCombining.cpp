// Room combining in the whole application over loopback: the demo's room
// panel against the device simulator. Real mouse presses on the swatches and
// room tiles reach the wire as one command per click; the device's state
// (changed on the device, or not following a command) reaches the tiles by
// the group's poll. The simulator runs in a thread of its own, so that it
// answers while the window's thread is busy.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
#include "ServerThread.h"
#include "TestEnvironment.h"

#include "Desktop/Client/MainWindow.h"
#include "Hardware/HNode.h"
#include "Hardware/HRCGroup.h"
#include "Hardware/HRCGroupInfo.h"
#include "Hardware/HRCRoom.h"
#include "Model/MModel.h"
#include "Utilities/UScreenMetrics.h"
#include "Utilities/USettings.h"
#include "Views/VQmlFrame.h"
#include "Widgets/WActiveCombo.h"
#include "Widgets/WComboSelection.h"
#include "Widgets/WRoomSelection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

template <typename Widget> void collect(QQuickItem *item, QList<Widget *> &widgets)
{
    if (!item)
        return;
    if (auto *widget = qobject_cast<Widget *>(item))
        widgets.append(widget);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, widgets);
}

// Delegates of a list are visual children only.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

struct Simulator
{
    DeviceSimulator sim;
};
using SimulatorThread = ServerThread<Simulator>;

int logCount(SimulatorThread &simulator, const QByteArray &command)
{
    return simulator.call([command](Simulator &s) { return s.sim.log().count(command); });
}

int srcCommands(SimulatorThread &simulator)
{
    return simulator.call([](Simulator &s) {
        int count = 0;
        const auto commands = s.sim.log().commands(QStringLiteral("tcp"));
        for (const QByteArray &command : commands)
            count += command.startsWith("SRC") ? 1 : 0;
        return count;
    });
}

// When a room group decided to poll, seen from the group itself: its
// hold-off starts as it builds its query, so each rise of isQueryActive() is
// one decision. It is looked at before every event of the window's thread,
// the thread that decides, so each decision lies between the last look that
// found the hold-off over and the first that found it running, and the time
// between two decisions is at least the span from the first one's rise to
// the next one's last look before it. That span falls short of the time
// between the decisions by as much as the looks around each decision lie
// apart, which a loaded machine stretches (the thread held up in the event
// that decides): only pairs of decisions whose looks lie close enough are
// judged, and a busy machine only makes the test wait for more of them.
class PollDecisions : public QObject
{
public:
    explicit PollDecisions(HNode *group) : m_group(group)
    {
        m_clock.start();
        m_active = group->isQueryActive();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PollDecisions() override { QCoreApplication::instance()->removeEventFilter(this); }

    // The pairs of successive decisions whose looks lie at most `withinMs`
    // apart around both decisions together.
    int judgedPairs(double withinMs) const
    {
        int judged = 0;
        for (qsizetype i = 1; i < m_rises.size(); ++i)
            judged += isJudged(i, withinMs) ? 1 : 0;
        return judged;
    }
    // The least time between two decisions of a judged pair, in
    // milliseconds (-1 with none), and the decisions' times for a failure
    // message.
    double shortestGapMs(double withinMs) const
    {
        double shortest = -1;
        for (qsizetype i = 1; i < m_rises.size(); ++i) {
            if (!isJudged(i, withinMs))
                continue;
            const double gap = (m_lastIdleBefore.at(i) - m_rises.at(i - 1)) / 1e6;
            shortest = shortest < 0 ? gap : std::min(shortest, gap);
        }
        return shortest;
    }
    QString times() const
    {
        QStringList times;
        for (qsizetype i = 0; i < m_rises.size(); ++i)
            times
                << QStringLiteral("%1-%2").arg(m_lastIdleBefore.at(i) / 1000000).arg(m_rises.at(i) / 1000000);
        return times.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        look();
        return false;
    }

private:
    void look()
    {
        if (!m_group)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        const bool active = m_group->isQueryActive();
        if (active && !m_active) {
            m_lastIdleBefore.append(m_lastIdle);
            m_rises.append(now);
        }
        if (!active)
            m_lastIdle = now;
        m_active = active;
    }

    // The looks around decisions i - 1 and i lie at most `withinMs` apart.
    bool isJudged(qsizetype i, double withinMs) const
    {
        const qint64 around =
            (m_rises.at(i - 1) - m_lastIdleBefore.at(i - 1)) + (m_rises.at(i) - m_lastIdleBefore.at(i));
        return around / 1e6 <= withinMs;
    }

    QPointer<HNode> m_group;
    QElapsedTimer m_clock;
    bool m_active = false;
    qint64 m_lastIdle = 0;
    QList<qint64> m_lastIdleBefore; // ns, one per decision
    QList<qint64> m_rises;          // ns, one per decision
};

} // namespace

class TestRoomCombining : public QObject
{
    Q_OBJECT

private:
    WRoomSelection *tile(VQmlFrame *view, int room)
    {
        QList<WRoomSelection *> tiles;
        collect(view->rootObject(), tiles);
        for (WRoomSelection *tile : tiles) {
            if (tile->getNode() && tile->getNode()->getRoomNumber() == room)
                return tile;
        }
        return nullptr;
    }

    WActiveCombo *namesOf(VQmlFrame *view, int room)
    {
        QList<WActiveCombo *> lists;
        collect(view->rootObject(), lists);
        for (WActiveCombo *list : lists) {
            if (list->getNode() && list->getNode()->getRoomNumber() == room)
                return list;
        }
        return nullptr;
    }

    WComboSelection *selector(VQmlFrame *view)
    {
        QList<WComboSelection *> selectors;
        collect(view->rootObject(), selectors);
        return selectors.value(0);
    }

    void press(VQmlFrame *view, QQuickItem *item)
    {
        QVERIFY(item && item->isVisible() && item->width() > 0 && item->height() > 0);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    void pressTile(VQmlFrame *view, int room)
    {
        WRoomSelection *widget = tile(view, room);
        QVERIFY(widget);
        press(view, qobject_cast<QQuickItem *>(widget->getWidget()));
    }

    void pressSwatch(VQmlFrame *view, int index)
    {
        WComboSelection *widget = selector(view);
        QVERIFY(widget);
        auto *root = qobject_cast<QQuickItem *>(widget->getWidget());
        QVERIFY(root);
        QQuickItem *swatch = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((swatch = findItem(root, QStringLiteral("swatch%1").arg(index))),
                                 patience());
        press(view, swatch);
        QTRY_COMPARE_WITH_TIMEOUT(widget->getSelectedIndex(), index, patience());
    }

    bool selected(VQmlFrame *view, int room)
    {
        WRoomSelection *widget = tile(view, room);
        return widget && widget->isSelected();
    }

private slots:
    void initTestCase() { DemoOnSimulator::setUpTestCase(); }

    void cleanupTestCase() { DemoOnSimulator::tearDownTestCase(); }

    void cleanup() { DemoOnSimulator::removeDesigns(); }

    void roomsFollowClicksAndTheDevice_data()
    {
        QTest::addColumn<bool>("subscriptions");
        QTest::newRow("device takes subscriptions") << true;
        QTest::newRow("device is polled") << false;
    }

    void roomsFollowClicksAndTheDevice()
    {
        QFETCH(bool, subscriptions);
        SimulatorThread simulator;
        const quint16 port = simulator.call([subscriptions](Simulator &s) {
            s.sim.processor().setSubscriptionsSupported(subscriptions);
            return s.sim.start() ? s.sim.tcpPort() : quint16(0);
        });
        QVERIFY(port != 0);
        QVERIFY(DemoOnSimulator::installFor(port));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        MModel *model = window.getModel();
        VQmlFrame *view = window.getView();
        QVERIFY(model && view);
        QTRY_VERIFY_WITH_TIMEOUT(model->getInterfaceProperty("connectInd").toString().contains("grn"),
                                 patience());
        QVERIFY(model->selectPanel(QStringLiteral("..\\Demo\\Rooms")));
        for (int room = 1; room <= 4; ++room)
            QVERIFY(tile(view, room));
        HNode *group = tile(view, 1)->getNode()->getParent();
        QVERIFY(qobject_cast<HRCGroup *>(group));
        const PollDecisions decisions(group);

        // The room controls poll their group; the group hands each reply to
        // its rooms. The clicks below start from the device's state.
        QSignalSpy replies(tile(view, 1)->getNode(), &HNode::queryResponseReady);
        QVERIFY(replies.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(replies.count() >= 1, patience());

        // A swatch, then rooms 3 and 4: one whole-state command on the wire.
        pressSwatch(view, 1);
        pressTile(view, 3);
        pressTile(view, 4);
        QTRY_COMPARE_WITH_TIMEOUT(logCount(simulator, "SRC 1,[3,4]"), 1, patience());
        QTRY_VERIFY_WITH_TIMEOUT(selected(view, 3) && selected(view, 4), patience());
        // The next poll confirms it; nothing else was sent meanwhile.
        const int pollsBefore = logCount(simulator, "GRC 1");
        QTRY_VERIFY_WITH_TIMEOUT(logCount(simulator, "GRC 1") > pollsBefore + 1, patience());
        QCOMPARE(srcCommands(simulator), 1);
        QVERIFY(selected(view, 3) && selected(view, 4));
        QCOMPARE(namesOf(view, 3)->getRoomNames(), QList<QString>{"Room 4"});

        // The device changes on its own: the tiles follow within a poll.
        // Counted in polls, not in milliseconds, so that a loaded machine
        // does not change the answer: the first poll that reaches the device
        // after the change brings the new state, and a second one may be on
        // the wire before that answer is read; tiles that waited for later
        // rounds, or never took the group's answer, fail.
        const int pollsBeforeChange = logCount(simulator, "GRC 1");
        simulator.call([](Simulator &s) { s.sim.roomCombining().setCombos(1, {{1, 2}}); });
        QTRY_VERIFY_WITH_TIMEOUT(
            selected(view, 1) && selected(view, 2) && !selected(view, 3) && !selected(view, 4), patience());
        const int pollsToFollow = logCount(simulator, "GRC 1") - pollsBeforeChange;
        QVERIFY2(pollsToFollow <= 2, qPrintable(QString::number(pollsToFollow)));

        // The device ignores a command: the tile shows the click at once and
        // is put right by the next poll (counted as above, from the command's
        // arrival, counted in the simulator's thread as it arrives). Room 3 joins
        // the colour the device's combination is shown in: which one that is
        // depends on the replies that came before (a poll answered just
        // after the first clicks puts their combination first).
        simulator.call(
            [](Simulator &s) { s.sim.roomCombining().setSrcFault(SimRoomCombining::SrcFault::Ignore); });
        const int comboOfRoomOne = HRCGroupInfo::comboColors().indexOf(tile(view, 1)->getColor());
        QVERIFY2(comboOfRoomOne >= 0, qPrintable(tile(view, 1)->getColor()));
        QCOMPARE(tile(view, 2)->getColor(), tile(view, 1)->getColor());
        pressSwatch(view, comboOfRoomOne);
        QSignalSpy changes(tile(view, 3), &WRoomSelection::isSelectedChanged);
        auto pollsBeforeCommand = std::make_shared<std::atomic<int>>(-1);
        const QMetaObject::Connection commandSeen = simulator.call([pollsBeforeCommand](Simulator &s) {
            SimCommandLog *log = &s.sim.log();
            return connect(log, &SimCommandLog::commandLogged, log,
                           [log, pollsBeforeCommand](const QByteArray &command) {
                               if (command == "SRC 1,[1,2,3]" && *pollsBeforeCommand < 0)
                                   *pollsBeforeCommand = log->count("GRC 1");
                           });
        });
        pressTile(view, 3);
        QTRY_COMPARE_WITH_TIMEOUT(logCount(simulator, "SRC 1,[1,2,3]"), 1, patience());
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 2 && !selected(view, 3), patience());
        simulator.call([commandSeen](Simulator &) { disconnect(commandSeen); });
        const int pollsToPutRight = logCount(simulator, "GRC 1") - *pollsBeforeCommand;
        QVERIFY2(*pollsBeforeCommand >= 0 && pollsToPutRight >= 1 && pollsToPutRight <= 2,
                 qPrintable(QString::number(pollsToPutRight)));
        QVERIFY(selected(view, 1) && selected(view, 2));
        QCOMPARE(simulator.call([](Simulator &s) { return s.sim.roomCombining().combos(1); }),
                 (SimRoomCombining::Combos{{1, 2}}));

        // All along, clicks and commands included, the group decided to poll
        // at most once per hold-off: its decisions, seen in the window's
        // thread, lie a hold-off apart (its timer may run 5 % short; a tenth
        // more is left for the looks around the two decisions, and pairs
        // whose looks lie further apart are not judged: the test waits for
        // three pairs that are). Polling every 700 ms fails. Counted on the
        // wire too: over the whole stretch one poll more than the hold-offs
        // that fit in it, not more (a busy machine may bring polls closer
        // together on the wire, never more of them), so polls that bypass
        // the hold-off fail.
        const int holdOff = HRCGroup::QueryHoldOffMs;
        const double within = holdOff * 0.1;
        QTRY_VERIFY_WITH_TIMEOUT(decisions.judgedPairs(within) >= 3 && logCount(simulator, "GRC 1") >= 4,
                                 patience());
        qDebug().noquote() << "polls decided at" << decisions.times()
                           << "ms (last look idle - first look active)";
        QVERIFY2(decisions.shortestGapMs(within) >= holdOff - within - holdOff * 0.05,
                 qPrintable(QStringLiteral("two polls decided %1 ms apart, the hold-off is %2 ms: at %3 ms")
                                .arg(decisions.shortestGapMs(within))
                                .arg(holdOff)
                                .arg(decisions.times())));
        const auto polls = simulator.call([](Simulator &s) { return s.sim.log().entriesOf("GRC 1"); });
        const qint64 spanMs = polls.last().elapsedMs - polls.first().elapsedMs;
        const qint64 allowed = spanMs / HRCGroup::QueryHoldOffMs + 1;
        QStringList stamps;
        for (const SimLogEntry &poll : polls)
            stamps.append(QString::number(poll.elapsedMs));
        QVERIFY2(
            polls.size() - 1 <= allowed,
            qPrintable(QStringLiteral("%1 polls after the first within %2 ms, at most %3 allowed: at %4 ms")
                           .arg(polls.size() - 1)
                           .arg(spanMs)
                           .arg(allowed)
                           .arg(stamps.join(QStringLiteral(", ")))));
    }

    // While no device is connected the indicator is red and presses do nothing.
    void pressesWhileOfflineSendNothing()
    {
        SimulatorThread simulator;
        const quint16 port = simulator.call([](Simulator &s) {
            const quint16 started = s.sim.start() ? s.sim.tcpPort() : quint16(0);
            s.sim.stop();
            return started;
        });
        QVERIFY(port != 0);
        QVERIFY(DemoOnSimulator::installFor(port));

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, patience()));
        VQmlFrame *view = window.getView();
        QVERIFY(window.getModel()->selectPanel(QStringLiteral("..\\Demo\\Rooms")));
        QTRY_VERIFY_WITH_TIMEOUT(
            window.getModel()->getInterfaceProperty("connectInd").toString().contains("red"), patience());
        pressSwatch(view, 0);
        // A press that counts tells its room node at once, inside the press;
        // all the rest (the tile's colour, the command) follows from that.
        QSignalSpy clicks1(qobject_cast<HRCRoom *>(tile(view, 1)->getNode()), &HRCRoom::roomControlClicked);
        QSignalSpy clicks2(qobject_cast<HRCRoom *>(tile(view, 2)->getNode()), &HRCRoom::roomControlClicked);
        QVERIFY(clicks1.isValid() && clicks2.isValid());
        pressTile(view, 1);
        pressTile(view, 2);
        QCOMPARE(clicks1.count() + clicks2.count(), 0);
        QVERIFY(!selected(view, 1) && !selected(view, 2));
    }
};

VANTOR_TEST_MAIN(TestRoomCombining)
#include "tst_RoomCombining.moc"
