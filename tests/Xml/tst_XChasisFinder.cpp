// The chassis finder: amplifier titles reached by a group's assignments.

#include "MessageLog.h"
#include "TestEnvironment.h"

#include "Xml/xchasisfinder.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

namespace {

QByteArray design()
{
    // An unreadable fixture yields empty bytes, which the finder then reports as a parse failure.
    QFile file(QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/Xml/fixtures/amplifier-groups.vkp"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class XChasisFinderTest : public QObject
{
    Q_OBJECT

private slots:
    void groups_data();
    void groups();
    void brokenData_data();
    void brokenData();
    void searches();
};

void XChasisFinderTest::groups_data()
{
    // Each row names a group in the fixture, the amplifier titles expected and one log line that
    // must appear. The failure rows show that a target which cannot be resolved is skipped with a
    // message while the rest are still returned; several rows share group 2, each checking a
    // different skipped target.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("diagnostic");
    // Group 1 assigns one target twice, yet its title appears only once.
    QTest::newRow("two amplifiers, one target twice")
        << "1" << QStringList{"VT-8200 Left", "VT-8200 Right"} << "Finding group chessis for gorup";
    QTest::newRow("failing targets skipped")
        << "2" << QStringList{"VT-8200 Right"} << "Failed to find VT Amp node 99";
    QTest::newRow("target without property")
        << "2" << QStringList{"VT-8200 Right"}
        << "Failed to find XML node at ../Property[@name='nodeId', value=555]";
    QTest::newRow("amplifier without title")
        << "2" << QStringList{"VT-8200 Right"} << "Failed to find VT Amp title Node for 70";
    QTest::newRow("entry without Assign")
        << "3" << QStringList{} << "Failed to find XML nodes at /Assignment/Group[@id=3]/Assign";
    QTest::newRow("Assign without target")
        << "4" << QStringList{}
        << "Failed to find XML attribute values for /Assignment/Group[@id=4]/Assign[@targetId]";
    QTest::newRow("unknown group") << "9" << QStringList{} << "Finding group chessis for gorup";
}

void XChasisFinderTest::groups()
{
    QFETCH(QString, group);
    QFETCH(QString, diagnostic);
    MessageLog log;
    XChasisFinder finder;
    // QTEST compares against the titles column by name, so that column needs no QFETCH.
    QTEST(finder.getGroupChassis(design(), group), "titles");
    QVERIFY2(log.contains(diagnostic), qPrintable(log.messages().join('\n')));
    // An unknown group stops after the opening line, so exactly one message is logged.
    if (group == "9")
        QCOMPARE(log.messages().size(), 1); // nothing after the first line
}

void XChasisFinderTest::brokenData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("diagnostic");
    QTest::newRow("no assignment section")
        << QByteArray("<Project><Nodes/></Project>") << "Failed to find XML node at /Assignment";
    QTest::newRow("malformed") << QByteArray("<Project><Assignment></Project>")
                               << "Failed to parse raw XML of vkp file at line: ";
    QTest::newRow("empty") << QByteArray() << "Failed to parse raw XML of vkp file";
    QByteArray deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    // 5000 open tags with no close check that overly deep input is refused with a message rather
    // than parsed.
    QTest::newRow("deeply nested") << deep << "nested deeper than";
}

void XChasisFinderTest::brokenData()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, diagnostic);
    MessageLog log;
    XChasisFinder finder;
    QVERIFY(finder.getGroupChassis(data, "1").isEmpty());
    QVERIFY2(log.contains(diagnostic), qPrintable(log.messages().join('\n')));
}

void XChasisFinderTest::searches()
{
    XChasisFinder finder;
    // The declared encoding is taken out before the parse.
    QByteArray data = design();
    // The fixture declares Windows-1252; the two titles must still be found.
    QVERIFY(data.contains("encoding=\"Windows-1252\""));
    QCOMPARE(finder.getGroupChassis(data, "1").size(), 2);

    finder.setDoc(QByteArray("<r><g id=\"1\"><a x=\"1\"><a x=\"2\"/></a></g><a x=\"3\"/>"
                             "<ParameterSet id=\"4\"/><m korNodeID=\"8\" pellumNodeID=\"9\"/></r>"));
    // An empty document yields a null node.
    QVERIFY(finder._findFirstNodeByTag(QDomDocument(), "r").isNull());
    const QDomDocument &doc = finder.document();
    const QList<QDomNode> all = finder._findAllNodesByTag(doc, "a");
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).toElement().attribute("x"), QString("1")); // each before its descendants
    QCOMPARE(all.at(1).toElement().attribute("x"), QString("2"));
    QCOMPARE(finder._findAllNodesWithAttrVal(doc, "a", "x", "3").size(), 1);
    const QDomNode group = finder._findFirstNodeWithAttrVal(doc, "g", "id", "1");
    QVERIFY(!group.isNull());
    QCOMPARE(finder._findAllNodesByTag(group, "a").size(), 2); // the node itself is not tested
    QVERIFY(!finder._findPSetAssignmentNode(doc, "4").isNull());
    const QDomNode module = finder._findFirstNodeByTag(doc, "m");
    QCOMPARE(finder._findKorIdAttribute(module), QString("8"));
    QCOMPARE(finder._findPellumNodeIdAttribute(module), QString("9"));
    QCOMPARE(finder._debugOutputNode(group), QString("<g id=1 >"));
    // A null node has no property value and gives an empty string.
    QCOMPARE(finder._findPropertyValue(QDomNode()), QString());
    // The log is opened only here so it catches just the debug message below.
    MessageLog log;
    QCOMPARE(finder._debugOutputNode(QDomNode()), QString());
    QVERIFY(log.contains("Debug node not an element;"));
}

VANTOR_TEST_MAIN(XChasisFinderTest)
#include "tst_XChasisFinder.moc"
