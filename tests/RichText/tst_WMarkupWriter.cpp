// Ordinary rich text shows as it did: the document Qt builds of the markup
// the application writes equals the one it builds of the file's own.
#include "DemoArchiveBuilder.h"
#include "TestEnvironment.h"

#include "RichText/WMarkupReader.h"
#include "RichText/WMarkupWriter.h"
#include "RichText/WTextBounds.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

namespace {

// What Qt's own rich text editor writes of a document made by `make`.
QString editorText(const std::function<void(QTextCursor &)> &make)
{
    // Built from an empty document, so Qt's output holds only what make adds.
    QTextDocument document;
    QTextCursor cursor(&document);
    make(cursor);
    // Qt's full HTML for the document, which is the kind of text its own editor produces.
    return document.toHtml();
}

// Lets a format be built inside an expression: set fills a default format, which is then returned.
QTextCharFormat charFormat(const std::function<void(QTextCharFormat &)> &set)
{
    QTextCharFormat format;
    set(format);
    return format;
}

// The shown texts of the demo's panel file.
QStringList demoTexts()
{
    // The demo's panel file lives in the demo folder. If it cannot be opened, there are no demo
    // texts and no demo rows.
    QFile file(QDir(DemoArchiveBuilder::demoFolder()).filePath(QStringLiteral("Demo.cpf")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        // Only start tags are looked at. Text, end tags and other tokens are skipped.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.name();
        if (name == QLatin1String("text") || name == QLatin1String("title") ||
            name == QLatin1String("ontext") || name == QLatin1String("offtext")) {
            // Only the element's own text is kept; any child elements are skipped.
            const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
            // Empty texts and repeats are skipped, so each text becomes one row with its own name.
            if (!text.isEmpty() && !texts.contains(text))
                texts << text;
        }
    }
    return texts;
}

// A table of rows × columns with the same cell in each position and border=1. When closed is
// false, the td, tr and table tags are all left open: table(2, 2, "x", false) gives "<table
// border=1><tr><td>x<td>x<tr><td>x<td>x".
QString table(int rows, int columns, const QString &cell, bool closed = true)
{
    const QString td = closed ? QStringLiteral("<td>%1</td>").arg(cell) : QStringLiteral("<td>%1").arg(cell);
    const QString tr =
        QStringLiteral("<tr>") + td.repeated(columns) + (closed ? QStringLiteral("</tr>") : QString());
    return QStringLiteral("<table border=1>") + tr.repeated(rows) +
           (closed ? QStringLiteral("</table>") : QString());
}

} // namespace

class TestWMarkupWriter : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryTextsBuildTheSameDocument_data();
    void ordinaryTextsBuildTheSameDocument();
    void quotesInValuesStayInTheirValue_data();
    void quotesInValuesStayInTheirValue();
    void lengthsFollowTheScale_data();
    void lengthsFollowTheScale();
    void qtDrawsTheScaledLengths();
};

// One column: each text must build, through the written markup, the same document Qt builds of the
// text itself.
void TestWMarkupWriter::ordinaryTextsBuildTheSameDocument_data()
{
    QTest::addColumn<QString>("text");
    // Character formats: weight, colour with size, italic with underline and family. Then an empty
    // block and a centred block indented by two, whose text holds '&', '<' and '>'.
    QTest::newRow("editor: bold, colours, sizes, italics") << editorText([](QTextCursor &cursor) {
        cursor.insertText(QStringLiteral("Main "),
                          charFormat([](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); }));
        cursor.insertText(QStringLiteral("hall "), charFormat([](QTextCharFormat &f) {
                              f.setForeground(QColor(0xc0, 0, 0));
                              f.setFontPointSize(18);
                          }));
        cursor.insertText(QStringLiteral("level"), charFormat([](QTextCharFormat &f) {
                              f.setFontItalic(true);
                              f.setFontUnderline(true);
                              f.setFontFamilies({QStringLiteral("DejaVu Serif")});
                          }));
        cursor.insertBlock();
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        centred.setIndent(2);
        cursor.insertBlock(centred);
        cursor.insertText(QStringLiteral("centred & indented <ok>"));
    });
    QTest::newRow("editor: a table with spans") << editorText([](QTextCursor &cursor) {
        cursor.insertText(QStringLiteral("Zones"));
        // A 4 × 4 table numbered 0 to 15, row by row.
        QTextTable *zones = cursor.insertTable(4, 4);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column)
                zones->cellAt(row, column)
                    .firstCursorPosition()
                    .insertText(QString::number(row * 4 + column));
        }
        // The first merge joins the first two cells of row 0. The second runs column 3 down rows 1
        // to 3, so Qt's HTML holds both a colspan and a rowspan.
        zones->mergeCells(0, 0, 1, 2);
        zones->mergeCells(1, 3, 3, 1);
    });
    // A disc list of two items, then a decimal list with indent 2 started inside the second item.
    QTest::newRow("editor: lists") << editorText([](QTextCursor &cursor) {
        cursor.insertList(QTextListFormat::ListDisc);
        cursor.insertText(QStringLiteral("one"));
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("two"));
        QTextListFormat nested;
        nested.setStyle(QTextListFormat::ListDecimal);
        nested.setIndent(2);
        cursor.insertList(nested);
        cursor.insertText(QStringLiteral("two.one"));
    });
    // A link with its own colour, a local picture with a width set, and a picture given as a data
    // URL.
    QTest::newRow("editor: a link and pictures") << editorText([](QTextCursor &cursor) {
        cursor.insertText(QStringLiteral("See "));
        cursor.insertText(QStringLiteral("the hall"), charFormat([](QTextCharFormat &f) {
                              f.setAnchor(true);
                              f.setAnchorHref(QStringLiteral("#hall"));
                              f.setForeground(QColor(Qt::blue));
                          }));
        QTextImageFormat picture;
        picture.setName(QStringLiteral("images/hall.png"));
        picture.setWidth(32);
        cursor.insertImage(picture);
        cursor.insertImage(QStringLiteral("data:image/png;base64,iVBORw0KGgo="));
    });
    // Two empty blocks, then one with a top margin, left margin and first-line indent. Its text
    // has a double space, strike-out and a superscript.
    QTest::newRow("editor: empty paragraphs and spacing") << editorText([](QTextCursor &cursor) {
        cursor.insertText(QStringLiteral("a"));
        cursor.insertBlock();
        cursor.insertBlock();
        QTextBlockFormat spaced;
        spaced.setTopMargin(12);
        spaced.setLeftMargin(20);
        spaced.setTextIndent(8);
        cursor.insertBlock(spaced);
        cursor.insertText(QStringLiteral("b  c"),
                          charFormat([](QTextCharFormat &f) { f.setFontStrikeOut(true); }));
        cursor.insertText(QStringLiteral("2"), charFormat([](QTextCharFormat &f) {
                              f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                          }));
    });
    // As people type them into a panel.
    QTest::newRow("a 20 x 6 table with bold cells") << table(20, 6, QStringLiteral("<b>12.5</b>"));
    // 13 × 13 = 169 cells, none of them closed.
    QTest::newRow("a 13 x 13 table, cells left open") << table(13, 13, QStringLiteral("12"), false);
    // 16 × 16 = 256 cells, each holding three inline elements nested one inside another.
    QTest::newRow("a 16 x 16 table of bold, coloured, linked cells")
        << table(16, 16, QStringLiteral("<b><font color=\"#c00000\"><a href=\"#r\">7</a></font></b>"));
    // A header cell spans four columns. Three times over, a cell spans two rows beside three cells
    // each.
    QTest::newRow("a header and spans")
        << QStringLiteral("<table><tr><th colspan=\"4\">Zones</th></tr>") +
               QStringLiteral("<tr><td rowspan=2>A</td><td>1</td><td>2</td><td>3</td></tr>"
                              "<tr><td>4</td><td>5</td><td>6</td></tr>")
                   .repeated(3) +
               QStringLiteral("</table>");
    // Six paragraphs, each with two breaks and an escaped ampersand.
    QTest::newRow("a note of paragraphs and line breaks")
        << QStringLiteral("<p>Line one<br>line two<br>line &amp; three</p>").repeated(6);
    // Block elements: a heading, a rule, a quotation, preformatted text that keeps its leading
    // spaces, and a centred line.
    QTest::newRow("headings, a rule, a quote and preformatted text")
        << "<h1>Hall</h1><hr><blockquote>quiet</blockquote><pre>  a\n   b</pre><center>mid</center>";
    // Relative font size with a face, then subscript, superscript, strike-out, underline, emphasis
    // and strong.
    QTest::newRow("sizes, faces and sub- and superscripts")
        << "<font size=+2 face=\"DejaVu Sans\">big</font> H<sub>2</sub>O x<sup>2</sup> <s>old</s> <u>u</u> "
           "<em>e</em> <strong>s</strong>";
    // Block and inline styles: margin, alignment, colour, weight, decoration and size.
    QTest::newRow("styled spans and divisions")
        << "<div style=\"margin-left:12px; text-align:right\"><span style=\"color:#336699; font-weight:600; "
           "text-decoration:underline\">Gain</span> <span style=\"font-size:24pt\">-6 dB</span></div>";
    // A list numbered by lower-case letter and a bulleted list, with their items left open.
    QTest::newRow("an ordered list") << "<ol type=\"a\"><li>first<li>second</ol><ul><li>dot</ul>";
    // Text runs in two directions inside one bold element.
    QTest::newRow("a name in two directions") << QString::fromUtf8("<b>Hall \u05d0\u05d1 2</b>");
    // A sheet with an element rule and a class rule, each applied once.
    QTest::newRow("a style sheet of element and class rules")
        << "<style>p { color: #008000 } .alarm { color: red; font-weight: bold }</style><p>ok</p>"
           "<span class=\"alarm\">alarm</span>";
    // Named and numeric references, hex included.
    QTest::newRow("references") << "Zone &lt;A&gt; &amp; caf&eacute; &#x263A; &copy;";
    // What Qt's editor writes of line heights, spacing and case.
    QTest::newRow("editor: line heights, word and letter spacing, capitals")
        << editorText([](QTextCursor &cursor) {
               // Line height 150 in proportional mode, word spacing 4, and letter spacing 120,
               // which Qt reads as percent.
               QTextBlockFormat proportional;
               proportional.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
               cursor.setBlockFormat(proportional);
               cursor.insertText(QStringLiteral("Main hall"), charFormat([](QTextCharFormat &f) {
                                     f.setFontWordSpacing(4);
                                     f.setFontLetterSpacing(120);
                                 }));
               // Then a block with a fixed line height of 20, holding all-capitals text followed
               // by small capitals.
               QTextBlockFormat fixed;
               fixed.setLineHeight(20, QTextBlockFormat::FixedHeight);
               cursor.insertBlock(fixed);
               cursor.insertText(QStringLiteral("gain"), charFormat([](QTextCharFormat &f) {
                                     f.setFontCapitalization(QFont::AllUppercase);
                                 }));
               cursor.insertText(QStringLiteral(" mute"), charFormat([](QTextCharFormat &f) {
                                     f.setFontCapitalization(QFont::SmallCaps);
                                 }));
           });
    // Table format: border 2 with a solid style, padding 4, spacing 0 and a background colour.
    QTest::newRow("editor: a coloured table with borders and padding") << editorText([](QTextCursor &cursor) {
        QTextTableFormat format;
        format.setBorder(2);
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setBackground(QColor(0xee, 0xee, 0xff));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        QTextTable *table = cursor.insertTable(2, 2, format);
        // Only two opposite cells get text; the other two stay empty.
        table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("In"));
        table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("Out"));
    });
    // What web and office editors write.
    QTest::newRow("web: the font shorthand")
        << "<p style=\"font: italic bold 12pt/1.5 'DejaVu Sans', serif\">Gain</p>";
    // Background shorthand with a colour only, word and letter spacing, text-transform and a
    // percent line height.
    QTest::newRow("web: the background shorthand, word spacing, capitals")
        << "<div style=\"background: #ffcc00; word-spacing: 4px; text-transform: uppercase\">Mute</div>"
           "<p style=\"line-height: 150%; letter-spacing: 1px\">Level</p>";
    // The colour is set on the row and not on its cells.
    QTest::newRow("web: a coloured row")
        << "<table><tr bgcolor=\"#ddeeff\"><td>In</td><td>Out</td></tr></table>";
    // Inline elements for code, keys, output, variables and definitions.
    QTest::newRow("web: code, keys and typewriter text")
        << "<code>gain()</code> <kbd>Ctrl</kbd> <tt>tt</tt> <samp>out</samp> <var>x</var> <dfn>dB</dfn>";
    QTest::newRow("web: big and small") << "<big>Main</big> <small>hall</small>";
    QTest::newRow("web: a citation and an address") << "<cite>Manual</cite><address>Hall 2</address>";
    // Terms and definitions left open; each new one closes the one before.
    QTest::newRow("web: a definition list") << "<dl><dt>Gain<dd>Input<dt>Mute<dd>Output</dl>";
    // A caption and a header row of th cells.
    QTest::newRow("web: a table's caption")
        << "<table border=1><caption>Levels</caption><tr><th>In</th><th>Out</th></tr></table>";
    // tbody and tfoot sections, the footer row one cell narrower.
    QTest::newRow("web: a table's sections")
        << "<table><tbody><tr><td>a</td><td>b</td></tr></tbody><tfoot><tr><td>c</td></tr></tfoot></table>";
    // Upper-case roman, upper-case letters and lower-case roman.
    QTest::newRow("web: lists numbered in capitals and roman")
        << "<ol type=\"I\"><li>one<li>two</ol><ol type=\"A\"><li>a</ol><ol type=\"i\"><li>i</ol>";
    QTest::newRow("web: no line break") << "<nobr>Main hall</nobr>";
    // Attributes left unquoted: alignment, percent widths, direction, spacing, padding, border,
    // vertical alignment and a cell's bgcolor, plus a named anchor.
    QTest::newRow("web: aligned headings, rules and cells")
        << "<h2 align=center>Hall</h2><hr width=50%><p dir=rtl align=right>x</p>"
           "<table cellspacing=0 cellpadding=4 border=1 width=100%><tr><td valign=top bgcolor=#eeeeee>a"
           "<td align=right width=30%>b</table><a name=\"top\">top</a>";
    // Single-quoted styles, a class with no sheet that defines it, and lengths in cm and pt.
    QTest::newRow("office: a word processor's paragraph")
        << "<p class=MsoNormal style='margin-bottom:0cm;line-height:normal'><span "
           "style='font-size:12.0pt;font-family:\"DejaVu Sans\",sans-serif;color:#1F3864'>Hall</span></p>";
    // Nested font elements with a family list and a size of 3.
    QTest::newRow("office: an office suite's paragraph")
        << "<p style=\"margin-bottom: 0.25cm; line-height: 115%\"><font face=\"Liberation Serif, serif\">"
           "<font size=\"3\">Text</font></font></p>";
    // A long declaration list, with white-space given twice.
    QTest::newRow("office: an online editor's span")
        << "<span style=\"font-size:11pt;font-family:Arial;color:#000000;background-color:transparent;"
           "font-weight:400;font-style:normal;font-variant:normal;text-decoration:none;vertical-align:"
           "baseline;white-space:pre;white-space:pre-wrap;\">Text</span>";
    // Page breaks before and after, and a picture floated right.
    QTest::newRow("office: page breaks and floats")
        << "<p style=\"page-break-before: always\">a</p><p style=\"page-break-after: always\">b</p>"
           "<img src=\"images/hall.png\" style=\"float: right\" width=10>";
    // Borders on single sides only, in pt and px, with named and hex colours.
    QTest::newRow("office: a table whose cells have borders on some sides")
        << "<table cellspacing=\"0\"><tr><td style=\"border-top: 1pt solid #000000; border-left:1.5pt solid "
           "windowtext; border-bottom: 0.5pt dashed #ff0000; border-right: none\">Zone</td><td "
           "style=\"border-bottom:2px solid black\">Hall</td></tr></table>";
    // A dd written straight into a cell, followed by a paragraph after the table.
    QTest::newRow("web: a definition in a table's cell")
        << "<table><tr><td><dd>Gain</dd><td>Input</td></tr></table><p>after</p>";
    // Typed texts.
    QTest::newRow("typed: references of HTML 4 and in capitals")
        << "&hearts; &radic; &sum; &rArr; &loz; &spades; &clubs; &diams; &lang;&rang; &AMP; &LT; &GT; "
           "&QUOT; &apos;";
    // Every named reference of HTML 4, in the order of their characters.
    QTest::newRow("typed: every named reference of HTML 4") << QStringLiteral(
        "&quot; &amp; &lt; &gt; &nbsp; &iexcl; &cent; &pound; &curren; &yen; &brvbar; &sect; "
        "&uml; &copy; &ordf; &laquo; &not; &shy; &reg; &macr; &deg; &plusmn; &sup2; &sup3; "
        "&acute; &micro; &para; &middot; &cedil; &sup1; &ordm; &raquo; &frac14; &frac12; "
        "&frac34; &iquest; &Agrave; &Aacute; &Acirc; &Atilde; &Auml; &Aring; &AElig; &Ccedil; "
        "&Egrave; &Eacute; &Ecirc; &Euml; &Igrave; &Iacute; &Icirc; &Iuml; &ETH; &Ntilde; "
        "&Ograve; &Oacute; &Ocirc; &Otilde; &Ouml; &times; &Oslash; &Ugrave; &Uacute; &Ucirc; "
        "&Uuml; &Yacute; &THORN; &szlig; &agrave; &aacute; &acirc; &atilde; &auml; &aring; "
        "&aelig; &ccedil; &egrave; &eacute; &ecirc; &euml; &igrave; &iacute; &icirc; &iuml; "
        "&eth; &ntilde; &ograve; &oacute; &ocirc; &otilde; &ouml; &divide; &oslash; &ugrave; "
        "&uacute; &ucirc; &uuml; &yacute; &thorn; &yuml; &OElig; &oelig; &Scaron; &scaron; "
        "&Yuml; &fnof; &circ; &tilde; &Alpha; &Beta; &Gamma; &Delta; &Epsilon; &Zeta; &Eta; "
        "&Theta; &Iota; &Kappa; &Lambda; &Mu; &Nu; &Xi; &Omicron; &Pi; &Rho; &Sigma; &Tau; "
        "&Upsilon; &Phi; &Chi; &Psi; &Omega; &alpha; &beta; &gamma; &delta; &epsilon; &zeta; "
        "&eta; &theta; &iota; &kappa; &lambda; &mu; &nu; &xi; &omicron; &pi; &rho; &sigmaf; "
        "&sigma; &tau; &upsilon; &phi; &chi; &psi; &omega; &thetasym; &upsih; &piv; &ensp; "
        "&emsp; &thinsp; &zwnj; &zwj; &lrm; &rlm; &ndash; &mdash; &lsquo; &rsquo; &sbquo; "
        "&ldquo; &rdquo; &bdquo; &dagger; &Dagger; &bull; &hellip; &permil; &prime; &Prime; "
        "&lsaquo; &rsaquo; &oline; &frasl; &euro; &image; &weierp; &real; &trade; &alefsym; "
        "&larr; &uarr; &rarr; &darr; &harr; &crarr; &lArr; &uArr; &rArr; &dArr; &hArr; &forall; "
        "&part; &exist; &empty; &nabla; &isin; &notin; &ni; &prod; &sum; &minus; &lowast; "
        "&radic; &prop; &infin; &ang; &and; &or; &cap; &cup; &int; &there4; &sim; &cong; &asymp; "
        "&ne; &equiv; &le; &ge; &sub; &sup; &nsub; &sube; &supe; &oplus; &otimes; &perp; &sdot; "
        "&lceil; &rceil; &lfloor; &rfloor; &lang; &rang; &loz; &spades; &clubs; &hearts; &diams; ");
    // 150, 128 and 153 are read in the Windows-1252 range, as are the hex quotes around the word.
    QTest::newRow("typed: numbers 128 to 159 as Windows-1252") << "&#150;&#128;&#153; &#x93;quoted&#x94;";
    // Two values for one attribute; the last one counts.
    QTest::newRow("typed: a repeated attribute") << "<font color=\"red\" color=\"blue\">x</font>";
    // A percent span, which Qt reads as no span.
    QTest::newRow("typed: a span in percent") << "<table><tr><td colspan=\"50%\">a<td>b</table>";
    // One row per demo text, named by its first 40 characters.
    const QStringList demo = demoTexts();
    for (const QString &text : demo)
        QTest::addRow("demo: %s", qPrintable(text.left(40))) << text;
}

// The document Qt builds of what the application wrote equals the one Qt
// builds of the text itself, and the measure admits it.
void TestWMarkupWriter::ordinaryTextsBuildTheSameDocument()
{
    QFETCH(QString, text);
    // The text is measured, and with it the markup to be shown is written.
    const WTextBounds bounds = WTextBounds::measure(text, true);
    // An empty refusal means the text was admitted. If it is not empty, its message is printed.
    QVERIFY2(bounds.refusal().isEmpty(), qPrintable(bounds.refusal()));
    QTextDocument original;
    original.setHtml(text);
    QTextDocument written;
    written.setHtml(bounds.shown());
    // Qt's HTML of each document is compared, so the two must match in structure and formats, not
    // only in text.
    QCOMPARE(written.toHtml(), original.toHtml());
}

// Each single-quoted value holds a double quote followed by what looks like another attribute.
void TestWMarkupWriter::quotesInValuesStayInTheirValue_data()
{
    QTest::addColumn<QString>("text");
    // A face name that contains a double quote and a color that looks like an attribute.
    QTest::newRow("a face carrying a colour") << "<font face='DejaVu\" color=\"red'>x</font>";
    // An href that contains a double quote and a style that looks like an attribute.
    QTest::newRow("a link carrying a style") << "<a href='#a\" style=\"font-size:99pt'>x</a>";
    // The sheet styles class a; the span's class value only looks as if it named one.
    QTest::newRow("a class carrying a colour")
        << "<style>.a { color: red }</style><span class='b\" color=\"red'>x</span>";
}

// A quote in a value is written so that it stays in its value: what the
// application wrote never gives an element an attribute of its own.
void TestWMarkupWriter::quotesInValuesStayInTheirValue()
{
    QFETCH(QString, text);
    const WTextBounds bounds = WTextBounds::measure(text, true);
    QVERIFY2(bounds.refusal().isEmpty(), qPrintable(bounds.refusal()));
    QTextDocument original;
    original.setHtml(text);
    QTextDocument written;
    written.setHtml(bounds.shown());
    // The shown document must equal Qt's reading of the text, in which the quote stays inside its
    // value.
    QCOMPARE(written.toHtml(), original.toHtml());
    // If the inner quote had been written bare, it would end the value, and "\" color" or "\"
    // style" would appear in the output.
    QVERIFY2(!bounds.shown().contains(QLatin1String("\" color")) &&
                 !bounds.shown().contains(QLatin1String("\" style")),
             qPrintable(bounds.shown()));
}

namespace {

QString writtenAt(const QString &text, qreal scale, qreal ratio)
{
    // The same limits the measure uses, with MaxLayoutWork bounding both parse work and cells.
    WMarkupReader::Bounds bounds;
    bounds.characters = WTextBounds::MaxCharacters;
    bounds.parseWork = WTextBounds::MaxLayoutWork;
    bounds.cells = WTextBounds::MaxLayoutWork;
    // The tree is read once and written with the scale and the device ratio.
    return WMarkupWriter::write(WMarkupReader::read(text, WMarkupTree::Rich, bounds), {scale, ratio});
}

} // namespace

void TestWMarkupWriter::lengthsFollowTheScale_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("ratio");
    // Pieces of the markup written, in its order ("|" between them).
    QTest::addColumn<QString>("written");

    // 32 × 0.6 = 19.2, written as 19; 20 × 0.6 = 12.
    QTest::newRow("a picture's sides, whole pixels")
        << "<img src=\"qrc:/images/default.png\" width=\"32\" height=\"20\">" << 0.6 << 1.0
        << "width=\"19\" height=\"12\"";
    // The ratio of 1.5 does not enter into it: 32 × 2 = 64 and 20 × 2 = 40, both logical pixels.
    QTest::newRow("a picture's sides at a ratio stay logical")
        << "<img src=\"qrc:/images/default.png\" width=\"32\" height=\"20\">" << 2.0 << 1.5
        << "width=\"64\" height=\"40\"";
    // At scale 1.5: border 2 → 3, padding 4 → 6, spacing 3 → 4.5 written as 5, and the cell width
    // 40 → 60. The percent width stays.
    QTest::newRow("a table's border, padding and spacing in whole pixels")
        << "<table border=\"2\" cellpadding=\"4\" cellspacing=\"3\" width=\"50%\"><tr><td "
           "width=\"40\">x</td></tr></table>"
        << 1.5 << 2.0 << "border=\"3\" cellpadding=\"6\" cellspacing=\"5\" width=\"50%\"|width=\"60\"";
    // 1 × 0.3 = 0.3, which would round to 0, is kept at one pixel.
    QTest::newRow("a thin border stays a pixel")
        << "<table border=\"1\"><tr><td>x</td></tr></table>" << 0.3 << 1.0 << "border=\"1\"";
    // The table sets no spacing, yet a spacing is written: 4 at scale 2, which is twice Qt's
    // default of 2.
    QTest::newRow("the cells' default spacing")
        << "<table><tr><td>x</td></tr></table>" << 2.0 << 1.0 << "<table cellspacing=\"4\">";
    // Pixel lengths double. A percent, a weight and an em length are not pixels and are written
    // unchanged.
    QTest::newRow("margins, a font's pixels and letter spacing; weights and proportions stay")
        << "<p style=\"margin-left:10px; font-size:12px; letter-spacing:1px; line-height:150%; "
           "font-weight:600; text-indent:2em\">x</p>"
        << 2.0 << 1.0
        << "margin-left:20px;|font-size:24px;|letter-spacing:2px;|line-height:150%;|font-weight:600;|text-"
           "indent:2em;";
    // Points are scaled without rounding, 9pt → 13.5pt. The border's width scales but not its
    // colour's numbers. Padding without a unit, 4, becomes 6.
    QTest::newRow("points, a border shorthand; a colour's numbers stay")
        << "<span style=\"font-size:9pt; border:2px solid rgb(10,20,30); padding:4\">x</span>" << 1.5 << 1.0
        << "font-size:13.5pt;|border:3px solid rgb(10,20,30);|padding:6;";
    // At 0.5 both the size and the line height in the font shorthand are halved: 12px/18px →
    // 6px/9px.
    QTest::newRow("the font shorthand's size and line height")
        << "<span style=\"font:italic bold 12px/18px serif\">x</span>" << 0.5 << 1.0
        << "font:italic bold 6px/9px serif;";
    // 20px doubles to 40px. A line height with no unit is proportional and stays at 1.5.
    QTest::newRow("a line height in pixels, a proportional one")
        << "<p style=\"line-height:20px\">x</p><p style=\"line-height:1.5\">y</p>" << 2.0 << 1.0
        << "line-height:40px;|line-height:1.5;";
    // Style sheet rules are scaled like inline styles: 8px → 4px and 10px → 5px.
    QTest::newRow("a style sheet's rules")
        << "<style>p { margin-top: 8px } .a { font-size: 10px }</style><p class=\"a\">x</p>" << 0.5 << 1.0
        << "margin-top:4px;|font-size:5px;";
    // 1 × 0.1 = 0.1, so the font size is held at one pixel.
    QTest::newRow("a font's pixels stay at least one")
        << "<span style=\"font-size:1px\">x</span>" << 0.1 << 1.0 << "font-size:1px;";
    // At scale 1 every length is written as read, whatever the ratio.
    QTest::newRow("at scale 1 as read, at any ratio")
        << "<table border=\"1\"><tr><td style=\"padding:3px\"><img src=\"qrc:/images/default.png\" "
           "width=\"5\"></td></tr></table>"
        << 1.0 << 1.5
        << "<table border=\"1\"><tr><td style=\"padding:3px;\"><img src=\"qrc:/images/default.png\" "
           "width=\"5\" />";
}

// The lengths of the markup are written at the item's scale, each in whole
// pixels; what is no length, or follows the font by itself, stays.
void TestWMarkupWriter::lengthsFollowTheScale()
{
    QFETCH(QString, text);
    QFETCH(qreal, scale);
    QFETCH(qreal, ratio);
    QFETCH(QString, written);
    const QString markup = writtenAt(text, scale, ratio);
    qsizetype from = 0;
    // from moves past each match, so the pieces must appear in the given order and may not
    // overlap.
    for (const QString &piece : written.split(QLatin1Char('|'))) {
        const qsizetype at = markup.indexOf(piece, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("%1 not in %2").arg(piece, markup)));
        from = at + piece.size();
    }
}

// Qt builds the document of the scaled lengths: what the item draws.
void TestWMarkupWriter::qtDrawsTheScaledLengths()
{
    QTextDocument document;
    // At scale 0.5: a table with border 2 and padding 4, a paragraph with a 6px top margin and a
    // 10px font, and a 30 × 10 picture.
    document.setHtml(writtenAt(QStringLiteral("<table border=\"2\" cellpadding=\"4\"><tr><td><p "
                                              "style=\"margin-top:6px; font-size:10px\">x<img "
                                              "src=\"qrc:/images/default.png\" width=\"30\" "
                                              "height=\"10\"></p></td></tr></table>"),
                               0.5, 1.0));
    QTextTable *table = nullptr;
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    QVERIFY(table);
    // 2 → 1 for the border and 4 → 2 for the padding. The spacing is Qt's default of 2 halved to
    // 1.
    QCOMPARE(table->format().border(), 1.0);
    QCOMPARE(table->format().cellPadding(), 2.0);
    QCOMPARE(table->format().cellSpacing(), 1.0);
    const QTextBlock block = table->cellAt(0, 0).firstCursorPosition().block();
    // The 6px margin, halved.
    QCOMPARE(block.blockFormat().topMargin(), 3.0);
    bool sawPicture = false;
    // Walks the fragments of the cell's first block: one is the picture, the others are text.
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isImageFormat()) {
            // 30 × 10 halved to 15 × 5.
            QCOMPARE(format.toImageFormat().width(), 15.0);
            QCOMPARE(format.toImageFormat().height(), 5.0);
            sawPicture = true;
        } else {
            // The text's 10px font, halved to 5 pixels.
            QCOMPARE(format.intProperty(QTextFormat::FontPixelSize), 5);
        }
    }
    // The picture must actually be built, not only the text around it.
    QVERIFY(sawPicture);
}

VANTOR_TEST_MAIN(TestWMarkupWriter)
#include "tst_WMarkupWriter.moc"
