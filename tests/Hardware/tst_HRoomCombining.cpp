// The room-combining book of a chassis and the group and room nodes the
// design reader makes from it.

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
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Adds each listed room to the book as a combiner in the given group, named "Block-Room N" with
// node ID 100 + N, so room 3 gets node ID 103; later tests check these derived names and IDs.
void addCombinerRooms(HRCGroupInfo &book, int group, const QList<int> &rooms)
{
    for (int room : rooms)
        book.addRoom(room, QStringLiteral("Block-Room %1").arg(room), group, RoomType_Combiner, 100 + room,
                     {});
}

// Combos as text, "[1,2][]": Qt's list comparison trips the sanitizer on an
// emptied list against a never-filled one.
QString comboText(const QList<QList<int>> &combos)
{
    QString text;
    for (const QList<int> &rooms : combos) {
        QStringList numbers;
        for (int room : rooms)
            numbers << QString::number(room);
        // Each combo becomes one bracketed list, so {{1,2},{}} gives "[1,2][]". An empty combo
        // still shows as "[]", which keeps every combo's position visible in the compared text.
        text += "[" + numbers.join(',') + "]";
    }
    return text;
}

QString combosOf(const RCGroup *group, int count)
{
    QList<QList<int>> combos;
    // The second bound keeps getCombo within the group's combos, so a group with fewer combos than
    // asked for gives a shorter text instead of an out-of-range read.
    for (int i = 0; i < count && i < group->getComboCount(); ++i)
        combos << group->getCombo(i)->getRoomList();
    return comboText(combos);
}

} // namespace

class HRoomCombiningTest : public QObject
{
    Q_OBJECT

private slots:
    // Flushes deferred deletions after each test, so objects released with deleteLater in one test
    // are gone before the next one starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void combosFollowRoomCount_data();
    void combosFollowRoomCount();
    void addRoomReplacesTheRecord();
    void groupNames();
    void consolidationCopiesRecords();
    void clearEmptiesTheBook();
    void replies_data();
    void replies();
    void repeatedReplyIgnored();
    void colorsAndCombinedRooms();
    void roomListText();

    void groupMakesItsRooms();
    void roomsStopAtAGap();
    void reloadKeepsRooms();
    void groupWithoutChassis();
    void queryHoldOff();
    void queryHoldOffDefault();
    void replyReachesEveryRoom();
    void roomsRelayTheirOwnNumber();
    void findAndListOrder();
};

// --- The book ----------------------------------------------------------------------------

void HRoomCombiningTest::combosFollowRoomCount_data()
{
    // Each row pairs a group's room count with the colour list the book gives for it. The list
    // grows with the rooms: 1 room gives none, 5 give 2, and 20 give 8.
    QTest::addColumn<int>("rooms");
    QTest::addColumn<QList<QString>>("colors");
    QTest::newRow("one room") << 1 << QList<QString>{};
    QTest::newRow("two rooms") << 2 << QList<QString>{"crimson"};
    QTest::newRow("five rooms") << 5 << QList<QString>{"crimson", "orange"};
    QTest::newRow("twenty rooms") << 20 << QList<QString>{"crimson", "orange", "yellow", "lime",
                                                          "skyblue", "cyan",   "orchid", "sienna"};
}

void HRoomCombiningTest::combosFollowRoomCount()
{
    QFETCH(int, rooms);
    HRCGroupInfo book;
    QList<int> numbers;
    for (int i = 1; i <= rooms; ++i)
        numbers << i;
    addCombinerRooms(book, 1, numbers);
    // QTEST compares against the "colors" column of the row being run.
    QTEST(book.getComboColorList(1), "colors");
    QCOMPARE(book.getRCGroup(1)->getRoomList().size(), rooms);
    // A group the book has never seen gives the shared empty list rather than failing.
    QCOMPARE(book.getComboColorList(2), HNode::EmptyStringList);
}

void HRoomCombiningTest::addRoomReplacesTheRecord()
{
    HRCGroupInfo book;
    // Adding room 3 again in the same group replaces the first record: the count stays 1, and
    // name, type and node ID come from the second call.
    book.addRoom(3, "Old", 1, RoomType_Combiner, 1, {});
    book.addRoom(3, "New", 1, RoomType_Router, 2, {1});
    QCOMPARE(book.getRoomCount(), 1);
    QCOMPARE(book.getRoomName(1, 3), QString("New"));
    QCOMPARE(book.getRoomNodeID(1, 3), 2);
    QCOMPARE(book.getRCGroup(1)->getRoomList(), QList<int>{3});
    // Lookups of a room the group lacks fall back to "UNKNOWN" and -1.
    QCOMPARE(book.getRoomName(1, 4), QString("UNKNOWN"));
    QCOMPARE(book.getRoomNodeID(1, 4), -1);
    // Record keys are built as "RK_<group>_<room>".
    QCOMPARE(HRCGroupInfo::roomKey(1, 3), QString("RK_1_3"));
}

void HRoomCombiningTest::groupNames()
{
    HRCGroupInfo book;
    book.setGroupName(4, "Not yet there");
    QCOMPARE(book.getRCGroup(4), nullptr); // only an empty entry
    QVERIFY(book.getGroupIDs().isEmpty());
    // Once the group gets rooms it is named "NOT_NAMED": the name set while only the empty entry
    // existed is not kept.
    addCombinerRooms(book, 4, {1, 2});
    QCOMPARE(book.getRCGroup(4)->getName(), QString("NOT_NAMED"));
    book.setGroupName(4, "Halls");
    QCOMPARE(book.getRCGroup(4)->getName(), QString("Halls"));
    QCOMPARE(book.getGroupIDs(), QList<int>{4});
}

void HRoomCombiningTest::consolidationCopiesRecords()
{
    auto main = std::make_unique<HChassis>();
    auto other = std::make_unique<HChassis>();
    addCombinerRooms(*other->getRCGroupInfo(), 1, {3, 4});
    addCombinerRooms(*other->getRCGroupInfo(), 2, {1});
    addCombinerRooms(*main->getRCGroupInfo(), 1, {1, 2});

    // Only group "1" is copied, so main's group 1 ends up with rooms 1 to 4 and two colours, while
    // other's group 2 does not arrive.
    other->consolidateRCGroupInfo(main.get(), "1");
    HRCGroupInfo *book = main->getRCGroupInfo();
    QCOMPARE(book->getRoomCount(), 4);
    QCOMPARE(book->getRCGroup(1)->getRoomList(), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(book->getComboColorList(1).size(), 2);
    // The copied record is a separate object from the one in the other book.
    QVERIFY(book->getRoomInfo(1, 3) != other->getRCGroupInfo()->getRoomInfo(1, 3));
    QCOMPARE(book->getRCGroup(2), nullptr);

    // Into its own book, or with a group that is no number, nothing changes.
    main->consolidateRCGroupInfo(main.get(), "1");
    other->consolidateRCGroupInfo(main.get(), "x");
    QCOMPARE(book->getRoomCount(), 4);

    // Each book deletes only its own records, in either order.
    other.reset();
    QCOMPARE(book->getRoomName(1, 3), QString("Block-Room 3"));
    main.reset();
}

void HRoomCombiningTest::clearEmptiesTheBook()
{
    HChassis chassis;
    addCombinerRooms(*chassis.getRCGroupInfo(), 1, {1, 2, 3});
    chassis.getRCGroupInfo()->setGroupName(9, "Empty entry");
    // Clearing drops room records and name-only entries alike, and the book takes new rooms
    // afterwards.
    chassis.clearRCGroupInfo();
    QCOMPARE(chassis.getRCGroupInfo()->getRoomCount(), 0);
    QCOMPARE(chassis.getRCGroupInfo()->getRCGroup(1), nullptr);
    addCombinerRooms(*chassis.getRCGroupInfo(), 1, {1});
    QCOMPARE(chassis.getRCGroupInfo()->getRoomCount(), 1);
}

void HRoomCombiningTest::replies_data()
{
    // Columns: rooms in group 1, the combos set by hand beforehand, the reply, the combos expected
    // afterwards, and whether the book takes the reply.
    QTest::addColumn<int>("rooms");
    QTest::addColumn<QList<QList<int>>>("before");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QList<QList<int>>>("after");
    QTest::addColumn<bool>("applied");
    // Two empty combos, the starting state of the rows whose group holds 4 or 5 rooms.
    const QList<QList<int>> none{{}, {}};
    QTest::newRow("two combos") << 5 << none << "GRC 1,[1,2][3,4,5]\r" << QList<QList<int>>{{1, 2}, {3, 4, 5}}
                                << true;
    // Rooms 1 and 2 already share combo 1, so [1,2,5] goes there, and the single-room combo 0
    // holding room 3 is left alone.
    QTest::newRow("first room keeps its combo, a single room stays")
        << 5 << QList<QList<int>>{{3}, {1, 2}} << "GRC 1,[1,2,5]" << QList<QList<int>>{{3}, {1, 2, 5}}
        << true;
    // Rooms 3 and 4 are not in the reply, so their combo is emptied.
    QTest::newRow("unlisted rooms leave")
        << 5 << QList<QList<int>>{{3, 4}, {1, 2}} << "GRC 1,[1,2]" << QList<QList<int>>{{}, {1, 2}} << true;
    // A reply listing nothing empties combo 1 but keeps the single-room combo {3}.
    QTest::newRow("no combination keeps single rooms")
        << 5 << QList<QList<int>>{{3}, {1, 2}} << "GRC 1," << QList<QList<int>>{{3}, {}} << true;
    // A trailing blank makes the whole list read as nothing, so the outcome matches the previous
    // row.
    QTest::newRow("trailing blank lists nothing")
        << 5 << QList<QList<int>>{{3}, {1, 2}} << "GRC 1,[1,2] " << QList<QList<int>>{{3}, {}} << true;
    // Room 4 has no combo yet, so [4,5] takes the empty combo 2 and combo 1 loses rooms 1 and 2.
    QTest::newRow("new combo takes the empty one") << 6 << QList<QList<int>>{{3}, {1, 2}, {}} << "GRC 1,[4,5]"
                                                   << QList<QList<int>>{{3}, {}, {4, 5}} << true;
    // With no empty combo left, [4,5] replaces the single-room combo 0.
    QTest::newRow("without an empty one the single room's")
        << 5 << QList<QList<int>>{{3}, {1, 2}} << "GRC 1,[4,5]" << QList<QList<int>>{{4, 5}, {}} << true;
    // A 4-room group has two combos; of the three lists given, the first and the last end up in
    // them.
    QTest::newRow("more combos than the group has")
        << 4 << none << "GRC 1,[1,2][3,4][5,6]" << QList<QList<int>>{{1, 2}, {5, 6}} << true;
    // These four rows are rejected: a group the book lacks, group 0, no comma after the group, and
    // text that is no reply. Combos stay as they were and no reply is recorded.
    QTest::newRow("other group") << 5 << QList<QList<int>>{{1, 2}, {}} << "GRC 2,[3,4]"
                                 << QList<QList<int>>{{1, 2}, {}} << false;
    QTest::newRow("group 0") << 5 << QList<QList<int>>{{1, 2}, {}} << "GRC 0,[3,4]"
                             << QList<QList<int>>{{1, 2}, {}} << false;
    QTest::newRow("no comma after the group")
        << 5 << QList<QList<int>>{{1, 2}, {}} << "GRC 1[3,4]" << QList<QList<int>>{{1, 2}, {}} << false;
    QTest::newRow("garbage") << 5 << QList<QList<int>>{{1, 2}, {}} << "\x15" << QList<QList<int>>{{1, 2}, {}}
                             << false;
}

void HRoomCombiningTest::replies()
{
    QFETCH(int, rooms);
    QFETCH(QList<QList<int>>, before);
    QFETCH(QString, reply);
    QFETCH(QList<QList<int>>, after);
    QFETCH(bool, applied);
    HRCGroupInfo book;
    QList<int> numbers;
    for (int room = 1; room <= rooms; ++room)
        numbers << room;
    addCombinerRooms(book, 1, numbers);
    RCGroup *group = book.getRCGroup(1);
    // Checks that the row's starting combos match the number of combos the book made for this room
    // count.
    QCOMPARE(group->getComboCount(), before.size());
    for (int i = 0; i < before.size(); ++i)
        group->getCombo(i)->setRoomList(before.at(i));

    book.setCombosFromGRCResponse(reply);
    QCOMPARE(combosOf(group, before.size()), comboText(after));
    // The reply is kept for the group it names, when the book holds that group.
    QCOMPARE(book.lastGrcResponse(1), applied ? reply : QString());
    // An applied reply leaves every room's index naming the combo that holds it.
    for (int room = 1; room <= rooms; ++room)
        QCOMPARE(book.getRoomInfo(1, room)->getComboIndex(), applied ? group->getComboIndex(room) : -1);
}

// The book remembers the last reply and skips an identical one: after combo 0 is emptied by hand,
// the same reply leaves it empty until resetLastGrcResponse clears that memory.
void HRoomCombiningTest::repeatedReplyIgnored()
{
    HRCGroupInfo book;
    addCombinerRooms(book, 1, {1, 2, 3, 4});
    book.setCombosFromGRCResponse("GRC 1,[1,2]");
    book.getRCGroup(1)->getCombo(0)->setRoomList({});
    book.setCombosFromGRCResponse("GRC 1,[1,2]");
    QVERIFY(book.getRCGroup(1)->getCombo(0)->isEmpty());
    book.resetLastGrcResponse();
    book.setCombosFromGRCResponse("GRC 1,[1,2]");
    QCOMPARE(book.getRCGroup(1)->getCombo(0)->getRoomList(), (QList<int>{1, 2}));
}

void HRoomCombiningTest::colorsAndCombinedRooms()
{
    HRCGroupInfo book;
    book.addRoom(1, "West-Hall", 1, RoomType_Combiner, 11, {});
    book.addRoom(2, "Lobby-East", 1, RoomType_Combiner, 12, {});
    book.addRoom(3, "No-Dash-Split", 1, RoomType_Combiner, 13, {});
    book.addRoom(4, "Plain", 1, RoomType_Combiner, 14, {});
    // Combo 0 gets room 4 and combo 1 gets rooms 1 to 3.
    book.setCombosFromGRCResponse("GRC 1,[4][1,2,3]");

    // Room 1 is in combo 1, shown in orange; room 4 in combo 0 gets crimson; an unknown room or
    // group gets lightgray.
    QCOMPARE(book.getRoomColor(1, 1), QString("orange"));
    QCOMPARE(book.getRoomColor(1, 4), QString("crimson"));
    QCOMPARE(book.getRoomColor(1, 9), QString("lightgray"));
    QCOMPARE(book.getRoomColor(2, 1), QString("lightgray"));
    QList<QString> names{"stale"};
    // The list is emptied first, so "stale" goes. Room 1's combo partners come back as "East" for
    // "Lobby-East", while "No-Dash-Split", with two dashes, stays whole.
    book.getCombinedRooms(1, 1, names);
    QCOMPARE(names, (QList<QString>{"East", "No-Dash-Split"}));
    book.getCombinedRooms(4, 1, names);
    QVERIFY(names.isEmpty());
    // Arguments are room, group, combo: room 2 sits in combo 1 of group 1. A wrong combo, an
    // out-of-range combo (7) or an unknown group all give false.
    QVERIFY(book.isRoomInCombo(2, 1, 1));
    QVERIFY(!book.isRoomInCombo(2, 1, 0));
    QVERIFY(!book.isRoomInCombo(2, 1, 7));
    QVERIFY(!book.isRoomInCombo(2, 5, 0));
}

void HRoomCombiningTest::roomListText()
{
    RCCombo combo(1);
    // Setting the list drops the second 3 and keeps the first-seen order.
    combo.setRoomList({12, 3, 10, 2, 100, 3});
    QCOMPARE(combo.getRoomList(), (QList<int>{12, 3, 10, 2, 100}));
    QCOMPARE(combo.getCommaSeparatedRoomList(), QString("2,3,10,100,12"));
    // An index past the end gives -1.
    QCOMPARE(combo.getRoomAt(9), -1);
}

// --- Nodes ---------------------------------------------------------------------------------------

namespace {

// A chassis with a group node and the group's rooms in its book.
struct GroupFixture
{
    HRoot root;
    // The chassis and group are created with new and handed to the root and the chassis through
    // addNode.
    HChassis *chassis = new HChassis;
    HRCGroup *group = new HRCGroup;
    HNodeFactory factory;

    explicit GroupFixture(const QList<int> &rooms)
    {
        // The chassis is in the root before the group is added. The group ID "1" matches book
        // group 1, which is how addRCRooms finds the rooms.
        root.addNode(chassis);
        addCombinerRooms(*chassis->getRCGroupInfo(), 1, rooms);
        group->setID("1");
        group->setLabel("Halls");
        chassis->addNode(group);
    }
};

} // namespace

void HRoomCombiningTest::groupMakesItsRooms()
{
    GroupFixture fixture({1, 2, 3});
    // A group counts as empty until its rooms are made.
    QVERIFY(fixture.group->getEmpty());
    fixture.chassis->getRCGroupInfo()->setCombosFromGRCResponse("GRC 1,[1,2]");
    QVERIFY(fixture.group->addRCRooms(&fixture.factory, false));
    QVERIFY(!fixture.group->getEmpty());
    // Making the rooms clears the reply kept for the group, so an identical reply afterwards is
    // applied again.
    QVERIFY(fixture.chassis->getRCGroupInfo()->lastGrcResponse(1).isEmpty());
    QCOMPARE(fixture.group->getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // One HRCRoom per book room, numbered from 1. Node IDs 101 to 103 come from
        // addCombinerRooms. Labels are the book names in brackets, and each room is flagged
        // referenced and takes the group's protocol.
        auto *room = qobject_cast<HRCRoom *>(fixture.group->getNode(i));
        QVERIFY(room);
        QCOMPARE(room->getParent(), fixture.group);
        QCOMPARE(room->getID(), QString::number(i + 1));
        QCOMPARE(room->getRoomNumber(), i + 1);
        QCOMPARE(room->getNodeID(), 101 + i);
        QCOMPARE(room->getLabel(), QStringLiteral("[Block-Room %1]").arg(i + 1));
        QCOMPARE(room->getFlags(), int(HNode::FlagReferenced));
        QCOMPARE(room->getProtocol(), fixture.group->getProtocol());
        QCOMPARE(room->getPlatform(), QString("Vantor"));
    }
    // Room 1 sits in combo 0 ([1,2]) and shows crimson; room 3 is in no combo and shows lightgray.
    QCOMPARE(fixture.group->getNode(0)->getRoomColor(0), QString("crimson"));
    QCOMPARE(fixture.group->getNode(2)->getRoomColor(0), QString("lightgray"));
    QList<QString> names;
    fixture.group->getNode(0)->getCombinedRooms(0, names);
    // The book name "Block-Room 2" comes back as "Room 2", the part after the dash.
    QCOMPARE(names, QList<QString>{"Room 2"});
}

void HRoomCombiningTest::roomsStopAtAGap()
{
    GroupFixture fixture({1, 2, 4});
    // Rooms are made from 1 upward while the numbers run on without a gap, so the book's 1, 2, 4
    // give only two rooms.
    fixture.group->addRCRooms(&fixture.factory, false);
    QCOMPARE(fixture.group->getCount(), 2);

    GroupFixture unknownGroup({1, 2});
    unknownGroup.group->setID("7");
    // A group ID the book lacks makes no rooms and returns false, yet the group is no longer
    // marked empty.
    QVERIFY(!unknownGroup.group->addRCRooms(&unknownGroup.factory, false));
    QCOMPARE(unknownGroup.group->getCount(), 0);
    QVERIFY(!unknownGroup.group->getEmpty());
}

void HRoomCombiningTest::reloadKeepsRooms()
{
    GroupFixture fixture({1, 2});
    fixture.group->addRCRooms(&fixture.factory, false);
    HNode *first = fixture.group->getNode(0);
    fixture.group->markAllNodesUnreferenced(false);
    QVERIFY(!fixture.group->getFlag(HNode::FlagReferenced));
    // The room's flag is cleared by hand so the check at the end can pass only if the reload sets
    // it again.
    first->clrFlag(HNode::FlagReferenced);

    HRCGroupInfo *book = fixture.chassis->getRCGroupInfo();
    book->clear();
    book->addRoom(1, "Block-Renamed", 1, RoomType_Combiner, 55, {});
    book->addRoom(2, "Block-Room 2", 1, RoomType_Combiner, 102, {});
    // With reload set, the existing room nodes are kept, not rebuilt. Room 1 is the same object
    // with the new label and node ID from the book, and it is flagged referenced again.
    fixture.group->addRCRooms(&fixture.factory, true);
    QCOMPARE(fixture.group->getCount(), 2);
    QCOMPARE(fixture.group->getNode(0), first);
    QCOMPARE(first->getLabel(), QString("[Block-Renamed]"));
    QCOMPARE(first->getNodeID(), 55);
    QVERIFY(first->getFlag(HNode::FlagReferenced));
}

void HRoomCombiningTest::groupWithoutChassis()
{
    HRCGroup group;
    HNodeFactory factory;
    // Without a chassis the group has no book: no rooms, the fallback colour lightblue, no colour
    // list, and a reply emits nothing.
    QVERIFY(!group.addRCRooms(&factory, false));
    QCOMPARE(group.getRoomColor(1), QString("lightblue"));
    QCOMPARE(group.getComboColorList(), HNode::EmptyStringList);
    QCOMPARE(group.getRCGroupInfo(), nullptr);
    QSignalSpy replies(&group, &HNode::queryResponseReady);
    group.setQueryResponse("GRC 1,[1,2]");
    QCOMPARE(replies.count(), 0);

    HRCRoom room;
    // A bare room, with no group, reports purple and has no query to send.
    QCOMPARE(room.getRoomColor(1), QString("purple"));
    QVERIFY(!room.isQueryActive());
    QVERIFY(room.getQueryMessage().isEmpty());
    QCOMPARE(room.getNodeCategory(), QString("RCRooms"));
    QCOMPARE(room.getTitle(), QString("RCRoom"));
    QCOMPARE(room.getTypeNum(), QString("0"));
}

// A room's query is its group's, and holds the group off for a while; the
// real length is pinned below, a short one will do here.
void HRoomCombiningTest::queryHoldOff()
{
    // The guard puts the default back even when a check below fails, so later tests see the real
    // hold-off.
    const auto restore = qScopeGuard([] { HRCGroup::setDefaultQueryHoldOff(0); });
    HRCGroup::setDefaultQueryHoldOff(50);
    GroupFixture fixture({1, 2});
    fixture.group->addRCRooms(&fixture.factory, false);
    HNode *room = fixture.group->getNode(1);
    QVERIFY(!room->isQueryActive());
    // Asking a room for its query gives the group's "GRC 1\r" and starts the hold-off on both the
    // room and the group.
    QCOMPARE(room->getQueryMessage(), QString("GRC 1\r"));
    QVERIFY(room->isQueryActive());
    QVERIFY(fixture.group->isQueryActive());
    // The hold-off ends by itself once the 50 ms set above has run out.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.group->isQueryActive(), patience(5000));
}

// The device is asked at most about once a second. A shortened default
// reaches the groups made after it only, and 0 or less restores the real one.
void HRoomCombiningTest::queryHoldOffDefault()
{
    QCOMPARE(HRCGroup::QueryHoldOffMs, 997);
    QCOMPARE(HRCGroup::defaultQueryHoldOff(), 997);
    // Created before any change, this group keeps the real hold-off through every later default
    // change.
    HRCGroup real;
    QCOMPARE(real.queryHoldOff(), 997);

    const auto restore = qScopeGuard([] { HRCGroup::setDefaultQueryHoldOff(0); });
    HRCGroup::setDefaultQueryHoldOff(40);
    QCOMPARE(HRCGroup::defaultQueryHoldOff(), 40);
    HRCGroup shortened;
    QCOMPARE(shortened.queryHoldOff(), 40);
    QCOMPARE(real.queryHoldOff(), 997);

    // Each group's timer runs for the group's own hold-off: the short one,
    // started last, ends while a long one still holds, unless the long one
    // is (nearly) over too.
    HRCGroup::setDefaultQueryHoldOff(2000);
    HRCGroup longer;
    QCOMPARE(longer.queryHoldOff(), 2000);
    // The clock tells whether the long hold-off could already have run out when the short one
    // ends.
    QElapsedTimer clock;
    clock.start();
    longer.getQueryMessage();
    shortened.getQueryMessage();
    QVERIFY(longer.isQueryActive() && shortened.isQueryActive());
    QTRY_VERIFY_WITH_TIMEOUT(!shortened.isQueryActive(), patience());
    // 1800 leaves slack under the 2000 ms hold-off for timer drift, so only an early end of the
    // long hold-off fails.
    QVERIFY2(longer.isQueryActive() || clock.elapsed() >= 1800, qPrintable(QString::number(clock.elapsed())));

    // Both -1 and 0 bring back the real default, while groups made earlier keep the value they
    // were made with (shortened stays at 40).
    HRCGroup::setDefaultQueryHoldOff(-1);
    QCOMPARE(HRCGroup::defaultQueryHoldOff(), 997);
    HRCGroup::setDefaultQueryHoldOff(40);
    HRCGroup::setDefaultQueryHoldOff(0);
    QCOMPARE(HRCGroup::defaultQueryHoldOff(), 997);
    QCOMPARE(HRCGroup().queryHoldOff(), 997);
    QCOMPARE(shortened.queryHoldOff(), 40);
}

void HRoomCombiningTest::replyReachesEveryRoom()
{
    GroupFixture fixture({1, 2, 3, 4});
    fixture.group->addRCRooms(&fixture.factory, false);
    QSignalSpy first(fixture.group->getNode(0), &HNode::queryResponseReady);
    QSignalSpy last(fixture.group->getNode(3), &HNode::queryResponseReady);

    // A reply handed to room 3 is passed to every room of the group, each time it arrives.
    fixture.group->getNode(2)->setQueryResponse("GRC 1,[3,4]\r");
    fixture.group->getNode(2)->setQueryResponse("GRC 1,[3,4]\r"); // a repeat still signals
    QCOMPARE(first.count(), 2);
    QCOMPARE(last.count(), 2);
    // The group applies the reply: room 3 lands in combo 0, crimson, and the group keeps no reply
    // text of its own.
    QCOMPARE(fixture.group->getRoomColor(3), QString("crimson"));
    QVERIFY(fixture.group->getQueryResponse().isEmpty());
}

void HRoomCombiningTest::roomsRelayTheirOwnNumber()
{
    GroupFixture fixture({1, 2});
    fixture.group->addRCRooms(&fixture.factory, false);
    QSignalSpy colorOne(fixture.group->getNode(0), &HNode::updateRoomColor);
    QSignalSpy colorTwo(fixture.group->getNode(1), &HNode::updateRoomColor);
    QSignalSpy messageTwo(fixture.group->getNode(1), &HNode::sendMessage);
    // The group's signals carry a room number, and only the room with that number passes them on:
    // room 2 does, room 1 does not.
    emit fixture.group->updateRoomColor("orange", 2);
    emit fixture.group->sendMessage("SRC 1,1,2,J\r", 2);
    QTRY_COMPARE_WITH_TIMEOUT(colorTwo.count(), 1, patience()); // queued
    QTRY_COMPARE_WITH_TIMEOUT(messageTwo.count(), 1, patience());
    QCOMPARE(colorOne.count(), 0);
    QCOMPARE(colorTwo.first().at(0).toString(), QString("orange"));

    auto *room = qobject_cast<HRCRoom *>(fixture.group->getNode(0));
    QSignalSpy clicked(room, &HRCRoom::roomControlClicked);
    // A click makes the room emit its own number, 1.
    room->processRoomControlClick();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 1);
}

void HRoomCombiningTest::findAndListOrder()
{
    GroupFixture fixture({1, 2});
    fixture.group->addRCRooms(&fixture.factory, false);
    fixture.group->setNodeID(40);
    HRCGroup *group = fixture.group;

    // Lookups by category and attribute, by category and node ID, and by node ID alone each find
    // the group or the right room.
    QCOMPARE(fixture.root.findNode("RCGroups", "id", "1"), group);
    QCOMPARE(fixture.root.findNode("RCRooms", "id", "2"), group->getNode(1));
    QCOMPARE(group->findNode("RCGroups", 40), group);
    QCOMPARE(group->findNode("RCRooms", 102), group->getNode(1));
    QCOMPARE(group->findNode(40), group);
    QCOMPARE(group->findNode(101), group->getNode(0));
    // The rooms are searched before the group, so id "1" finds room 1 and not group 1, whose ID is
    // also "1".
    QCOMPARE(group->findNode(QString("id"), QString("1")), group->getNode(0)); // rooms first

    // The chassis's lists hold the group after its rooms, and siblings stay.
    auto *sibling = new HRCGroup;
    sibling->setID("2");
    fixture.chassis->addNode(sibling);
    QList<HNode *> list;
    // The expanded list holds the groups in the order they were added; the rooms listed under
    // "RCRooms" do not replace them.
    QVERIFY(fixture.chassis->getExpandedNodeList("RCGroups", &list));
    QCOMPARE(list, (QList<HNode *>{group, sibling}));
    QVERIFY(fixture.chassis->getNodeList("RCRooms", &list));
    QCOMPARE(list.size(), 2);
    // A group holds no groups, and the call takes a null list.
    QVERIFY(!group->getNodeList("RCGroups", nullptr));

    std::unique_ptr<HRCGroup> readAgain(new HRCGroup);
    readAgain->setNodeID(40);
    // A newly read group with node ID 40 is matched to the group already in the chassis, and
    // selectChassis returns the chassis it is given.
    QCOMPARE(readAgain->isNodeAlreadyPresent(fixture.chassis), group);
    QCOMPARE(readAgain->selectChassis(fixture.chassis, nullptr), fixture.chassis);
}

VANTOR_TEST_MAIN(HRoomCombiningTest)
#include "tst_HRoomCombining.moc"
