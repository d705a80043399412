// The bounds of one shown text, measured on the document Qt's own parser
// builds of it: however a table is spelt, what Qt nests is what counts.
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"

#include "RichText/WMarkupReader.h"
#include "RichText/WTextBounds.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

class TestWTextBounds : public QObject
{
    Q_OBJECT

private slots:
    void tablesCountAsQtNestsThem_data();
    void tablesCountAsQtNestsThem();
    void workGrowsWithWhatNests();
    void ordinaryRichTextIsMeasuredAsWritten_data();
    void ordinaryRichTextIsMeasuredAsWritten();
    void tablesBuiltFarBeyondTheirSourceAreRefusedUnbuilt_data();
    void tablesBuiltFarBeyondTheirSourceAreRefusedUnbuilt();
    void costlyShapesAreRefused_data();
    void costlyShapesAreRefused();
    void plainTextsCostTheirCharacters_data();
    void plainTextsCostTheirCharacters();
    void anyTextIsMeasuredQuickly_data();
    void anyTextIsMeasuredQuickly();
    void numbersAreBoundedBeforeQtReadsThem_data();
    void numbersAreBoundedBeforeQtReadsThem();
    void whatTheLayoutAddsUpIsBounded_data();
    void whatTheLayoutAddsUpIsBounded();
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

namespace {

// A table of `rows` by `columns` cells, each holding `cell`, written with
// or without its closing tags.
QString table(int rows, int columns, const QString &cell, bool closed = true)
{
    const QString td = closed ? QStringLiteral("<td>%1</td>").arg(cell) : QStringLiteral("<td>%1").arg(cell);
    const QString tr =
        QStringLiteral("<tr>") + td.repeated(columns) + (closed ? QStringLiteral("</tr>") : QString());
    return QStringLiteral("<table>") + tr.repeated(rows) + (closed ? QStringLiteral("</table>") : QString());
}

} // namespace

void TestWTextBounds::ordinaryRichTextIsMeasuredAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cells");
    const QString bold = QStringLiteral("<b>12</b>");
    QTest::newRow("20 x 6 table with bold cells") << table(20, 6, bold) << qint64(120);
    QTest::newRow("20 x 6 table with bold cells, nothing closed")
        << table(20, 6, QStringLiteral("<b>12"), false) << qint64(120);
    QTest::newRow("20 x 8 table") << table(20, 8, QStringLiteral("12")) << qint64(160);
    QTest::newRow("13 x 13 table") << table(13, 13, QStringLiteral("12")) << qint64(169);
    QTest::newRow("13 x 13 table, cells left open")
        << table(13, 13, QStringLiteral("12"), false) << qint64(169);
    QTest::newRow("16 x 16 table of bold, coloured, linked cells")
        << table(16, 16, QStringLiteral("<b><font color=\"#c00000\"><a href=\"#r\">7</a></font></b>"))
        << qint64(256);
    QTest::newRow("a header, a body and spans")
        << QStringLiteral("<table><thead><tr><th colspan=\"4\">Zones</th></tr></thead><tbody>") +
               QStringLiteral("<tr><td rowspan=2>A</td><td>1</td><td>2</td><td>3</td></tr>"
                              "<tr><td>4</td><td>5</td><td>6</td></tr>")
                   .repeated(10) +
               QStringLiteral("</tbody></table>")
        << qint64(21 * 4);
    QTest::newRow("a note of 161 bold words")
        << QStringLiteral("<p>") + QStringLiteral("<b>word</b> ").repeated(161) + QStringLiteral("</p>")
        << qint64(0);
    QTest::newRow("a note of paragraphs and line breaks")
        << QStringLiteral("<p>Line one<br>line two<br>line three</p>").repeated(60) << qint64(0);
    // As Qt's own rich text editor writes a table: a style sheet in its
    // head, a paragraph in every cell.
    QTextDocument written;
    QTextCursor cursor(&written);
    QTextCharFormat boldFormat;
    boldFormat.setFontWeight(QFont::Bold);
    QTextTable *editorTable = cursor.insertTable(16, 16);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column)
            editorTable->cellAt(row, column)
                .firstCursorPosition()
                .insertText(QString::number(row * column), boldFormat);
    }
    QTest::newRow("16 x 16 table of bold cells as Qt writes it") << written.toHtml() << qint64(256);
    QTest::newRow("lists 200 deep") << QStringLiteral("<ul><li>").repeated(200) + QStringLiteral("Deep")
                                    << qint64(0);
    QTest::newRow("bold 500 deep") << QStringLiteral("<b>").repeated(500) + QStringLiteral("Deep")
                                   << qint64(0);
    // Elements the subset has not are dropped, their text kept: what stands
    // after them is read as it is.
    QTest::newRow("a definition list before a 12 x 12 table")
        << QStringLiteral("<dl><dt>Zone</dt><dd>Main hall</dd></dl>") + table(12, 12, QStringLiteral("12"))
        << qint64(144);
    QTest::newRow("a self-closed element and a link before a 12 x 12 table")
        << QStringLiteral("<link rel=x><div/><span style=\"display:block\">x</span>") +
               table(12, 12, QStringLiteral("12"))
        << qint64(144);
}

// What people write in a label, a note or a table is laid out as written: the
// number of its tags is not a cost, what Qt builds of them is.
void TestWTextBounds::ordinaryRichTextIsMeasuredAsWritten()
{
    QFETCH(QString, text);
    QFETCH(qint64, cells);
    const WTextBounds bounds = WTextBounds::measure(text);
    QVERIFY2(bounds.refusal().isEmpty(), qPrintable(bounds.refusal()));
    QCOMPARE(bounds.cells(), cells);
    QVERIFY(bounds.layoutWork() <= WTextBounds::MaxLayoutWork);
}

void TestWTextBounds::tablesBuiltFarBeyondTheirSourceAreRefusedUnbuilt_data()
{
    QTest::addColumn<QString>("text");
    const QString rows150 =
        QStringLiteral("<table>") + QStringLiteral("<tr><td colspan=20480>x").repeated(150);
    QTest::newRow("150 rows of a cell 20,480 columns wide") << rows150;
    QTest::newRow("the same, quoted and closed")
        << QStringLiteral("<table>") +
               QStringLiteral("<tr><td COLSPAN = \"20480\">x</td></tr>").repeated(150) +
               QStringLiteral("</table>");
    QTest::newRow("150 rows of a cell spanning 20,480 rows")
        << QStringLiteral("<table>") + QStringLiteral("<tr><td rowspan=20480>x").repeated(150);
    QTest::newRow("one wide row, then 150 narrow ones")
        << QStringLiteral("<table><tr><td colspan=20480>x") + QStringLiteral("<tr><td>y").repeated(150);
    QTest::newRow("one row of 300 cells, then 300 rows of one")
        << QStringLiteral("<table><tr>") + QStringLiteral("<td>x").repeated(300) +
               QStringLiteral("<tr><td>y").repeated(300);
    QTest::newRow("wide cells in tables made by cells alone")
        << QStringLiteral("<b><td colspan=20480>x</b>").repeated(150);
    // Spelt with references, which Qt's parser resolves in tag names and
    // attribute values alike.
    QTest::newRow("150 rows of a cell whose span is spelt with references")
        << QStringLiteral("<table>") +
               QStringLiteral("<tr><td colspan=&#50;&#48;&#52;&#56;&#48;>x").repeated(150);
    QTest::newRow("150 rows of a cell whose tag name is spelt with a reference")
        << QStringLiteral("<table>") + QStringLiteral("<tr><t&#100; colspan=20480>x").repeated(150);
}

// A table whose cells Qt would build far beyond what its source spells out is
// refused before Qt builds it: refusing takes little time, however many
// cells the table would hold.
void TestWTextBounds::tablesBuiltFarBeyondTheirSourceAreRefusedUnbuilt()
{
    QFETCH(QString, text);
    ThreadCpuTimer cpu;
    const WTextBounds bounds = WTextBounds::measure(text);
    const qint64 ms = cpu.elapsed();
    QVERIFY2(ms < patience(500), qPrintable(QStringLiteral("%1 ms of processor time").arg(ms)));
    QVERIFY2(bounds.refusal().contains(QStringLiteral("cells")), qPrintable(bounds.refusal()));
}

namespace {

// `length` characters of `unit` repeated.
QString repeatedTo(const QString &unit, int length)
{
    return unit.repeated(length / int(unit.size()));
}

} // namespace

void TestWTextBounds::costlyShapesAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("markup");
    const QString alef = QString(QChar(0x05d0));
    const QString arabicZero = QString(QChar(0x0660));
    // Writing-direction runs that numbers and explicit embeddings start.
    QTest::newRow("alef and a digit, 4,096 characters") << repeatedTo(alef + QLatin1Char('1'), 4096) << false;
    QTest::newRow("a letter and an Arabic digit, 4,096 characters")
        << repeatedTo(QLatin1Char('a') + arabicZero, 4096) << false;
    QTest::newRow("right-to-left overrides, 4,096 characters")
        << repeatedTo(QStringLiteral("a\u202eb\u202c"), 4096) << false;
    QTest::newRow("alef and a digit, as markup")
        << QStringLiteral("<b>x</b>") + repeatedTo(alef + QLatin1Char('1'), 4088) << true;
    // A combining mark outside the basic plane: two UTF-16 units each.
    QTest::newRow("2,047 marks U+E0100 on one letter")
        << QLatin1Char('a') + QString::fromUcs4(U"\U000E0100").repeated(2047) << false;
    QTest::newRow("4,000 characters at 2000 points")
        << QStringLiteral("<span style=\"font-size:2000pt\">") + QString(4000, QLatin1Char('x')) +
               QStringLiteral("</span>")
        << true;
    QTest::newRow("bold 3,000 deep") << QStringLiteral("<b>").repeated(3000) + QStringLiteral("x") << true;
    QTest::newRow("a note of 5,000 characters") << QStringLiteral("lorem ipsum ").repeated(417) << false;
}

// Shapes that Qt lays out, parses or draws far more slowly than their length
// says are weighed as what Qt does with them, and refused.
void TestWTextBounds::costlyShapesAreRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, markup);
    const WTextBounds bounds = WTextBounds::measure(text, markup);
    QVERIFY2(!bounds.refusal().isEmpty(), qPrintable(QStringLiteral("work %1").arg(bounds.layoutWork())));
    QVERIFY(bounds.layoutWork() > WTextBounds::MaxLayoutWork ||
            bounds.characters() > WTextBounds::MaxCharacters);
}

void TestWTextBounds::plainTextsCostTheirCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("atMost");
    QTest::newRow("4,096 letters") << QString(4096, QLatin1Char('x')) << qint64(4096);
    QTest::newRow("words and numbers")
        << repeatedTo(QStringLiteral("Zone 12, level -6 dB; "), 4096) << qint64(4096);
    QTest::newRow("accented words") << repeatedTo(QStringLiteral("Salle \u00e9t\u00e9 caf\u00e9 "), 4096)
                                    << qint64(4096);
    QTest::newRow("Hebrew words with numbers")
        << repeatedTo(QStringLiteral("\u05e9\u05dc\u05d5\u05dd 12 "), 4096)
        << qint64(WTextBounds::MaxLayoutWork);
    QTest::newRow("Arabic words with Arabic numbers")
        << repeatedTo(QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0661\u0662 "), 4096)
        << qint64(WTextBounds::MaxLayoutWork);
    QTest::newRow("1,000 characters switching direction")
        << repeatedTo(QStringLiteral("ab\u05d0\u05d1"), 1000) << qint64(WTextBounds::MaxLayoutWork);
    QTest::newRow("a table with a border, padding and spacing")
        << QStringLiteral(
               "<table border=\"1\" cellpadding=\"4\" cellspacing=\"2\" style=\"margin:8px\"><tr><td "
               "style=\"padding:6px\">Hall</td></tr></table>")
        << qint64(WTextBounds::MaxLayoutWork);
    QTest::newRow("a title at 24 points")
        << QStringLiteral("<span style=\"font-size:24pt\">Main hall</span>") << qint64(64);
}

// Texts of one direction cost their characters as before, and texts of two
// directions written as people write them are admitted.
void TestWTextBounds::plainTextsCostTheirCharacters()
{
    QFETCH(QString, text);
    QFETCH(qint64, atMost);
    const WTextBounds bounds = WTextBounds::measure(text);
    QVERIFY2(bounds.refusal().isEmpty(), qPrintable(bounds.refusal()));
    QVERIFY2(bounds.layoutWork() <= atMost, qPrintable(QString::number(bounds.layoutWork())));
}

void TestWTextBounds::anyTextIsMeasuredQuickly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    const int bound = WTextBounds::MaxSourceCharacters;
    QTest::newRow("150 rows of cells 20,480 columns wide, spelt with references")
        << QStringLiteral("<table>") +
               QStringLiteral("<tr><td colspan=&#50;&#48;&#52;&#56;&#48;>x").repeated(150)
        << true;
    QTest::newRow("150 rows of cells 20,480 columns wide, the cell's name a reference")
        << QStringLiteral("<table>") + QStringLiteral("<tr><t&#100; colspan=20480>x").repeated(150) << true;
    const QString nested = QStringLiteral("<span>").repeated(300) + QString(100, QLatin1Char('a'));
    for (const int rules : {10, 30, 100}) {
        QTest::addRow("a style sheet of %d rules 'zz *' over 300 nested spans", rules)
            << QStringLiteral("<style>") + QStringLiteral("zz *{color:red}").repeated(rules) +
                   QStringLiteral("</style>") + nested
            << false;
    }
    QTest::newRow("a style sheet of the source bound")
        << QStringLiteral("<style>") + repeatedTo(QStringLiteral("p *{color:red} "), bound - 20) +
               QStringLiteral("</style>x")
        << false;
    QTest::newRow("bold to the source bound") << repeatedTo(QStringLiteral("<b>"), bound) << true;
    QTest::newRow("closed bold to the source bound") << repeatedTo(QStringLiteral("<b>x</b>"), bound) << true;
    QTest::newRow("unknown elements to the source bound")
        << repeatedTo(QStringLiteral("<zz a=1>"), bound) << false;
    QTest::newRow("stray closing tags to the source bound")
        << QStringLiteral("<b>").repeated(1000) + repeatedTo(QStringLiteral("</i>"), bound - 3000) << false;
    QTest::newRow("wide cells to the source bound")
        << repeatedTo(QStringLiteral("<td colspan=20480>"), bound) << true;
    QTest::newRow("references to the source bound")
        << QStringLiteral("<b>") + repeatedTo(QStringLiteral("&#x5d0;1"), bound - 3) << true;
    QTest::newRow("comments to the source bound") << repeatedTo(QStringLiteral("<!-- x -->"), bound) << false;
    QTest::newRow("a style attribute of the source bound")
        << QStringLiteral("<span style=\"") + repeatedTo(QStringLiteral("color:red;"), bound - 20) +
               QStringLiteral("\">x</span>")
        << false;
}

// Whatever the text, measuring it takes little work: the reader stops at
// the bounds, and Qt parses only what the reader kept, a markup of bounded
// work. The work is judged by what it counts, in every build type; the
// processor time is shown (a Release build measures each row in well under
// 50 ms).
void TestWTextBounds::anyTextIsMeasuredQuickly()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    ThreadCpuTimer cpu;
    const WTextBounds bounds = WTextBounds::measure(text);
    qInfo("%lld ms of thread processor time, %lld characters of markup written, %lld units of work",
          cpu.elapsed(), qint64(bounds.shown().size()), bounds.layoutWork());
    QCOMPARE(!bounds.refusal().isEmpty(), refused);
    if (refused) {
        QVERIFY(bounds.shown().isEmpty());
        return;
    }
    QVERIFY(bounds.layoutWork() <= WTextBounds::MaxLayoutWork);
    QVERIFY(bounds.characters() <= WTextBounds::MaxCharacters);
    // The parser's own work, counted on the tree the markup was written of.
    const WMarkupTree tree = WMarkupReader::read(text, WMarkupTree::Rich, [] {
        WMarkupReader::Bounds roomy;
        roomy.characters = WTextBounds::MaxCharacters;
        roomy.parseWork = WTextBounds::MaxLayoutWork;
        roomy.cells = WTextBounds::MaxLayoutWork;
        return roomy;
    }());
    QVERIFY(tree.parseWork() <= WTextBounds::MaxLayoutWork);
    QVERIFY(bounds.shown().size() <= 64 * (tree.elements() + tree.characters()) + 4096);
}

void TestWTextBounds::numbersAreBoundedBeforeQtReadsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // Spacing that Qt's layout cannot hold in its fixed point: its layout
    // would never end.
    QTest::newRow("a table padded by 100,000,000 pixels")
        << QStringLiteral("<table cellpadding=100000000><tr><td>x</td></tr></table>")
        << QStringLiteral("cellpadding=\"10000\"");
    QTest::newRow("a table spaced by 100,000,000 pixels")
        << QStringLiteral("<table cellspacing=100000000><tr><td>x</td></tr></table>")
        << QStringLiteral("cellspacing=\"10000\"");
    QTest::newRow("a cell padded by 100,000,000 pixels")
        << QStringLiteral("<table><tr><td style=\"padding:100000000px\">x</td></tr></table>")
        << QStringLiteral("padding:10000px;");
    QTest::newRow("a table with a margin of -100,000,000 pixels")
        << QStringLiteral("<table style=\"margin:-100000000px\"><tr><td>x</td></tr></table>")
        << QStringLiteral("margin:-10000px;");
    QTest::newRow("a cell spanning 20,480 columns")
        << QStringLiteral("<table><tr><td colspan=20480>x</td></tr></table>")
        << QStringLiteral("colspan=\"64\"");
    QTest::newRow("a margin of 3e7 pixels")
        << QStringLiteral("<p style=\"margin-bottom:3e7px\">x</p><p>y</p>")
        << QStringLiteral("margin-bottom:10000px;");
    QTest::newRow("a margin of 3E+7 points")
        << QStringLiteral("<p style=\"margin-top:3E+7pt\">x</p>") << QStringLiteral("margin-top:10000pt;");
    QTest::newRow("a table padded by 1e8 pixels")
        << QStringLiteral("<table cellpadding=1e8><tr><td>x</td></tr></table>")
        << QStringLiteral("cellpadding=\"10000\"");
}

// Every number of the written markup is bounded: spacing stays within what a
// display shows, and the text shows within the bounds.
void TestWTextBounds::numbersAreBoundedBeforeQtReadsThem()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    const WTextBounds bounds = WTextBounds::measure(text);
    QVERIFY2(bounds.refusal().isEmpty(), qPrintable(bounds.refusal()));
    QVERIFY2(bounds.shown().contains(written), qPrintable(bounds.shown()));
}

void TestWTextBounds::whatTheLayoutAddsUpIsBounded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    const QString extent = QStringLiteral("the text adds up margins, paddings, indents and spacing");
    const QString families = QStringLiteral("the text names more than");
    QTest::newRow("1,000 paragraphs 10,000 pixels apart")
        << QStringLiteral("<p style=\"margin-bottom:10000px\">x</p>").repeated(1000) << extent;
    QTest::newRow("800 paragraphs 3e7 pixels apart")
        << QStringLiteral("<p style=\"margin-bottom:3e7px\">x</p>").repeated(800) << extent;
    QTest::newRow("a style sheet spacing 1,000 paragraphs")
        << QStringLiteral("<style>p { padding-top: 10000px }</style>") + QStringLiteral("<p>x").repeated(1000)
        << extent;
    QTest::newRow("indents of 64 levels in 100 lists")
        << QStringLiteral("<ul style=\"-qt-list-indent:64\"><li>x</li></ul>").repeated(100) << extent;
    QString faces;
    QString inlineFamilies;
    for (int i = 0; i < 2600; ++i) {
        faces += QStringLiteral("<font face=F%1>x</font>").arg(i);
        inlineFamilies += QStringLiteral("<span style=\"font-family:F%1\">x</span>").arg(i);
    }
    QTest::newRow("2,600 font faces") << faces << families;
    QTest::newRow("2,600 font families in style") << inlineFamilies << families;
    QStringList list;
    for (int i = 0; i < 2600; ++i)
        list << QStringLiteral("F%1").arg(i);
    QTest::newRow("2,600 families in one list")
        << QStringLiteral("<font face=\"%1\">x</font>").arg(list.join(QLatin1Char(','))) << families;
    QTest::newRow("an ordinary note")
        << QStringLiteral("<p style=\"margin-top:12px; margin-bottom:12px\">Hall</p>"
                          "<font face=\"DejaVu Sans, Arial\">x</font>")
               .repeated(100)
        << QString();
}

// The sums the layout makes of the text's lengths and the font families it
// looks up are bounded: a text past them is refused before Qt lays it out.
void TestWTextBounds::whatTheLayoutAddsUpIsBounded()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const WTextBounds bounds = WTextBounds::measure(text);
    if (refusal.isEmpty()) {
        QVERIFY2(bounds.refusal().isEmpty(), qPrintable(bounds.refusal()));
        return;
    }
    QVERIFY2(bounds.refusal().startsWith(refusal), qPrintable(bounds.refusal()));
    QVERIFY(bounds.shown().isEmpty());
}

VANTOR_TEST_MAIN(TestWTextBounds)
#include "tst_WTextBounds.moc"
