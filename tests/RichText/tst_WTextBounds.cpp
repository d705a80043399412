// The bounds of one shown text, measured on the document Qt's own parser
// builds of it: however a table is spelt, what Qt nests is what counts.
#include "CostlyTexts.h"
#include "Patience.h"
#include "TestEnvironment.h"
#include "ThreadCpuTimer.h"

#include "RichText/WMarkupReader.h"
#include "RichText/WMarkupRules.h"
#include "RichText/WTextBounds.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <QXmlStreamReader>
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
    void admittedTextsLayOutWithinTheBounds_data();
    void admittedTextsLayOutWithinTheBounds();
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
    // Qt looks a family up in any case once: 16 families at two sizes, each
    // also named in upper case, are 16 families and 32 fonts.
    QString twoCases;
    for (int i = 0; i < 16; ++i) {
        for (const int size : {12, 14}) {
            for (const QString &family :
                 {QStringLiteral("Family%1").arg(i), QStringLiteral("FAMILY%1").arg(i)})
                twoCases += QStringLiteral("<span style=\"font-family:%1; font-size:%2px\">x</span>")
                                .arg(family)
                                .arg(size);
        }
    }
    QTest::newRow("32 fonts of 16 families, each named in two cases") << twoCases << QString();
    // Each picture makes Qt's parser go back over its line.
    const QString picture = QStringLiteral("<img src=\"image/pic.png\" width=\"4\" height=\"4\">");
    QTest::newRow("1,000 small pictures on one line")
        << picture.repeated(1000) << QStringLiteral("the text would take too long to read as markup");
    QTest::newRow("1,000 small pictures on lines broken by <br>")
        << (picture + QStringLiteral("<br>")).repeated(1000)
        << QStringLiteral("the text would take too long to read as markup");
    QTest::newRow("1,000 small pictures in paragraphs of their own")
        << QStringLiteral("<p>%1</p>").arg(picture).repeated(1000) << QString();
    QTest::newRow("a long line and a few pictures")
        << QString(3000, QLatin1Char('x')) + picture.repeated(8) << QString();
    QTest::newRow("a line height of 10,000 px on 1,000 lines")
        << QStringLiteral("<p style=\"line-height:10000px\">") + QStringLiteral("x<br>").repeated(1000)
        << extent;
    QTest::newRow("a fixed line height of 10,000 px on 1,000 lines")
        << QStringLiteral("<p style=\"-qt-line-height-type:fixed; line-height:10000px\">") +
               QStringLiteral("x<br>").repeated(1000)
        << extent;
    QTest::newRow("a line height of 10,000 % at 128 px on 2,000 lines")
        << QStringLiteral("<p style=\"line-height:10000%;font-size:128px\">") +
               QStringLiteral("x<br>").repeated(2000)
        << extent;
    QTest::newRow("a style sheet's line height on 1,000 lines")
        << QStringLiteral("<style>p { line-height: 10000px }</style><p>") +
               QStringLiteral("x<br>").repeated(1000)
        << extent;
    QTest::newRow("4,000 characters 10,000 px apart")
        << QStringLiteral("<p style=\"letter-spacing:10000px\">%1</p>").arg(QString(4000, QLatin1Char('x')))
        << extent;
    QTest::newRow("4,000 characters 10,000 px apart the other way")
        << QStringLiteral("<p style=\"letter-spacing:-10000px\">%1</p>").arg(QString(4000, QLatin1Char('x')))
        << extent;
    QTest::newRow("4,000 characters 100 em apart")
        << QStringLiteral("<p style=\"letter-spacing:100em\">%1</p>").arg(QString(4000, QLatin1Char('x')))
        << extent;
    QTest::newRow("2,000 words 10,000 px apart")
        << QStringLiteral("<p style=\"word-spacing:10000px\">%1</p>").arg(QStringLiteral("x ").repeated(2000))
        << extent;
    QTest::newRow("1,150 spans of distinct sizes and weights")
        << CostlyTexts::distinctFontSpans(1150)
        << QStringLiteral("the text asks for more than 32 distinct fonts");
    QTest::newRow("a note spaced as office programs space it")
        << QStringLiteral("<p style=\"line-height:150%; letter-spacing:0.5px; word-spacing:1px\">"
                          "Main hall, stage left<br>and right</p>")
               .repeated(60)
        << QString();
    QTest::newRow("headings, bold and italics in three families") << [] {
        QString text;
        for (const char *family : {"DejaVu Sans", "Arial", "Times"}) {
            for (const char *heading : {"h1", "h2", "h3"})
                text += QStringLiteral("<%1 style=\"font-family:'%2'\">T <b>b</b> <i>i</i></%1>")
                            .arg(QLatin1String(heading), QLatin1String(family));
        }
        return text;
    }() << QString();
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

namespace {

// The font a label shows a text in that gives none: the label's size for a
// caption of ordinary height.
constexpr int LabelFontPixels = 16;
// A label's width as panels give it.
constexpr int LabelWidth = 75;

// A document laid out as a label lays out its text: unwrapped, at the
// label's width, loading nothing the text names.
class LabelDocument : public QTextDocument
{
public:
    explicit LabelDocument(int fontPixels = LabelFontPixels)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        setDefaultTextOption(option);
        QFont font(QStringLiteral("Helvetica"));
        font.setPixelSize(fontPixels);
        setDefaultFont(font);
    }
    QSizeF laidOut()
    {
        setTextWidth(LabelWidth);
        return documentLayout()->documentSize();
    }

protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// The size of the document's characters alone, laid out unwrapped in the
// largest font its text uses: what the glyphs take without any spacing.
QSizeF glyphsSize(const QTextDocument &document)
{
    qreal largest = LabelFontPixels;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QFont font = it.fragment().charFormat().font();
            largest =
                qMax<qreal>(largest, font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72);
        }
    }
    LabelDocument plain(qCeil(largest));
    plain.setPlainText(document.toPlainText());
    return plain.laidOut();
}

// Every text of a panel file that a widget might show.
QStringList textsOfPanel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace())
            texts << xml.text().toString();
    }
    return texts;
}

} // namespace

void TestWTextBounds::admittedTextsLayOutWithinTheBounds_data()
{
    QTest::addColumn<QString>("text");
    // What Qt repeats, from a few repeats to past the bounds (and short of
    // the layouts that never end: those are refused above).
    const struct
    {
        const char *name;
        const char *open;
        const char *unit;
    } shapes[] = {
        {"line height of 10,000 px", "<p style=\"line-height:10000px\">", "x<br>"},
        {"line height of 100 px", "<p style=\"line-height:100px\">", "x<br>"},
        {"line height of 10,000 % at 128 px", "<p style=\"line-height:10000%;font-size:128px\">", "x<br>"},
        {"line height of 100 % at 128 px", "<p style=\"line-height:100%;font-size:128px\">", "x<br>"},
        {"paragraphs of a 10,000 px line height", "<style>p { line-height: 10000px }</style>", "<p>x"},
        {"letters 10,000 px apart", "<p style=\"letter-spacing:10000px\">", "x"},
        {"letters 20 px apart", "<p style=\"letter-spacing:20px\">", "x"},
        {"letters 100 em apart", "<p style=\"letter-spacing:100em\">", "x"},
        {"words 10,000 px apart", "<p style=\"word-spacing:10000px\">", "x "},
        {"words 40 px apart", "<p style=\"word-spacing:40px\">", "x "},
        {"spans of distinct sizes", "", "<span style=\"font-size:%1px; font-weight:700\">x</span>"},
        {"cells of definitions", "<table><tr>", "<td><dd>x"},
    };
    for (const auto &shape : shapes) {
        for (const int count : {10, 30, 100, 500, 2000}) {
            QString text = QLatin1String(shape.open);
            for (int i = 0; i < count; ++i)
                text += QString::fromLatin1(shape.unit).replace(QLatin1String("%1"), QString::number(8 + i));
            QTest::addRow("%s, %d times", shape.name, count) << text;
        }
    }
    QTest::newRow("4,000 letters 10,000 px apart")
        << QStringLiteral("<p style=\"letter-spacing:10000px\">%1</p>").arg(QString(4000, QLatin1Char('x')));
    QTest::newRow("2,000 words 10,000 px apart") << QStringLiteral("<p style=\"word-spacing:10000px\">%1</p>")
                                                        .arg(QStringLiteral("x ").repeated(2000));
    // The fuzz targets' seeds: shown texts, and the texts of panel files.
    const QString corpus = QStringLiteral(VANTOR_TESTS_SOURCE_DIR "/../fuzz/corpus/");
    const QDir markups(corpus + QStringLiteral("rich_text"));
    for (const QString &name : markups.entryList(QDir::Files, QDir::Name)) {
        QFile file(markups.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::addRow("rich_text/%s", qPrintable(name)) << QString::fromUtf8(file.readAll());
    }
    const QDir panels(corpus + QStringLiteral("panel_file"));
    for (const QString &name : panels.entryList(QDir::Files, QDir::Name)) {
        const QStringList texts = textsOfPanel(panels.filePath(name));
        for (int i = 0; i < texts.size(); ++i) {
            if (texts.at(i).contains(QLatin1Char('<')) || texts.at(i).contains(QLatin1Char('&')))
                QTest::addRow("panel_file/%s, text %d", qPrintable(name), i) << texts.at(i);
        }
    }
}

// Whatever a label is admitted to show lays out as the measure says: its
// spacing takes no more than the bound of the text's extent beyond what its
// characters take, and its layout no longer than its work and fonts allow.
void TestWTextBounds::admittedTextsLayOutWithinTheBounds()
{
    QFETCH(QString, text);
    const WTextBounds bounds = WTextBounds::measure(text, true);
    if (!bounds.refusal().isEmpty())
        return;
    ThreadCpuTimer cpu;
    LabelDocument document;
    document.setHtml(bounds.shown());
    const QSizeF size = document.laidOut();
    const qint64 ms = cpu.elapsed();
    const QSizeF glyphs = glyphsSize(document);
    qInfo("%s laid out in %lld ms of thread processor time; glyphs alone %s; %lld units of work, extent %lld "
          "px, "
          "%d fonts",
          qPrintable(QStringLiteral("%1 x %2 px").arg(size.width()).arg(size.height())), ms,
          qPrintable(QStringLiteral("%1 x %2 px").arg(glyphs.width()).arg(glyphs.height())),
          bounds.layoutWork(), bounds.extent(), bounds.fonts());
    QVERIFY(bounds.extent() <= WMarkupRules::MaxExtent);
    QVERIFY2(size.width() <= glyphs.width() + WMarkupRules::MaxExtent, "laid out wider than its bound");
    QVERIFY2(size.height() <= glyphs.height() + WMarkupRules::MaxExtent, "laid out higher than its bound");
    // A unit of work takes about a microsecond in a Release build, a font
    // about a millisecond; the sanitized Debug build is many times slower
    // (a line about 0.1 ms). What this bounds is a layout of seconds: those
    // the measure admitted took 2 to 3 s for 1,150 fonts, and never ended for
    // millions of pixels.
    const qint64 allowed = patience(1000 + int(bounds.layoutWork() * 50 / 1000) + 20 * bounds.fonts());
    QVERIFY2(ms <= allowed, qPrintable(QStringLiteral("%1 ms, at most %2").arg(ms).arg(allowed)));
}

VANTOR_TEST_MAIN(TestWTextBounds)
#include "tst_WTextBounds.moc"
