/*
 * Checks TBin8, which holds one number and gives it back as an int, as decimal text or as a byte.
 * Text input is read as decimal or as hexadecimal with a lower-case 0x prefix. Text that does not
 * parse, or that falls outside -32768 to 32767, sets the value to 0, while empty text leaves the
 * earlier value in place. Numbers set directly are kept and printed in decimal, except that 0
 * prints as N on a node marked as a background-music source. Device replies go through replyData:
 * every non-empty reply emits replyValueReady, and a bad one keeps the last value and warns.
 */
#include "FakeHardwareNode.h"
#include "TestEnvironment.h"
#include "Transforms/TBin8.h"

#include <QApplication>
#include <QtTest>

// 8-bit numbers and indexes ("bin8", "idx8"), sent in decimal.
class TestTBin8 : public QObject
{
    Q_OBJECT

private slots:
    void textToDevice_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte");
        // The value before each row is 7.
        QTest::newRow("0x1A") << "0x1A" << 26 << "26" << 26;
        QTest::newRow("26") << "26" << 26 << "26" << 26;
        // The int and text keep the sign, while the byte getter gives the low eight bits, so -5
        // reads as 251.
        QTest::newRow("-5") << "-5" << -5 << "-5" << 251;
        QTest::newRow("abc") << "abc" << 0 << "0" << 0;
        // Out-of-range text gives 0, not the earlier 7; only empty text keeps the earlier value.
        QTest::newRow("40000 is out of range") << "40000" << 0 << "0" << 0;
        QTest::newRow("0xFFFF is out of range") << "0xFFFF" << 0 << "0" << 0;
        QTest::newRow("0X1A: lower-case prefix only") << "0X1A" << 0 << "0" << 0;
        // 32767 (0x7FFF) keeps its value as int and text, but its byte is the low eight bits, 255;
        // -32768 likewise gives byte 0.
        QTest::newRow("32767") << "32767" << 32767 << "32767" << 255;
        QTest::newRow("-32768") << "-32768" << -32768 << "-32768" << 0;
        QTest::newRow("0x7fff") << "0x7fff" << 32767 << "32767" << 255;
        QTest::newRow("empty keeps 7") << "" << 7 << "7" << 7;
    }

    void textToDevice()
    {
        QFETCH(QString, input);
        TBin8 t;
        // Setting 7 as an int first gives the empty-text row a known earlier value to keep.
        int seven = 7;
        t.setData(seven);
        t.setData(input);
        int value = 0;
        t.getData(value);
        QTEST(value, "value");
        QString text;
        t.getData(text);
        QTEST(text, "text");
        unsigned char byte = 0;
        t.getData(byte);
        QTEST(int(byte), "byte");
    }

    // A byte and an int set directly both print as plain decimal, and the int keeps its sign.
    void numbersToDevice()
    {
        TBin8 t;
        unsigned char b = 200;
        t.setData(b);
        QString text;
        t.getData(text);
        QCOMPARE(text, QStringLiteral("200"));
        int i = -12;
        t.setData(i);
        t.getData(text);
        QCOMPARE(text, QStringLiteral("-12"));
        QCOMPARE(t.getLength(), 1);
        QCOMPARE(t.getType(), QStringLiteral("Bin8"));
    }

    // A background-music source sends "N" for its 0 ("none").
    void backgroundMusicSource_data()
    {
        QTest::addColumn<bool>("withNode");
        QTest::addColumn<bool>("isSource");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("source, 0") << true << true << 0 << "N";
        QTest::newRow("source, 3") << true << true << 3 << "3";
        QTest::newRow("other node, 0") << true << false << 0 << "0";
        QTest::newRow("no node, 0") << false << false << 0 << "0";
    }

    // N for 0 needs both setNode and a node marked as the source; the same node unmarked, or no
    // node at all, prints 0.
    void backgroundMusicSource()
    {
        QFETCH(bool, withNode);
        QFETCH(bool, isSource);
        QFETCH(int, value);
        FakeHardwareNode node(QStringLiteral("BGM 1"));
        node.setIsBGMSourceNode(isSource);
        TBin8 t;
        if (withNode)
            t.setNode(&node);
        t.setData(value);
        QString text;
        t.getData(text);
        QTEST(text, "text");
    }

    void replyToValue_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("signals");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warns");
        // The reply before each row is 1.
        QTest::newRow("12") << "12" << 1 << 12 << 12 << "12" << false;
        QTest::newRow("0x1f from a parameter set") << "0x1f" << 1 << 31 << 31 << "31" << false;
        QTest::newRow("-1") << "-1" << 1 << -1 << 255 << "-1" << false;
        // An empty reply sets nothing and emits no signal; every other reply, good or bad, emits
        // exactly one.
        QTest::newRow("empty: nothing, no signal") << "" << 0 << 1 << 1 << "1" << false;
        QTest::newRow("SYNC_ERROR keeps 1") << "SYNC_ERROR" << 1 << 1 << 1 << "1" << true;
        QTest::newRow("garbage keeps 1") << "1x" << 1 << 1 << 1 << "1" << true;
        QTest::newRow("out of range keeps 1") << "70000" << 1 << 1 << 1 << "1" << true;
    }

    void replyToValue()
    {
        QFETCH(QString, reply);
        QFETCH(bool, warns);
        TBin8 t;
        QString one = QStringLiteral("1");
        // 1 is replied before the spy exists, so its signal is not counted and the bad rows have a
        // known value to keep.
        t.replyData(one);
        QSignalSpy ready(&t, &TTransform::replyValueReady);
        // ignoreMessage must be armed before the call that warns; a warning that never comes fails
        // the row too.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is no number"));
        t.replyData(reply);
        QTEST(int(ready.count()), "signals");
        int value = 0;
        t.getReplyData(value);
        QTEST(value, "value");
        unsigned char byte = 0;
        t.getReplyData(byte);
        QTEST(int(byte), "byte");
        QString text;
        t.getReplyData(text);
        QTEST(text, "text");
    }
};

VANTOR_TEST_MAIN(TestTBin8)
#include "tst_TBin8.moc"
