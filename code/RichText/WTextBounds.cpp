#include "RichText/WTextBounds.h"

#include "RichText/WMarkupReader.h"
#include "RichText/WMarkupWriter.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTextTableCell>
#include <QUrl>
#include <QVariant>

#include <cmath>

#include <vector>

namespace {

// A cell costs about as much as 32 characters at its table's depth.
constexpr qint64 CellWork = 32;
// Building a table cell while parsing costs about 4 microseconds: counted as
// 8 characters, to refuse a table that would take long to build before it is
// built (its layout is counted on the document).
constexpr qint64 GridCellWork = 8;
// A line of n writing-direction runs costs about n * n / 256 characters more
// (a label of 4,096 characters in 1,024 runs laid out and drew in about 1.4
// times a plain one's time, in 4,096 runs in about 10 times); a run of n
// combining marks about n * n / 64.
constexpr qint64 DirectionRunShare = 256;
constexpr qint64 MarkRunShare = 64;
// Glyphs drawn larger than this many pixels cost about the square of their
// size over it.
constexpr qreal LargeGlyphPixels = 128;

// The document a rich text item would build, read without loading anything
// it names: measuring must not read a file or decode a picture.
class MeasuredDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// Writing-direction classes that start a run of their own in Qt's
// bidirectional layout.
enum class Run { None, Left, Right, NumberInRight, ArabicNumber, Explicit };

Run runOf(char32_t c, Run strong)
{
    switch (QChar::direction(c)) {
    case QChar::DirL:
        return Run::Left;
    case QChar::DirR:
    case QChar::DirAL:
        return Run::Right;
    case QChar::DirEN:
        // Numbers take their own level only after right-to-left text.
        return strong == Run::Right ? Run::NumberInRight : Run::None;
    case QChar::DirAN:
        return Run::ArabicNumber;
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return Run::Explicit;
    default:
        return Run::None;
    }
}

// The layout work of one line of text as it stands, beyond nesting: its
// characters, and the square of its writing-direction runs and of its runs of
// combining marks (Qt lays out and draws each run as an item of its own, in
// time that grows with the square of their number). The runs are those the
// bidirectional algorithm starts at each class of character (letters of
// either direction, numbers after right-to-left text, Arabic numbers,
// explicit embeddings and isolates); it leaves out the levels that neutral
// characters take between runs, which join a neighbour's run, and the items
// Qt starts where the script or the font changes within one direction.
qint64 lineWork(QStringView line)
{
    qint64 directionRuns = 0;
    qint64 markRuns = 0;
    qint64 marks = 0;
    Run current = Run::None;
    Run strong = Run::None;
    const auto take = [&](Run run) {
        if (run == Run::None)
            return;
        if (run != current || run == Run::Explicit)
            ++directionRuns;
        current = run;
        if (run == Run::Left || run == Run::Right)
            strong = run;
    };
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = line[i].unicode();
        // Most texts are ASCII: no mark; letters are left to right and
        // digits numbers.
        if (u < 0x80) {
            markRuns += marks * marks;
            marks = 0;
            const char16_t lower = u | 0x20;
            if (lower >= u'a' && lower <= u'z') {
                if (current != Run::Left) {
                    ++directionRuns;
                    current = strong = Run::Left;
                }
            } else if (u >= u'0' && u <= u'9' && strong == Run::Right)
                take(Run::NumberInRight);
            continue;
        }
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < size && line[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, line[++i].unicode());
        if (QChar::isMark(c)) {
            ++marks;
            continue;
        }
        markRuns += marks * marks;
        marks = 0;
        take(runOf(c, strong));
    }
    markRuns += marks * marks;
    return size + directionRuns * directionRuns / DirectionRunShare + markRuns / MarkRunShare;
}

// Characters the document's own formats draw larger than LargeGlyphPixels
// cost the square of how much larger (their glyphs are drawn and cached at
// that size). Sizes the item gives the whole text (a label's own font) are
// not the text's and are not weighed here.
qint64 largeGlyphWork(const QTextBlock &block)
{
    qint64 work = 0;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        qreal pixels = 0;
        if (format.hasProperty(QTextFormat::FontPixelSize))
            pixels = format.intProperty(QTextFormat::FontPixelSize);
        else if (format.hasProperty(QTextFormat::FontPointSize))
            pixels = format.doubleProperty(QTextFormat::FontPointSize) * 96 / 72;
        if (pixels > LargeGlyphPixels) {
            const qreal scale = qMin<qreal>(pixels / LargeGlyphPixels, 1 << 16);
            work += qint64(fragment.length() * (scale * scale - 1));
        }
    }
    return work;
}

// The widest spacing a frame or table of the document asks for: margins,
// padding, borders and cell spacing, its cells' too. Qt lays out in fixed
// point of about 33 million pixels: a table spaced near that wraps around
// and its layout never ends.
qreal spacingOf(QTextFrame *frame)
{
    const QTextFrameFormat format = frame->frameFormat();
    qreal widest = 0;
    const auto take = [&widest](qreal length) { widest = qMax(widest, qAbs(length)); };
    for (const qreal length : {format.border(), format.padding(), format.topMargin(), format.bottomMargin(),
                               format.leftMargin(), format.rightMargin()})
        take(length);
    if (const auto *table = qobject_cast<QTextTable *>(frame)) {
        const QTextTableFormat tableFormat = table->format();
        take(tableFormat.cellPadding());
        take(tableFormat.cellSpacing());
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCellFormat cell = table->cellAt(row, column).format().toTableCellFormat();
                for (const qreal length :
                     {cell.topPadding(), cell.bottomPadding(), cell.leftPadding(), cell.rightPadding(),
                      cell.topBorder(), cell.bottomBorder(), cell.leftBorder(), cell.rightBorder()})
                    take(length);
            }
        }
    }
    return widest;
}

// The font size of a text whose formats give none (an item's ordinary
// text), in pixels; a size adjustment (big, small, h1 to h6, font size=N)
// taken at most 1.5 times larger a step. A line is about 1.25 times its
// font's size high.
constexpr qreal DefaultFontPixels = 16;
constexpr qreal SizeStep = 1.5;
constexpr qreal LineOfFont = 1.25;

qreal fontPixelsOf(const QTextCharFormat &format)
{
    if (format.hasProperty(QTextFormat::FontPixelSize))
        return format.intProperty(QTextFormat::FontPixelSize);
    if (format.hasProperty(QTextFormat::FontPointSize))
        return format.doubleProperty(QTextFormat::FontPointSize) * 96 / 72;
    const int adjustment = qBound(0, format.intProperty(QTextFormat::FontSizeAdjustment), 4);
    return DefaultFontPixels * std::pow(SizeStep, adjustment);
}

qint64 spacesIn(QStringView text)
{
    qint64 spaces = 0;
    for (const QChar c : text)
        spaces += c.isSpace() ? 1 : 0;
    return spaces;
}

// What the layout makes of a block's spacing, in pixels, as often as Qt
// applies it: its line height on every line (items show their texts
// unwrapped: a line ends at the block's end or at a break), a letter spacing
// after every character and a word spacing at every space.
qreal repeatedExtent(const QTextBlock &block)
{
    qreal largest = DefaultFontPixels;
    qreal spacing = 0;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const qreal pixels = fontPixelsOf(format);
        largest = qMax(largest, pixels);
        if (format.hasProperty(QTextFormat::FontLetterSpacing)) {
            // A percentage spaces each character by a share of its width.
            const qreal letter = format.fontLetterSpacing();
            spacing += fragment.length() * (format.fontLetterSpacingType() == QFont::AbsoluteSpacing
                                                ? qAbs(letter)
                                                : pixels * qAbs(letter - 100) / 100);
        }
        if (format.hasProperty(QTextFormat::FontWordSpacing))
            spacing += spacesIn(fragment.text()) * qAbs(format.fontWordSpacing());
    }
    const QTextBlockFormat format = block.blockFormat();
    qreal lineHeight = 0;
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        lineHeight = largest * LineOfFont * qAbs(format.lineHeight()) / 100;
        break;
    case QTextBlockFormat::FixedHeight:
    case QTextBlockFormat::MinimumHeight:
    case QTextBlockFormat::LineDistanceHeight:
        lineHeight = qAbs(format.lineHeight());
        break;
    default:
        break;
    }
    const qint64 lines = 1 + block.text().count(QChar::LineSeparator);
    return lines * lineHeight + spacing;
}

// What tells one font Qt loads from another: its families (in any case),
// size, weight and style.
QString fontOf(const QTextCharFormat &format)
{
    QStringList families = format.fontFamilies().toStringList();
    if (format.hasProperty(QTextFormat::FontFamily))
        families.prepend(format.stringProperty(QTextFormat::FontFamily));
    return families.join(QLatin1Char(',')).toLower() + QLatin1Char('/') +
           QString::number(format.intProperty(QTextFormat::FontPixelSize)) + QLatin1Char('/') +
           QString::number(format.doubleProperty(QTextFormat::FontPointSize)) + QLatin1Char('/') +
           QString::number(format.intProperty(QTextFormat::FontSizeAdjustment)) + QLatin1Char('/') +
           QString::number(format.fontWeight()) + QLatin1Char('/') + QString::number(format.fontItalic()) +
           QLatin1Char('/') + QString::number(format.fontStretch());
}

// `work` at `depth` frames: about twice as much for every frame around it.
qint64 atDepth(qint64 work, int depth)
{
    return work << qMin(depth, WTextBounds::MaxNestedFrames + 1);
}

} // namespace

WTextBounds WTextBounds::measure(const QString &text, bool markup, WMarkupTree::Subset subset)
{
    WTextBounds bounds;
    if (markup)
        bounds.measureMarkup(text, subset);
    else
        bounds.measurePlain(text);
    bounds.decide();
    // Refused markup is never shown as written.
    if (markup && !bounds.m_refusal.isEmpty())
        bounds.m_shown.clear();
    return bounds;
}

WTextBounds WTextBounds::measure(const QString &text)
{
    return measure(text, text.contains(QLatin1Char('<')));
}

void WTextBounds::measurePlain(const QString &text)
{
    m_shown = text;
    m_characters = text.size();
    // Beyond the bound the text is refused by its characters alone.
    m_work = m_characters > MaxCharacters ? m_characters : lineWork(text);
}

void WTextBounds::measureMarkup(const QString &text, WMarkupTree::Subset subset)
{
    if (text.size() > MaxSourceCharacters) {
        m_refusal =
            QStringLiteral("the text holds more than %1 characters of markup").arg(MaxSourceCharacters);
        m_characters = m_work = text.size();
        return;
    }
    // Read by the application, within the bounds: Qt parses only the markup
    // written of what was read, whose parse and tables are known before it
    // runs.
    WMarkupReader::Bounds bounds;
    bounds.characters = MaxCharacters;
    bounds.parseWork = MaxLayoutWork;
    bounds.cells = MaxLayoutWork / GridCellWork;
    const WMarkupTree tree = WMarkupReader::read(text, subset, bounds);
    m_work = tree.parseWork();
    m_cells = tree.cells();
    m_characters = tree.characters();
    switch (tree.stop()) {
    case WMarkupTree::Stop::ParseWork:
        m_refusal = QStringLiteral("the text would take too long to read as markup (over %1 units of work: "
                                   "its elements nest too deep)")
                        .arg(MaxLayoutWork);
        return;
    case WMarkupTree::Stop::Cells:
        m_refusal = QStringLiteral("the text would build tables of too many cells (over %1)")
                        .arg(MaxLayoutWork / GridCellWork);
        m_work += m_cells * GridCellWork;
        return;
    case WMarkupTree::Stop::Characters:
        m_refusal = QStringLiteral("the text holds more than %1 characters").arg(MaxCharacters);
        return;
    case WMarkupTree::Stop::Extent:
        m_refusal = extentRefusal();
        return;
    case WMarkupTree::Stop::FontFamilies:
        m_refusal =
            QStringLiteral("the text names more than %1 font families").arg(WMarkupRules::MaxFontFamilies);
        return;
    case WMarkupTree::Stop::None:
        break;
    }
    if (tree.isPlain()) {
        // References only: shown as the characters they stand for.
        const QString plain = tree.plainText();
        m_shown = WMarkupWriter::write(tree);
        m_characters = plain.size();
        m_work = lineWork(plain);
        return;
    }
    m_shown = WMarkupWriter::write(tree);
    m_cells = 0;
    m_characters = 0;
    m_extent = tree.extent();
    measureDocument(m_shown);
}

void WTextBounds::measureDocument(const QString &markup)
{
    MeasuredDocument document;
    document.setHtml(markup);
    // Frames nest no deeper than the text has tags, and the walk stops past
    // the bound.
    struct Walk
    {
        WTextBounds &bounds;
        qreal spacing = 0;
        qreal extent = 0;
        QSet<QString> fonts;
        void block(const QTextBlock &block, int depth)
        {
            bounds.m_characters += block.length();
            bounds.m_work += atDepth(lineWork(block.text()) + largeGlyphWork(block) + 1, depth);
            extent += repeatedExtent(block);
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                fonts.insert(fontOf(it.fragment().charFormat()));
        }
        void frame(QTextFrame *frame, int depth)
        {
            bounds.m_frames = qMax(bounds.m_frames, depth);
            if (depth > MaxNestedFrames)
                return;
            if (const auto *table = qobject_cast<QTextTable *>(frame)) {
                const qint64 cells = qint64(table->rows()) * table->columns();
                bounds.m_cells += cells;
                bounds.m_work += atDepth(cells * CellWork, depth);
            }
            spacing = qMax(spacing, spacingOf(frame));
            for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
                if (QTextFrame *child = it.currentFrame()) {
                    this->frame(child, depth + 1);
                } else {
                    block(it.currentBlock(), depth);
                }
            }
        }
    };
    Walk walk{*this, 0, 0, {}};
    walk.frame(document.rootFrame(), 0);
    m_extent = qMin<qint64>(m_extent + qint64(std::ceil(qMin<qreal>(walk.extent, 1e15))), qint64(1) << 50);
    m_fonts = int(walk.fonts.size());
    if (walk.spacing > MaxSpacing)
        m_refusal =
            QStringLiteral("the text spaces its tables or frames by more than %1 pixels").arg(MaxSpacing);
    else if (m_extent > WMarkupRules::MaxExtent)
        m_refusal = extentRefusal();
    else if (m_fonts > WMarkupRules::MaxFonts)
        m_refusal = QStringLiteral("the text asks for more than %1 distinct fonts (family, size, weight and "
                                   "style)")
                        .arg(WMarkupRules::MaxFonts);
}

QString WTextBounds::extentRefusal()
{
    return QStringLiteral("the text adds up margins, paddings, indents and spacing of more than %1 pixels")
        .arg(WMarkupRules::MaxExtent);
}

void WTextBounds::decide()
{
    if (!m_refusal.isEmpty())
        return;
    if (m_characters > MaxCharacters)
        m_refusal = QStringLiteral("the text holds more than %1 characters").arg(MaxCharacters);
    else if (m_frames > MaxNestedFrames)
        m_refusal = QStringLiteral("the text nests more than %1 tables in one another").arg(MaxNestedFrames);
    else if (m_work > MaxLayoutWork)
        m_refusal = QStringLiteral("the text would take too long to lay out (%1 units of layout work, at "
                                   "most %2: a unit is about one character, doubled for every table "
                                   "around it)")
                        .arg(m_work)
                        .arg(MaxLayoutWork);
}

QString WTextBounds::shortenedPlainText(const QString &text, bool markup)
{
    // Shown, not measured: what the parser would make of the markup does
    // not matter here, only that none of it remains.
    static const QRegularExpression tag(QStringLiteral("<!--.*?(?:-->|$)|<[^>]*>?"),
                                        QRegularExpression::DotMatchesEverythingOption);
    QString plain = text;
    if (markup)
        plain.remove(tag);
    if (plain.size() <= ShortenedCharacters)
        return plain;
    qsizetype end = ShortenedCharacters;
    if (plain.at(end).isLowSurrogate())
        --end;
    return plain.left(end) + QChar(0x2026);
}
