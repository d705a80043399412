/*
 * Tests THexL, which chooses one of up to 16 byte codes listed as hexadecimal fields in the "set"
 * attribute and sends it as one character. Every test first fills the table through useSet. A
 * field that is above 7F, not hexadecimal or wider than a byte is skipped with a warning that
 * quotes it, but its slot stays 0xFF, and an empty field ends the table. setData takes an index
 * whose entry becomes the device byte and text. replyData maps a one-character reply back to an
 * index, keeps the previous index with a warning when no code matches, and emits replyValueReady
 * for every reply.
 */
#include "Controls/CAttributes.h"
#include "TestEnvironment.h"
#include "Transforms/THexL.h"

#include <QApplication>
#include <QtTest>

// A choice from up to 16 byte codes; the device text is one character.
class TestTHexL : public QObject
{
    Q_OBJECT

private:
    // The set is processed under keyword "list" and attached before init runs, the order every
    // test here uses, so that init can read the table.
    static void useSet(CAttributes &attributes, THexL &t, const QString &set)
    {
        QString keyword = QStringLiteral("list");
        QString key = QStringLiteral("set");
        attributes.process(keyword, key, set);
        t.setAttributes(&attributes);
        t.init();
    }

private slots:
    void table_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QList<int>>("entries"); // the first four
        QTest::addColumn<QString>("warning");
        // The empty third field stops the table, so 43 never reaches slot 2 or slot 3.
        QTest::newRow("empty field ends the table")
            << "41,42,,43" << QList<int> {0x41, 0x42, 0xFF, 0xFF} << "";
        // 80 is rejected, yet 31 still lands in slot 2, so a rejected field keeps its position.
        QTest::newRow("above 7F stays unused") << "30,80,31" << QList<int> {0x30, 0xFF, 0x31, 0xFF} << "80";
        QTest::newRow("not hexadecimal stays unused")
            << "zz,31" << QList<int> {0xFF, 0x31, 0xFF, 0xFF} << "zz";
        // "141" needs three hex digits and is rejected, while lowercase "7f" is accepted into slot
        // 1.
        QTest::newRow("wider codes stay unused") << "141,7f" << QList<int> {0xFF, 0x7F, 0xFF, 0xFF} << "141";
        // Zero is a real code and stays distinct from the unfilled marker 0xFF.
        QTest::newRow("zero") << "0,1" << QList<int> {0x00, 0x01, 0xFF, 0xFF} << "";
    }

    void table()
    {
        QFETCH(QString, set);
        QFETCH(QList<int>, entries);
        QFETCH(QString, warning);
        // ignoreMessage also requires the warning, so a row with a rejected field fails unless the
        // warning quoting that field appears.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("entry \"" + warning + "\""));
        CAttributes attributes;
        THexL t;
        useSet(attributes, t, set);
        // Only the first four slots are checked per row; the loop below requires every later slot
        // up to TableSize to be unfilled.
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(int(t.getEntry(i)), entries.at(i));
        for (int i = 4; i < THexL::TableSize; ++i)
            QCOMPARE(int(t.getEntry(i)), 0xFF);
    }

    void moreThanSixteenCodes()
    {
        QStringList fields;
        // Eighteen codes 40 to 51 in hex text, two more than the table holds.
        for (int i = 0; i < 18; ++i)
            fields << QString::number(0x40 + i, 16);
        CAttributes attributes;
        THexL t;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more than 16"));
        useSet(attributes, t, fields.join(QLatin1Char(',')));
        // Slot 15 holds 0x40 + 15, the last code that fits; index 16 reads 0xFF like an unfilled
        // slot.
        QCOMPARE(int(t.getEntry(15)), 0x4F);
        QCOMPARE(int(t.getEntry(16)), 0xFF);
    }

    void choiceToDevice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("text");
        // Set 41,42,,43.
        QTest::newRow("0 is A") << 0 << 0x41 << "A";
        // Index 2 hits the slot left unfilled by the empty field; indexes 16 and 255 lie past the
        // table and give the same 0xFF byte and empty text.
        QTest::newRow("1 is B") << 1 << 0x42 << "B";
        QTest::newRow("2 is unfilled") << 2 << 0xFF << "";
        QTest::newRow("15 is unfilled") << 15 << 0xFF << "";
        QTest::newRow("16 is out of range") << 16 << 0xFF << "";
        QTest::newRow("255 is out of range") << 255 << 0xFF << "";
    }

    void choiceToDevice()
    {
        QFETCH(int, index);
        CAttributes attributes;
        THexL t;
        useSet(attributes, t, QStringLiteral("41,42,,43"));
        // Index 255 still fits the unsigned char, so it reaches setData unchanged.
        unsigned char i = static_cast<unsigned char>(index);
        t.setData(i);
        unsigned char byte = 0;
        t.getData(byte);
        QTEST(int(byte), "byte");
        // The "?" preset proves that getData overwrites the text even when the result is empty.
        QString text = QStringLiteral("?");
        t.getData(text);
        QTEST(text, "text");
        // The length stays 1 even when the chosen slot yields empty text.
        QCOMPARE(t.getLength(), 1);
        QCOMPARE(t.getType(), QStringLiteral("HexL"));
    }

    // Without attributes, init has no table, and getData clears the text instead of leaving "x".
    void withoutAttributesNothingToSend()
    {
        THexL t;
        t.init();
        QString text = QStringLiteral("x");
        t.getData(text);
        QCOMPARE(text, QString());
    }

    // The device answers with the character of a code of the table.
    void replyToValue_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warns");
        // Set 30,31; the reply before each row is "1" (index 1).
        QTest::newRow("0") << "0" << 0 << "0" << false;
        QTest::newRow("1") << "1" << 1 << "1" << false;
        QTest::newRow("SYNC_ERROR keeps 1") << "SYNC_ERROR" << 1 << "1" << true;
        QTest::newRow("empty keeps 1") << "" << 1 << "1" << true;
        QTest::newRow("unknown code keeps 1") << "7" << 1 << "1" << true;
        // A reply made of the character 0xFF does not match the unfilled slots; it is refused like
        // any unknown code.
        QTest::newRow("the unfilled code keeps 1") << QString(QChar(0xFF)) << 1 << "1" << true;
    }

    void replyToValue()
    {
        QFETCH(QString, reply);
        QFETCH(bool, warns);
        CAttributes attributes;
        THexL t;
        useSet(attributes, t, QStringLiteral("30,31"));
        // The priming reply "1" sets index 1, so a refused reply can be seen to keep it.
        QString last = QStringLiteral("1");
        t.replyData(last);
        // The spy is created after the priming reply, so only the tested reply is counted; refused
        // or not, it must emit exactly once.
        QSignalSpy ready(&t, &TTransform::replyValueReady);
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no code of the set"));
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

VANTOR_TEST_MAIN(TestTHexL)
#include "tst_THexL.moc"
