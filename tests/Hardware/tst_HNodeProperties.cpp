/*
 * Checks how a single HNode reads its XML properties, what it holds before any are read, and how
 * it works out a slot index from its parent's title. The table-driven processProperty test feeds a
 * title first and then one property, because many properties are accepted only for certain titles.
 * It reads the result back through observe as one string. The slotIndex test builds a titled
 * HComposite parent, adds the node to it and then titles the node, since the slot depends on both
 * titles. The helpers in the anonymous namespace build attribute sets the way the file reader
 * hands them to processProperty.
 */
#include "TestEnvironment.h"

#include "Hardware/HComposite.h"
#include "Hardware/HNode.h"

#include <QApplication>
#include <QXmlAttributes>
#include <QtTest>

namespace {

// Each attribute is given the same string as qualified and local name. "max" and "min" are
// appended only for non-null arguments, so a two-entry property row produces no limit attributes
// at all; the "missing limits read empty" row depends on this.
QXmlAttributes xmlProperty(const QString &name, const QString &value, const QString &max = QString(),
                           const QString &min = QString())
{
    QXmlAttributes attributes;
    attributes.append("name", QString(), "name", name);
    attributes.append("value", QString(), "value", value);
    if (!max.isNull())
        attributes.append("max", QString(), "max", max);
    if (!min.isNull())
        attributes.append("min", QString(), "min", min);
    return attributes;
}

// What a property can change, in one line, so a table row can name it.
QString observe(HNode &node, const QString &what)
{
    // Maps a short key to one getter and renders the result as a string, so every table row can
    // share a single QString "expected" column. An unknown key yields "?", which no row expects,
    // so a mistyped key fails the comparison instead of passing silently.
    if (what == "title")
        return node.getTitle();
    if (what == "label")
        return node.getLabel();
    if (what == "index")
        return QString::number(node.getIndex());
    if (what == "nodeID")
        return QString::number(node.getNodeID());
    if (what == "controlCount")
        return QString::number(node.getControlCount());
    if (what == "multiple")
        return node.getIsNodeWithMultipleChannels() ? "yes" : "no";
    if (what == "phoneCount")
        return QString::number(node.getPhoneCount());
    if (what == "roomNumber")
        return QString::number(node.getRoomNumber());
    if (what == "rcGroupNumber")
        return QString::number(node.getRCGroupNumber());
    // Max and min are joined with "|", so a node that stored neither reads "|" rather than an
    // empty string.
    if (what == "minmax")
        return node.getMaxValue() + "|" + node.getMinValue();
    // The part after the seven-character "limits:" prefix is the slider key, e.g.
    // "limits:mid".mid(7) gives "mid".
    if (what.startsWith("limits:"))
        return node.getSliderLimits(what.mid(7));
    // Only the first two port labels are read, which is enough to tell a filled slot 0 from an
    // unset slot 1.
    if (what == "portLabels")
        return node.getPortLabel(0) + "|" + node.getPortLabel(1);
    if (what == "inputLabels")
        return node.getLabelName(0) + "|" + node.getLabelName(1);
    return "?";
}

} // namespace

class TestHNodeProperties : public QObject
{
    Q_OBJECT

private slots:
    // A default-constructed node uses -1 for unset counts and indices, null for parent and
    // protocol, and already carries flags value 2, which the flags test in the tree suite shows is
    // the empty mark. getSlotIndex gives -1 because there is no parent title to read.
    void initialValues()
    {
        HNode node;
        QCOMPARE(node.getFlags(), 2);
        QCOMPARE(node.getListOrder(), -1);
        QCOMPARE(node.getPhoneCount(), -1);
        QCOMPARE(node.getRoomNumber(), -1);
        QCOMPARE(node.getPortIndex(), -1);
        QCOMPARE(node.getPinIndex(), -1);
        QCOMPARE(node.getParent(), nullptr);
        QCOMPARE(node.getProtocol(), nullptr);
        QCOMPARE(node.getNodeCategory(), QString());
        QCOMPARE(node.getChannelCount(), 0);
        QCOMPARE(node.getChannelIndex("Ch 1"), -1);
        QCOMPARE(node.getCardPin(0), -1);
        QCOMPARE(node.getChannelLabel(0), QString());
        QCOMPARE(node.getSlotIndex(), -1); // no parent
    }

    // Columns: the node title set before the property, the property as name, value and optional
    // max and min, the observe key, and the expected string.
    void processProperty_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("property"); // name, value[, max, min]
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");

        const QString crr = "Conference Room Router";
        const QString gprc = "General Purpose Room Combiner";
        const QString src = "Standard Room Combiner";

        QTest::newRow("title") << "" << QStringList{"title", "Gain"} << "title"
                               << "Gain";
        QTest::newRow("label") << "Gain" << QStringList{"label", "Lobby"} << "label"
                               << "Lobby";
        QTest::newRow("index") << "Gain" << QStringList{"index", "7"} << "index"
                               << "7";
        QTest::newRow("nodeID") << "Gain" << QStringList{"nodeID", "42"} << "nodeID"
                                << "42";
        // A value that is not wholly a number is stored as 0, not skipped: "4x" reads 0.
        QTest::newRow("number that is none reads 0") << "Gain" << QStringList{"nodeID", "4x"} << "nodeID"
                                                     << "0";
        // Property names are compared exactly, so "Label" sets nothing and the label stays empty.
        QTest::newRow("names are case-sensitive") << "Gain" << QStringList{"Label", "Lobby"} << "label"
                                                  << "";

        // A numbered "Logic Input" title takes controlCount only as a multi-channel mark, so the
        // next row reads a control count of 0. The plain "Logic" title stores the count and also
        // sets the mark, so title matching tells these two apart.
        QTest::newRow("controlCount on Logic Input")
            << "Logic Input 1" << QStringList{"controlCount", "4"} << "multiple"
            << "yes";
        QTest::newRow("controlCount on Logic Input is no control count")
            << "Logic Input 1" << QStringList{"controlCount", "4"} << "controlCount"
            << "0";
        QTest::newRow("controlCount on Virtual GPI")
            << "Virtual GPI 2" << QStringList{"controlCount", "4"} << "multiple"
            << "yes";
        QTest::newRow("controlCount on Logic")
            << "Logic" << QStringList{"controlCount", "4"} << "controlCount"
            << "4";
        QTest::newRow("controlCount on Logic is multi-channel")
            << "Logic" << QStringList{"controlCount", "4"} << "multiple"
            << "yes";
        QTest::newRow("controlCount on Gain does nothing")
            << "Gain" << QStringList{"controlCount", "4"} << "multiple"
            << "no";
        // actionCount is accepted for "Logic Output" titles but not for plain "Logic", the reverse
        // pairing of controlCount.
        QTest::newRow("actionCount on Logic Output")
            << "Logic Output 3" << QStringList{"actionCount", "2"} << "multiple"
            << "yes";
        QTest::newRow("actionCount on Logic does nothing")
            << "Logic" << QStringList{"actionCount", "2"} << "multiple"
            << "no";
        QTest::newRow("channelCount on a mixer")
            << "AMM Mixer" << QStringList{"channelCount", "8"} << "multiple"
            << "yes";
        // A mixer takes channelCount but ignores a level property: its max and min stay empty, so
        // minmax reads "|".
        QTest::newRow("a mixer reads nothing else")
            << "AMM Mixer" << QStringList{"level", "0", "12", "-60"} << "minmax"
            << "|";

        // On a Gain block, level limits go into the node's own max and min and no slider entry is
        // made. On a room combiner the reverse holds: a slider entry "12,-60" joined by a comma,
        // and empty max and min.
        QTest::newRow("level on a Gain block") << "Gain" << QStringList{"level", "0", "12", "-60"} << "minmax"
                                               << "12|-60";
        QTest::newRow("level on a Gain block is no slider entry")
            << "Gain" << QStringList{"level", "0", "12", "-60"} << "limits:level"
            << "";
        QTest::newRow("level on a Standard Room Combiner")
            << src << QStringList{"level", "0", "12", "-60"} << "limits:level"
            << "12,-60";
        QTest::newRow("level on a room combiner sets no limits")
            << src << QStringList{"level", "0", "12", "-60"} << "minmax"
            << "|";
        QTest::newRow("tone bands") << "Tone EQ" << QStringList{"mid", "0", "15", "-15"} << "limits:mid"
                                    << "15,-15";
        // A slider entry made without max and min still exists and reads as two empty halves
        // around the comma.
        QTest::newRow("missing limits read empty") << "Tone EQ" << QStringList{"low", "0"} << "limits:low"
                                                   << ",";
        // On USB In, a name that begins with "level" followed by more text ("levelIn1") is still
        // treated as a level and fills max and min.
        QTest::newRow("USB level prefix") << "USB In" << QStringList{"levelIn1", "0", "6", "-40"} << "minmax"
                                          << "6|-40";
        // outName1 and label1 fill port label 0. A slot never filled reads "noPortLabel";
        // "label12" is not taken as a port label, so both slots stay unset.
        QTest::newRow("USB In output name") << "USB In" << QStringList{"outName1", "PC"} << "portLabels"
                                            << "PC|noPortLabel";
        QTest::newRow("USB Out label1") << "USB Out" << QStringList{"label1", "Rec"} << "portLabels"
                                        << "Rec|noPortLabel";
        QTest::newRow("USB Out label12 is no port label")
            << "USB Out" << QStringList{"label12", "Rec"} << "portLabels"
            << "noPortLabel|noPortLabel";

        QTest::newRow("room number") << crr << QStringList{"roomNumber", "3"} << "roomNumber"
                                     << "3";
        QTest::newRow("group number") << gprc << QStringList{"rcGroupNumber", "2"} << "rcGroupNumber"
                                      << "2";
        // A Gain block ignores roomNumber and keeps the -1 default.
        QTest::newRow("room number on a Gain block")
            << "Gain" << QStringList{"roomNumber", "3"} << "roomNumber"
            << "-1";
        QTest::newRow("telecon inputs on the router")
            << crr << QStringList{"teleconInputs", "2"} << "phoneCount"
            << "2";
        // teleconInputs is read only by the room router title; on a combiner the phone count stays
        // -1.
        QTest::newRow("telecon inputs on a combiner are ignored")
            << gprc << QStringList{"teleconInputs", "2"} << "phoneCount"
            << "-1";
        QTest::newRow("router mix level")
            << crr << QStringList{"programMixLevel", "0", "0", "-100"} << "limits:programMixLevel"
            << "0,-100";
        // The router's level names make no slider entry on a combiner, so the lookup gives an
        // empty string, unlike the comma-joined "," of an entry without limits.
        QTest::newRow("combiner has no router levels")
            << src << QStringList{"masterVolume", "0", "0", "-100"} << "limits:masterVolume"
            << "";
        QTest::newRow("bgm level on a combiner")
            << gprc << QStringList{"bgmLevel", "0", "10", "-70"} << "limits:bgmLevel"
            << "10,-70";

        // Input labels are read for any title. The number in the property name does not pick the
        // slot: "inputLabel2" still lands at index 0 because it is the first label read.
        QTest::newRow("input label on any node")
            << "Gain" << QStringList{"inputLabel1", "Mic"} << "inputLabels"
            << "Mic|";
        QTest::newRow("input label on a room router")
            << crr << QStringList{"inputLabel2", "Podium"} << "inputLabels"
            << "Podium|";
    }

    // The node is titled first, because whether a property is accepted depends on the title.
    // value(0) and value(1) give empty strings for short lists, and the size checks pass null
    // strings so xmlProperty leaves out max and min.
    void processProperty()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, property);
        QFETCH(QString, what);
        QFETCH(QString, expected);

        HNode node;
        node.processProperty(xmlProperty("title", title));
        node.processProperty(xmlProperty(property.value(0), property.value(1),
                                         property.size() > 2 ? property.at(2) : QString(),
                                         property.size() > 3 ? property.at(3) : QString()));
        QCOMPARE(observe(node, what), expected);
    }

    // Port labels are stored in the order they are read, not by the number in their names: label2
    // read first becomes port label 0. Out-of-range indices return "noPortLabel" for port labels
    // but an empty string for input label names.
    void labelsKeepFileOrder()
    {
        HNode node;
        node.processProperty(xmlProperty("title", "USB Out"));
        node.processProperty(xmlProperty("label2", "Second"));
        node.processProperty(xmlProperty("label1", "First"));
        QCOMPARE(node.getPortLabel(0), QString("Second"));
        QCOMPARE(node.getPortLabel(1), QString("First"));
        QCOMPARE(node.getPortLabel(-1), QString("noPortLabel"));
        QCOMPARE(node.getLabelName(-1), QString());
    }

    // Storing limits a second time under the same key replaces the entry rather than adding one,
    // so the later "6,-30" is read. A key never stored gives an empty string.
    void gainLevelsReplaceTheirEntry()
    {
        HNode node;
        node.storeGainLevels("level", xmlProperty("level", "0", "12", "-60"));
        node.storeGainLevels("level", xmlProperty("level", "0", "6", "-30"));
        QCOMPARE(node.getSliderLimits("level"), QString("6,-30"));
        QCOMPARE(node.getSliderLimits("other"), QString());
    }

    // getAttribute matches on local name, case-sensitively, and the first match wins: the
    // namespaced "v:name" is found before the plain "name". "value" does not find "Value".
    void attributesByLocalName()
    {
        QXmlAttributes attributes;
        attributes.append("v:name", "urn:x", "name", "first");
        attributes.append("name", QString(), "name", "second");
        attributes.append("Value", QString(), "Value", "upper");
        QCOMPARE(HNode::getAttribute("name", attributes), QString("first"));
        QCOMPARE(HNode::getAttribute("value", attributes), QString());
        QCOMPARE(HNode::getAttribute("Value", attributes), QString("upper"));

        // Without namespace processing only the qualified name is set.
        QXmlAttributes plain;
        // With an empty local name, the lookup falls back to the qualified name.
        plain.append("name", QString(), QString(), "plain");
        QCOMPARE(HNode::getAttribute("name", plain), QString("plain"));
    }

    // Each row gives the parent's title, the node's title and a port index (-1 for none), with the
    // expected slot. Titles name a chassis model. For most models the slot comes from the model
    // and the number after the first word of the node title, with ranges of numbers mapped to a
    // slot. A number outside every range is returned as it is, e.g. "Input 13" gives 13.
    void slotIndex_data()
    {
        QTest::addColumn<QString>("chassis");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("slot");

        QTest::newRow("ZQ-3300 input 3") << "ZQ-3300"
                                         << "Input 3" << -1 << 3;
        // Text after the model name in the chassis title still selects the same rule: input 9 maps
        // to slot 5.
        QTest::newRow("ZQ-3300 input 9") << "ZQ-3300 (Main)"
                                         << "Input 9" << -1 << 5;
        QTest::newRow("ZQ-3300 input 13 has no range") << "ZQ-3300"
                                                       << "Input 13" << -1 << 13;
        QTest::newRow("ZQ-3300 output 6") << "ZQ-3300"
                                          << "Output 6" << -1 << 2;
        QTest::newRow("ZQ-3300 Dante") << "ZQ-3300"
                                       << "Dante 3" << -1 << 7;
        QTest::newRow("ZQ-3300 PSTN") << "ZQ-3300"
                                      << "PSTN 1" << -1 << 11;
        QTest::newRow("ZQ-3300 USB") << "ZQ-3300"
                                     << "USB 1" << -1 << 10;
        // The second word is not a number, so this row gives 0 rather than the -1 the one-word row
        // gives.
        QTest::newRow("ZQ-3300 VoIP input is an input")
            << "ZQ-3300"
            << "VoIP Input" << -1 << 0; // second word is no number
        QTest::newRow("KOR-310 input 5") << "KOR-310"
                                         << "Input 5" << -1 << 3;
        QTest::newRow("KOR-310 output 2") << "KOR-310"
                                          << "Output 2" << -1 << 2;
        QTest::newRow("KOR-310 KORLink") << "KOR-310"
                                         << "KORLink 1" << -1 << 5;
        QTest::newRow("KOR-310 Dante") << "KOR-310"
                                       << "Dante 1" << -1 << 6;
        QTest::newRow("KOR-520 input 10") << "KOR-520"
                                          << "Input 10" << -1 << 4;
        QTest::newRow("KOR-520 output 5 has no range") << "KOR-520"
                                                       << "Output 5" << -1 << 5;
        QTest::newRow("KOR-630 output 12") << "KOR-630"
                                           << "Output 12" << -1 << 4;
        QTest::newRow("KOR-630 Dante has no slot") << "KOR-630"
                                                   << "Dante 1" << -1 << 1;
        QTest::newRow("KOR-740 input 14") << "KOR-740"
                                          << "Input 14" << -1 << 4;
        QTest::newRow("KOR-740 output falls to the link test") << "KOR-740"
                                                               << "Output 1" << -1 << 1;
        QTest::newRow("KOR-740 OxLink output") << "KOR-740"
                                               << "OxLink Output" << -1 << 5;
        QTest::newRow("ZQ-550K input 2") << "ZQ-550K"
                                         << "Input 2" << -1 << 3;
        QTest::newRow("ZQ-550K VoIP") << "ZQ-550K"
                                      << "VoIP 1" << -1 << 9;
        QTest::newRow("ZQ-33NC input has no rule") << "ZQ-33NC"
                                                   << "Input 2" << -1 << 2;
        QTest::newRow("ZQ-33NC Dante") << "ZQ-33NC"
                                       << "Dante 2" << -1 << 7;
        // A lowercase model name matches no rule, and the fallback returns the title number 3.
        QTest::newRow("model names are case-sensitive") << "zq-3300"
                                                        << "Input 3" << -1 << 3;
        // With two blanks the second word is empty, which gives 0. A title with one word gives -1.
        QTest::newRow("two blanks give channel 0") << "Unknown"
                                                   << "Input  3" << -1 << 0;
        QTest::newRow("one word gives -1") << "Unknown"
                                           << "Input" << -1 << -1;
        // For these chassis the port index is used as well as the title: the same "Analog In 1"
        // gives slot 1 at port 4 and slot 9 at port 8.
        QTest::newRow("DV analog in by port") << "DV-4120"
                                              << "Analog In 1" << 4 << 1;
        QTest::newRow("DV analog in port 8") << "DV-4120"
                                             << "Analog In 1" << 8 << 9;
        QTest::newRow("VT digital in") << "VT-8200"
                                       << "Digital In 2" << 0 << 1;
        QTest::newRow("VXQ output") << "VXQ-8"
                                    << "Amp Output 3" << 2 << 2;
        QTest::newRow("amplifier output chassis") << "DV Out"
                                                  << "Amp 1" << 0 << 2;
        // Without a port index the slot comes from the second title word; "Output" is not a
        // number, so the result is 0.
        QTest::newRow("amplifier node without port") << "DV-4120"
                                                     << "Amp Output 3" << -1 << 0; // channel from "Output"
    }

    // The node is added before it is titled, which shows the slot is computed when asked and not
    // stored at insertion. The parent lives on the stack and deletes the added node when it goes,
    // as the tree suite's deletion test shows, so the heap node is not freed here.
    void slotIndex()
    {
        QFETCH(QString, chassis);
        QFETCH(QString, title);
        QFETCH(int, portIndex);

        HComposite parent;
        parent.processProperty(xmlProperty("title", chassis));
        auto *node = new HNode;
        parent.addNode(node);
        node->processProperty(xmlProperty("title", title));
        node->setPortIndex(portIndex);
        QTEST(node->getSlotIndex(), "slot");
    }
};

VANTOR_TEST_MAIN(TestHNodeProperties)
#include "tst_HNodeProperties.moc"
