/*
 * Checks how HNode, HComposite and HRoot behave as a tree: flag bits, depth-first searches,
 * in-panel and referenced marks, list collection, pruning and ownership, protocol hand-down,
 * chassis lookup and the neutral defaults of room-combining hooks. TestNode and TestChassis
 * override the category, platform and dashboard hooks so small trees can be built in code, filled
 * through processProperty the way the reader fills real nodes. Tree builds a root with two chassis
 * and five leaves, and most tests start from it. Children are owned by the composite they are
 * added to, so tests delete only nodes they took out or never added.
 */
#include "TestEnvironment.h"

#include "Hardware/HComposite.h"
#include "Hardware/HNode.h"
#include "Hardware/HRoot.h"
#include "Utilities/USettings.h"

#include <QApplication>
#include <QPointer>
#include <QXmlAttributes>
#include <QtTest>
#include <memory>

namespace {

// Only name and value are set, because this suite never needs limits.
QXmlAttributes xmlProperty(const QString &name, const QString &value)
{
    QXmlAttributes attributes;
    attributes.append("name", QString(), "name", name);
    attributes.append("value", QString(), "value", value);
    return attributes;
}

// A leaf of a given category, filled like the reader fills a node.
class TestNode : public HNode
{
    Q_OBJECT

public:
    // The label goes through processProperty, as the file reader would set it, while the node id
    // is set directly.
    TestNode(const QString &category, const QString &label, int nodeID = 0)
        : m_category(category)
    {
        processProperty(xmlProperty("label", label));
        setNodeID(nodeID);
    }

    // The category is fixed at construction, and category searches and node lists match against
    // this value.
    QString getNodeCategory() override { return m_category; }

    // Counts calls so a test can prove that a composite passes consolidation to every leaf exactly
    // once.
    int consolidateCalls = 0;
    void consolidateRCGroupInfo(HChassis *, QString) override { ++consolidateCalls; }

private:
    QString m_category;
};

// A device node: a composite with the chassis flag and a platform. It can be
// marked for the device status dashboard and for the Hexar line.
class TestChassis : public HComposite
{
    Q_OBJECT

public:
    // Setting FlagChassis makes isChassis true and lets chassis lookups stop here. The fixed
    // platform is what children report through getPlatform and getPath.
    explicit TestChassis(const QString &label, int nodeID = 0, bool dashboard = false)
        : m_dashboard(dashboard)
    {
        setFlag(FlagChassis);
        processProperty(xmlProperty("label", label));
        setNodeID(nodeID);
    }

    QString getNodeCategory() override { return QStringLiteral("Chassis"); }
    QString getPlatform() override { return QStringLiteral("KOR"); }
    // Appends itself only when marked and given a list, and returns the mark either way.
    // removeEmptyNodesDeletesWhatGoes keeps a marked chassis and deletes an unmarked one, and that
    // mark is the only difference between them.
    bool getNodeListForHealthDashBoard(QList<HNode *> *list) override
    {
        if (m_dashboard && list)
            list->append(this);
        return m_dashboard;
    }

private:
    bool m_dashboard;
};

// Joins labels in list order so that a list, its order included, can be compared as one string.
QString labels(const QList<HNode *> &nodes)
{
    QStringList result;
    for (HNode *node : nodes)
        result << node->getLabel();
    return result.join(',');
}

} // namespace

class TestHNodeTree : public QObject
{
    Q_OBJECT

private:
    // root
    //   Main (chassis 1): Gain A (Blocks, 10), Link (Analog I/O, 11), Gain B (Blocks, 12)
    //   Second (chassis 2): Gain C (Blocks, 10), Group (Groups, 20)
    struct Tree
    {
        // The root is declared first, so it is built before the nodes are attached. Its destructor
        // deletes every attached node, so a test that deletes one itself must take it out first.
        // Gain A and Gain C share node id 10 so that searches can show the first hit wins.
        HRoot root;
        TestChassis *main = new TestChassis("Main", 1);
        TestChassis *second = new TestChassis("Second", 2);
        TestNode *gainA = new TestNode("Blocks", "Gain A", 10);
        TestNode *link = new TestNode("Analog I/O", "Link", 11);
        TestNode *gainB = new TestNode("Blocks", "Gain B", 12);
        TestNode *gainC = new TestNode("Blocks", "Gain C", 10);
        TestNode *group = new TestNode("Groups", "Group", 20);

        Tree()
        {
            root.addNode(main);
            root.addNode(second);
            main->addNode(gainA);
            main->addNode(link);
            main->addNode(gainB);
            second->addNode(gainC);
            second->addNode(group);
            gainA->processProperty(xmlProperty("title", "Gain"));
            gainA->setID("blk-1");
            gainC->setID("blk-3");
            group->setTypeNum("3");
        }
    };

private slots:
    // The set and cleared masks are applied in that order to a fresh node, which already holds 2.
    // Row "main chassis": 2 | 16 | 1 gives 19, and isMain is true only because the chassis bit is
    // also set, as the row without it shows.
    void flags_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("cleared");
        QTest::addColumn<bool>("chassis");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("main");
        QTest::addColumn<int>("flags");

        QTest::newRow("new node is empty") << 0 << 0 << false << true << false << 2;
        QTest::newRow("chassis") << 1 << 0 << true << true << false << 3;
        QTest::newRow("main without chassis is not main") << 16 << 0 << false << true << false << 18;
        QTest::newRow("main chassis") << (16 | 1) << 0 << true << true << true << 19;
        QTest::newRow("content clears empty") << 64 << 2 << false << false << false << 64;
        // 2 | 1 | 4 | 32 is 39; clearing 4 leaves 35, with the chassis and empty bits kept.
        QTest::newRow("clearing one bit keeps the others")
            << (1 | 4 | 32) << 4 << true << true << false << 35;
    }

    void flags()
    {
        QFETCH(int, set);
        QFETCH(int, cleared);
        HNode node;
        node.setFlag(set);
        node.clrFlag(cleared);
        QTEST(node.isChassis(), "chassis");
        QTEST(node.getEmpty(), "empty");
        QTEST(node.isMain(), "main");
        QTEST(node.getFlags(), "flags");
        // getFlag is true only when every bit of the mask is set: the full current value passes,
        // and adding 8, which no row sets, fails.
        QVERIFY(node.getFlag(node.getFlags()));
        QCOMPARE(node.getFlag(node.getFlags() | 8), false);
    }

    // clearEmpty removes only the empty bit, so a fresh node's 2 plus the referenced bit ends as
    // 64.
    void clearEmptyOnlyClearsEmpty()
    {
        HNode node;
        node.setFlag(HNode::FlagReferenced);
        node.clearEmpty();
        QCOMPARE(node.getFlags(), 64);
    }

    // "how" picks the findNode overload. Searches go depth-first in child order and return the
    // first hit. A composite never matches itself, so the "Chassis" category of TestChassis is
    // never found.
    void findNode_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("nodeID");
        QTest::addColumn<QString>("found");

        QTest::newRow("category: first hit depth-first") << "category"
                                                         << "Blocks"
                                                         << ""
                                                         << "" << 0 << "Gain A";
        QTest::newRow("category of a later chassis") << "category"
                                                     << "Groups"
                                                     << ""
                                                     << "" << 0 << "Group";
        QTest::newRow("category nobody has") << "category"
                                             << "Dante I/O"
                                             << ""
                                             << "" << 0 << "";
        QTest::newRow("category is case-sensitive") << "category"
                                                    << "blocks"
                                                    << ""
                                                    << "" << 0 << "";
        QTest::newRow("composites do not answer themselves") << "category"
                                                             << "Chassis"
                                                             << ""
                                                             << "" << 0 << "";
        // Two leaves have id 10; Gain A wins because the chassis holding it was added to the root
        // first.
        QTest::newRow("node id: first of two") << "id"
                                               << ""
                                               << ""
                                               << "" << 10 << "Gain A";
        QTest::newRow("node id only in second chassis") << "id"
                                                        << ""
                                                        << ""
                                                        << "" << 20 << "Group";
        QTest::newRow("node id nobody has") << "id"
                                            << ""
                                            << ""
                                            << "" << 99 << "";
        QTest::newRow("category and id") << "category+id"
                                         << "Blocks"
                                         << ""
                                         << "" << 12 << "Gain B";
        QTest::newRow("category and id mismatch") << "category+id"
                                                  << "Groups"
                                                  << ""
                                                  << "" << 10 << "";
        QTest::newRow("field label") << "field"
                                     << ""
                                     << "label"
                                     << "Gain C" << 0 << "Gain C";
        QTest::newRow("field id") << "field"
                                  << ""
                                  << "id"
                                  << "blk-3" << 0 << "Gain C";
        QTest::newRow("field title") << "field"
                                     << ""
                                     << "title"
                                     << "Gain" << 0 << "Gain A";
        QTest::newRow("field typenum") << "field"
                                       << ""
                                       << "typenum"
                                       << "3" << 0 << "Group";
        QTest::newRow("field category") << "field"
                                        << ""
                                        << "category"
                                        << "Analog I/O" << 0 << "Link";
        QTest::newRow("field names are case-sensitive") << "field"
                                                        << ""
                                                        << "Label"
                                                        << "Gain C" << 0 << "";
        // A field name that is not known reads as empty, so only an empty value could match; "x"
        // finds nothing.
        QTest::newRow("unknown field matches empty value") << "field"
                                                           << ""
                                                           << "colour"
                                                           << "x" << 0 << "";
        QTest::newRow("category and field") << "category+field"
                                            << "Blocks"
                                            << "id"
                                            << "blk-3" << 0 << "Gain C";
        QTest::newRow("category and field mismatch") << "category+field"
                                                     << "Groups"
                                                     << "id"
                                                     << "blk-3" << 0 << "";
    }

    void findNode()
    {
        QFETCH(QString, how);
        QFETCH(QString, category);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, nodeID);
        QFETCH(QString, found);

        Tree tree;
        HNode *hit = nullptr;
        if (how == "category")
            hit = tree.root.findNode(category);
        else if (how == "id")
            hit = tree.root.findNode(nodeID);
        else if (how == "category+id")
            hit = tree.root.findNode(category, nodeID);
        else if (how == "field")
            hit = tree.root.findNode(field, value);
        else
            hit = tree.root.findNode(category, field, value);
        // A missing node compares as an empty label, so rows that expect no hit use "".
        QCOMPARE(hit ? hit->getLabel() : QString(), found);
    }

    // A leaf's findNode checks the leaf itself, so it returns its own address on a match. Field
    // names are case-sensitive, so "Label" reads empty.
    void fieldsAndLeafSearch()
    {
        TestNode node("Blocks", "Gain A", 4);
        node.processProperty(xmlProperty("title", "Gain"));
        node.setTypeNum("0");
        node.setID("n4");
        QCOMPARE(node.getField("category"), QString("Blocks"));
        QCOMPARE(node.getField("typenum"), QString("0"));
        QCOMPARE(node.getField("Label"), QString());
        QCOMPARE(node.findNode(QString("Blocks")), &node);
        QCOMPARE(node.findNode(4), &node);
        QCOMPARE(node.findNode(5), nullptr);
    }

    // A parentless node ignores setInPanel. On a leaf, the mark also sets FlagConnection on its
    // direct parent but not FlagInPanel, and not on the root. A composite's getInPanel asks its
    // children, so the mark shows at each level above. FlagConnection stays after the mark is
    // removed, until resetConnectionFlag clears it.
    void inPanelMarks()
    {
        Tree tree;
        // A node without a parent ignores the mark.
        HNode loose;
        loose.setInPanel(true);
        QVERIFY(!loose.getInPanel());

        tree.gainB->setInPanel(true);
        QVERIFY(tree.gainB->getInPanel());
        QVERIFY(tree.main->getFlag(HNode::FlagConnection));
        QVERIFY(!tree.main->getFlag(HNode::FlagInPanel));
        QVERIFY(tree.main->getInPanel()); // a composite answers for its children
        QVERIFY(tree.root.getInPanel());
        QVERIFY(!tree.second->getInPanel());
        QVERIFY(!tree.root.getFlag(HNode::FlagConnection));

        tree.gainB->setInPanel(false);
        QVERIFY(!tree.gainB->getInPanel());
        QVERIFY(tree.main->getFlag(HNode::FlagConnection)); // kept until reset
        QVERIFY(!tree.main->getInPanel());

        tree.gainA->setInPanel(true);
        tree.group->setInPanel(true);
        // releaseInPanel on the root clears FlagInPanel on leaves in every chassis.
        tree.root.releaseInPanel();
        QVERIFY(!tree.root.getInPanel());
        QVERIFY(!tree.gainA->getFlag(HNode::FlagInPanel));
        QVERIFY(!tree.group->getFlag(HNode::FlagInPanel));

        // Resetting reaches the children only: the chassis keep their mark.
        tree.gainA->setFlag(HNode::FlagConnection);
        tree.root.setFlag(HNode::FlagConnection);
        // Reset clears the leaf but leaves both the root and the chassis marked, so the chassis
        // themselves are not cleared.
        tree.root.resetConnectionFlag();
        QVERIFY(!tree.gainA->getFlag(HNode::FlagConnection));
        QVERIFY(tree.root.getFlag(HNode::FlagConnection));
        QVERIFY(tree.main->getFlag(HNode::FlagConnection));
    }

    // A composite empties the list before filling it, which drops the Group preset here, and
    // returns true only when it found something. A null list gives false for both composites and
    // leaves.
    void nodeLists()
    {
        Tree tree;
        QList<HNode *> list{tree.group};
        QVERIFY(tree.main->getNodeList("Blocks", &list));
        QCOMPARE(labels(list), QString("Gain A,Gain B")); // emptied first, child order
        QVERIFY(tree.main->getExpandedNodeList("Analog I/O", &list));
        QCOMPARE(labels(list), QString("Link"));
        QVERIFY(!tree.main->getNodeList("Groups", &list));
        QVERIFY(list.isEmpty());
        QVERIFY(!tree.main->getNodeList("Blocks", nullptr));
        QVERIFY(!tree.gainA->getNodeList("Blocks", nullptr));

        // Each composite empties the list: a request on the root keeps what
        // the last chassis found.
        QVERIFY(tree.root.getNodeList("Blocks", &list));
        QCOMPARE(labels(list), QString("Gain C"));

        // A leaf appends to what is there.
        QList<HNode *> appended{tree.gainC};
        QVERIFY(tree.gainA->getNodeList("Blocks", &appended));
        QCOMPARE(labels(appended), QString("Gain C,Gain A"));
    }

    // The root collects dashboard chassis in child order. A null list, or a plain node whose hook
    // is not overridden, gives false.
    void dashboardList()
    {
        HRoot root;
        root.addNode(new TestChassis("Array", 1, true));
        root.addNode(new TestChassis("Processor", 2, false));
        root.addNode(new TestChassis("Amp", 3, true));
        QList<HNode *> list;
        QVERIFY(root.getNodeListForHealthDashBoard(&list));
        QCOMPARE(labels(list), QString("Array,Amp"));
        QVERIFY(!root.getNodeListForHealthDashBoard(nullptr));
        HNode leaf;
        QVERIFY(!leaf.getNodeListForHealthDashBoard(&list));
    }

    // The three nodes come back in their given order although their node ids differ, so the sort
    // does not order by id. A null list is accepted without effect.
    void sortKeepsEqualKeys()
    {
        Tree tree;
        QList<HNode *> list{tree.gainB, tree.gainA, tree.group};
        tree.root.sortNodeList(&list);
        QCOMPARE(labels(list), QString("Gain B,Gain A,Group"));
        tree.root.sortNodeList(nullptr);
    }

    // getNode returns null outside 0..count-1. reorderNodeList moves a child to the end and does
    // nothing for a node that is not a child or is already last. remove works only on direct
    // children and returns true when a child was taken out. The removed child is not deleted, so
    // the test frees it.
    void childListOperations()
    {
        Tree tree;
        QCOMPARE(tree.main->getCount(), 3);
        QCOMPARE(tree.main->getNode(0), tree.gainA);
        QCOMPARE(tree.main->getNode(-1), nullptr);
        QCOMPARE(tree.main->getNode(tree.main->getCount()), nullptr);
        QCOMPARE(tree.gainA->getParent(), tree.main);

        tree.main->reorderNodeList(tree.gainB); // already last
        tree.main->reorderNodeList(tree.group); // no child
        QCOMPARE(tree.main->getNode(2), tree.gainB);
        tree.main->reorderNodeList(tree.gainA);
        QCOMPARE(tree.main->getNode(2), tree.gainA);
        QCOMPARE(tree.main->getNode(0), tree.link);

        QVERIFY(!tree.root.remove(tree.gainA)); // a grandchild
        QCOMPARE(tree.main->getCount(), 3);
        QVERIFY(tree.main->remove(tree.gainA));
        QCOMPARE(tree.main->getCount(), 2);
        delete tree.gainA; // taken out, not deleted
    }

    // The protocol pointer is used only for comparison and is never dereferenced. addNode passes
    // the parent's protocol down, except that a chassis that already has one keeps it. setProtocol
    // on the root changes the grandchildren but not the chassis. A node given only a parent
    // pointer gets the protocol from completeNode. It is deleted by hand because it was never
    // added to the chassis's child list.
    void addNodeHandsDownProtocol()
    {
        HRoot root;
        alignas(void *) char storage[sizeof(void *)];
        auto *protocol = reinterpret_cast<PProtocol *>(storage); // an address only, never used
        auto *chassis = new TestChassis("Main");
        chassis->HNode::setProtocol(protocol); // a chassis brings its own protocol
        root.addNode(chassis);
        QCOMPARE(chassis->getProtocol(), protocol); // the root's null does not replace it
        auto *block = new TestNode("Blocks", "Gain");
        chassis->addNode(block);
        QCOMPARE(block->getProtocol(), protocol);

        root.setProtocol(nullptr); // passed down to the children's children
        QCOMPARE(chassis->getProtocol(), protocol);
        QCOMPARE(block->getProtocol(), nullptr);

        auto *late = new TestNode("Blocks", "Late");
        late->setParent(chassis);
        QVERIFY(late->completeNode()); // takes the parent's protocol
        QCOMPARE(late->getProtocol(), protocol);
        delete late;
    }

    void referencedMarks()
    {
        Tree tree;
        for (HNode *node : {static_cast<HNode *>(&tree.root), static_cast<HNode *>(tree.main),
                            static_cast<HNode *>(tree.gainA), static_cast<HNode *>(tree.group)})
            node->setFlag(HNode::FlagReferenced);
        // With true, every node below the root loses FlagReferenced while the root keeps its own.
        tree.root.markAllNodesUnreferenced(true);
        QVERIFY(tree.root.getFlag(HNode::FlagReferenced));
        QVERIFY(!tree.main->getFlag(HNode::FlagReferenced));
        QVERIFY(!tree.gainA->getFlag(HNode::FlagReferenced));
        QVERIFY(!tree.group->getFlag(HNode::FlagReferenced));
    }

    // Pruning deletes nodes still marked empty and not in the panel: an untouched block, a chassis
    // with no children, and a nested composite whose only child was pruned. It keeps a block whose
    // empty mark was cleared, a block in the panel, their chassis, and the dashboard chassis,
    // whose own empty block is still deleted. QPointer becomes null when its object is deleted,
    // which shows what was deleted rather than just unlinked. The false return means something
    // survived under the root.
    void removeEmptyNodesDeletesWhatGoes()
    {
        auto *root = new HRoot;
        auto *main = new TestChassis("Main");
        auto *emptyChassis = new TestChassis("Empty");
        auto *dashboard = new TestChassis("Array", 0, true);
        auto *filled = new TestNode("Blocks", "Filled");
        auto *empty = new TestNode("Blocks", "Empty block");
        auto *used = new TestNode("Blocks", "Used");
        auto *nested = new HComposite;
        auto *nestedEmpty = new TestNode("Blocks", "Nested");
        filled->clearEmpty();
        root->addNode(main);
        root->addNode(emptyChassis);
        root->addNode(dashboard);
        main->addNode(filled);
        main->addNode(empty);
        main->addNode(used);
        main->addNode(nested);
        nested->addNode(nestedEmpty);
        used->setInPanel(true);
        dashboard->addNode(new TestNode("Blocks", "Array block"));

        QPointer<HNode> gone[] = {emptyChassis, empty, nested, nestedEmpty};
        QPointer<HNode> kept[] = {main, dashboard, filled, used};

        QVERIFY(!root->removeEmptyNodes());
        for (const QPointer<HNode> &node : gone)
            QVERIFY2(node.isNull(), "a pruned node is still alive");
        for (const QPointer<HNode> &node : kept)
            QVERIFY(!node.isNull());
        QCOMPARE(labels({root->getNode(0), root->getNode(1)}), QString("Main,Array"));
        QCOMPARE(root->getCount(), 2);
        QCOMPARE(main->getCount(), 2);
        QCOMPARE(dashboard->getCount(), 0); // its empty block went, it stays

        delete root;
        for (const QPointer<HNode> &node : kept)
            QVERIFY(node.isNull());
    }

    void removeEmptyNodesOnEmptyRoot()
    {
        HRoot root;
        root.addNode(new TestChassis("Empty"));
        // With nothing left below it, the root returns true but is not deleted, and its child
        // count is 0.
        QVERIFY(root.removeEmptyNodes()); // the root reports it, and stays
        QCOMPARE(root.getCount(), 0);
    }

    // removeInPanel(false) deletes every node that is neither in the panel nor holding one. Here
    // it removes the second chassis and all of its children, and Gain A and Gain B under the
    // first. removeInPanel(true) then deletes the in-panel Link. Main, with no children left, is
    // kept. A parentless node returns false and is not deleted.
    void removeInPanelKeepsOnlyUsedNodes()
    {
        Tree tree;
        QPointer<HNode> second = tree.second, gainC = tree.gainC, group = tree.group;
        QPointer<HNode> gainA = tree.gainA, gainB = tree.gainB, link = tree.link;
        tree.link->setInPanel(true);

        HNode loose;
        QVERIFY(!loose.removeInPanel(false)); // no parent: never deleted

        QVERIFY(!tree.root.removeInPanel(false));
        QVERIFY(second.isNull() && gainC.isNull() && group.isNull());
        QVERIFY(gainA.isNull() && gainB.isNull());
        QVERIFY(!link.isNull());
        QCOMPARE(tree.root.getCount(), 1);
        QCOMPARE(tree.main->getCount(), 1);

        // With true the used nodes go; the chassis, no longer used, stays.
        QVERIFY(!tree.root.removeInPanel(true));
        QVERIFY(link.isNull());
        QCOMPARE(tree.root.getCount(), 1);
        QCOMPARE(tree.main->getCount(), 0);
    }

    // clear deletes everything below the root except nodes with FlagKeep, and returns false in
    // both calls shown.
    void clearDeletesTheTreeBelowTheRoot()
    {
        Tree tree;
        QPointer<HNode> main = tree.main, gainA = tree.gainA, group = tree.group;
        QVERIFY(!tree.root.clear());
        QVERIFY(main.isNull() && gainA.isNull() && group.isNull());
        QCOMPARE(tree.root.getCount(), 0);

        // A node marked to be kept survives.
        auto *kept = new TestNode("Blocks", "Kept");
        kept->setFlag(HNode::FlagKeep);
        tree.root.addNode(kept);
        tree.root.addNode(new TestNode("Blocks", "Gone"));
        QVERIFY(!tree.root.clear());
        QCOMPARE(tree.root.getCount(), 1);
        QCOMPARE(tree.root.getNode(0), static_cast<HNode *>(kept));
    }

    // Deletion is recursive: the inner composite and its leaf both go with the outer one.
    void deletingACompositeDeletesGrandchildren()
    {
        auto *outer = new HComposite;
        auto *inner = new HComposite;
        auto *leaf = new TestNode("Blocks", "Leaf");
        outer->addNode(inner);
        inner->addNode(leaf);
        QPointer<HNode> watchInner = inner, watchLeaf = leaf;
        delete outer;
        QVERIFY(watchInner.isNull());
        QVERIFY(watchLeaf.isNull());
    }

    void chassisIdentifiers_data()
    {
        QTest::addColumn<int>("chassisNodeID");
        QTest::addColumn<bool>("underChassis");
        QTest::addColumn<QString>("idString");
        QTest::addColumn<QString>("chassisLabel");

        QTest::newRow("node id 0 gives the label") << 0 << true << "Main KOR"
                                                   << "Main KOR";
        QTest::newRow("node id 12") << 12 << true << "Chassis|||12"
                                    << "Main KOR";
        QTest::newRow("node id 1") << 1 << true << "Chassis|||1"
                                   << "Main KOR";
        QTest::newRow("outside any chassis") << 3 << false << "???"
                                             << "???";
    }

    void chassisIdentifiers()
    {
        QFETCH(int, chassisNodeID);
        QFETCH(bool, underChassis);
        HRoot root;
        HComposite *parent = &root;
        if (underChassis) {
            parent = new TestChassis("Main KOR", chassisNodeID);
            root.addNode(parent);
        }
        auto *block = new TestNode("Blocks", "Gain", 5);
        parent->addNode(block);
        QTEST(block->getChassisNodeIDString(), "idString");
        QTEST(block->getChassis(), "chassisLabel");
        // root.getNode(0) is the chassis when there is one, so a chassis reports the same id
        // string as its children; without one it is the block itself.
        QTEST(root.getNode(0)->getChassisNodeIDString(), "idString");
        QCOMPARE(block->getRoot(), &root);
        QCOMPARE(block->getNodeType(HNode::FlagChassis),
                 underChassis ? static_cast<HNode *>(parent) : nullptr);
    }

    // These lookups return null for a tree built from TestChassis even though FlagChassis is set.
    // Each expected warning is registered before its call, and QTest fails if a registered message
    // does not appear.
    void chassisSearchWithoutChassisWarns()
    {
        Tree tree;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No chassis found in a parent search from"));
        QCOMPARE(tree.gainA->getChassisObj(), nullptr);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("No chassis node found in a parent search from"));
        QCOMPARE(tree.gainA->getChassisNode(), nullptr);
    }

    // The path is built from the chassis's platform, the title with blanks removed and the type
    // number: "Conference Room Router" with "01" gives ":/data/KOR/ConferenceRoomRouter_01.xml". A
    // node without a parent has an empty platform.
    void modulePathAndPlatform()
    {
        TestChassis chassis("Main");
        auto *router = new TestNode("Blocks", "Router");
        chassis.addNode(router);
        router->processProperty(xmlProperty("title", "Conference Room Router"));
        router->setTypeNum("01");
        QCOMPARE(router->getPlatform(), QString("KOR"));
        QCOMPARE(router->getPath("any"), QString(":/data/KOR/ConferenceRoomRouter_01.xml"));
        HNode loose;
        QCOMPARE(loose.getPlatform(), QString());
    }

    // A twin matches a child with the same title, node id and index. Index 0 matches Gain A, whose
    // index was never set. A null parent gives null. The twins are never added to the tree, so
    // unique_ptr frees them.
    void duplicateTestForReloads()
    {
        Tree tree;
        auto makeTwin = [](int nodeID, int index) {
            auto *twin = new TestNode("Blocks", "Twin", nodeID);
            twin->processProperty(xmlProperty("title", "Gain"));
            twin->processProperty(xmlProperty("index", QString::number(index)));
            return twin;
        };
        std::unique_ptr<TestNode> same(makeTwin(10, 0));
        QCOMPARE(same->isNodeAlreadyPresent(tree.main), tree.gainA);
        QCOMPARE(same->isNodeAlreadyPresent(nullptr), nullptr);
        std::unique_ptr<TestNode> otherIndex(makeTwin(10, 2));
        QCOMPARE(otherIndex->isNodeAlreadyPresent(tree.main), nullptr);
        std::unique_ptr<TestNode> otherID(makeTwin(11, 0));
        QCOMPARE(otherID->isNodeAlreadyPresent(tree.main), nullptr);
    }

    // A plain node answers the room-combining hooks with fixed values: color "black", combo index
    // 0, the shared empty list (the same object, not a copy), addRCRooms returning its bool
    // argument, no query, and the second chassis from selectChassis.
    void roomCombiningHooksAreNeutral()
    {
        Tree tree;
        HNode node;
        QCOMPARE(node.getRoomColor(3), QString("black"));
        QCOMPARE(node.getSelectedComboIndex(), 0);
        QCOMPARE(&node.getComboColorList(), &HNode::EmptyStringList);
        QVERIFY(node.getComboColorList().isEmpty());
        QVERIFY(node.addRCRooms(nullptr, true));
        QVERIFY(!node.addRCRooms(nullptr, false));
        QVERIFY(!node.isQueryActive());
        QCOMPARE(node.getQueryMessage(), QString());
        QCOMPARE(node.getQueryResponse(), QString());
        QList<QString> rooms;
        node.getCombinedRooms(1, rooms);
        QVERIFY(rooms.isEmpty());
        QCOMPARE(node.selectChassis(tree.main, tree.second), tree.second);

        // The composite passes consolidation on to every child.
        tree.root.consolidateRCGroupInfo(nullptr, "1");
        QCOMPARE(tree.gainA->consolidateCalls, 1);
        QCOMPARE(tree.group->consolidateCalls, 1);
    }

    // The channel is the second blank-separated word minus one: "Channel 3" gives 2, and runs of
    // blanks count as one separator, so "Input   12 left" gives 11. A missing or non-numeric
    // second word gives -1 with a warning, which the test expects only for those rows.
    void phoneNamesAndChannelIndex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("channel");
        QTest::newRow("second word") << "Channel 3" << 2;
        QTest::newRow("runs of blanks") << "Input   12 left" << 11;
        QTest::newRow("not a number") << "Channel three" << -1;
        QTest::newRow("one word") << "Channel" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    void phoneNamesAndChannelIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, channel);
        HNode node;
        if (channel < 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to convert string attribute"));
        QCOMPARE(node.extractChannelIndex(text), channel);

        QString phone = "Phone3 " + text;
        // A plain node replaces no phone name with either flag, returns false, and leaves the
        // string as it was.
        QVERIFY(!node.replacePhoneName(phone, false));
        QVERIFY(!node.replacePhoneName(phone, true));
        QCOMPARE(phone, "Phone3 " + text);
        QCOMPARE(node.findParameter("Phone3"), nullptr);
    }

    // A stored settings value takes precedence over the address set on the node, which is used
    // only while the key is absent. The key is removed before and after the checks so a value from
    // another run or test cannot change the result.
    void pcProxyAddressComesFromTheSettings()
    {
        HNode node;
        node.setPcProxyIp("127.0.0.5");
        USettings::remove(USettings::Store::Fullscreen, USettings::KeyVxqIp);
        QCOMPARE(node.getPcProxyIp(), QString("127.0.0.5"));
        USettings::setValue(USettings::Store::Fullscreen, USettings::KeyVxqIp, "127.0.0.9");
        QCOMPARE(node.getPcProxyIp(), QString("127.0.0.9"));
        USettings::remove(USettings::Store::Fullscreen, USettings::KeyVxqIp);
    }
};

VANTOR_TEST_MAIN(TestHNodeTree)
#include "tst_HNodeTree.moc"
