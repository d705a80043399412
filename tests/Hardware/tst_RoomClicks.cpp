// Clicks on rooms of a room-combining book: which command text a click
// builds for the device, the colour the room takes and the combos the book
// then holds; the group and room nodes that carry a click to the tiles.

#include "MessageLog.h"
#include "Patience.h"
#include "TestEnvironment.h"

#include "Hardware/HChassis.h"
#include "Hardware/HNodeFactory.h"
#include "Hardware/HRCGroup.h"
#include "Hardware/HRCGroupInfo.h"
#include "Hardware/HRCRoom.h"
#include "Hardware/HRoot.h"
#include "Hardware/RCCombo.h"
#include "Hardware/RCGroup.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using Routers = QMap<int, QList<int>>; // router room -> its can-combine list
// Registers the room-to-list map with the meta-type system so QTest::addColumn<Routers> and QFETCH
// can carry it through data rows.
Q_DECLARE_METATYPE(Routers)

namespace {

// Rooms 1..count of group 1, combiners unless listed as routers.
void fillBook(HRCGroupInfo &book, int count, const Routers &routers)
{
    // Room numbers run from 1 to count, all in group 1, so a count of 0 or less leaves the book
    // empty. QMap::value returns an empty list for a room that is not a router, so combiners get
    // no can-combine list.
    for (int room = 1; room <= count; ++room) {
        const bool router = routers.contains(room);
        // The name built here is the one the refusal text quotes: room 5 gives 'Block-Room 5'.
        book.addRoom(room, QStringLiteral("Block-Room %1").arg(room), 1,
                     router ? RoomType_Router : RoomType_Combiner, 100 + room, routers.value(room));
    }
}

// "[3,4][]" for the group's combos.
QString combosText(const HRCGroupInfo &book)
{
    // Only group 1 is read. Each combo becomes its rooms in stored order inside brackets, an empty
    // combo gives "[]", and a group with no combos gives an empty string. The table expects half
    // the room count, rounded down, as the combo count: 5 rooms give two, 12 give six, and one
    // room gives none.
    const RCGroup *group = book.getRCGroup(1);
    QString text;
    for (int i = 0; i < group->getComboCount(); ++i) {
        QStringList rooms;
        for (int room : group->getCombo(i)->getRoomList())
            rooms << QString::number(room);
        text += '[' + rooms.join(',') + ']';
    }
    return text;
}

// Writes each list into combos 0, 1, … and gives every listed room that combo index, so the combo
// lists and the rooms' own indexes agree. The group must already hold at least combos.size()
// combos, and combos past the list are left as they are.
void setCombos(HRCGroupInfo &book, const QList<QList<int>> &combos)
{
    RCGroup *group = book.getRCGroup(1);
    for (int i = 0; i < combos.size(); ++i) {
        group->getCombo(i)->setRoomList(combos.at(i));
        for (int room : combos.at(i))
            book.getRoomInfo(1, room)->setComboIndex(i);
    }
}

} // namespace

// Each slot builds its own book or node tree on the stack, so no state passes from one test to the
// next.
class RoomClicksTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so objects queued with deleteLater during one test are gone
    // before the next one begins.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Columns: room count, router map, combos to preload, selected combo index and rooms clicked
    // in order; then the expected command text, new colour and combos text after the last click.
    void clickTable_data()
    {
        QTest::addColumn<int>("rooms");
        QTest::addColumn<Routers>("routers");
        QTest::addColumn<QList<QList<int>>>("before");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("command"); // of the last click
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("after");

        // An empty map, so every room is a combiner.
        const Routers none;
        QTest::newRow("first room into an empty combo needs no command")
            << 5 << none << QList<QList<int>>{} << 0 << QList<int>{3} << ""
            << "crimson"
            << "[3][]";
        // Two clicks on an empty combo. The first needs no command; the second sends the whole
        // state of group 1, ending in a carriage return, rather than a join of the two rooms.
        QTest::newRow("second room: the whole state replaces the join")
            << 5 << none << QList<QList<int>>{} << 0 << QList<int>{3, 4} << "SRC 1,[3,4]\r"
            << "crimson"
            << "[3,4][]";
        // Selecting index 1 puts the rooms into the second combo and gives them that combo's
        // colour.
        QTest::newRow("second swatch")
            << 5 << none << QList<QList<int>>{} << 1 << QList<int>{3, 4} << "SRC 1,[3,4]\r"
            << "orange"
            << "[][3,4]";
        // Clicking a room already in the selected combo takes it out and greys it. From a pair,
        // that is one split of the two rooms.
        QTest::newRow("leaving a pair: the single split")
            << 5 << none << QList<QList<int>>{{3, 4}} << 0 << QList<int>{4} << "SRC 1,3,4,S\r"
            << "lightgray"
            << "[3][]";
        // Leaving a trio sends the whole remaining state instead of a split.
        QTest::newRow("leaving a trio: the whole state")
            << 5 << none << QList<QList<int>>{{1, 3, 4}} << 0 << QList<int>{4} << "SRC 1,[1,3]\r"
            << "lightgray"
            << "[1,3][]";
        // Room 3 moves from combo 0 to the selected combo 1. The book appends it at the end, while
        // the command lists every combo in ascending order.
        QTest::newRow("moving to the selected combo") << 5 << none << QList<QList<int>>{{1, 2, 3}, {4, 5}}
                                                      << 1 << QList<int>{3} << "SRC 1,[1,2][3,4,5]\r"
                                                      << "orange"
                                                      << "[1,2][4,5,3]";
        // The order is ascending by number: 3 comes before 10 and 12, though the book holds 12, 3,
        // 10.
        QTest::newRow("whole state lists rooms of one digit first")
            << 12 << none << QList<QList<int>>{{12, 3}} << 0 << QList<int>{10} << "SRC 1,[3,10,12]\r"
            << "crimson"
            << "[12,3,10][][][][][]";
        // Router 5 may only join rooms 2 and 6. There is one join per partner, in can-combine list
        // order, and the joins are separated by ';'.
        QTest::newRow("router joins next to its can-combine rooms, in list order")
            << 7 << Routers{{5, {2, 6}}} << QList<QList<int>>{{6, 2}} << 0 << QList<int>{5}
            << "SRC 1,2,5,J\r;SRC 1,6,5,J\r"
            << "crimson"
            << "[6,2,5][][]";
        // The combo holds rooms outside room 5's list, so the click is refused with a FAILURE::
        // text. The combo keeps its rooms, yet a colour is still returned.
        QTest::newRow("router refused next to other rooms")
            << 7 << Routers{{5, {2, 6}}} << QList<QList<int>>{{7, 1}} << 0 << QList<int>{5}
            << "FAILURE::Cannot add 'Block-Room 5' to the selected combination."
            << "crimson"
            << "[7,1][][]";
        // A router leaving sends one split per partner, in list order, instead of the whole state.
        QTest::newRow("router leaving splits from its partners")
            << 7 << Routers{{5, {2, 6}}} << QList<QList<int>>{{6, 2, 5}} << 0 << QList<int>{5}
            << "SRC 1,2,5,S\r;SRC 1,6,5,S\r"
            << "lightgray"
            << "[6,2][][]";
        // One room makes no combos, so the combos text is empty, yet the click still returns a
        // colour.
        QTest::newRow("single room group: no combo, no command")
            << 1 << none << QList<QList<int>>{} << 0 << QList<int>{1} << ""
            << "crimson"
            << "";
        // Room 9 is outside this four-room book: no command, no colour, and the combos are
        // untouched.
        QTest::newRow("room the book does not hold")
            << 4 << none << QList<QList<int>>{} << 0 << QList<int>{9} << ""
            << ""
            << "[][]";
        // Index 8 is past the two combos a four-room book holds: same outcome as the row above.
        QTest::newRow("combo index past the palette")
            << 4 << none << QList<QList<int>>{} << 8 << QList<int>{1} << ""
            << ""
            << "[][]";
    }

    // Only the last click's command and colour are checked. The colour is cleared before each
    // click, so a click that sets none leaves it empty; the last two rows rely on that.
    void clickTable()
    {
        QFETCH(int, rooms);
        QFETCH(Routers, routers);
        QFETCH(QList<QList<int>>, before);
        QFETCH(int, selected);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, command);
        QFETCH(QString, color);
        QFETCH(QString, after);

        HRCGroupInfo book;
        fillBook(book, rooms, routers);
        setCombos(book, before);
        QString result;
        QString newColor;
        for (int room : clicks) {
            newColor.clear();
            result = book.toggleRoomInSelectedCombo(room, 1, selected, newColor);
        }
        QCOMPARE(result, command);
        QCOMPARE(newColor, color);
        QCOMPARE(combosText(book), after);
    }

    // A refused click makes the book apply the next device reply even when it repeats the last
    // one. After that one reply, repeats are ignored again.
    void refusedJoinTakesTheNextReplyAgain()
    {
        HRCGroupInfo book;
        fillBook(book, 4, Routers{{4, {2}}});
        // The first reply fills combo 0 with rooms 1 and 3.
        book.setCombosFromGRCResponse("GRC 1,[1,3]\r");
        QString color;
        // Room 4 may only join next to room 2: refused, and the book keeps it out.
        QVERIFY(book.toggleRoomInSelectedCombo(4, 1, 0, color).startsWith("FAILURE::"));
        // Emptying combo 0 by hand shows whether the next identical reply is applied.
        book.getRCGroup(1)->getCombo(0)->setRoomList({}); // the book drifted from the device
        book.setCombosFromGRCResponse("GRC 1,[1,3]\r");
        QCOMPARE(combosText(book), QString("[1,3][]"));
        // Taken once more; the repeat after that is ignored again.
        book.getRCGroup(1)->getCombo(0)->setRoomList({});
        // The same reply a third time, with nothing clicked since, is ignored, so combo 0 stays
        // empty.
        book.setCombosFromGRCResponse("GRC 1,[1,3]\r");
        QCOMPARE(combosText(book), QString("[][]"));
    }

    // The last reply and the changed mark are both kept per group: marking group 1 does not make
    // group 2's repeat count.
    void keptRepliesArePerGroup()
    {
        HRCGroupInfo book;
        for (int room = 1; room <= 2; ++room) {
            // Room numbers 1 and 2 exist in both groups and are told apart by the group argument.
            book.addRoom(room, "A-Room", 1, RoomType_Combiner, room, {});
            book.addRoom(room, "B-Room", 2, RoomType_Combiner, 10 + room, {});
        }
        book.setCombosFromGRCResponse("GRC 1,[1,2]");
        book.setCombosFromGRCResponse("GRC 2,[1,2]");
        QCOMPARE(book.lastGrcResponse(1), QString("GRC 1,[1,2]"));
        QCOMPARE(book.lastGrcResponse(2), QString("GRC 2,[1,2]"));
        // A command to group 1 makes its next reply count, whatever group 2 said.
        book.getRCGroup(1)->getCombo(0)->setRoomList({});
        book.getRCGroup(2)->getCombo(0)->setRoomList({});
        // Only group 1 is marked, so of the two identical replies below, only group 1's refills
        // its combo.
        book.markGroupChanged(1);
        book.setCombosFromGRCResponse("GRC 1,[1,2]");
        book.setCombosFromGRCResponse("GRC 2,[1,2]");
        QCOMPARE(book.getRCGroup(1)->getCombo(0)->getRoomList(), (QList<int>{1, 2}));
        QVERIFY(book.getRCGroup(2)->getCombo(0)->isEmpty());
    }

    // restoreReportedCombos puts back the combos of the last reply, or clears them when no reply
    // has come, and getRoomColor then shows the matching colour. It returns false for a group the
    // book does not hold.
    void restoreShowsTheReportedState()
    {
        HRCGroupInfo book;
        fillBook(book, 4, {});
        QString color;
        // Nothing reported yet: a restore leaves no unconfirmed combination.
        book.toggleRoomInSelectedCombo(1, 1, 0, color);
        book.toggleRoomInSelectedCombo(2, 1, 0, color);
        QVERIFY(book.restoreReportedCombos(1));
        QCOMPARE(combosText(book), QString("[][]"));
        QCOMPARE(book.getRoomColor(1, 1), QString("lightgray"));

        book.setCombosFromGRCResponse("GRC 1,[3,4]\r");
        // Room 4 leaves the reported pair [3,4] only in the book. The restore rejoins it and
        // colours it crimson again.
        book.toggleRoomInSelectedCombo(4, 1, 0, color); // 4 leaves [3,4]
        QCOMPARE(combosText(book), QString("[3][]"));
        QVERIFY(book.restoreReportedCombos(1));
        QCOMPARE(combosText(book), QString("[3,4][]"));
        QCOMPARE(book.getRoomColor(1, 4), QString("crimson"));
        QVERIFY(!book.restoreReportedCombos(5));
    }

    // A click on a room node reaches the group (queued), and the colour and
    // the command come back to that room only; a refused click brings only
    // the message.
    void clickThroughTheNodes()
    {
        // The root owns the chassis, and the chassis owns the group node. The book is filled
        // through the chassis before addRCRooms, which the test expects to create the four room
        // nodes.
        HRoot root;
        auto *chassis = new HChassis;
        root.addNode(chassis);
        fillBook(*chassis->getRCGroupInfo(), 4, Routers{{4, {2}}});
        auto *group = new HRCGroup;
        group->setID("1");
        chassis->addNode(group);
        HNodeFactory factory;
        // The room nodes are expected in room order, so node index 2 is room 3.
        QVERIFY(group->addRCRooms(&factory, false));
        auto *room3 = qobject_cast<HRCRoom *>(group->getNode(2));
        auto *room1 = qobject_cast<HRCRoom *>(group->getNode(0));
        auto *room4 = qobject_cast<HRCRoom *>(group->getNode(3));
        QVERIFY(room3 && room1 && room4);
        QSignalSpy colors3(room3, &HNode::updateRoomColor);
        QSignalSpy sends3(room3, &HNode::sendMessage);
        QSignalSpy sends1(room1, &HNode::sendMessage);
        QSignalSpy errors4(room4, &HNode::showErrorDialog);
        QSignalSpy sends4(room4, &HNode::sendMessage);

        // Index 1 is the second combo, whose colour is orange.
        group->setSelectedComboIndex(1);
        // Room 1 enters the empty combo with no command; room 3 then joins it, giving the whole
        // state [1,3].
        room1->processRoomControlClick();
        room3->processRoomControlClick();
        // The click reaches the group queued, so the send is awaited rather than checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(sends3.count(), 1, patience());
        QCOMPARE(sends3.at(0).at(0).toString(), QString("SRC 1,[1,3]\r"));
        QCOMPARE(colors3.at(0).at(0).toString(), QString("orange"));
        // Room 1 still receives a send, with empty text, from its command-free click.
        QCOMPARE(sends1.count(), 1);
        QVERIFY(sends1.at(0).at(0).toString().isEmpty());
        // The first claim of a passed-on command wins.
        QVERIFY(room3->claimMessage());
        QVERIFY(!room3->claimMessage());

        // Room 4 may only join next to room 2, and the combo holds 1 and 3, so the click is
        // refused. The dialog gets the text without its FAILURE:: prefix, and nothing is sent.
        room4->processRoomControlClick();
        QTRY_COMPARE_WITH_TIMEOUT(errors4.count(), 1, patience());
        QCOMPARE(errors4.at(0).at(0).toString(),
                 QString("Cannot add 'Block-Room 4' to the selected combination."));
        QCOMPARE(sends4.count(), 0);
    }
};

VANTOR_TEST_MAIN(RoomClicksTest)
#include "tst_RoomClicks.moc"
