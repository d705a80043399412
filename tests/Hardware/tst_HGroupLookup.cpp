/*
 * Checks which node already under a parent HGroupLookup::findAlreadyPresent picks for a node read
 * again, under its LabelFirst and NodeIdFirst rules. It also checks that each node kind's
 * isNodeAlreadyPresent gives the answer of the rule its row expects. Test nodes are built from
 * "title:label:nodeID" text. Title and label pass through processProperty, as the design reader
 * would hand them over, and the ID is set directly. Each row lists its candidates in order under
 * one HComposite and names the expected answer by its index in that order.
 */
#include "Hardware/HComposite.h"
#include "Hardware/HGroup.h"
#include "Hardware/HGroupLookup.h"
#include "Hardware/HParameterSet.h"
#include "Hardware/HParameterSetList.h"
#include "Hardware/HRCGroup.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QXmlAttributes>
#include <QtTest>

#include <memory>

namespace {

// Builds one attribute set holding a name and a value, the shape processProperty reads a property
// in, so title and label reach the node the way reading a design sets them.
void readProperty(HNode &node, const QString &name, const QString &value)
{
    QXmlAttributes attributes;
    attributes.append("name", QString(), "name", name);
    attributes.append("value", QString(), "value", value);
    node.processProperty(attributes);
}

// "title:label:nodeID"
template <typename Node> Node *makeNode(const QString &desc)
{
    // A missing part reads as an empty string, and its toInt gives 0, so "G:A" makes a node with
    // ID 0.
    const QStringList parts = desc.split(QLatin1Char(':'));
    // The caller owns the new node: it either adds it to a parent or frees it itself.
    auto *node = new Node;
    readProperty(*node, QStringLiteral("title"), parts.value(0));
    readProperty(*node, QStringLiteral("label"), parts.value(1));
    node->setNodeID(parts.value(2).toInt());
    return node;
}

} // namespace

// Which node already in the tree a design-level node read again stands for.
class TestHGroupLookup : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void eachKindUsesItsRule_data();
    void eachKindUsesItsRule();
};

void TestHGroupLookup::rules_data()
{
    QTest::addColumn<QString>("candidates"); // "title:label:id" separated by ";"
    QTest::addColumn<QString>("node");
    QTest::addColumn<bool>("nodeInTree"); // the node itself is listed last
    QTest::addColumn<int>("labelFirst");  // index of the answer, -1 none
    QTest::addColumn<int>("nodeIdFirst");

    // With two equal labels both rules answer the first (index 0), but with two equal IDs the next
    // row expects the last (index 1).
    QTest::newRow("first of two same labels") << "G:A:0;G:A:0"
                                              << "G:A:0" << false << 0 << 0;
    QTest::newRow("last of two same ids") << "G:X:5;G:Y:5"
                                          << "G:Z:5" << false << 1 << 1;
    // Probe A#5 against X#5 then A#7: LabelFirst answers the label match at index 1, NodeIdFirst
    // the ID match at index 0.
    QTest::newRow("label after id") << "G:X:5;G:A:7"
                                    << "G:A:5" << false << 1 << 0;
    QTest::newRow("label before id") << "G:A:7;G:X:5"
                                     << "G:A:5" << false << 0 << 1;
    QTest::newRow("same label, other id") << "G:A:7"
                                          << "G:A:5" << false << 0 << -1;
    QTest::newRow("title must match") << "H:A:5"
                                      << "G:A:5" << false << -1 << -1;
    QTest::newRow("no id: label only") << "G:X:0;G:A:3"
                                       << "G:A:0" << false << 1 << 1;
    // ID 0 and, in the next row, -1 never match by ID, so only the label can pick an answer.
    QTest::newRow("id 0 never matches by id") << "G:X:0"
                                              << "G:Y:0" << false << -1 << -1;
    QTest::newRow("negative id counts as none") << "G:B:-1;G:A:2"
                                                << "G:A:-1" << false << 1 << 1;
    QTest::newRow("empty tree") << ""
                                << "G:A:5" << false << -1 << -1;
    QTest::newRow("never itself") << ""
                                  << "G:A:5" << true << -1 << -1;
    // The probe is added to the tree after its twin, and the lookup must skip the probe and answer
    // the twin at index 0.
    QTest::newRow("itself skipped, twin found") << "G:A:5"
                                                << "G:A:5" << true << 0 << 0;
}

void TestHGroupLookup::rules()
{
    QFETCH(QString, candidates);
    QFETCH(QString, node);
    QFETCH(bool, nodeInTree);
    QFETCH(int, labelFirst);
    QFETCH(int, nodeIdFirst);

    HComposite parent;
    QList<HNode *> listed;
    // SkipEmptyParts keeps an empty candidate list from making one node out of an empty
    // description.
    for (const QString &desc : candidates.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        HGroup *candidate = makeNode<HGroup>(desc);
        parent.addNode(candidate);
        listed.append(candidate);
    }
    HGroup *probe = makeNode<HGroup>(node);
    // The unique_ptr frees the probe only when it was not handed to parent.
    std::unique_ptr<HGroup> owned(nodeInTree ? nullptr : probe);
    if (nodeInTree)
        parent.addNode(probe);

    // Turns an expected index into the listed node, and -1 into null. For example, answer(1) on
    // "G:X:5;G:Y:5" is the Y node.
    auto answer = [&](int index) { return index < 0 ? nullptr : listed.at(index); };
    QCOMPARE(HGroupLookup::findAlreadyPresent(probe, &parent, HGroupLookup::Rule::LabelFirst),
             answer(labelFirst));
    QCOMPARE(HGroupLookup::findAlreadyPresent(probe, &parent, HGroupLookup::Rule::NodeIdFirst),
             answer(nodeIdFirst));
    // A null parent or a null node answers null whatever the rows say.
    QCOMPARE(HGroupLookup::findAlreadyPresent(probe, nullptr, HGroupLookup::Rule::LabelFirst), nullptr);
    QCOMPARE(HGroupLookup::findAlreadyPresent(nullptr, &parent, HGroupLookup::Rule::NodeIdFirst), nullptr);
}

void TestHGroupLookup::eachKindUsesItsRule_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("labelFirst");
    // Only the control group is expected to prefer the label. Every other kind prefers the node
    // ID.
    QTest::newRow("control group") << "HGroup" << true;
    QTest::newRow("room-combining group") << "HRCGroup" << false;
    QTest::newRow("parameter set") << "HParameterSet" << false;
    QTest::newRow("parameter-set list") << "HParameterSetList" << false;
}

// The one case where the rules part: the node shares its label with one
// candidate and its node ID with another.
void TestHGroupLookup::eachKindUsesItsRule()
{
    QFETCH(QString, kind);
    QFETCH(bool, labelFirst);

    // Any kind not named earlier falls through to HParameterSetList.
    auto make = [&kind](const QString &desc) -> HNode * {
        if (kind == QLatin1String("HGroup"))
            return makeNode<HGroup>(desc);
        if (kind == QLatin1String("HRCGroup"))
            return makeNode<HRCGroup>(desc);
        if (kind == QLatin1String("HParameterSet"))
            return makeNode<HParameterSet>(desc);
        return makeNode<HParameterSetList>(desc);
    };
    HComposite parent;
    // "T:A:5" shares its ID with the first candidate and its label with the second, so the answer
    // shows which rule the kind applies.
    HNode *sameId = make(QStringLiteral("T:X:5"));
    HNode *sameLabel = make(QStringLiteral("T:A:7"));
    parent.addNode(sameId);
    parent.addNode(sameLabel);
    // readAgain is never added to parent, so it stays owned here.
    std::unique_ptr<HNode> readAgain(make(QStringLiteral("T:A:5")));
    QCOMPARE(readAgain->isNodeAlreadyPresent(&parent), labelFirst ? sameLabel : sameId);
    QCOMPARE(readAgain->isNodeAlreadyPresent(nullptr), nullptr);
}

VANTOR_TEST_MAIN(TestHGroupLookup)
#include "tst_HGroupLookup.moc"
