// Room combining in the whole application over loopback: the demo's room
// panel against the device simulator. Real mouse presses on the swatches and
// room tiles reach the wire as one command per click; the device's state
// (changed on the device, or not following a command) reaches the tiles by
// the group's poll.

#include "DemoOnSimulator.h"
#include "DeviceSimulator.h"
#include "Patience.h"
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
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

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

int srcCommands(DeviceSimulator &sim)
{
    int count = 0;
    const auto commands = sim.log().commands(QStringLiteral("tcp"));
    for (const QByteArray &command : commands)
        count += command.startsWith("SRC") ? 1 : 0;
    return count;
}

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
        DeviceSimulator sim;
        sim.processor().setSubscriptionsSupported(subscriptions);
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));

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

        // The room controls poll their group; the group hands each reply to
        // its rooms. The clicks below start from the device's state.
        QSignalSpy replies(tile(view, 1)->getNode(), &HNode::queryResponseReady);
        QVERIFY(replies.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(replies.count() >= 1, patience());

        // A swatch, then rooms 3 and 4: one whole-state command on the wire.
        pressSwatch(view, 1);
        pressTile(view, 3);
        pressTile(view, 4);
        QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("SRC 1,[3,4]"), 1, patience());
        QTRY_VERIFY_WITH_TIMEOUT(selected(view, 3) && selected(view, 4), patience());
        // The next poll confirms it; nothing else was sent meanwhile.
        const int pollsBefore = sim.log().count("GRC 1");
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("GRC 1") > pollsBefore + 1, patience());
        QCOMPARE(srcCommands(sim), 1);
        QVERIFY(selected(view, 3) && selected(view, 4));
        QCOMPARE(namesOf(view, 3)->getRoomNames(), QList<QString>{"Room 4"});

        // The device changes on its own: the tiles follow within a poll.
        // Counted in polls, not in milliseconds, so that a loaded machine
        // does not change the answer: the first poll that reaches the device
        // after the change brings the new state, and a second one may be on
        // the wire before that answer is read; tiles that waited for later
        // rounds, or never took the group's answer, fail.
        const int pollsBeforeChange = sim.log().count("GRC 1");
        sim.roomCombining().setCombos(1, {{1, 2}});
        QTRY_VERIFY_WITH_TIMEOUT(
            selected(view, 1) && selected(view, 2) && !selected(view, 3) && !selected(view, 4), patience());
        const int pollsToFollow = sim.log().count("GRC 1") - pollsBeforeChange;
        QVERIFY2(pollsToFollow <= 2, qPrintable(QString::number(pollsToFollow)));

        // The device ignores a command: the tile shows the click at once and
        // is put right by the next poll (counted as above, from the command's
        // arrival, which the simulator answers in this thread). Room 3 joins
        // the colour the device's combination is shown in: which one that is
        // depends on the replies that came before (a poll answered just
        // after the first clicks puts their combination first).
        sim.roomCombining().setSrcFault(SimRoomCombining::SrcFault::Ignore);
        const int comboOfRoomOne = HRCGroupInfo::comboColors().indexOf(tile(view, 1)->getColor());
        QVERIFY2(comboOfRoomOne >= 0, qPrintable(tile(view, 1)->getColor()));
        QCOMPARE(tile(view, 2)->getColor(), tile(view, 1)->getColor());
        pressSwatch(view, comboOfRoomOne);
        QSignalSpy changes(tile(view, 3), &WRoomSelection::isSelectedChanged);
        int pollsBeforeCommand = -1;
        const QMetaObject::Connection commandSeen =
            connect(&sim.log(), &SimCommandLog::commandLogged, this, [&](const QByteArray &command) {
                if (command == "SRC 1,[1,2,3]" && pollsBeforeCommand < 0)
                    pollsBeforeCommand = sim.log().count("GRC 1");
            });
        pressTile(view, 3);
        QTRY_COMPARE_WITH_TIMEOUT(sim.log().count("SRC 1,[1,2,3]"), 1, patience());
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 2 && !selected(view, 3), patience());
        disconnect(commandSeen);
        const int pollsToPutRight = sim.log().count("GRC 1") - pollsBeforeCommand;
        QVERIFY2(pollsBeforeCommand >= 0 && pollsToPutRight >= 1 && pollsToPutRight <= 2,
                 qPrintable(QString::number(pollsToPutRight)));
        QVERIFY(selected(view, 1) && selected(view, 2));
        QCOMPARE(sim.roomCombining().combos(1), (SimRoomCombining::Combos{{1, 2}}));

        // All along, clicks and commands included, the group was polled at
        // most once per hold-off. The simulator stamps arrivals, which a busy
        // window may take late (the first ones most, while the panel is
        // built): over the whole stretch, one poll more than the hold-offs
        // that fit in it, not more. Polling twice per hold-off fails.
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().count("GRC 1") >= 4, patience());
        const auto polls = sim.log().entriesOf("GRC 1");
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
        DeviceSimulator sim;
        QVERIFY(sim.start());
        QVERIFY(DemoOnSimulator::installFor(sim.tcpPort()));
        sim.stop();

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
