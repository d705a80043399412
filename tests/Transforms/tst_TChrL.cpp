/*
 * Checks TChrL, which maps between a position in the list given by the set attribute and the entry
 * text at that position. Text input picks the first entry that matches exactly, case included, and
 * falls back to position 0 when none does. A byte input picks a position directly, and one past
 * the end gives empty text. The set is split on commas with empty entries kept, and without
 * attributes the text is empty. Replies are matched against the set too: each emits
 * replyValueReady once, and one not in the set keeps the previous choice and warns.
 */
#include "Controls/CAttributes.h"
#include "TestEnvironment.h"
#include "Transforms/TChrL.h"

#include <QApplication>
#include <QtTest>

// A choice from the "set" list; the device text is the chosen entry.
class TestTChrL : public QObject
{
    Q_OBJECT

private:
    // Builds the list from the set attribute (keyword list, key set), then hands the attributes to
    // t and runs init(). The attributes object belongs to the caller and is declared before t in
    // every test, so it lives at least as long as t.
    static void useSet(CAttributes &attributes, TChrL &t, const QString &set)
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
        QTest::newRow("M") << "U,M,T"
                           << "M" << 1 << "M";
        // Text that matches no entry, empty text and text in another case all fall back to index
        // 0, U.
        QTest::newRow("X matches nothing") << "U,M,T"
                                           << "X" << 0 << "U";
        QTest::newRow("empty text") << "U,M,T"
                                    << "" << 0 << "U";
        QTest::newRow("case-sensitive") << "U,M,T"
                                        << "m" << 0 << "U";
        QTest::newRow("byte 2") << "U,M,T"
                                << "#2" << 2 << "T";
        // A byte past the last entry is still kept as the index, so 3 and 255 read back, but there
        // is no text for them.
        QTest::newRow("byte 3 is out of range") << "U,M,T"
                                                << "#3" << 3 << "";
        QTest::newRow("byte 255") << "U,M,T"
                                  << "#255" << 255 << "";
        // Empty entries keep their place: in A,,B the B is index 2, not 1.
        QTest::newRow("empty middle entry") << "A,,B"
                                            << "B" << 2 << "B";
        // With a repeated entry the first match wins, so F is index 0, not 2.
        QTest::newRow("first of two equal") << "F,O,F"
                                            << "F" << 0 << "F";
    }

    void choiceToDevice()
    {
        QFETCH(QString, set);
        QFETCH(QString, input);
        CAttributes attributes;
        TChrL t;
        useSet(attributes, t, set);
        if (input.startsWith(QLatin1Char('#'))) {
            // The digits after # are converted with toInt and narrowed to a byte; 2, 3 and 255 all
            // fit.
            unsigned char b = static_cast<unsigned char>(input.mid(1).toInt());
            t.setData(b);
        } else {
            t.setData(input);
        }
        unsigned char index = 0;
        t.getData(index);
        QTEST(int(index), "index");
        QString text;
        t.getData(text);
        QTEST(text, "text");
    }

    void setSplitsKeepingEmptyEntries()
    {
        CAttributes attributes;
        TChrL t;
        useSet(attributes, t, QStringLiteral("A,,B"));
        QCOMPARE(t.getChoiceList(), QStringList({"A", "", "B"}));
        QCOMPARE(t.getType(), QStringLiteral("ChrL"));
        QCOMPARE(t.getLength(), 1);
    }

    // With no attributes there is no list: getData overwrites the x with an empty string rather
    // than leaving it.
    void withoutAttributesNothingToSend()
    {
        TChrL t;
        t.init();
        QString text = QStringLiteral("x");
        t.getData(text);
        QCOMPARE(text, QString());
    }

    void replyToValue_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warns");
        // Set U,M,T; the reply before each row is T (index 2).
        QTest::newRow("M") << "M" << 1 << "M" << false;
        QTest::newRow("U") << "U" << 0 << "U" << false;
        QTest::newRow("SYNC_ERROR keeps T") << "SYNC_ERROR" << 2 << "T" << true;
        // An empty reply also warns here, and every bad reply still emits the signal once.
        QTest::newRow("empty keeps T") << "" << 2 << "T" << true;
        QTest::newRow("unknown keeps T") << "X" << 2 << "T" << true;
    }

    void replyToValue()
    {
        QFETCH(QString, reply);
        QFETCH(bool, warns);
        CAttributes attributes;
        TChrL t;
        useSet(attributes, t, QStringLiteral("U,M,T"));
        // T is replied before the spy so its signal is not counted and the bad rows have a known
        // choice, index 2, to keep.
        QString last = QStringLiteral("T");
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

VANTOR_TEST_MAIN(TestTChrL)
#include "tst_TChrL.moc"
