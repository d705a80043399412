// The application's own reading of a shown text's markup: as tolerant as
// Qt's parser, every reference resolved by us, only the subset that panels
// use kept, every number bounded, and reading stopped at its bounds.
#include "TestEnvironment.h"

#include "RichText/WMarkupReader.h"
#include "RichText/WMarkupStyle.h"
#include "RichText/WMarkupWriter.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <vector>

namespace {

// Bounds far above anything a row here holds: 2^20 characters, and 2^40 of parse work and of
// cells. The tests that use them check only what is read and written, never a stop.
WMarkupReader::Bounds roomyBounds()
{
    WMarkupReader::Bounds bounds;
    bounds.characters = 1 << 20;
    // The shift is done in qint64 because 1 << 40 does not fit in an int.
    bounds.parseWork = qint64(1) << 40;
    bounds.cells = qint64(1) << 40;
    return bounds;
}

// Reads the text in the given subset, Rich unless told otherwise, under the roomy bounds, then
// writes the tree straight back. The writing tests compare only this round trip.
QString written(const QString &text, WMarkupTree::Subset subset = WMarkupTree::Rich)
{
    return WMarkupWriter::write(WMarkupReader::read(text, subset, roomyBounds()));
}

} // namespace

// Each test slot has a _data slot before it. In QtTest's data-driven form, the _data slot adds
// columns and named rows, and the test runs once for each row, fetching that row's values.
class TestWMarkupReader : public QObject
{
    Q_OBJECT

private slots:
    void markupIsWrittenAsRead_data();
    void markupIsWrittenAsRead();
    void styledTextKeepsItsSubset_data();
    void styledTextKeepsItsSubset();
    void readingStopsAtItsBounds_data();
    void readingStopsAtItsBounds();
    void tablesCountWhatTheyBuild_data();
    void tablesCountWhatTheyBuild();
    void impliedElementsCountAsWritten_data();
    void impliedElementsCountAsWritten();
};

// Each row pairs a text as typed with the exact markup expected back. The groups are references,
// tolerance of loose markup, the kept subset, and bounded numbers.
void TestWMarkupReader::markupIsWrittenAsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // References, resolved by us wherever Qt's parser resolves them.
    QTest::newRow("named and numeric references") << "Zone &lt;A&gt; &amp; &#66;&#x43; caf&eacute;&nbsp;2"
                                                  << QString::fromUtf8("Zone &lt;A&gt; &amp; BC café\u00a02");
    // A reference without its semicolon still resolves: &#65 becomes A, and &amp becomes & and is
    // escaped again as &amp; on writing.
    QTest::newRow("a reference without its semicolon") << "&#65&amp"
                                                       << "A&amp;";
    // An unknown name is left as text, so its ampersand, like the lone one after it, is written
    // escaped.
    QTest::newRow("an unknown reference stays as written") << "&nosuch; &"
                                                           << "&amp;nosuch; &amp;";
    // Code point zero and code points past U+10FFFF each become the replacement character U+FFFD.
    QTest::newRow("a reference to no character") << "&#0;&#x110000;" << QString::fromUtf8("\ufffd\ufffd");
    // The tag name is read through its reference before it is matched. The cell it names then gets
    // the table and row it implies.
    QTest::newRow("references in a tag name") << "<t&#100;>x"
                                              << "<table><tr><td>x</td></tr></table>";
    // An attribute value is resolved before it is read as a number and is written quoted.
    QTest::newRow("references in an attribute value") << "<table><tr><td colspan=&#50;&#48;>x"
                                                      << "<table><tr><td colspan=\"20\">x</td></tr></table>";
    // Tolerance.
    QTest::newRow("comments, declarations and instructions")
        << "<!DOCTYPE html><?xml x?><!-- <b>not</b> -->a<!---->b"
        << "ab";
    // Tag names are matched without regard to case and are written in lower case. Spaces after '<'
    // and before '>' are allowed.
    QTest::newRow("a space after '<' and upper case") << "< B >x</B >y"
                                                      << "<b>x</b>y";
    // Values are written double-quoted whatever their quoting was. An attribute with no value,
    // here face, is dropped.
    QTest::newRow("unquoted, single-quoted and bare attributes")
        << "<font color=red size='+2' face>x"
        << "<font color=\"red\" size=\"+2\">x</font>";
    // Elements still open at the end are closed innermost first.
    QTest::newRow("unclosed elements are closed") << "<b><i>x"
                                                  << "<b><i>x</i></b>";
    // A closing tag with no open element of its name is dropped without a trace.
    QTest::newRow("stray closing tags are dropped") << "</b>x</table></i>"
                                                    << "x";
    // Closing b also closes the i opened inside it, so y falls outside both.
    QTest::newRow("a closing tag closes what it crosses") << "<b><i>x</b>y"
                                                          << "<b><i>x</i></b>y";
    // A new p closes the p before it, and with it the b still open inside that paragraph.
    QTest::newRow("a paragraph closes the one it is in") << "<p><b>a<p>b"
                                                         << "<p><b>a</b></p><p>b</p>";
    QTest::newRow("a list item closes the one it is in") << "<ul><li>a<li>b</ul>"
                                                         << "<ul><li>a</li><li>b</li></ul>";
    // A new td closes the cell before it, and a new tr closes the row and its open cell. Only the
    // table is still open at the end, and it is closed there.
    QTest::newRow("cells and rows close their own, nothing closed")
        << "<table><tr><td>1<td>2<tr><td>3"
        << "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>";
    // A self-closed b is written as an empty pair. A break is written in the void form "<br />".
    QTest::newRow("a self-closed element is empty") << "<b/>x<br/>"
                                                    << "<b></b>x<br />";
    // A '<' followed by a space, a digit or '>' starts no tag, so it and the '>' are escaped as
    // text.
    QTest::newRow("a '<' that starts no tag is text") << "a < 1 <> b"
                                                      << "a &lt; 1 &lt;&gt; b";
    // The subset.
    QTest::newRow("unknown elements go, their text stays") << "<blink>on</blink><x-y z=1>w<strike>s</strike>"
                                                           << "onws";
    // A new dt or dd closes the term or definition before it. The b left open in the last
    // definition is closed there.
    QTest::newRow("a definition list keeps its terms apart")
        << "<dl><dt>Term<dd>Def<dt>Other<dd><b>More</dl>"
        << "<dl><dt>Term</dt><dd>Def</dd><dt>Other</dt><dd><b>More</b></dd></dl>";
    // These elements are kept as they are: all of them are part of the Rich subset.
    QTest::newRow("what Qt shows of the web's elements")
        << "<code>c</code><kbd>k</kbd><tt>t</tt><big>b</big><small>s</small><cite>c</cite><nobr>n</nobr>"
        << "<code>c</code><kbd>k</kbd><tt>t</tt><big>b</big><small>s</small><cite>c</cite><nobr>n</nobr>";
    // The caption stays at the top of its table. A paragraph written straight into a row gets a
    // cell of its own ahead of the cell for a.
    QTest::newRow("a caption stands in its table, content in a row in a cell of its own")
        << "<table><caption>Cap</caption><tr><p>x<td>a</table>"
        << "<table><caption>Cap</caption><tr><td><p>x</p></td><td>a</td></tr></table>";
    // For color, blue is the last value. For size, the last value x cannot be read as a number, so
    // the earlier 2 is kept.
    QTest::newRow("of a repeated attribute the last it can read")
        << "<font color=red color=blue size=2 size=x>x"
        << "<font color=\"blue\" size=\"2\">x</font>";
    // The list type is kept as the letter written, upper case included.
    QTest::newRow("a list's type as written") << "<ol type=I><li>x</ol>"
                                              << "<ol type=\"I\"><li>x</li></ol>";
    // Names are matched in capitals too, and &AMP; and &LT; come back escaped as markup
    // characters. Numbers 128 to 159 are read as Windows-1252: 150 gives an en dash, 128 the euro
    // sign and 0x99 the trade mark sign. 129, which has no character in that table, stays U+0081.
    QTest::newRow("references of HTML 4, in capitals, and numbers 128 to 159")
        << "&hearts;&radic;&rArr;&AMP;&LT;&#150;&#128;&#x99;&#129;"
        << QString::fromUtf8("\u2665\u221a\u21d2&amp;&lt;\u2013\u20ac\u2122\u0081");
    // The content of title and script is dropped along with its element.
    QTest::newRow("what a title or a script holds is no text") << "<title>T</title><script>s()</script>x"
                                                               << "x";
    // The picture with an http source is dropped. The relative one keeps its source and width but
    // loses the onload handler.
    QTest::newRow("a remote picture goes, the panel's own stay")
        << "<img src=\"http://127.0.0.1/a.png\"><img src=\"images/b.png\" width=20 onload=x>"
        << "<img src=\"images/b.png\" width=\"20\" />";
    // Only href is written for a link.
    QTest::newRow("a link is kept, its events are not") << "<a href=\"#x\" onclick=\"y\">go</a>"
                                                        << "<a href=\"#x\">go</a>";
    // Declarations outside the kept set, here background-image and position, are dropped. Each
    // declaration that stays is written with its own trailing semicolon.
    QTest::newRow("inline style keeps what panels use")
        << "<span style=\"color:#ff0000; background-image:url(data:x); position:absolute; font-size:14pt\">x"
        << "<span style=\"color:#ff0000; font-size:14pt;\">x</span>";
    // A property name spelt with a backslash escape drops the whole style, leaving a bare span. A
    // url() value does the same to its paragraph. An rgb() colour stays, spacing included.
    QTest::newRow("a style escaped or with a picture goes")
        << "<span style=\"\\63olor:red\">x</span><p style=\"color:url(a)\">y<p style=\"color:rgb(1, 2, 3)\">z"
        << "<span>x</span><p>y</p><p style=\"color:rgb(1, 2, 3);\">z</p>";
    // A selector list is split into one rule per name. Selectors with a descendant or a '*' are
    // dropped. The sheet is written with type="text/css" and one rule per line.
    QTest::newRow("a style sheet keeps rules of one element or class name")
        << "<style>p, li { white-space: pre-wrap; } zz * { color: red } .n { color: blue } a b { color: red }"
           "</style>x"
        << "<style type=\"text/css\">\np { white-space:pre-wrap; }\nli { white-space:pre-wrap; }\n"
           ".n { color:blue; }\n</style>x";
    // The html and head tags are dropped, but the meta element inside the head is still written.
    QTest::newRow("the body keeps its style, the head goes")
        << "<html><head><meta name=\"qrichtext\" content=\"1\" /></head><body style=\"font-size:9pt\">x"
           "</body></html>"
        << "<meta name=\"qrichtext\" content=\"1\" /><body style=\"font-size:9pt;\">x</body>";
    // Numbers, bounded before they are written.
    QTest::newRow("spans") << "<table><tr><td colspan=20480 rowspan=0>x"
                           << "<table><tr><td colspan=\"64\" rowspan=\"0\">x</td></tr></table>";
    // Cell padding is capped at 10000, a width of 300% at 100%, and a negative border is dropped.
    QTest::newRow("spacing and widths")
        << "<table cellpadding=100000000 width=300% border=-3><tr><td width=40>x"
        << "<table cellpadding=\"10000\" width=\"100%\"><tr><td "
           "width=\"40\">x</td></tr></table>";
    // A margin of -100000000px is capped at -10000px, and a block indent of 900 at 64. Lengths
    // inside the bounds, such as 3.5px, are written unchanged.
    QTest::newRow("lengths in style")
        << "<p style=\"margin:-100000000px; padding: 2px 3.5px; -qt-block-indent:900\">x"
        << "<p style=\"margin:-10000px; padding:2px 3.5px; -qt-block-indent:64;\">x</p>";
    // A font size is held to the range -7 to 7, whatever its sign.
    QTest::newRow("font sizes") << "<font size=99>x</font><font size=-12>y"
                                << "<font size=\"7\">x</font><font size=\"-7\">y</font>";
    // The exponent is part of the number: 3e7 becomes 10000, -1.5E+9 becomes -10000 and 2e-1
    // becomes 0.2. The table inside the paragraph is written within it, and the paragraph closes
    // after it.
    QTest::newRow("numbers read to their end, exponents and all")
        << "<p style=\"margin-bottom:3e7px; margin-top:-1.5E+9pt; text-indent:2e-1px\">x"
           "<table width=3e7 cellpadding=1e9><tr><td>y"
        << "<p style=\"margin-bottom:10000px; margin-top:-10000pt; text-indent:0.2px;\">x"
           "<table width=\"10000\" cellpadding=\"10000\"><tr><td>y</td></tr></table></p>";
    // 3e7e7px is no number followed by a unit, so its declaration is dropped and margin-top is
    // kept alone.
    QTest::newRow("a number running into more than its unit goes")
        << "<p style=\"margin-bottom:3e7e7px; margin-top:2px\">x"
        << "<p style=\"margin-top:2px;\">x</p>";
    // A percent value for colspan is no span and is dropped. A leading space in " 3" is skipped
    // when the number is read.
    QTest::newRow("a span in percent is no span, as for Qt")
        << "<table><tr><td colspan=50% rowspan=\" 3\">x"
        << "<table><tr><td rowspan=\"3\">x</td></tr></table>";
    // The per-side border shorthands are kept with their width, style and colour.
    QTest::newRow("the sides' border shorthands, as office programs write them")
        << "<table><tr><td style=\"border-left: 1px solid #000; border-bottom:2px dashed red\">x"
        << "<table><tr><td style=\"border-left:1px solid #000; border-bottom:2px dashed red;\">x</td></tr>"
           "</table>";
    // A dd inside a cell ends the table. The cell that follows starts a new table inside that dd.
    QTest::newRow("a definition outside its list closes the table it is in, as for Qt")
        << "<table><tr><td><dd>x<td>y"
        << "<table><tr><td></td></tr></table><dd>x<table><tr><td>y</td></tr></table></dd>";
    // The table opened inside the first term stays in it. The second dt closes that table, and the
    // dd closes the second term.
    QTest::newRow("a term goes into its list, a definition into its term, as for Qt")
        << "<dl><dt>a<table><tr><td><dt>b<dd>c</dl>"
        << "<dl><dt>a<table><tr><td></td></tr></table></dt><dt>b</dt><dd>c</dd></dl>";
    // The caption closes the open cell, row and b, and is placed after the first row. x then
    // begins a row of its own.
    QTest::newRow("a caption stands in its table, as for Qt")
        << "<table><tr><td><b><caption>c</caption>x<td>y"
        << "<table><tr><td><b></b></td></tr><caption>c</caption><tr><td>x</td><td>y</td></tr></table>";
    // The font shorthand is kept whole, slash and family list included. The background shorthand,
    // which carries a url(), is dropped as a whole.
    QTest::newRow("the shorthands, line heights and spacing")
        << "<p style=\"font: bold 12pt/1.5 'DejaVu Sans', serif; background: #ffcc00 url(x.png); "
           "line-height: 150%; word-spacing: 4px; text-transform: uppercase\">x"
        << "<p style=\"font:bold 12pt/1.5 'DejaVu Sans', serif; line-height:150%; word-spacing:4px; "
           "text-transform:uppercase;\">x</p>";
}

// What is read is written back as markup the application made: every
// element closed, every value quoted, every reference resolved and every
// markup character of the text escaped.
void TestWMarkupReader::markupIsWrittenAsRead()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    // The :: prefix reaches the helper function at namespace scope, because the QFETCH variable
    // written hides its name here.
    QCOMPARE(::written(text), written);
    // What the application wrote reads back as it stands.
    QCOMPARE(::written(written), written);
}

// Rows for the Styled subset: only inline formatting, breaks and references stay.
void TestWMarkupReader::styledTextKeepsItsSubset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("bold, a colour and a break") << "<b>Mute</b><br><font color=red>on</font>"
                                                << "<b>Mute</b><br /><font color=\"red\">on</font>";
    QTest::newRow("a reference") << "Zone &lt;A&gt;"
                                 << "Zone &lt;A&gt;";
    // The style sheet goes with its rules, tables lose their structure, and styles and spans are
    // dropped. Only the cells' text is left, with a space between cells.
    QTest::newRow("no tables, no styles, no style sheet")
        << "<style>b { color: red }</style><table><tr><td style=\"color:red\">x<td><span>y</span>"
        << "x y";
    // Rows are joined by a space too, so two rows of two cells give four words.
    QTest::newRow("a table's cells keep a space between them")
        << "<table><tr><td>Main</td><td>Hall</td></tr><tr><td>ta<td>tb</table>"
        << "Main Hall ta tb";
}

// A caption that Qt Quick would show as styled text keeps only what styled
// text knows.
void TestWMarkupReader::styledTextKeepsItsSubset()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    // The same round trip as above, in the Styled subset.
    QCOMPARE(::written(text, WMarkupTree::Styled), written);
}

void TestWMarkupReader::readingStopsAtItsBounds_data()
{
    QTest::addColumn<QString>("text");
    // The expected stop is held as an int and compared with the tree's stop cast to int.
    QTest::addColumn<int>("stop"); // WMarkupTree::Stop
    // 5000 characters pass the bound of 4096 set in the test.
    QTest::newRow("characters") << QString(5000, QLatin1Char('x')) << int(WMarkupTree::Stop::Characters);
    // Each "x" is followed by five spaces, giving 6000 characters. A run of spaces counts as one,
    // so 2000 are counted, which is under 4096.
    QTest::newRow("spaces count once a run")
        << QStringLiteral("x     ").repeated(1000) << int(WMarkupTree::Stop::None);
    // Each seven-character reference counts as the one character it gives. That makes 3000 counted
    // against 21000 typed.
    QTest::newRow("references count as their characters")
        << QStringLiteral("&#x5d0;").repeated(3000) << int(WMarkupTree::Stop::None);
    // 20000 empty b pairs pass the parse-work bound of 32768 before any text is reached.
    QTest::newRow("elements") << QStringLiteral("<b></b>").repeated(20000)
                              << int(WMarkupTree::Stop::ParseWork);
    // 2000 spans, none of them closed, nest ever deeper and pass the parse-work bound.
    QTest::newRow("nesting") << QStringLiteral("<span>").repeated(2000) << int(WMarkupTree::Stop::ParseWork);
    // Each span is read through its references before it is counted. Even at the 64 columns a span
    // is capped to, 150 rows give 9,600 cells, which is over 4,096.
    QTest::newRow("cells spanning columns, spelt with references")
        << QStringLiteral("<table>") +
               QStringLiteral("<tr><td colspan=&#50;&#48;&#52;&#56;&#48;>x").repeated(150)
        << int(WMarkupTree::Stop::Cells);
    // Spanned rows are counted as rows, so 150 cells each spanning rows pass the cell bound.
    QTest::newRow("cells spanning rows")
        << QStringLiteral("<table>") + QStringLiteral("<tr><td rowspan=20480>x").repeated(150)
        << int(WMarkupTree::Stop::Cells);
    // None of the bounds set below covers lengths, so these Extent rows stop on the spacing added
    // up by the reader. Here that is 1000 paragraphs, each 10000px apart.
    QTest::newRow("1,000 paragraphs 10,000 pixels apart")
        << QStringLiteral("<p style=\"margin-bottom:10000px\">x</p>").repeated(1000)
        << int(WMarkupTree::Stop::Extent);
    // The style sheet rule applies to each of the 20 paragraphs, so its margin is counted 20
    // times.
    QTest::newRow("paragraphs spaced by the style sheet")
        << QStringLiteral("<style>p { margin-bottom: 10000px }</style>") + QStringLiteral("<p>x").repeated(20)
        << int(WMarkupTree::Stop::Extent);
    // The table's cell padding is counted for each of its 20 one-cell rows.
    QTest::newRow("cells padded by their table")
        << QStringLiteral("<table cellpadding=10000>") + QStringLiteral("<tr><td>x").repeated(20)
        << int(WMarkupTree::Stop::Extent);
    // The line height of every paragraph adds to the extent as its margins do.
    QTest::newRow("line heights in a style")
        << QStringLiteral("<p style=\"line-height:10000px\">x").repeated(20)
        << int(WMarkupTree::Stop::Extent);
    // Each face attribute names a family not seen before, 2600 in all.
    QTest::newRow("2,600 font faces") << [] {
        // Builds faces F0 to F2599, each around one x.
        QString text;
        for (int i = 0; i < 2600; ++i)
            text += QStringLiteral("<font face=F%1>x</font>").arg(i);
        return text;
    }() << int(WMarkupTree::Stop::FontFamilies);
    // The same 2600 families, named through font-family in a style.
    QTest::newRow("2,600 font families in style") << [] {
        QString text;
        for (int i = 0; i < 2600; ++i)
            text += QStringLiteral("<span style=\"font-family:'F%1'\">x</span>").arg(i);
        return text;
    }() << int(WMarkupTree::Stop::FontFamilies);
    // 500 repeats name only DejaVu Sans and Arial. Arial in two cases counts once, so the family
    // bound is never reached.
    QTest::newRow("the same few families many times")
        << QStringLiteral(
               "<font face=\"DejaVu Sans, Arial\">x</font><span style=\"font-family:arial\">y</span>")
               .repeated(500)
        << int(WMarkupTree::Stop::None);
    // FAMILY0 and family0 are Family0 in other cases, so only 16 different families are counted.
    QTest::newRow("16 families, one of them in two cases") << [] {
        // Builds faces Family0 to Family15, each around one x.
        QString text;
        for (int i = 0; i < 16; ++i)
            text += QStringLiteral("<font face=Family%1>x</font>").arg(i);
        return text +
               QStringLiteral("<span style=\"font-family:FAMILY0\">y</span><font face=family0>z</font>");
    }() << int(WMarkupTree::Stop::None);
    // 1000 pictures on a single line pass the parse-work bound, while the next row, with one
    // picture per list item, stays within bounds.
    QTest::newRow("1,000 pictures on one line")
        << QStringLiteral("<img src=pic.png width=4 height=4>").repeated(1000)
        << int(WMarkupTree::Stop::ParseWork);
    QTest::newRow("1,000 pictures each on a line of its own")
        << QStringLiteral("<li><img src=pic.png width=4 height=4>").repeated(1000)
        << int(WMarkupTree::Stop::None);
    // The unknown zz elements are dropped and do not count toward any bound. Their 450,000
    // characters of markup are not counted as text either, so the single x is read in full.
    QTest::newRow("dropped elements cost nothing")
        << QStringLiteral("<zz></zz>").repeated(50000) + QStringLiteral("x") << int(WMarkupTree::Stop::None);
}

// Reading stops at the first bound passed: what Qt would take too long to
// read or build is never read whole.
void TestWMarkupReader::readingStopsAtItsBounds()
{
    QFETCH(QString, text);
    QFETCH(int, stop);
    // Tight bounds: 4096 characters, 32768 of parse work and 4096 cells.
    WMarkupReader::Bounds bounds;
    bounds.characters = 4096;
    bounds.parseWork = 32768;
    bounds.cells = 4096;
    // The tree is returned even when reading stopped; its stop names the first bound passed, or
    // None.
    const WMarkupTree tree = WMarkupReader::read(text, WMarkupTree::Rich, bounds);
    QCOMPARE(int(tree.stop()), stop);
    // Parse work may pass its bound by no more than one tag's work plus 64, because reading stops
    // at the first step past the bound.
    QVERIFY(tree.parseWork() <= bounds.parseWork + WMarkupTree::TagWork + 64);
}

void TestWMarkupReader::tablesCountWhatTheyBuild_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cells");
    // Three rows of two cells: 3 × 2 = 6.
    QTest::newRow("3 x 2") << "<table><tr><td>1<td>2<tr><td>3<td>4<tr><td>5<td>6</table>" << qint64(6);
    // The widest row holds two columns and there are two rows: 2 × 2 = 4.
    QTest::newRow("a cell spanning two columns") << "<table><tr><td colspan=2>1<tr><td>2<td>3" << qint64(4);
    // The spanned cell fills column 0 of the second row, so 3 lands in column 1. That gives 2 rows
    // × 2 columns = 4.
    QTest::newRow("a cell spanning two rows takes a column of the next")
        << "<table><tr><td rowspan=2>1<td>2<tr><td>3" << qint64(4);
    // The span counts as five rows of one column, although the table has a single tr.
    QTest::newRow("a cell spanning past the last row") << "<table><tr><td rowspan=5>1" << qint64(5);
    // The definition list adds no cells, leaving 12 × 12 = 144.
    QTest::newRow("a definition list before a 12 x 12 table")
        << "<dl><dt>Zone<dd>Hall</dl><table>" +
               QStringLiteral("<tr>%1</tr>").arg(QStringLiteral("<td>1</td>").repeated(12)).repeated(12) +
               "</table>"
        << qint64(144);
    // The outer table has 1 row × 2 cells and the inner one 1 × 2, 4 in all.
    QTest::newRow("nested tables") << "<table><tr><td><table><tr><td>1<td>2</table><td>3</table>"
                                   << qint64(4);
    // Cells written outside any table build one: a row of two cells.
    QTest::newRow("a cell outside a table makes one") << "<b><td>x</b><td>y" << qint64(2);
    // Each p in a row gets a cell of its own in front of the td. That makes 11 rows of 2 cells:
    // 22.
    QTest::newRow("paragraphs inside rows")
        << "<table>" + QStringLiteral("<p><td>a") + QStringLiteral("<tr><p><td>b").repeated(10) << qint64(22);
    // The text x and the inner table each get a cell of their own. The outer table is 2 × 2 and
    // the inner one 1 × 2, 6 in all.
    QTest::newRow("text and a table inside a row")
        << "<table><tr>x<td>a<tr><table><tr><td>1<td>2</table><td>b" << qint64(6);
    // A caption adds no cell.
    QTest::newRow("a caption") << "<table><caption>c</caption><tr><td>1<td>2" << qint64(2);
    // The percent span is dropped, so the row holds two single cells.
    QTest::newRow("a span in percent") << "<table><tr><td colspan=50%>1<td>2" << qint64(2);
    QTest::newRow("a definition and a row ended in a cell") << "<td<dd<td></tr>x<td>" << qint64(5);
    // Thirty rows of thirty cells, each cell holding a dd: 900.
    QTest::newRow("a grid of definitions, 30 x 30")
        << QStringLiteral("<table>") +
               QStringLiteral("<tr>%1").arg(QStringLiteral("<td><dd>x").repeated(30)).repeated(30)
        << qint64(900);
    // A definition between the rows of such a grid was once counted as a
    // row of its own: 1,770 cells for the 900 that Qt builds.
    QTest::newRow("a grid of definitions, 30 x 30, rows apart by definitions") << [] {
        QStringList rows;
        for (int i = 0; i < 30; ++i)
            rows << QStringLiteral("<tr>%1</tr>").arg(QStringLiteral("<td><dd>x").repeated(30));
        // The join puts a dd between each pair of rows, 29 in all. None of them adds a row, so the
        // count stays 900.
        return QStringLiteral("<table>") + rows.join(QStringLiteral("<dd>"));
    }() << qint64(900);
}

// Cells are counted as Qt builds the grid of the tree: rows, rows spanned
// included, times the widest row.
void TestWMarkupReader::tablesCountWhatTheyBuild()
{
    QFETCH(QString, text);
    QFETCH(qint64, cells);
    // Roomy bounds, so the count covers the whole text.
    const WMarkupTree tree = WMarkupReader::read(text, WMarkupTree::Rich, roomyBounds());
    QCOMPARE(tree.cells(), cells);
    // Qt builds no more cells of what the application wrote than were
    // counted (a row spanned past the last is counted, not built).
    QTextDocument document;
    // Qt builds a document from the markup that was written, not from the text as typed.
    document.setHtml(WMarkupWriter::write(tree));
    qint64 built = 0;
    // A depth-first walk that uses the vector as a stack. It reaches tables nested inside cells,
    // since each frame's child frames are pushed in turn.
    std::vector<QTextFrame *> frames{document.rootFrame()};
    while (!frames.empty()) {
        QTextFrame *frame = frames.back();
        frames.pop_back();
        if (const auto *table = qobject_cast<QTextTable *>(frame))
            built += qint64(table->rows()) * table->columns();
        const QList<QTextFrame *> children = frame->childFrames();
        frames.insert(frames.end(), children.cbegin(), children.cend());
    }
    // The count may be higher than what Qt builds, for example a rowspan past the last row, but
    // never lower.
    QVERIFY2(built <= cells, qPrintable(QStringLiteral("%1 cells built").arg(built)));
}

void TestWMarkupReader::impliedElementsCountAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spelt");
    // A bare cell and its spelt form must read the same.
    QTest::newRow("a cell implies its table and row") << "<td>x"
                                                      << "<table><tr><td>x";
    // The row implies a table inside the open b, but no cell.
    QTest::newRow("a row implies its table") << "<b><tr><td>x"
                                             << "<b><table><tr><td>x";
    // Only the paragraph gets an implied cell; the table and row are written.
    QTest::newRow("content in a row implies its cell") << "<table><tr><p>x<td>y"
                                                       << "<table><tr><td><p>x<td>y";
}

// The tables, rows and cells that the reader adds count as the elements
// they are written as: the parser reads them all.
void TestWMarkupReader::impliedElementsCountAsWritten()
{
    QFETCH(QString, text);
    QFETCH(QString, spelt);
    const WMarkupTree implied = WMarkupReader::read(text, WMarkupTree::Rich, roomyBounds());
    const WMarkupTree written = WMarkupReader::read(spelt, WMarkupTree::Rich, roomyBounds());
    // Both texts must write the same markup, so any difference in the counts below comes from the
    // counting alone.
    QCOMPARE(WMarkupWriter::write(implied), WMarkupWriter::write(written));
    // Elements, steps and parse work all match, so each implied element is charged as if it had
    // been typed.
    QCOMPARE(implied.elements(), written.elements());
    QCOMPARE(implied.steps(), written.steps());
    QCOMPARE(implied.parseWork(), written.parseWork());
}

VANTOR_TEST_MAIN(TestWMarkupReader)
#include "tst_WMarkupReader.moc"
