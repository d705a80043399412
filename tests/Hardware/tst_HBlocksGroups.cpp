// Blocks, groups, parameter sets and parameter-set lists on their own.

#include "MessageLog.h"
#include "TestEnvironment.h"

#include "Hardware/HBlock.h"
#include "Hardware/HChassis.h"
#include "Hardware/HGroup.h"
#include "Hardware/HParameterSet.h"
#include "Hardware/HParameterSetList.h"
#include "Hardware/HRCGroupInfo.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QXmlAttributes>
#include <QtTest>

#include <memory>

namespace {

// Builds an attribute set from name/value pairs in the given order, using each name as both local
// and qualified name with an empty namespace URI. Repeated names are appended, not merged.
QXmlAttributes attributes(const QList<QPair<QString, QString>> &pairs)
{
    QXmlAttributes result;
    for (const auto &pair : pairs)
        result.append(pair.first, QString(), pair.first, pair.second);
    return result;
}

// Feeds one property element to a node in the form the parser would see, a "name" attribute and a
// "value" attribute. This lets each test set fields through processProperty rather than through
// setters.
void readProperty(HNode &node, const QString &name, const QString &value)
{
    node.processProperty(attributes({{"name", name}, {"value", value}}));
}

} // namespace

class HBlocksGroupsTest : public QObject
{
    Q_OBJECT

private slots:
    // Flushes deferred deletions after each test function, so objects scheduled for later deletion
    // are gone before the next test starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void bgmSources_data();
    void bgmSources();
    void itemList();
    void supportedBlocks_data();
    void supportedBlocks();
    void canCombineList_data();
    void canCombineList();
    void roomsGoToTheBook();
    void groupTypeNumbers_data();
    void groupTypeNumbers();
    void selectorAssignments_data();
    void selectorAssignments();
    void selectorIgnoresOtherBlocks();
    void amplifierMemberIds();
    void groupWithoutChassisWarns();
    void parameterSetsComplete();
    void parameterSetPath();
    void listCollectsSets();
    void twinsOnReload();
    void findCategory();
};

// --- Blocks -------------------------------------------------------------------------------

void HBlocksGroupsTest::bgmSources_data()
{
    // Counts are passed as text, the way they arrive as properties, so rows can also check values
    // that do not parse.
    QTest::addColumn<QString>("labels");
    QTest::addColumn<QString>("inputCount");
    QTest::addColumn<QString>("bgmCount");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no sources") << "A,B,C"
                                << "2"
                                << "0" << QStringList{"None"};
    // With 2 inputs, labels A and B go to the inputs. The 2 background sources take the next
    // labels, C and D, after a leading "None" entry.
    QTest::newRow("two sources") << "A,B,C,D,E"
                                 << "2"
                                 << "2" << QStringList{"None", "C", "D"};
    // Asking for 5 sources after 2 inputs leaves only C, D and E, so the list stops at the labels
    // there are.
    QTest::newRow("more sources than labels") << "A,B,C,D,E"
                                              << "2"
                                              << "5" << QStringList{"None", "C", "D", "E"};
    // Five inputs use up both labels. This row expects the plain label list with no "None" entry.
    QTest::newRow("inputs use every label") << "A,B"
                                            << "5"
                                            << "1" << QStringList{"A", "B"};
    // The empty label between the two commas is expected as an empty entry, not skipped.
    QTest::newRow("empty labels kept") << "A,,C"
                                       << "1"
                                       << "2" << QStringList{"None", "", "C"};
    // An input count that is not a number is expected to count as zero, so the single source takes
    // the first label, A.
    QTest::newRow("count is no number") << "A,B"
                                        << "x"
                                        << "1" << QStringList{"None", "A"};
}

// Labels are read before the two counts. Every row expects the list call to succeed and the block
// to report itself as a source node.
void HBlocksGroupsTest::bgmSources()
{
    QFETCH(QString, labels);
    QFETCH(QString, inputCount);
    QFETCH(QString, bgmCount);
    QFETCH(QStringList, expected);
    HBlock block;
    readProperty(block, "leftLabelList", labels);
    readProperty(block, "inputCount", inputCount);
    readProperty(block, "bgmCount", bgmCount);
    QList<QString> sources;
    QVERIFY(block.getBGMSourceList(sources));
    QCOMPARE(QStringList(sources), expected);
    QVERIFY(block.getIsBGMSourceNode());
}

// The expected "Mic,Laptop," takes names from both the name1 and the inLchName2 property forms,
// each followed by a comma, including the last one.
void HBlocksGroupsTest::itemList()
{
    HBlock block;
    readProperty(block, "title", "Selector");
    readProperty(block, "name1", "Mic");
    readProperty(block, "inLchName2", "Laptop");
    readProperty(block, "label", "Source");
    QCOMPARE(block.getItemList(), QString("Mic,Laptop,"));
    QCOMPARE(block.getLabel(), QString("Source")); // the base reads the same element
    // A block that was never given a bgmCount is expected not to count as a source node.
    QVERIFY(!block.getIsBGMSourceNode());
}

void HBlocksGroupsTest::supportedBlocks_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("kept");
    // These exact titles, including both spellings of the tone EQ, are expected to be kept by
    // completeNode.
    for (const char *title : {"Gain", "Selector", "Conference Room Router", "General Purpose Room Combiner",
                              "Standard Room Combiner", "Tone EQ", "ToneEQ"})
        QTest::newRow(title) << title << "" << true;
    // Titles that add numbers or a size to a known name are also expected to be kept.
    for (const char *title :
         {"AMM 8x1", "Virtual GPI 2", "Logic Input 1", "Virtual GPO", "Logic Output 3", "KA24 EQ"})
        QTest::newRow(title) << title << "" << true;
    // A block titled "Logic" is kept only with this toggle script. The directory before the file
    // name does not stop the match, while the next row's other script rejects the block.
    QTest::newRow("toggle logic") << "Logic"
                                  << "scripts/toggleff.js" << true;
    QTest::newRow("other logic") << "Logic"
                                 << "latch.js" << false;
    // Title matching is case-sensitive, so a lower-case "gain" is rejected.
    QTest::newRow("lower-case gain") << "gain"
                                     << "" << false;
    QTest::newRow("compressor") << "Compressor"
                                << "" << false;
    QTest::newRow("no title") << ""
                              << "" << false;
}

// completeNode's result is compared with the kept column. Every block, kept or not, is expected in
// the "Blocks" category.
void HBlocksGroupsTest::supportedBlocks()
{
    QFETCH(QString, title);
    QFETCH(QString, script);
    HBlock block;
    readProperty(block, "title", title);
    readProperty(block, "scriptFile", script);
    QTEST(block.completeNode(), "kept");
    QCOMPARE(block.getNodeCategory(), QString("Blocks"));
}

void HBlocksGroupsTest::canCombineList_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    // Braced groups are pairs of rooms. For room 1, {1|2} yields 2 and {3+1} yields 3, while {4|5}
    // does not mention room 1. So both '|' and '+' join a pair, and the position of the room
    // inside the pair does not matter.
    QTest::newRow("pairs for room 1") << 1 << "{1|2}{3+1}{4|5}" << QList<int>{2, 3};
    QTest::newRow("pairs for room 2") << 2 << "{1|2}{2+3}" << QList<int>{1, 3};
    // Room 5 appears in no pair, so nothing is found.
    QTest::newRow("pairs for room 5") << 5 << "{1|2}{2+3}" << QList<int>{};
    // Bracketed text is a plain list, used as it stands whatever the room number.
    QTest::newRow("list") << 9 << "[2,3]" << QList<int>{2, 3};
    QTest::newRow("single") << 9 << "[4]" << QList<int>{4};
    // Entries that are not numbers, and empty entries, are dropped from a list.
    QTest::newRow("non-numbers skipped") << 9 << "[2,x,,3]" << QList<int>{2, 3};
    // A group with three members, or with an empty member, adds nothing.
    QTest::newRow("broken pair") << 1 << "{1|2|3}{1|}" << QList<int>{};
    // Without a closing brace, the pair is not read at all.
    QTest::newRow("unclosed") << 1 << "{1|2" << QList<int>{};
    QTest::newRow("empty") << 1 << "" << QList<int>{};
}

void HBlocksGroupsTest::canCombineList()
{
    QFETCH(int, room);
    QFETCH(QString, text);
    HBlock block;
    readProperty(block, "title", "Conference Room Router");
    readProperty(block, "roomNumber", QString::number(room));
    readProperty(block, "roomCombine", text);
    QList<int> rooms;
    block.getCanCombineList(rooms);
    QTEST(rooms, "expected");
}

void HBlocksGroupsTest::roomsGoToTheBook()
{
    // The book collects one room per router or combiner block, looked up by group number and then
    // room number.
    HRCGroupInfo book;
    HBlock router;
    readProperty(router, "title", "Conference Room Router");
    readProperty(router, "label", "West");
    readProperty(router, "nodeID", "7");
    readProperty(router, "roomNumber", "1");
    readProperty(router, "rcGroupNumber", "2");
    readProperty(router, "roomName", "Hall");
    readProperty(router, "roomCombine", "[2]");
    router.setUpRCGroupInfo(book);
    HBlock combiner;
    readProperty(combiner, "title", "General Purpose Room Combiner");
    readProperty(combiner, "label", "East");
    readProperty(combiner, "roomNumber", "2");
    readProperty(combiner, "rcGroupNumber", "2");
    readProperty(combiner, "roomName", "Foyer");
    readProperty(combiner, "roomCombine", "[1]");
    combiner.setUpRCGroupInfo(book);
    HBlock gain;
    readProperty(gain, "title", "Gain");
    gain.setUpRCGroupInfo(book);

    // Two rooms, not three, shows that the Gain block added nothing.
    QCOMPARE(book.getRoomCount(), 2);
    const RoomInfo *hall = book.getRoomInfo(2, 1);
    QVERIFY(hall);
    // The room name joins the block label and roomName with a hyphen: "West" and "Hall" give
    // "West-Hall".
    QCOMPARE(hall->getName(), QString("West-Hall"));
    QCOMPARE(hall->getRoomType(), RoomType_Router);
    QCOMPARE(hall->getNodeID(), 7);
    QCOMPARE(hall->getCanCombineList(), QList<int>{2});
    const RoomInfo *foyer = book.getRoomInfo(2, 2);
    QVERIFY(foyer);
    QCOMPARE(foyer->getRoomType(), RoomType_Combiner);
    // The combiner's own "[1]" is not kept, so only the router room carries a combine list.
    QVERIFY(foyer->getCanCombineList().isEmpty());
}

// --- Groups ---------------------------------------------------------------------------------

void HBlocksGroupsTest::groupTypeNumbers_data()
{
    QTest::addColumn<QString>("groupType");
    QTest::addColumn<QString>("typeNum");
    // The four known group types map to type numbers 0 to 3.
    QTest::newRow("Level") << "Level"
                           << "0";
    QTest::newRow("Level + Mute") << "Level + Mute"
                                  << "1";
    QTest::newRow("Mute") << "Mute"
                          << "2";
    QTest::newRow("Selector") << "Selector"
                              << "3";
    // An unknown type is expected to leave the number set before reading, here "9".
    QTest::newRow("other keeps its number") << "Matrix"
                                            << "9";
}

void HBlocksGroupsTest::groupTypeNumbers()
{
    QFETCH(QString, groupType);
    HGroup group;
    // The type number is set before groupType is read, so the unknown row can show that it stays
    // unchanged.
    group.setTypeNum("9");
    readProperty(group, "groupType", groupType);
    readProperty(group, "title", "Group");
    QVERIFY(group.completeNode());
    QTEST(group.getTypeNum(), "typeNum");
    QCOMPARE(group.getGroupType(), groupType);
    QCOMPARE(group.getPlatform(), QString("Vantor"));
    QCOMPARE(group.getTitle(), QString("Group"));
}

void HBlocksGroupsTest::selectorAssignments_data()
{
    // Each row gives the raw minimum, maximum and step, then the expected number of labels, the
    // first and last labels, and whether a warning is logged.
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("warns");
    QTest::newRow("1 to 4") << "1"
                            << "4"
                            << "1" << 4 << "<1>"
                            << "<4>" << false;
    // Step 2 from 0 to 5 gives 0, 2 and 4: three entries, the last one below the maximum.
    QTest::newRow("by two") << "0"
                            << "5"
                            << "2" << 3 << "<0>"
                            << "<4>" << false;
    // A maximum below the minimum gives no entries and no warning.
    QTest::newRow("empty range") << "5"
                                 << "1"
                                 << "1" << 0 << ""
                                 << "" << false;
    // A zero or negative step gives no entries and logs a warning.
    QTest::newRow("step 0") << "1"
                            << "4"
                            << "0" << 0 << ""
                            << "" << true;
    QTest::newRow("negative step") << "1"
                                   << "4"
                                   << "-1" << 0 << ""
                                   << "" << true;
    // Counting from 1 by 1 and ending at "<1024>" means the list is capped at 1024 entries, and a
    // warning is logged.
    QTest::newRow("absurd range") << "1"
                                  << "2000000000"
                                  << "1" << HGroup::MaxSelectorEntries << "<1>"
                                  << "<1024>" << true;
    // The range ends at the largest int. The row expects exactly both entries, so stepping must
    // end there without wrapping around.
    QTest::newRow("range up to the top") << "2147483646"
                                         << "2147483647"
                                         << "1" << 2 << "<2147483646>"
                                         << "<2147483647>" << false;
    // A bound that is not a number gives no entries and no warning.
    QTest::newRow("bound no number") << "1"
                                     << "x"
                                     << "1" << 0 << ""
                                     << "" << false;
}

void HBlocksGroupsTest::selectorAssignments()
{
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(QString, step);
    QFETCH(int, count);
    QFETCH(bool, warns);
    HChassis chassis;
    // The group is heap-allocated and added to a chassis, since a group without one only warns.
    auto *group = new HGroup;
    readProperty(*group, "groupType", "Selector");
    chassis.addNode(group);

    // The log captures messages written during the assignment, which are then checked against the
    // warns column.
    MessageLog log;
    group->processAssignment(attributes({{"targetID", "100"},
                                         {"targetProp", "selector"},
                                         {"targetMin", minimum},
                                         {"targetMax", maximum},
                                         {"targetStep", step}}),
                             false);
    // Labels are the stepped values wrapped in angle brackets, as the first and last columns show.
    QCOMPARE(group->getLabelList().size(), count);
    if (count > 0) {
        QTEST(group->getLabelList().first(), "first");
        QTEST(group->getLabelList().last(), "last");
    }
    QCOMPARE(log.contains("Selector group"), warns);
    // The target id is recorded even when the range produces no labels.
    QCOMPARE(group->getTargetID(), 100);
}

void HBlocksGroupsTest::selectorIgnoresOtherBlocks()
{
    // A selector group takes labels only from the block it first targets. Later assignments aimed
    // at other ids are ignored.
    HChassis chassis;
    readProperty(chassis, "title", "VXQ-8");
    auto *group = new HGroup;
    readProperty(*group, "groupType", "Selector");
    chassis.addNode(group);

    group->processAssignment(
        attributes({{"targetID", "100"}, {"targetProp", "name1"}, {"targetValue", "Mic"}}), false);
    group->processAssignment(
        attributes({{"targetID", "101"}, {"targetProp", "name2"}, {"targetValue", "PC"}}), false);
    group->processAssignment(
        attributes({{"targetID", "100"}, {"targetProp", "name2"}, {"targetValue", "TV"}}), false);
    // Mic and TV come from block 100. PC, from block 101, is left out.
    QCOMPARE(group->getLabelList(), (QList<QString>{"Mic", "TV"}));
    QCOMPARE(group->getTargetID(), 100);
    // The ignored assignment records no member either.
    QCOMPARE(*group->getVxqGroupMemberIdList(), QList<int>{100});
}

void HBlocksGroupsTest::amplifierMemberIds()
{
    HChassis amplifier;
    // This title differs from the previous test's chassis title only in case and prefix, and still
    // enables member collection.
    readProperty(amplifier, "title", "Rack vXq-8");
    auto *group = new HGroup;
    readProperty(*group, "groupType", "Level");
    amplifier.addNode(group);
    for (const char *target : {"5", "6", "5"})
        group->processAssignment(attributes({{"targetID", target}}), false);
    // Ids are kept once each, in the order first seen, so the repeated 5 adds nothing.
    QCOMPARE(*group->getVxqGroupMemberIdList(), (QList<int>{5, 6}));

    HChassis processor;
    readProperty(processor, "title", "KOR-310");
    auto *other = new HGroup;
    processor.addNode(other);
    other->processAssignment(attributes({{"targetID", "5"}}), false);
    // On a chassis with another title, no member ids are collected.
    QVERIFY(other->getVxqGroupMemberIdList()->isEmpty());
}

void HBlocksGroupsTest::groupWithoutChassisWarns()
{
    HGroup group;
    MessageLog log;
    // Without a chassis the assignment still returns true, but it logs a warning and records no
    // member.
    QVERIFY(group.processAssignment(attributes({{"targetID", "5"}}), false));
    QVERIFY(log.contains("No chassis for HGroup found."));
    QVERIFY(group.getVxqGroupMemberIdList()->isEmpty());
}

// --- Parameter sets and lists ------------------------------------------------------------------

void HBlocksGroupsTest::parameterSetsComplete()
{
    HParameterSet set;
    readProperty(set, "title", "Param. Set");
    set.setTypeNum("4");
    QVERIFY(set.completeNode());
    // completeNode is expected to drop the dot and space from "Param. Set" and to reset the type
    // number to "0".
    QCOMPARE(set.getTitle(), QString("ParamSet"));
    QCOMPARE(set.getTypeNum(), QString("0"));
    QString filter = "Blocks";
    // For a parameter set, adjustFilter is expected to clear a "Blocks" filter.
    set.adjustFilter(filter);
    QVERIFY(filter.isEmpty());

    HParameterSetList list;
    readProperty(list, "title", "P.Set List");
    QVERIFY(list.completeNode());
    // "P.Set List" likewise loses its dot and space.
    QCOMPARE(list.getTitle(), QString("PSetList"));
    QCOMPARE(list.getNodeCategory(), QString("ParameterSetLists"));
    QCOMPARE(list.getPlatform(), QString("Vantor"));
}

void HBlocksGroupsTest::parameterSetPath()
{
    HParameterSet set;
    readProperty(set, "title", "ParamSet");
    readProperty(set, "label", "Lecture");
    // No operation fills a set's parameters, so no control finds a template.
    QCOMPARE(set.getPath("Lecture"), QString());
    QCOMPARE(set.getPath("Other"), QString());
}

void HBlocksGroupsTest::listCollectsSets()
{
    HChassis chassis;
    // Sets are identified by text ids. Two sets share id "7" to show that a list picks up every
    // match.
    auto addSet = [&chassis](const QString &id, const QString &label) {
        auto *set = new HParameterSet;
        set->setID(id);
        readProperty(*set, "label", label);
        chassis.addNode(set);
    };
    addSet("7", "Lecture");
    addSet("8", "Banquet");
    addSet("7", "Lecture copy");
    auto *list = new HParameterSetList;
    chassis.addNode(list);

    list->addParameterSet("7");
    list->addParameterSet("12");
    list->addParameterSet("x");
    QList<QString> labels;
    QList<int> ids;
    QVERIFY(list->getItemandIndexLists(labels, ids));
    // Both sets with id 7 give labels, while id 12 and "x" match no set.
    QCOMPARE(labels, (QList<QString>{"Lecture", "Lecture copy"}));
    // Ids keep one entry per added id, in order: "x" becomes 0, and 12 stays although no set has
    // it. So the label list and the id list can differ in length.
    QCOMPARE(ids, (QList<int>{7, 12, 0}));
}

void HBlocksGroupsTest::twinsOnReload()
{
    HChassis chassis;
    auto makeGroup = [](const QString &label, int nodeID) {
        auto *group = new HGroup;
        readProperty(*group, "title", "Group");
        readProperty(*group, "label", label);
        group->setNodeID(nodeID);
        return group;
    };
    HGroup *byLabel = makeGroup("Zones", 0);
    HGroup *byNode = makeGroup("Other", 5);
    chassis.addNode(byLabel);
    chassis.addNode(byNode);

    // These probes are never added to the chassis, so the test owns and frees them.
    std::unique_ptr<HGroup> readAgain(makeGroup("Zones", 0));
    // With node id 0, a group is matched by its label.
    QCOMPARE(readAgain->isNodeAlreadyPresent(&chassis), byLabel);
    std::unique_ptr<HGroup> renamed(makeGroup("Renamed", 5));
    // With a nonzero node id, a group is matched by id, even under a new label.
    QCOMPARE(renamed->isNodeAlreadyPresent(&chassis), byNode);
    std::unique_ptr<HGroup> stranger(makeGroup("Stranger", 9));
    QCOMPARE(stranger->isNodeAlreadyPresent(&chassis), nullptr);
    // With no match by label or id, or with no chassis at all, the result is null.
    QCOMPARE(stranger->isNodeAlreadyPresent(nullptr), nullptr);

    auto makeSet = [](const QString &label, int nodeID) {
        auto *set = new HParameterSet;
        readProperty(*set, "title", "ParamSet");
        readProperty(*set, "label", label);
        set->setNodeID(nodeID);
        return set;
    };
    HParameterSet *first = makeSet("A", 3);
    HParameterSet *last = makeSet("B", 3);
    chassis.addNode(first);
    chassis.addNode(last);
    std::unique_ptr<HParameterSet> byId(makeSet("C", 3));
    // Two sets share node id 3, and the match is expected to be the one added later.
    QCOMPARE(byId->isNodeAlreadyPresent(&chassis), last);
    std::unique_ptr<HParameterSet> noId(makeSet("A", 0));
    // With id 0, the set is matched by label to the first set, "A".
    QCOMPARE(noId->isNodeAlreadyPresent(&chassis), first);
}

void HBlocksGroupsTest::findCategory()
{
    // The model has a top-level "Levels" with a child "Mutes", plus two top-level rows that differ
    // only in case.
    QStandardItemModel model;
    auto *levels = new QStandardItem("Levels");
    levels->appendRow(new QStandardItem("Mutes"));
    model.appendRow(levels);
    model.appendRow(new QStandardItem("Sources"));
    model.appendRow(new QStandardItem("sources"));

    HGroup orphan;
    // A group with no chassis finds nothing, even for a name that exists.
    QCOMPARE(orphan.findCategory(&model, "Levels"), nullptr);

    HChassis chassis;
    auto *group = new HGroup;
    chassis.addNode(group);
    // Lookup ignores case and returns the matching item itself.
    QCOMPARE(group->findCategory(&model, "levels"), levels);
    // "MUTES" finds the child of Levels, so the search reaches below the top-level rows.
    QVERIFY(group->findCategory(&model, "MUTES"));
    // "Sources" and "sources" both match under a case-blind search, and two matches give null.
    QCOMPARE(group->findCategory(&model, "Sources"), nullptr); // not unique
    QCOMPARE(group->findCategory(&model, "Absent"), nullptr);
}

VANTOR_TEST_MAIN(HBlocksGroupsTest)
#include "tst_HBlocksGroups.moc"
