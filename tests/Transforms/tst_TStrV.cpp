/*
 * Tests TStrV, which carries one value as decimal text. A float given to setData is written with
 * one decimal place, an int or byte as a plain decimal, and a QString as it stands; getLength
 * equals the text's length. The typed getters parse that text back. replyData accepts only a
 * number, keeps the last value with a warning for anything else, and emits replyValueReady each
 * time. With "range" attributes for units and format, the link text is the formatted value
 * followed by the unit.
 */
#include "Controls/CAttributes.h"
#include "TestEnvironment.h"
#include "Transforms/TStrV.h"

#include <QApplication>
#include <QtTest>

#include <limits>

// A value sent as its decimal text.
class TestTStrV : public QObject
{
    Q_OBJECT

private slots:
    void valueToDevice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        // A float always gets one decimal: 2.26 gives "2.3", -10.54 gives "-10.5", and 3 gives
        // "3.0".
        QTest::newRow("float, one digit") << "float"
                                          << "2.26"
                                          << "2.3";
        QTest::newRow("float, negative") << "float"
                                         << "-10.54"
                                         << "-10.5";
        QTest::newRow("float, whole") << "float"
                                      << "3"
                                      << "3.0";
        QTest::newRow("int -7") << "int"
                                << "-7"
                                << "-7";
        QTest::newRow("int 0") << "int"
                               << "0"
                               << "0";
        QTest::newRow("byte 200") << "byte"
                                  << "200"
                                  << "200";
        // QString input is not reformatted, so "-3.25" keeps both decimals.
        QTest::newRow("text as it stands") << "text"
                                           << "-3.25"
                                           << "-3.25";
    }

    void valueToDevice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        TStrV t;
        if (kind == QLatin1String("float")) {
            float f = input.toFloat();
            t.setData(f);
        } else if (kind == QLatin1String("int")) {
            int i = input.toInt();
            t.setData(i);
        } else if (kind == QLatin1String("byte")) {
            unsigned char b = static_cast<unsigned char>(input.toInt());
            t.setData(b);
        } else {
            t.setData(input);
        }
        QString text;
        t.getData(text);
        QTEST(text, "text");
        // The length is the text's character count, for example 5 for "-10.5".
        QCOMPARE(t.getLength(), int(text.size()));
    }

    void infiniteFloatKeepsTheValue()
    {
        TStrV t;
        // A finite value is set first, so the refused infinity can be seen to leave "1.0".
        float f = 1.0f;
        t.setData(f);
        float inf = std::numeric_limits<float>::infinity();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no finite number"));
        t.setData(inf);
        QString text;
        t.getData(text);
        QCOMPARE(text, QStringLiteral("1.0"));
    }

    void valueGetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<float>("asFloat");
        QTest::addColumn<int>("asByte");
        QTest::newRow("12") << "12" << 12 << 12.0f << 12;
        // A text that is not a whole number reads as 0 through the int and byte getters, while the
        // float getter reads -10.5.
        QTest::newRow("-10.5") << "-10.5" << 0 << -10.5f << 0;
        // The byte getter keeps the low eight bits: 300 - 256 = 44.
        QTest::newRow("300") << "300" << 300 << 300.0f << 44;
        QTest::newRow("not a number") << "abc" << 0 << 0.0f << 0;
    }

    void valueGetters()
    {
        QFETCH(QString, text);
        TStrV t;
        t.setData(text);
        // The sentinels differ from every expected result, so a match proves each getter wrote its
        // output.
        int i = -1;
        float f = -1.0f;
        unsigned char b = 1;
        t.getData(i);
        t.getData(f);
        t.getData(b);
        QTEST(i, "asInt");
        QTEST(f, "asFloat");
        QTEST(int(b), "asByte");
    }

    void replyToValue_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("asFloat");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("warns");
        // The reply before each row is "-20".
        QTest::newRow("-10.5") << "-10.5"
                               << "-10.5" << -10.5f << 0 << false;
        // A whole-number reply reads through all three getters; -10.5 above reads 0 as int, as in
        // the setData case.
        QTest::newRow("-30") << "-30"
                             << "-30" << -30.0f << -30 << false;
        QTest::newRow("SYNC_ERROR keeps -20") << "SYNC_ERROR"
                                              << "-20" << -20.0f << -20 << true;
        QTest::newRow("empty keeps -20") << ""
                                         << "-20" << -20.0f << -20 << true;
        // A line holding several numbers is refused whole, not read in part.
        QTest::newRow("a whole meter line keeps -20") << "GL 1A [-20,-30,-40,-50]"
                                                      << "-20" << -20.0f << -20 << true;
        // The text "nan" is refused like any other non-number.
        QTest::newRow("nan keeps -20") << "nan"
                                       << "-20" << -20.0f << -20 << true;
    }

    void replyToValue()
    {
        QFETCH(QString, reply);
        QFETCH(bool, warns);
        TStrV t;
        // The priming reply "-20" is the value that each refused reply must keep.
        QString last = QStringLiteral("-20");
        t.replyData(last);
        QSignalSpy ready(&t, &TTransform::replyValueReady);
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is no number"));
        t.replyData(reply);
        QCOMPARE(ready.count(), 1);
        QString text;
        t.getReplyData(text);
        QTEST(text, "text");
        float f = 0.0f;
        t.getReplyData(f);
        QTEST(f, "asFloat");
        int i = 99;
        t.getReplyData(i);
        QTEST(i, "asInt");
    }

    void linkText()
    {
        CAttributes attributes;
        QString keyword = QStringLiteral("range");
        QString unitsKey = QStringLiteral("units");
        QString formatKey = QStringLiteral("format");
        attributes.process(keyword, unitsKey, QStringLiteral("pct"));
        attributes.process(keyword, formatKey, QStringLiteral("nnn.nn"));
        // Both range attributes are processed before the keyword is terminated and before
        // setAttributes and init.
        attributes.terminate(keyword);
        TStrV t;
        t.setAttributes(&attributes);
        t.init();
        // With format "nnn.nn" the value 7.126 is written with two decimals as "7.13", and units
        // "pct" add the "%".
        t.setLinkData(7.126f);
        QCOMPARE(t.getLinkData(), QStringLiteral("7.13%"));
        QCOMPARE(t.getType(), QStringLiteral("StrV"));
    }
};

VANTOR_TEST_MAIN(TestTStrV)
#include "tst_TStrV.moc"
