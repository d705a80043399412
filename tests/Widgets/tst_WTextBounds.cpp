// The bounds of one shown text, measured on the document Qt's own parser
// builds of it: however a table is spelt, what Qt nests is what counts.
#include "TestEnvironment.h"

#include "Widgets/WTextBounds.h"

#include <QtTest>

class TestWTextBounds : public QObject
{
    Q_OBJECT

private slots:
    void tablesCountAsQtNestsThem_data();
    void tablesCountAsQtNestsThem();
    void workGrowsWithWhatNests();
};

void TestWTextBounds::tablesCountAsQtNestsThem_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<int>("depth");
    const QList<int> depths{1, 8, 9, 20};
    for (const int depth : depths) {
        QTest::addRow("<table>, %d deep", depth) << QStringLiteral("<table><tr><td>") << depth;
        QTest::addRow("< table>, %d deep", depth) << QStringLiteral("< table><tr><td>") << depth;
        QTest::addRow("<!--</table>--> in each cell, %d deep", depth)
            << QStringLiteral("<table><tr><td><!--</table>-->") << depth;
        QTest::addRow("<TABLE > with a closing tag, %d deep", depth)
            << QStringLiteral("<TABLE ><tr><td>") << depth;
    }
}

// Every spelling that Qt's parser reads as a table nests as deep, holds as
// many cells and characters, and is refused for the same reason as a plain
// one.
void TestWTextBounds::tablesCountAsQtNestsThem()
{
    QFETCH(QString, open);
    QFETCH(int, depth);
    const QString inside = QStringLiteral("Deep");
    const WTextBounds plain =
        WTextBounds::measure(QStringLiteral("<table><tr><td>").repeated(depth) + inside);
    const WTextBounds spelt = WTextBounds::measure(open.repeated(depth) + inside);
    // Counted up to one level past the bound: deeper is refused alike.
    QCOMPARE(spelt.nestedFrames(), qMin(depth, WTextBounds::MaxNestedFrames + 1));
    QCOMPARE(spelt.nestedFrames(), plain.nestedFrames());
    QCOMPARE(spelt.cells(), plain.cells());
    QCOMPARE(spelt.characters(), plain.characters());
    QCOMPARE(spelt.refusal(), plain.refusal());
    QCOMPARE(spelt.refusal().isEmpty(), depth <= WTextBounds::MaxNestedFrames);
}

// The same characters cost about twice as much inside every table more, and
// a cell's work follows its depth too: the bound refuses what lays out for
// long at a depth it allows.
void TestWTextBounds::workGrowsWithWhatNests()
{
    const QString words = QStringLiteral("lorem ipsum ").repeated(20);
    qint64 before = WTextBounds::measure(words).layoutWork();
    QCOMPARE(before, qint64(words.size()));
    for (int depth = 1; depth <= WTextBounds::MaxNestedFrames; ++depth) {
        const qint64 work =
            WTextBounds::measure(QStringLiteral("<table><tr><td>").repeated(depth) + words).layoutWork();
        QVERIFY2(work >= before * 7 / 4, qPrintable(QStringLiteral("%1 at depth %2").arg(work).arg(depth)));
        before = work;
    }
    const WTextBounds deep = WTextBounds::measure(QStringLiteral("<table><tr><td>").repeated(8) + words);
    QVERIFY(deep.layoutWork() > WTextBounds::MaxLayoutWork);
    QVERIFY2(deep.refusal().startsWith(QStringLiteral("the text would take too long to lay out")),
             qPrintable(deep.refusal()));

    const QString row = QStringLiteral("<tr>") + QStringLiteral("<td>c").repeated(10);
    const WTextBounds flat = WTextBounds::measure(QStringLiteral("<table>") + row.repeated(15));
    const WTextBounds nested = WTextBounds::measure(QStringLiteral("<table><tr><td>").repeated(4) +
                                                    QStringLiteral("<table>") + row.repeated(15));
    QCOMPARE(flat.cells(), 150);
    QCOMPARE(nested.cells(), 154);
    QVERIFY(flat.refusal().isEmpty());
    QVERIFY(nested.layoutWork() > 8 * flat.layoutWork());
    QVERIFY(!nested.refusal().isEmpty());
}

VANTOR_TEST_MAIN(TestWTextBounds)
#include "tst_WTextBounds.moc"
