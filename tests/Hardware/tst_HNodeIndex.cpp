// Looking a node up by category and id through the tree's index answers
// exactly what walking the tree answers: on real designs, on a tree with
// repeated and missing ids, and after the tree changed (nodes added, removed,
// renumbered, reordered, room-combining groups hiding their rooms).

#include "ChassisTitleWarning.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"

#include "Hardware/HBlock.h"
#include "Hardware/HChassis.h"
#include "Hardware/HComposite.h"
#include "Hardware/HNodeIndex.h"
#include "Hardware/HParameterSet.h"
#include "Hardware/HRCGroup.h"
#include "Hardware/HRCRoom.h"
#include "Hardware/HRoot.h"
#include "Protocol/PProtocol.h"

#include <QApplication>
#include <QSet>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

class QuietProtocol : public PProtocol
{
public:
    QString getProtocolName() override { return QStringLiteral("Quiet"); }
};

void collect(HNode *node, QList<HNode *> &nodes)
{
    nodes.append(node);
    if (auto *composite = qobject_cast<HComposite *>(node)) {
        for (int i = 0; i < composite->getCount(); ++i)
            collect(composite->getNode(i), nodes);
    }
}

QString describe(HNode *node)
{
    if (!node)
        return QStringLiteral("none");
    return QStringLiteral("%1 \"%2\" #%3 (%4)")
        .arg(QString::fromLatin1(node->metaObject()->className()), node->getLabel())
        .arg(node->getNodeID())
        .arg(quintptr(node), 0, 16);
}

// The nodes a walk from `from` meets at most before it answers `answer`
// (none: the whole subtree), `from` included: the nodes before the answer in
// walk order and the answer's own subtree (a room-combining group walked by
// label answers after its children).
qsizetype walkCost(HNode *from, HNode *answer)
{
    QList<HNode *> walked;
    collect(from, walked);
    const qsizetype at = answer ? walked.indexOf(answer) : -1;
    if (at < 0)
        return walked.size();
    QList<HNode *> below;
    collect(answer, below);
    return at + below.size();
}

// Every start (the root and each composite), every category in the tree plus
// some that are not, every id in the tree plus some that are not: the first
// lookup that differs, or an empty text. A lookup through the index that
// looks at more entries than the walk meets nodes differs too.
QString firstDifference(HRoot &root, int *lookups = nullptr)
{
    QList<HNode *> nodes;
    collect(&root, nodes);
    QSet<QString> categories{QStringLiteral("Chassis"), QStringLiteral("Blocks"),  QStringLiteral("RCGroups"),
                             QStringLiteral("RCRooms"), QStringLiteral("Nothing"), QString()};
    QSet<int> ids{-1, 0, 424242};
    QList<HNode *> starts;
    for (HNode *node : qAsConst(nodes)) {
        categories.insert(node->getNodeCategory());
        ids.insert(node->getNodeID());
        if (qobject_cast<HComposite *>(node))
            starts.append(node);
    }
    QSet<QString> labels{QStringLiteral("Nothing"), QString()};
    for (HNode *node : qAsConst(nodes))
        labels.insert(node->getLabel());
    const QString label = QStringLiteral("label");
    int count = 0;
    // What the lookup answers by walking and through the index, told when
    // they differ.
    HNode *start = nullptr;
    auto differs = [&count, &start](const std::function<HNode *()> &lookup, const QString &asked,
                                    QString *told) {
        HNodeIndex::setEnabled(false);
        HNode *walked = lookup();
        HNodeIndex::setEnabled(true);
        lookup(); // the index is built on first use
        const qint64 before = HNodeIndex::entriesLookedAt();
        HNode *indexed = lookup();
        const qint64 looked = HNodeIndex::entriesLookedAt() - before;
        ++count;
        if (walked != indexed)
            *told = QStringLiteral("%1: walk %2, index %3").arg(asked, describe(walked), describe(indexed));
        else if (looked > walkCost(start, walked))
            *told = QStringLiteral("%1: the index looked at %2 entries, the walk meets %3 nodes")
                        .arg(asked)
                        .arg(looked)
                        .arg(walkCost(start, walked));
        return !told->isEmpty();
    };
    QString told;
    for (HNode *each : qAsConst(starts)) {
        start = each;
        const QString from = QStringLiteral("from ") + describe(start);
        for (const QString &value : qAsConst(labels)) {
            if (differs([&] { return start->findNode(label, value); },
                        QStringLiteral("%1, label \"%2\"").arg(from, value), &told))
                return told;
            for (const QString &category : qAsConst(categories)) {
                if (differs([&] { return start->findNode(category, label, value); },
                            QStringLiteral("%1, \"%2\" labelled \"%3\"").arg(from, category, value), &told))
                    return told;
            }
        }
        for (const QString &category : qAsConst(categories)) {
            for (int id : qAsConst(ids)) {
                if (differs([&] { return start->findNode(category, id); },
                            QStringLiteral("%1, \"%2\" #%3").arg(from, category).arg(id), &told))
                    return told;
            }
        }
    }
    if (lookups)
        *lookups = count;
    return QString();
}

HChassis *addChassis(HComposite *parent, const QString &label, int id)
{
    auto *chassis = new HChassis();
    chassis->setLabel(label);
    chassis->setNodeID(id);
    parent->addNode(chassis);
    return chassis;
}

template <typename Node> Node *addLeaf(HComposite *parent, const QString &label, int id)
{
    auto *node = new Node();
    node->setLabel(label);
    node->setNodeID(id);
    parent->addNode(node);
    return node;
}

// Two devices with blocks whose ids repeat inside a device and across
// devices, a block that carries a device's id, a room-combining group whose id
// is also a room's, and a device without an id; labels that repeat: two
// blocks of one device, a block named like a device, a room named like its
// group.
void buildRepeatedIds(HRoot &root)
{
    HChassis *east = addChassis(&root, QStringLiteral("East"), 2);
    addLeaf<HBlock>(east, QStringLiteral("Gain A"), 10);
    addLeaf<HBlock>(east, QStringLiteral("Gain B"), 10);
    addLeaf<HBlock>(east, QStringLiteral("Carries West's id"), 1);
    addLeaf<HParameterSet>(east, QStringLiteral("Preset"), 10);
    auto *group = new HRCGroup();
    group->setLabel(QStringLiteral("Rooms"));
    group->setNodeID(30);
    east->addNode(group);
    addLeaf<HRCRoom>(group, QStringLiteral("Room 30"), 30);
    addLeaf<HRCRoom>(group, QStringLiteral("Room 31"), 31);
    addLeaf<HRCRoom>(group, QStringLiteral("Rooms"), 32);
    addLeaf<HBlock>(east, QStringLiteral("Twice"), 60);
    addLeaf<HBlock>(east, QStringLiteral("Twice"), 61);

    HChassis *west = addChassis(&root, QStringLiteral("West"), 1);
    addLeaf<HBlock>(west, QStringLiteral("Gain C"), 10);
    addLeaf<HBlock>(west, QStringLiteral("Mixer"), 11);
    addLeaf<HBlock>(west, QStringLiteral("East"), 62);
    addLeaf<HBlock>(west, QStringLiteral("Twice"), 63);
    HChassis *again = addChassis(&root, QStringLiteral("West again"), 1);
    addLeaf<HBlock>(again, QStringLiteral("Gain D"), 11);
    addChassis(&root, QStringLiteral("No id"), 0);
}

HChassis *chassisLabelled(HRoot &root, const QString &label)
{
    return qobject_cast<HChassis *>(root.findNode(QStringLiteral("Chassis"), QStringLiteral("label"), label));
}

} // namespace

class TestHNodeIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        HChassis::setProtocolMaker([](const QString &) { return new QuietProtocol; });
    }

    void cleanupTestCase() { HChassis::setProtocolMaker({}); }

    void cleanup()
    {
        HNodeIndex::setEnabled(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void indexAnswersWhatTheWalkAnswers_data()
    {
        QTest::addColumn<QString>("design");           // empty: the tree with repeated ids
        QTest::addColumn<QStringList>("unknownTypes"); // the device types the title list lacks
        const QString tests = QStringLiteral(VANTOR_TESTS_SOURCE_DIR);
        QTest::newRow("demo project") << tests + "/../demo/project/Demo.vkp" << QStringList();
        QTest::newRow("processors and rooms") << tests + "/Hardware/fixtures/design.vkp" << QStringList();
        QTest::newRow("device families") << tests + "/Hardware/fixtures/devices.vkp" << QStringList();
        QTest::newRow("blocks and cards") << tests + "/Hardware/fixtures/blocks.vkp" << QStringList();
        QTest::newRow("unknown devices")
            << tests + "/Hardware/fixtures/unknown-device.vkp" << QStringList{"KOR-999", "KOR-998"};
        QTest::newRow("repeated and missing ids") << QString() << QStringList();
    }

    void indexAnswersWhatTheWalkAnswers()
    {
        QFETCH(QString, design);
        QFETCH(QStringList, unknownTypes);
        for (const QString &type : unknownTypes)
            QTest::ignoreMessage(QtWarningMsg, unknownChassisTitleWarning(type).constData());
        HRoot root;
        if (design.isEmpty())
            buildRepeatedIds(root);
        else
            QVERIFY(root.loadModel(design, nullptr, false));
        QVERIFY(root.getCount() > 0);
        int lookups = 0;
        const QString difference = firstDifference(root, &lookups);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(lookups > 100);
    }

    // The rules the walk follows where ids repeat, spelled out once.
    void repeatedIdsFollowTheWalk()
    {
        HRoot root;
        buildRepeatedIds(root);
        const QString blocks = QStringLiteral("Blocks");
        HChassis *east = chassisLabelled(root, QStringLiteral("East"));
        QVERIFY(east);
        // The first device with the id, not a block that carries it.
        QCOMPARE(root.findNode(QStringLiteral("Chassis"), 1)->getLabel(), QStringLiteral("West"));
        // The first block of the id in walk order, of the category asked.
        QCOMPARE(root.findNode(blocks, 10)->getLabel(), QStringLiteral("Gain A"));
        QCOMPARE(root.findNode(blocks, 11)->getLabel(), QStringLiteral("Mixer"));
        QCOMPARE(east->findNode(blocks, 1)->getLabel(), QStringLiteral("Carries West's id"));
        QCOMPARE(east->findNode(QStringLiteral("ParameterSets"), 10)->getLabel(), QStringLiteral("Preset"));
        // A group asked for its own category answers for itself only; asked
        // for rooms, it passes the walk on to them.
        HNode *group = east->findNode(QStringLiteral("RCGroups"), 30);
        QVERIFY(group);
        QCOMPARE(group->getLabel(), QStringLiteral("Rooms"));
        QCOMPARE(group->findNode(QStringLiteral("RCRooms"), 30)->getLabel(), QStringLiteral("Room 30"));
        QVERIFY(!group->findNode(QStringLiteral("RCGroups"), 31));
        // A device never answers for another's blocks.
        QVERIFY(!east->findNode(blocks, 11));
        QVERIFY(!root.findNode(blocks, 99));
    }

    // Room combining and a new design change the tree while it is in use:
    // every lookup after each change is still the walk's.
    void indexFollowsTheTree_data()
    {
        using Change = std::function<void(HRoot &)>;
        QTest::addColumn<Change>("change");

        QTest::newRow("device added in front of nothing") << Change([](HRoot &root) {
            HChassis *late = addChassis(&root, QStringLiteral("Late"), 2);
            addLeaf<HBlock>(late, QStringLiteral("Late gain"), 10);
        });
        QTest::newRow("block added to a device") << Change([](HRoot &root) {
            addLeaf<HBlock>(chassisLabelled(root, QStringLiteral("West")), QStringLiteral("Added"), 12);
        });
        QTest::newRow("room added to a group") << Change([](HRoot &root) {
            auto *group = qobject_cast<HComposite *>(
                chassisLabelled(root, QStringLiteral("East"))->findNode(QStringLiteral("RCGroups"), 30));
            addLeaf<HRCRoom>(group, QStringLiteral("Room 32"), 32);
        });
        QTest::newRow("block renumbered") << Change([](HRoot &root) {
            chassisLabelled(root, QStringLiteral("West"))
                ->findNode(QStringLiteral("Blocks"), 11)
                ->setNodeID(10);
        });
        QTest::newRow("device renumbered")
            << Change([](HRoot &root) { chassisLabelled(root, QStringLiteral("West"))->setNodeID(7); });
        QTest::newRow("device removed") << Change([](HRoot &root) {
            HChassis *west = chassisLabelled(root, QStringLiteral("West"));
            QVERIFY(root.remove(west));
            delete west;
        });
        QTest::newRow("unused nodes pruned") << Change([](HRoot &root) {
            chassisLabelled(root, QStringLiteral("East"))
                ->findNode(QStringLiteral("Blocks"), 10)
                ->setInPanel(true);
            root.removeEmptyNodes();
        });
        QTest::newRow("block relabelled") << Change([](HRoot &root) {
            chassisLabelled(root, QStringLiteral("West"))
                ->findNode(QStringLiteral("Blocks"), 11)
                ->setLabel(QStringLiteral("Gain A"));
        });
        QTest::newRow("device relabelled like another")
            << Change([](HRoot &root) { chassisLabelled(root, QStringLiteral("West"))->setLabel("East"); });
        QTest::newRow("block labelled before it is added") << Change([](HRoot &root) {
            auto *block = new HBlock();
            block->setLabel(QStringLiteral("Mixer"));
            chassisLabelled(root, QStringLiteral("East"))->addNode(block);
        });
        QTest::newRow("device moved to the end") << Change(
            [](HRoot &root) { root.reorderNodeList(chassisLabelled(root, QStringLiteral("East"))); });
        QTest::newRow("tree cleared") << Change([](HRoot &root) { root.clear(); });
    }

    void indexFollowsTheTree()
    {
        using Change = std::function<void(HRoot &)>;
        QFETCH(Change, change);
        HRoot root;
        buildRepeatedIds(root);
        // In use before the change, so that the change meets a built index.
        QVERIFY(root.findNode(QStringLiteral("Chassis"), 1));
        change(root);
        const QString difference = firstDifference(root);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void lookupsCostNoMoreThanTheWalk_data()
    {
        using Lookup = std::function<HNode *(HRoot &)>;
        QTest::addColumn<Lookup>("lookup");
        QTest::addColumn<QString>("answer"); // the label of the node found
        const QString gain = QStringLiteral("Gain");
        const QString blocks = QStringLiteral("Blocks");
        QTest::newRow("a block by label")
            << Lookup([gain](HRoot &root) { return chassisLabelled(root, "Lobby")->findNode("label", gain); })
            << gain;
        QTest::newRow("a block by category and label") << Lookup([gain, blocks](HRoot &root) {
            return chassisLabelled(root, "Lobby")->findNode(blocks, "label", gain);
        }) << gain;
        QTest::newRow("a block by node id")
            << Lookup([blocks](HRoot &root) { return chassisLabelled(root, "Lobby")->findNode(blocks, 7); })
            << gain;
        QTest::newRow("a block of the next device")
            << Lookup([gain](HRoot &root) { return chassisLabelled(root, "Hall")->findNode("label", gain); })
            << gain;
        QTest::newRow("the next device by label") << Lookup([](HRoot &root) {
            return root.findNode(QStringLiteral("Chassis"), QStringLiteral("label"), QStringLiteral("Hall"));
        }) << QStringLiteral("Hall");
    }

    // One device of 16,000 blocks, all labelled "Gain" with node id 7 (no
    // bound limits a design's blocks), and one more device with such a
    // block: a panel looks one of them up for every control bound to it. A
    // lookup through the index costs no more than the walk that finds the
    // first, whatever the number of nodes that carry the same label or id.
    void lookupsCostNoMoreThanTheWalk()
    {
        using Lookup = std::function<HNode *(HRoot &)>;
        QFETCH(Lookup, lookup);
        QFETCH(QString, answer);
        HRoot root;
        HChassis *lobby = addChassis(&root, QStringLiteral("Lobby"), 1);
        for (int i = 0; i < 16000; ++i)
            addLeaf<HBlock>(lobby, QStringLiteral("Gain"), 7);
        HChassis *hall = addChassis(&root, QStringLiteral("Hall"), 2);
        addLeaf<HBlock>(hall, QStringLiteral("Gain"), 7);
        constexpr int Lookups = 10;

        auto spent = [&](bool indexed) -> qint64 {
            HNodeIndex::setEnabled(indexed);
            lookup(root); // the index is built on first use
            ThreadCpuTimer timer;
            for (int i = 0; i < Lookups; ++i) {
                HNode *found = lookup(root);
                if (!found || found->getLabel() != answer)
                    return -1;
            }
            return timer.elapsed();
        };
        const qint64 walk = spent(false);
        const qint64 index = spent(true);
        QVERIFY(walk >= 0 && index >= 0);
        qDebug() << Lookups << "lookups:" << walk << "ms walking," << index << "ms through the index";
        QVERIFY2(index <= 2 * walk + patience(20),
                 qPrintable(QStringLiteral("%1 ms walking, %2 ms through the "
                                           "index")
                                .arg(walk)
                                .arg(index)));
    }

    // A panel looks up one node per control: the index is built once for all
    // of them, and adding the blocks a panel misses does not rebuild it.
    void indexIsBuiltOncePerTree()
    {
        HRoot root;
        buildRepeatedIds(root);
        const int before = HNodeIndex::buildCount();
        HChassis *west = chassisLabelled(root, QStringLiteral("West"));
        for (int control = 0; control < 200; ++control) {
            QVERIFY(root.findNode(QStringLiteral("Chassis"), 1));
            if (!west->findNode(QStringLiteral("Blocks"), 1000 + control))
                addLeaf<HBlock>(west, QStringLiteral("Missing %1").arg(control), 1000 + control);
        }
        QCOMPARE(HNodeIndex::buildCount() - before, 1);
        QCOMPARE(west->findNode(QStringLiteral("Blocks"), 1199)->getLabel(), QStringLiteral("Missing 199"));
    }
};

VANTOR_TEST_MAIN(TestHNodeIndex)
#include "tst_HNodeIndex.moc"
