/*
 * Each test builds a CAttributes, either alone or owned by a CControl through getAttributes(). It
 * feeds that block keyword, key and value triples through feed(), then reads the results back
 * through snapshot() or a single getter. Lookups that depend on a hardware node or a control tree
 * use FakeHardwareNode and FakeControlTree, and a node is attached before the keys are fed. The
 * writer tests parse the XML the block writes with elements(), so both which elements are written
 * and their order are compared. Warnings the block is expected to log are declared with
 * ignoreMessage before the feed that logs them.
 */
#include "Controls/CAttributes.h"
#include "Controls/CControl.h"
#include "FakeControlTree.h"
#include "FakeHardwareNode.h"
#include "TestEnvironment.h"
#include "Transforms/TTransform.h"
#include "Xml/XmlWriter.h"

#include <QApplication>
#include <QXmlStreamReader>
#include <QtTest>

// The attribute block of a control: keys, defaults, node-derived values,
// the transform link and the block writer.
class TestCAttributes : public QObject
{
    Q_OBJECT

private:
    // feed() hands process() local copies of the keyword and key. It also requires process() to
    // accept every triple, including unknown keys such as "unknownKey" in defaults().
    static void feed(CAttributes &attributes, const QString &keyword, const QString &key,
                     const QString &value)
    {
        QString k = keyword;
        QString name = key;
        QVERIFY(attributes.process(k, name, value));
    }

    // Every value a reader can ask for, by key name.
    static QVariantMap snapshot(const CAttributes &a)
    {
        // The map keys are the names the data tables use. A name missing here makes defaults()
        // fail at its contains() check.
        return {
            {"attributeType", a.getAttributeType()},
            {"index1", a.getIndex1()},
            {"index2", a.getIndex2()},
            {"link", a.getLink()},
            {"set", a.getSet()},
            {"format", a.getFormat()},
            {"transform", a.getTransform()},
            {"units", a.getUnits()},
            {"minimum", a.getMinimum()},
            {"minLimit", a.getMinLimit()},
            {"maximum", a.getMaximum()},
            {"maxLimit", a.getMaxLimit()},
            {"step", a.getStep()},
            {"formatPrecision", a.getFormatPrecision()},
            {"field", a.getField()},
            {"struct", a.getStruct()},
            {"channelLabel", a.getChannelLabel()},
            {"cardPin", a.getCardPin()},
            {"callType", a.getCallType()},
            {"enableEdit", a.getEnableEdit()},
            {"actionSet", a.getActionSet()},
            {"actionReset", a.getActionReset()},
            {"doNotPoll", a.getDoNotPoll()},
        };
    }

    // The first start element is recorded as the block name with empty text, then each child as
    // its name and text. A parse error appends an "error" pair, so a malformed block shows up in
    // the comparison instead of passing silently.
    static QList<QPair<QString, QString>> elements(const QByteArray &xml)
    {
        QList<QPair<QString, QString>> result;
        QXmlStreamReader reader(xml);
        if (reader.readNextStartElement()) { // the block
            const QString block = reader.name().toString();
            result.append({block, QString()});
            while (reader.readNextStartElement()) {
                const QString name = reader.name().toString();
                result.append({name, reader.readElementText()});
            }
        }
        if (reader.hasError())
            result.append({QStringLiteral("error"), reader.errorString()});
        return result;
    }

private slots:
    // Most defaults are zero or empty. The exceptions are minLimit at -40, cardPin at -1 and
    // enableEdit on.
    void defaults_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("attributeType") << "attributeType" << QVariant(QString());
        QTest::newRow("index1") << "index1" << QVariant(0);
        QTest::newRow("index2") << "index2" << QVariant(0);
        QTest::newRow("link") << "link" << QVariant(0u);
        QTest::newRow("set") << "set" << QVariant(QString());
        QTest::newRow("format") << "format" << QVariant(QString());
        QTest::newRow("transform") << "transform" << QVariant(QString());
        QTest::newRow("units") << "units" << QVariant(QString());
        QTest::newRow("minimum") << "minimum" << QVariant(0.0f);
        QTest::newRow("minLimit is -40") << "minLimit" << QVariant(-40.0f);
        QTest::newRow("maximum") << "maximum" << QVariant(0.0f);
        QTest::newRow("maxLimit") << "maxLimit" << QVariant(0.0f);
        QTest::newRow("step") << "step" << QVariant(0.0f);
        QTest::newRow("formatPrecision") << "formatPrecision" << QVariant(0);
        QTest::newRow("field") << "field" << QVariant(0u);
        QTest::newRow("struct") << "struct" << QVariant(0u);
        QTest::newRow("channelLabel") << "channelLabel" << QVariant(QString());
        QTest::newRow("cardPin is -1") << "cardPin" << QVariant(-1);
        QTest::newRow("callType") << "callType" << QVariant(QString());
        QTest::newRow("enableEdit is on") << "enableEdit" << QVariant(true);
        QTest::newRow("actionSet") << "actionSet" << QVariant(false);
        QTest::newRow("actionReset") << "actionReset" << QVariant(false);
        QTest::newRow("doNotPoll") << "doNotPoll" << QVariant(false);
    }

    void defaults()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        CAttributes fresh;
        const QVariantMap values = snapshot(fresh);
        QVERIFY(values.contains(name));
        QCOMPARE(values.value(name), value);
        QVERIFY(fresh.getControl() == nullptr);

        // A block that names other keys keeps this one at its default.
        CAttributes other;
        feed(other, QStringLiteral("range"), QStringLiteral("unknownKey"), QStringLiteral("5"));
        other.terminate(QStringLiteral("range"));
        // attributeType is skipped here because feeding under "range" sets it to "range".
        if (name != QLatin1String("attributeType"))
            QCOMPARE(snapshot(other).value(name), value);
    }

    // link and struct read a lowercase "0x" prefix as hex. An uppercase "0X" or a negative number
    // gives 0. A non-numeric index1 gives 0. enableEdit is on for any nonzero number and off for
    // text. The action values and key names are matched case-sensitively, so "set" and "Index1"
    // change nothing.
    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("index1") << "index1"
                                << "7"
                                << "index1" << QVariant(7);
        QTest::newRow("index1 not a number") << "index1"
                                             << "x"
                                             << "index1" << QVariant(0);
        QTest::newRow("index2 negative") << "index2"
                                         << "-3"
                                         << "index2" << QVariant(-3);
        QTest::newRow("link 0x1A") << "link"
                                   << "0x1A"
                                   << "link" << QVariant(26u);
        QTest::newRow("link 26") << "link"
                                 << "26"
                                 << "link" << QVariant(26u);
        QTest::newRow("link 0X1A") << "link"
                                   << "0X1A"
                                   << "link" << QVariant(0u);
        QTest::newRow("link -1") << "link"
                                 << "-1"
                                 << "link" << QVariant(0u);
        QTest::newRow("struct 9") << "struct"
                                  << "9"
                                  << "struct" << QVariant(9u);
        QTest::newRow("struct 0xa") << "struct"
                                    << "0xa"
                                    << "struct" << QVariant(10u);
        QTest::newRow("field") << "field"
                               << "4"
                               << "field" << QVariant(4u);
        QTest::newRow("set") << "set"
                             << "U,M,T"
                             << "set" << QVariant("U,M,T");
        QTest::newRow("format") << "format"
                                << "nn.n"
                                << "format" << QVariant("nn.n");
        QTest::newRow("units") << "units"
                               << "pct"
                               << "units" << QVariant("pct");
        QTest::newRow("transform") << "transform"
                                   << "grpV"
                                   << "transform" << QVariant("grpV");
        QTest::newRow("callType") << "callType"
                                  << "VoIP"
                                  << "callType" << QVariant("VoIP");
        QTest::newRow("minimum") << "minimum"
                                 << "-60.5"
                                 << "minimum" << QVariant(-60.5f);
        QTest::newRow("maximum") << "maximum"
                                 << "12"
                                 << "maximum" << QVariant(12.0f);
        QTest::newRow("step") << "step"
                              << "0.5"
                              << "step" << QVariant(0.5f);
        QTest::newRow("minLimit") << "minLimit"
                                  << "-80"
                                  << "minLimit" << QVariant(-80.0f);
        QTest::newRow("maxLimit") << "maxLimit"
                                  << "20"
                                  << "maxLimit" << QVariant(20.0f);
        QTest::newRow("minimum not a number") << "minimum"
                                              << "low"
                                              << "minimum" << QVariant(0.0f);
        QTest::newRow("maximum inf") << "maximum"
                                     << "inf"
                                     << "maximum" << QVariant(0.0f);
        QTest::newRow("step nan") << "step"
                                  << "nan"
                                  << "step" << QVariant(0.0f);
        QTest::newRow("enableEdit 0") << "enableEdit"
                                      << "0"
                                      << "enableEdit" << QVariant(false);
        QTest::newRow("enableEdit 2") << "enableEdit"
                                      << "2"
                                      << "enableEdit" << QVariant(true);
        QTest::newRow("enableEdit text") << "enableEdit"
                                         << "yes"
                                         << "enableEdit" << QVariant(false);
        QTest::newRow("doNotPoll 1") << "doNotPoll"
                                     << "1"
                                     << "doNotPoll" << QVariant(true);
        QTest::newRow("doNotPoll 0") << "doNotPoll"
                                     << "0"
                                     << "doNotPoll" << QVariant(false);
        QTest::newRow("cardPin 4") << "cardPin"
                                   << "4"
                                   << "cardPin" << QVariant(4);
        QTest::newRow("channelLabel") << "channelLabel"
                                      << "Mic 1"
                                      << "channelLabel" << QVariant("Mic 1");
        QTest::newRow("action SET") << "action"
                                    << "SET"
                                    << "actionSet" << QVariant(true);
        QTest::newRow("action RESET") << "action"
                                      << "RESET"
                                      << "actionReset" << QVariant(true);
        QTest::newRow("action set (case)") << "action"
                                           << "set"
                                           << "actionSet" << QVariant(false);
        QTest::newRow("Index1 (case)") << "Index1"
                                       << "7"
                                       << "index1" << QVariant(0);
    }

    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        CAttributes attributes;
        // "inf" and "nan" are refused with a "no finite number" warning and leave the value at 0.
        // ignoreMessage declares that warning as expected.
        if (value == QLatin1String("inf") || value == QLatin1String("nan"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no finite number"));
        // Every key is fed under "list", and the block type makes no difference to these getters.
        feed(attributes, QStringLiteral("list"), key, value);
        QCOMPARE(snapshot(attributes).value(name), expected);
    }

    // Texts that end up in device commands cannot carry a line break, a NUL
    // or a double quote.
    void commandTextsAreCleaned_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Only CR, LF, NUL and double quotes are dropped; characters such as ">" and "=" stay. For
        // example, A,B<CR><LF>GA"x">1=0 becomes A,BGAx>1=0.
        QTest::newRow("set with CR LF") << "set"
                                        << "A,B\r\nGA\"x\">1=0"
                                        << "set"
                                        << "A,BGAx>1=0";
        QTest::newRow("channel label with quotes") << "channelLabel"
                                                   << "Mic \"1\""
                                                   << "channelLabel"
                                                   << "Mic 1";
        QTest::newRow("call type with NUL") << "callType" << QString("Vo") + QChar(0) + "IP"
                                            << "callType"
                                            << "VoIP";
        QTest::newRow("units with LF") << "units"
                                       << "p\nct"
                                       << "units"
                                       << "pct";
    }

    void commandTextsAreCleaned()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        CAttributes attributes;
        // Every row expects the same "removed line breaks" warning, including rows that only drop
        // quotes or a NUL.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("removed line breaks"));
        feed(attributes, QStringLiteral("list"), key, value);
        QCOMPARE(snapshot(attributes).value(name).toString(), expected);
    }

    // The first keyword sets attributeType. A later key under another keyword is still accepted
    // (feed checks this) but leaves the type as it was.
    void firstKeywordFixesTheType()
    {
        CAttributes attributes;
        feed(attributes, QStringLiteral("range"), QStringLiteral("index1"), QStringLiteral("1"));
        feed(attributes, QStringLiteral("list"), QStringLiteral("index2"), QStringLiteral("2"));
        QCOMPARE(attributes.getAttributeType(), QStringLiteral("range"));
    }

    // The action flags only ever turn on: RESET does not clear SET, and an unknown action clears
    // neither.
    void actionFlagsStaySet()
    {
        CAttributes attributes;
        feed(attributes, QStringLiteral("list"), QStringLiteral("action"), QStringLiteral("SET"));
        feed(attributes, QStringLiteral("list"), QStringLiteral("action"), QStringLiteral("RESET"));
        feed(attributes, QStringLiteral("list"), QStringLiteral("action"), QStringLiteral("OTHER"));
        QVERIFY(attributes.getActionSet());
        QVERIFY(attributes.getActionReset());
    }

    // The precision is the number of characters after the first point. "nn.n" gives 1, and "n.n.n"
    // gives 3 because ".n.n" leaves three characters. "nn." and formats without a point give 0.
    void formatPrecision_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("precision");
        QTest::newRow("nn.n") << "nn.n" << 1;
        QTest::newRow("n.nnn") << "n.nnn" << 3;
        QTest::newRow("nn") << "nn" << 0;
        QTest::newRow("s") << "s" << 0;
        QTest::newRow("point last") << "nn." << 0;
        QTest::newRow("two points") << "n.n.n" << 3;
        QTest::newRow("no format") << "" << 0;
    }

    void formatPrecision()
    {
        QFETCH(QString, format);
        CAttributes attributes;
        // The empty row feeds nothing, so terminate() works from the default format.
        if (!format.isEmpty())
            feed(attributes, QStringLiteral("range"), QStringLiteral("format"), format);
        // The precision is read only after terminate(), which ends the block.
        attributes.terminate(QStringLiteral("range"));
        QTEST(attributes.getFormatPrecision(), "precision");
    }

    // Decimal text is accepted up to 4294967295. One more, 4294967296, gives 0, as do empty text,
    // a bare "0x" and a leading "x".
    void unsignedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("value");
        QTest::newRow("0x1A") << "0x1A" << 26u;
        QTest::newRow("0xff") << "0xff" << 255u;
        QTest::newRow("26") << "26" << 26u;
        QTest::newRow("0X1A") << "0X1A" << 0u;
        QTest::newRow("0x alone") << "0x" << 0u;
        QTest::newRow("x1A") << "x1A" << 0u;
        QTest::newRow("-1") << "-1" << 0u;
        QTest::newRow("4294967295") << "4294967295" << 4294967295u;
        QTest::newRow("4294967296") << "4294967296" << 0u;
        QTest::newRow("empty") << "" << 0u;
    }

    void unsignedNumbers()
    {
        QFETCH(QString, text);
        QTEST(CAttributes::getUInt(text), "value");
    }

    // A label of two or more characters stands; a shorter one asks the node
    // for the label of channel index1.
    void channelLabel_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("withNode");
        QTest::addColumn<int>("index1");
        QTest::addColumn<QString>("label");
        // index1 counts channels from 1: index1 2 gives the node's second label, "Mic B". index1 0
        // or an index past the three labels gives empty text. Without a node, the one-character
        // value still reads back empty.
        QTest::newRow("own label") << "Lectern" << true << 2 << "Lectern";
        QTest::newRow("one character asks the node") << "x" << true << 2 << "Mic B";
        QTest::newRow("empty asks the node") << "" << true << 1 << "Mic A";
        QTest::newRow("no such channel") << "x" << true << 9 << "";
        QTest::newRow("index1 0") << "x" << true << 0 << "";
        QTest::newRow("no node keeps the label") << "x" << false << 2 << "";
    }

    void channelLabel()
    {
        QFETCH(QString, value);
        QFETCH(bool, withNode);
        QFETCH(int, index1);
        FakeHardwareNode node(QStringLiteral("Mixer"));
        node.setChannelLabels(
            {QStringLiteral("Mic A"), QStringLiteral("Mic B"), QStringLiteral("Mic \"C\"")});
        CControl control;
        if (withNode)
            control.setNode(&node);
        CAttributes *attributes = control.getAttributes();
        // A block taken from a control points back to that control.
        QCOMPARE(attributes->getControl(), &control);
        // index1 is fed before channelLabel, so the channel is known when the label is processed.
        feed(*attributes, QStringLiteral("list"), QStringLiteral("index1"), QString::number(index1));
        feed(*attributes, QStringLiteral("list"), QStringLiteral("channelLabel"), value);
        QTEST(attributes->getChannelLabel(), "label");
    }

    // A label fetched from the node is cleaned like a fed one: Mic "C" followed by a CR becomes
    // Mic C. The value "?" is one character, so it triggers the lookup.
    void channelLabelFromNodeIsCleaned()
    {
        FakeHardwareNode node(QStringLiteral("Mixer"));
        node.setChannelLabels({QStringLiteral("Mic \"C\"\r")});
        CControl control;
        control.setNode(&node);
        feed(*control.getAttributes(), QStringLiteral("list"), QStringLiteral("index1"), QStringLiteral("1"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("removed line breaks"));
        feed(*control.getAttributes(), QStringLiteral("list"), QStringLiteral("channelLabel"),
             QStringLiteral("?"));
        QCOMPARE(control.getAttributes()->getChannelLabel(), QStringLiteral("Mic C"));
    }

    void cardPin_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("withNode");
        QTest::addColumn<int>("pin");
        // The node's card pins: channel 1 -> 5, channel 2 -> 6; index1 is 2.
        QTest::newRow("own pin") << 3 << true << 3;
        QTest::newRow("pin 0") << 0 << true << 0;
        // Only -1 triggers the lookup; 0 is kept as the block's own pin. With index1 at 2, the
        // node's second pin, 6, is returned. Without a node, -1 stays.
        QTest::newRow("-1 asks the node") << -1 << true << 6;
        QTest::newRow("-1 without a node") << -1 << false << -1;
    }

    void cardPin()
    {
        QFETCH(int, value);
        QFETCH(bool, withNode);
        FakeHardwareNode node(QStringLiteral("Dante In"));
        node.setCardPins({5, 6});
        CControl control;
        if (withNode)
            control.setNode(&node);
        feed(*control.getAttributes(), QStringLiteral("list"), QStringLiteral("index1"), QStringLiteral("2"));
        feed(*control.getAttributes(), QStringLiteral("list"), QStringLiteral("cardPin"),
             QString::number(value));
        QTEST(control.getAttributes()->getCardPin(), "pin");
    }

    void indexes()
    {
        CAttributes attributes;
        attributes.setIndex1(4);
        attributes.setIndex1(5); // only while still 0
        QCOMPARE(attributes.getIndex1(), 4);
        attributes.setIndex2(2);
        // swapIndex1 and swapIndex2 return the old value and store the new one. Unlike setIndex1,
        // they replace a nonzero value.
        QCOMPARE(attributes.swapIndex2(8), 2);
        QCOMPARE(attributes.getIndex2(), 8);
        QCOMPARE(attributes.swapIndex1(1), 4);
        QCOMPARE(attributes.getIndex1(), 1);
        attributes.setMinimum(-10.0f);
        attributes.setMaximum(10.0f);
        attributes.setUnits(QStringLiteral("dB"));
        attributes.setMinLimit(-20.0f);
        attributes.setMaxLimit(20.0f);
        QCOMPARE(attributes.getMinimum(), -10.0f);
        QCOMPARE(attributes.getMaximum(), 10.0f);
        QCOMPARE(attributes.getUnits(), QStringLiteral("dB"));
        QCOMPARE(attributes.getMinLimit(), -20.0f);
        QCOMPARE(attributes.getMaxLimit(), 20.0f);
    }

    // The control's transform picks a new precision up at once.
    void setFormatPrecisionReinitialisesTheTransform()
    {
        CControl control;
        CAttributes *attributes = control.getAttributes();
        feed(*attributes, QStringLiteral("range"), QStringLiteral("transform"), QStringLiteral("grpV"));
        feed(*attributes, QStringLiteral("range"), QStringLiteral("units"), QStringLiteral("pct"));
        attributes->terminate(QStringLiteral("range"));
        control.loadTransform();
        TTransform *transform = control.getTransform();
        QVERIFY(transform);
        // With grpV, units "pct" and precision 0, the value 1.236 shows as "1%". After
        // setFormatPrecision(2), the same transform rounds it to "1.24%" without being loaded
        // again.
        transform->setLinkData(1.236f);
        QCOMPARE(transform->getLinkData(), QStringLiteral("1%"));
        attributes->setFormatPrecision(2);
        QCOMPARE(attributes->getFormatPrecision(), 2);
        transform->setLinkData(1.236f);
        QCOMPARE(transform->getLinkData(), QStringLiteral("1.24%"));
    }

    // A link is a control ID in decimal or hex, so "0x0c" finds ID 12. Linking to ID 14, which has
    // no transform, or to an ID nobody has, gives null.
    void transformLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("inTree");
        QTest::addColumn<QString>("expected"); // the title of the linked control, or ""
        QTest::newRow("link to 12") << "12" << true << "Target";
        QTest::newRow("link to 0x0c") << "0x0c" << true << "Target";
        QTest::newRow("link 0") << "0" << true << "";
        QTest::newRow("no such id") << "13" << true << "";
        QTest::newRow("target has no transform") << "14" << true << "";
        QTest::newRow("no link key") << "" << true << "";
        QTest::newRow("no tree") << "12" << false << "";
    }

    void transformLink()
    {
        QFETCH(QString, link);
        QFETCH(bool, inTree);
        QFETCH(QString, expected);
        FakeControlTree tree;
        CControl source;
        CControl target;
        CControl bare;
        target.setID(12);
        target.setTitle(QStringLiteral("Target"));
        bare.setID(14);
        feed(*target.getAttributes(), QStringLiteral("range"), QStringLiteral("transform"),
             QStringLiteral("strV"));
        target.loadTransform();
        tree.add(&target);
        tree.add(&bare);
        // The source is found through the tree only when it belongs to it. The "no tree" row
        // leaves it out and expects null.
        if (inTree)
            tree.add(&source);
        if (!link.isEmpty())
            feed(*source.getAttributes(), QStringLiteral("range"), QStringLiteral("link"), link);
        TTransform *found = source.getAttributes()->getTransformLink();
        QCOMPARE(found, expected.isEmpty() ? nullptr : target.getTransform());

        CAttributes orphan; // a block without a control
        feed(orphan, QStringLiteral("range"), QStringLiteral("link"), QStringLiteral("12"));
        QVERIFY(!orphan.getTransformLink());
        // Runs any deferred deletions posted during the test before its controls go out of scope.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The list block drops link and field. The range block drops action and doNotPoll. Both always
    // write enableEdit, set, format, transform and cardPin, even when these are empty or default.
    // Range also writes the minLimit and maxLimit defaults, -40 and 0. Element order follows the
    // writer, not the feed order.
    void writer_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("keys");    // key=value pairs fed in order
        QTest::addColumn<QStringList>("written"); // name=text per element
        QTest::newRow("list, full") << "list" << QStringList {"index1=2",       "index2=3",
                                                              "struct=9",       "enableEdit=0",
                                                              "set=F,O",        "format=s",
                                                              "transform=chrL", "channelLabel=Mic 1",
                                                              "cardPin=4",      "action=SET",
                                                              "doNotPoll=1",    "link=5",
                                                              "field=2"}
                                    << QStringList {"list=",     "index1=2",       "index2=3",
                                                    "struct=9",  "enableEdit=0",   "set=F,O",
                                                    "format=s",  "transform=chrL", "channelLabel=Mic 1",
                                                    "cardPin=4", "action=SET",     "doNotPoll=1"};
        QTest::newRow("list, sparse")
            << "list" << QStringList {"action=RESET"}
            << QStringList {
                   "list=", "enableEdit=1", "set=", "format=", "transform=", "cardPin=-1", "action=RESET"};
        QTest::newRow("range") << "range"
                               << QStringList {"index1=1",      "minimum=-60", "maximum=12",     "step=0.5",
                                               "units=dB",      "format=nn.n", "transform=grpV", "set=x",
                                               "callType=PSTN", "action=SET",  "doNotPoll=1"}
                               << QStringList {"range=",      "index1=1",       "enableEdit=1",
                                               "minimum=-60", "minLimit=-40",   "maximum=12",
                                               "maxLimit=0",  "step=0.5",       "units=dB",
                                               "format=nn.n", "transform=grpV", "cardPin=-1",
                                               "set=x",       "callType=PSTN"};
    }

    void writer()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, written);
        CAttributes attributes;
        for (const QString &pair : keys) {
            // Each pair is split at its first "=", so a value may itself contain "=".
            const int eq = int(pair.indexOf(QLatin1Char('=')));
            feed(attributes, keyword, pair.left(eq), pair.mid(eq + 1));
        }
        QByteArray xml;
        XmlWriter writer;
        writer.setByteArray(&xml);
        QVERIFY(attributes.write(&writer));
        // The XML is read back only after flush().
        writer.flush();
        QStringList actual;
        for (const auto &element : elements(xml))
            actual << element.first + QLatin1Char('=') + element.second;
        // The sequences are joined with "|" so that a mismatch prints the whole element list in
        // one message.
        QCOMPARE(actual.join(QLatin1Char('|')), written.join(QLatin1Char('|')));
    }

    // A block with no keyword, a block under a keyword other than list or range, and a null writer
    // all make write() return false and leave the output empty.
    void writerRefuses()
    {
        CAttributes untyped;
        QByteArray xml;
        XmlWriter writer;
        writer.setByteArray(&xml);
        QVERIFY(!untyped.write(&writer));
        CAttributes other;
        feed(other, QStringLiteral("block"), QStringLiteral("index1"), QStringLiteral("1"));
        QVERIFY(!other.write(&writer));
        QVERIFY(!other.write(nullptr));
        writer.flush();
        QVERIFY(xml.isEmpty());
    }

    void traceWritesTheBlock()
    {
        CAttributes attributes;
        feed(attributes, QStringLiteral("range"), QStringLiteral("units"), QStringLiteral("dB"));
        // trace() logs one debug line per value, such as units "dB", followed by a line of dashes.
        // Both are declared as expected.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("units \"dB\""));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^-+$"));
        attributes.trace();
    }
};

VANTOR_TEST_MAIN(TestCAttributes)
#include "tst_CAttributes.moc"
