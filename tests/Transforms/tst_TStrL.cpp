/*
 * Tests TStrL, a choice from up to eight texts given by the "set" attribute, which useSet attaches
 * before init. A text given to setData is looked up to its index, and unknown text falls back to
 * index 0. A byte given to setData is taken as the index directly. The device text is the entry at
 * that index, or empty past the filled slots. Replies through replyData set the reply index when
 * they name an entry, keep it with a warning otherwise, and each reply emits replyValueReady once.
 */
#include "Controls/CAttributes.h"
#include "TestEnvironment.h"
#include "Transforms/TStrL.h"

#include <QApplication>
#include <QtTest>

// A choice from up to 8 texts; the device text is the chosen text.
class TestTStrL : public QObject
{
    Q_OBJECT

private:
    static void useSet(CAttributes &attributes, TStrL &t, const QString &set)
    {
        QString keyword = QStringLiteral("list");
        QString key = QStringLiteral("set");
        attributes.process(keyword, key, set);
        t.setAttributes(&attributes);
        t.init();
    }

private slots:
    void choiceToDevice_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("input"); // "#n": the byte n
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("On") << "Off,On"
                            << "On" << 1 << "On";
        QTest::newRow("Off") << "Off,On"
                             << "Off" << 0 << "Off";
        // "Auto" is not in the set, so index 0 is chosen, not a failure.
        QTest::newRow("unknown") << "Off,On"
                                 << "Auto" << 0 << "Off";
        // Empty input matches slot 2, the first unfilled slot of "Off,On", because unfilled slots
        // compare as empty text.
        QTest::newRow("empty matches the first unfilled") << "Off,On"
                                                          << "" << 2 << "";
        // The empty field ends the table, so "c" is never entered and falls back to index 0, "a".
        QTest::newRow("empty field ends the table") << "a,b,,c"
                                                    << "c" << 0 << "a";
        QTest::newRow("byte 1") << "Off,On"
                                << "#1" << 1 << "On";
        QTest::newRow("byte 7, unfilled") << "Off,On"
                                          << "#7" << 7 << "";
        // Byte 8 is kept as index 8 although it is past the eight slots; only the text is empty.
        QTest::newRow("byte 8 is out of range") << "Off,On"
                                                << "#8" << 8 << "";
    }

    void choiceToDevice()
    {
        QFETCH(QString, set);
        QFETCH(QString, input);
        CAttributes attributes;
        TStrL t;
        useSet(attributes, t, set);
        if (input.startsWith(QLatin1Char('#'))) {
            // "#n" rows pass n as a byte index instead of as text.
            unsigned char b = static_cast<unsigned char>(input.mid(1).toInt());
            t.setData(b);
        } else {
            t.setData(input);
        }
        unsigned char index = 0;
        t.getData(index);
        QTEST(int(index), "index");
        QString text = QStringLiteral("?");
        t.getData(text);
        QTEST(text, "text");
    }

    void moreThanEightTexts()
    {
        CAttributes attributes;
        TStrL t;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 8"));
        // Nine texts: "i" is dropped with the warning, "h" fills the last slot 7, and "i" then
        // falls back to index 0.
        useSet(attributes, t, QStringLiteral("a,b,c,d,e,f,g,h,i"));
        QString h = QStringLiteral("h");
        t.setData(h);
        unsigned char index = 0;
        t.getData(index);
        QCOMPARE(int(index), 7);
        QString i = QStringLiteral("i");
        t.setData(i);
        t.getData(index);
        QCOMPARE(int(index), 0);
        QCOMPARE(t.getType(), QStringLiteral("StrL"));
    }

    // Replies reach the list through the protocol's delivery (replyData).
    void replyToValue_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warns");
        // Set Off,On; the reply before each row is On.
        QTest::newRow("Off") << "Off" << 0 << "Off" << false;
        QTest::newRow("On") << "On" << 1 << "On" << false;
        QTest::newRow("SYNC_ERROR keeps On") << "SYNC_ERROR" << 1 << "On" << true;
        // An empty reply is refused, although empty text given to setData matches an unfilled
        // slot.
        QTest::newRow("empty keeps On") << "" << 1 << "On" << true;
    }

    void replyToValue()
    {
        QFETCH(QString, reply);
        QFETCH(bool, warns);
        CAttributes attributes;
        TStrL t;
        useSet(attributes, t, QStringLiteral("Off,On"));
        // The priming reply "On" sets index 1, which refused replies must keep.
        QString last = QStringLiteral("On");
        t.replyData(last);
        QSignalSpy ready(&t, &TTransform::replyValueReady);
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not in the set"));
        t.replyData(reply);
        QCOMPARE(ready.count(), 1);
        unsigned char index = 0;
        t.getReplyData(index);
        QTEST(int(index), "index");
        QString text;
        t.getReplyData(text);
        QTEST(text, "text");
    }
};

VANTOR_TEST_MAIN(TestTStrL)
#include "tst_TStrL.moc"
