/*
 * Checks TGrpV, which turns a group level in dB into a hexadecimal code and reads codes back as
 * levels. The code is 0x78 plus twice the dB cut toward zero, limited to 0x90 at the top. Anything
 * below code 0 becomes the floor, FF, and a NaN is refused with a warning. Ints count as dB only
 * on a node of type 0 or 1; on other nodes, or with none, they pass as the number itself, and the
 * node type also decides what the int getter returns for a reply. Every reply emits
 * replyValueReady once, and garbage keeps the last good level and text. setLinkData output follows
 * the units and format of the range attributes.
 */
#include "Controls/CAttributes.h"
#include "FakeHardwareNode.h"
#include "TestEnvironment.h"
#include "Transforms/TGrpV.h"

#include <QApplication>
#include <QtTest>

#include <limits>

// Group levels: dB values to hexadecimal codes from "FF" (the floor) to "90".
class TestTGrpV : public QObject
{
    Q_OBJECT

private:
    // Each field starts at a value no getter in these rows returns, so a getter that left its
    // argument unwritten fails the compare.
    struct Levels
    {
        int i = 999;
        float f = 999.0f;
        unsigned char b = 99;
    };

    // Reads the held code through the int, float and byte getters in turn.
    static Levels valueLevels(TGrpV &t)
    {
        Levels l;
        t.getData(l.i);
        t.getData(l.f);
        t.getData(l.b);
        return l;
    }

    // Same as valueLevels, but for the last reply rather than the value to send.
    static Levels replyLevels(TGrpV &t)
    {
        Levels l;
        t.getReplyData(l.i);
        t.getReplyData(l.f);
        t.getReplyData(l.b);
        return l;
    }

    static QString valueText(TGrpV &t)
    {
        QString text;
        t.getData(text);
        return text;
    }

private slots:
    // 3.7 doubles to 7.4, which is cut to 7, giving 0x78 + 7 = 0x7f; -3.7 gives -7, so 0x71; -59.9
    // gives -119, so 1. Codes print in lower-case hex without padding, while the floor prints as
    // FF. Both infinities and 3e38 clamp like any other out-of-range value.
    void floatToDevice_data()
    {
        QTest::addColumn<float>("db");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 dB") << 0.0f << "78";
        QTest::newRow("12 dB, the top") << 12.0f << "90";
        QTest::newRow("20 dB, above the top") << 20.0f << "90";
        QTest::newRow("-60 dB") << -60.0f << "0";
        // -60.5 doubles to -121, one step below code 0, so it already reads as the floor.
        QTest::newRow("-60.5 dB, the floor") << -60.5f << "FF";
        QTest::newRow("-70 dB, below the floor") << -70.0f << "FF";
        QTest::newRow("3.7") << 3.7f << "7f";
        QTest::newRow("-3.7") << -3.7f << "71";
        QTest::newRow("-0.5") << -0.5f << "77";
        QTest::newRow("0.5") << 0.5f << "79";
        QTest::newRow("-59.9") << -59.9f << "1";
        QTest::newRow("+infinity") << std::numeric_limits<float>::infinity() << "90";
        QTest::newRow("-infinity") << -std::numeric_limits<float>::infinity() << "FF";
        QTest::newRow("huge") << 3.0e38f << "90";
    }

    void floatToDevice()
    {
        QFETCH(float, db);
        TGrpV t;
        t.setData(db);
        QTEST(valueText(t), "text");
        // The length follows the text: 2 for 7f, 1 for 0.
        QCOMPARE(t.getLength(), int(valueText(t).size()));
    }

    void notANumberKeepsTheValue()
    {
        TGrpV t;
        float db = 3.7f;
        t.setData(db);
        float nan = std::numeric_limits<float>::quiet_NaN();
        // The NaN is refused with this warning, and the 7f from 3.7 dB stays.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a number"));
        t.setData(nan);
        QCOMPARE(valueText(t), QStringLiteral("7f"));
    }

    // On a type 0 or 1 node an int is dB, so 5 gives 0x78 + 10 = 0x82. On type 3, or with no node,
    // 5 is sent as 5. The int extremes still end at 90 and FF.
    void intToDevice_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("typeNumber"); // "-" for no node
        QTest::addColumn<QString>("text");
        QTest::newRow("5 on type 1") << 5 << "1"
                                     << "82";
        QTest::newRow("5 on type 0") << 5 << "0"
                                     << "82";
        QTest::newRow("5 on a selector group") << 5 << "3"
                                               << "5";
        QTest::newRow("5 without a node") << 5 << "-"
                                          << "5";
        QTest::newRow("-60 on type 0") << -60 << "0"
                                       << "0";
        QTest::newRow("-61 below the floor") << -61 << "0"
                                             << "FF";
        QTest::newRow("13 above the top") << 13 << "0"
                                          << "90";
        QTest::newRow("largest int") << std::numeric_limits<int>::max() << "0"
                                     << "90";
        QTest::newRow("smallest int") << std::numeric_limits<int>::min() << "0"
                                      << "FF";
    }

    void intToDevice()
    {
        QFETCH(int, value);
        QFETCH(QString, typeNumber);
        // The node is built for every row but attached only when typeNumber is not "-"; its type
        // string decides between the dB code and the plain number.
        FakeHardwareNode node(QStringLiteral("Group 1"), typeNumber);
        TGrpV t;
        if (typeNumber != QLatin1String("-"))
            t.setNode(&node);
        t.setData(value);
        QTEST(valueText(t), "text");
    }

    // Text is read as decimal dB, and text that does not parse, including a number beyond int,
    // counts as 0 dB, 78. The text ff in either case is taken as the floor itself. A byte is dB
    // too, so 255 is above the top and gives 90.
    void textAndByteToDevice_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("byte"); // -1: use the text
        QTest::addColumn<QString>("text");
        QTest::newRow("text 0") << "0" << -1 << "78";
        QTest::newRow("text -60") << "-60" << -1 << "0";
        QTest::newRow("text -61") << "-61" << -1 << "FF";
        QTest::newRow("text 12") << "12" << -1 << "90";
        QTest::newRow("text ff is the floor") << "ff" << -1 << "FF";
        QTest::newRow("text FF is the floor") << "FF" << -1 << "FF";
        QTest::newRow("text abc reads as 0") << "abc" << -1 << "78";
        QTest::newRow("text beyond int") << "99999999999" << -1 << "78";
        QTest::newRow("byte 0") << "" << 0 << "78";
        QTest::newRow("byte 12") << "" << 12 << "90";
        QTest::newRow("byte 255") << "" << 255 << "90";
    }

    void textAndByteToDevice()
    {
        QFETCH(QString, input);
        QFETCH(int, byte);
        TGrpV t;
        if (byte < 0) {
            t.setData(input);
        } else {
            unsigned char b = static_cast<unsigned char>(byte);
            t.setData(b);
        }
        QTEST(valueText(t), "text");
    }

    // The value getters read the code back; "FF" is the floor, nothing wraps.
    void valueGetters_data()
    {
        QTest::addColumn<float>("db");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<float>("asFloat");
        QTest::addColumn<int>("asByte");
        QTest::newRow("3.7 -> 7f") << 3.7f << 3 << 3.5f << 3;
        QTest::newRow("-3.7 -> 71") << -3.7f << -3 << -3.5f << 0;
        QTest::newRow("floor FF") << -70.0f << -60 << -60.5f << 0;
        QTest::newRow("-60 -> 0") << -60.0f << -60 << -60.0f << 0;
        QTest::newRow("top") << 12.0f << 12 << 12.0f << 12;
    }

    void valueGetters()
    {
        QFETCH(float, db);
        TGrpV t;
        t.setData(db);
        const Levels l = valueLevels(t);
        QTEST(l.i, "asInt");
        QTEST(l.f, "asFloat");
        QTEST(int(l.b), "asByte");
    }

    // Replies are read as hex in either case. On a type 0 node the int is the dB level, 3 for 7F.
    // On type 3, or with no node, it is the raw code, 127, and FF gives -1. The float and byte
    // read as dB whatever the node.
    void replyToValue_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("typeNumber"); // "-" for no node
        QTest::addColumn<int>("asInt");
        QTest::addColumn<float>("asFloat");
        QTest::addColumn<int>("asByte");
        QTest::newRow("7F on type 0") << "7F"
                                      << "0" << 3 << 3.5f << 3;
        QTest::newRow("7F on a selector group") << "7F"
                                                << "3" << 127 << 3.5f << 3;
        QTest::newRow("7F without a node") << "7F"
                                           << "-" << 127 << 3.5f << 3;
        QTest::newRow("ff") << "ff"
                            << "0" << -60 << -60.5f << 0;
        QTest::newRow("FF") << "FF"
                            << "0" << -60 << -60.5f << 0;
        QTest::newRow("FF on a selector group") << "FF"
                                                << "3" << -1 << -60.5f << 0;
        QTest::newRow("0 is -60") << "0"
                                  << "0" << -60 << -60.0f << 0;
        QTest::newRow("78 is 0 dB") << "78"
                                    << "0" << 0 << 0.0f << 0;
        QTest::newRow("90 is the top") << "90"
                                       << "0" << 12 << 12.0f << 12;
        QTest::newRow("71") << "71"
                            << "0" << -3 << -3.5f << 0;
    }

    void replyToValue()
    {
        QFETCH(QString, reply);
        QFETCH(QString, typeNumber);
        FakeHardwareNode node(QStringLiteral("Group 1"), typeNumber);
        TGrpV t;
        if (typeNumber != QLatin1String("-"))
            t.setNode(&node);
        QSignalSpy ready(&t, &TTransform::replyValueReady);
        t.replyData(reply);
        QCOMPARE(ready.count(), 1);
        const Levels l = replyLevels(t);
        QTEST(l.i, "asInt");
        QTEST(l.f, "asFloat");
        QTEST(int(l.b), "asByte");
        QString text;
        t.getReplyData(text);
        // The text getter returns the reply as received, so 7F stays upper case.
        QCOMPARE(text, reply);
    }

    // Garbage from the device leaves the fader where the last good reply put it.
    void garbageReplyKeepsLastLevel_data()
    {
        QTest::addColumn<QString>("garbage");
        QTest::newRow("SYNC_ERROR") << "SYNC_ERROR";
        QTest::newRow("empty") << "";
        QTest::newRow("not hexadecimal") << "zz";
        // A full reply line is refused as well; only the bare code is read.
        QTest::newRow("a whole reply line") << "GA\"Group 1\">1=7f";
    }

    void garbageReplyKeepsLastLevel()
    {
        QFETCH(QString, garbage);
        FakeHardwareNode node(QStringLiteral("Group 1"), QStringLiteral("0"));
        TGrpV t;
        t.setNode(&node);
        QString good = QStringLiteral("7f");
        // The good 7f (3.5 dB) is replied before the spy, so only the garbage's own signal is
        // counted.
        t.replyData(good);
        QSignalSpy ready(&t, &TTransform::replyValueReady);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no level code"));
        t.replyData(garbage);
        QCOMPARE(ready.count(), 1);
        const Levels l = replyLevels(t);
        QCOMPARE(l.f, 3.5f);
        QCOMPARE(l.i, 3);
        QString text;
        t.getReplyData(text);
        // The text also stays at the last good reply, not the garbage.
        QCOMPARE(text, good);
    }

    // 42.26 is shown through the range attributes. Lower-case pct adds %, and dB adds nothing.
    // nn.n keeps one decimal and nn keeps none. With no attribute block the text is the whole
    // number with no suffix.
    void linkText_data()
    {
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("withAttributes");
        QTest::addColumn<QString>("linkText");
        QTest::newRow("percent, one digit") << "pct"
                                            << "nn.n" << true << "42.3%";
        QTest::newRow("dB, one digit") << "dB"
                                       << "nn.n" << true << "42.3";
        QTest::newRow("PCT is not percent") << "PCT"
                                            << "nn.nn" << true << "42.26";
        QTest::newRow("no format") << "pct"
                                   << "nn" << true << "42%";
        QTest::newRow("no attribute block") << "pct"
                                            << "nn.n" << false << "42";
    }

    void linkText()
    {
        QFETCH(QString, units);
        QFETCH(QString, format);
        QFETCH(bool, withAttributes);
        CAttributes attributes;
        QString keyword = QStringLiteral("range");
        QString unitsKey = QStringLiteral("units");
        QString formatKey = QStringLiteral("format");
        attributes.process(keyword, unitsKey, units);
        attributes.process(keyword, formatKey, format);
        // The range block is closed after both keys, before t is given the attributes.
        attributes.terminate(keyword);
        TGrpV t;
        if (withAttributes)
            t.setAttributes(&attributes);
        t.init();
        t.setLinkData(42.26f);
        QTEST(t.getLinkData(), "linkText");
    }

    // A fresh TGrpV has no code yet: empty text and length 0.
    void identity()
    {
        TGrpV t;
        QCOMPARE(t.getType(), QStringLiteral("GrpV"));
        QCOMPARE(t.getLength(), 0);
        QCOMPARE(valueText(t), QString());
    }
};

VANTOR_TEST_MAIN(TestTGrpV)
#include "tst_TGrpV.moc"
