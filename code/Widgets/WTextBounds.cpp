#include "Widgets/WTextBounds.h"

#include <QRegularExpression>
#include <QStringView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QTextTableCell>
#include <QUrl>
#include <QVariant>

#include <vector>

namespace {

// A cell costs about as much as 32 characters at its table's depth.
constexpr qint64 CellWork = 32;
// Reading a tag costs Qt's parser about a microsecond, read three times for a
// shown label (the reader, the item's gate, the item): about a third of a
// plain character's layout; counted as two.
constexpr qint64 TagWork = 2;
// The parser also walks every element above a new one: about 20 ns a step,
// three times over; 32 steps are counted as a character.
constexpr qint64 ParseStepsPerUnit = 32;
// Building a table cell while parsing costs about 4 microseconds: counted as
// 8 characters, to refuse a table that would take long to build before it is
// built (its layout is counted on the document).
constexpr qint64 GridCellWork = 8;
// Qt's parser holds a cell's column and row span within this.
constexpr int MaxSpan = 20480;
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

// `work` at `depth` frames: about twice as much for every frame around it.
qint64 atDepth(qint64 work, int depth)
{
    return work << qMin(depth, WTextBounds::MaxNestedFrames + 1);
}

// What Qt's HTML parser will do with a text, found before it runs: how many
// tags it reads, how many steps it walks up the elements it has open, and at
// most how many cells the tables it builds hold. The parser walks every open
// element above each new one (its time grows with the square of the
// nesting), and a table's cells are its rows times its widest row, spans
// included: both can be far more than the text's length.
//
// The tags are read as the parser reads them (comments, declarations,
// quoted attributes). While the markup keeps to what the parser's rules
// for nesting are known here (closing tags, cells and rows finding their
// table, paragraphs and list items closing their own kind, empty elements),
// the open elements are followed exactly; from the first thing beyond those
// rules on (a style sheet or style that may set how elements display, a
// definition list, a tag that closes itself) every element is taken to stay open and every cell and row
// to belong to one table as wide as all cells together: never less than the
// parser makes.
class MarkupScan
{
public:
    explicit MarkupScan(const QString &text) : m_text(text), m_size(text.size()) { run(); }

    qint64 tags = 0;
    qint64 steps = 0;
    qint64 gridCells = 0;

    // The parser's own work, in units of one plain character's layout.
    qint64 parseWork() const { return tags * TagWork + steps / ParseStepsPerUnit; }
    // Reading stops once either is certain: its own walk is bounded by them.
    bool beyondBounds() const
    {
        return parseWork() > WTextBounds::MaxLayoutWork ||
               gridCells * GridCellWork > WTextBounds::MaxLayoutWork;
    }

private:
    struct Open
    {
        QString name;
        int table = -1; // index into m_tables for a table, else -1
    };
    struct Table
    {
        qint64 rows = 0;
        qint64 widest = 0;
        qint64 row = 0;
        qint64 spanning = 0; // columns of cells spanning rows
        qint64 cells() const { return rows * (widest + spanning); }
    };

    const QString &m_text;
    const qsizetype m_size;
    qsizetype m_pos = 0;
    std::vector<Open> m_open;
    std::vector<Table> m_tables;
    bool m_exact = true;
    // Once not exact: elements opened since, and one table holding all.
    qint64 m_openSince = 0;
    qint64 m_looseRows = 0;
    qint64 m_looseColumns = 0;

    bool at(char16_t c) const { return m_pos < m_size && m_text.at(m_pos).unicode() == c; }
    void eatSpace()
    {
        while (m_pos < m_size && m_text.at(m_pos).isSpace() && m_text.at(m_pos) != QChar::ParagraphSeparator)
            ++m_pos;
    }
    void skipPast(char16_t c)
    {
        while (m_pos < m_size && m_text.at(m_pos++).unicode() != c) {
        }
    }
    QString word()
    {
        const qsizetype start = m_pos;
        if (at(u'"') || at(u'\'')) {
            const char16_t quote = m_text.at(m_pos++).unicode();
            const qsizetype from = m_pos;
            skipPast(quote);
            return m_text.mid(from, m_pos - from - (m_pos > from && m_text.at(m_pos - 1) == quote ? 1 : 0));
        }
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos);
            if (c == u'>' || (c == u'/' && m_pos + 1 < m_size && m_text.at(m_pos + 1) == u'>') || c == u'<' ||
                c == u'=' || c.isSpace())
                break;
            ++m_pos;
        }
        return m_text.mid(start, m_pos - start);
    }

    void run()
    {
        while (m_pos < m_size && !beyondBounds()) {
            m_pos = m_text.indexOf(QLatin1Char('<'), m_pos);
            if (m_pos < 0)
                break;
            ++m_pos;
            tag();
        }
        while (!m_open.empty())
            pop();
        gridCells += m_looseRows * m_looseColumns;
    }

    void tag()
    {
        eatSpace();
        if (at(u'!')) {
            ++m_pos;
            if (m_text.mid(m_pos, 2) == QLatin1String("--")) {
                const qsizetype end = m_text.indexOf(QLatin1String("-->"), m_pos + 2);
                m_pos = end < 0 ? m_size : end + 3;
            } else {
                skipPast(u'>');
            }
            return;
        }
        ++tags;
        steps += depth();
        if (at(u'/')) {
            ++m_pos;
            const QString name = word().toLower().trimmed();
            skipPast(u'>');
            close(name);
            return;
        }
        const QString name = word().toLower();
        int colspan = 1;
        int rowspan = 1;
        while (m_pos < m_size) {
            eatSpace();
            if (at(u'>') || at(u'/'))
                break;
            const QString key = word().toLower();
            if (key.isEmpty())
                break;
            eatSpace();
            QString value;
            if (at(u'=')) {
                ++m_pos;
                eatSpace();
                value = word();
            }
            if (key == QLatin1String("colspan"))
                colspan = span(value);
            else if (key == QLatin1String("rowspan"))
                rowspan = span(value);
            else if (key == QLatin1String("style") && mayDisplay(value))
                loosen();
        }
        bool closed = false;
        while (m_pos < m_size && m_text.at(m_pos) != u'>') {
            closed = closed || m_text.at(m_pos) == u'/';
            ++m_pos;
        }
        ++m_pos;
        open(name, closed, colspan, rowspan);
    }

    static int span(const QString &value)
    {
        bool ok = false;
        const int n = value.toInt(&ok);
        return ok ? qBound(1, n, MaxSpan) : 1;
    }

    qint64 depth() const { return qint64(m_open.size()) + m_openSince; }

    static bool isLeaf(const QString &name)
    {
        return name == QLatin1String("br") || name == QLatin1String("hr") || name == QLatin1String("img") ||
               name == QLatin1String("meta");
    }
    static bool isInline(const QString &name)
    {
        static const QStringList names{
            QStringLiteral("a"),      QStringLiteral("b"),    QStringLiteral("big"),   QStringLiteral("cite"),
            QStringLiteral("code"),   QStringLiteral("dfn"),  QStringLiteral("em"),    QStringLiteral("font"),
            QStringLiteral("i"),      QStringLiteral("kbd"),  QStringLiteral("nobr"),  QStringLiteral("q"),
            QStringLiteral("s"),      QStringLiteral("samp"), QStringLiteral("small"), QStringLiteral("span"),
            QStringLiteral("strong"), QStringLiteral("sub"),  QStringLiteral("sup"),   QStringLiteral("tt"),
            QStringLiteral("u"),      QStringLiteral("var")};
        return names.contains(name);
    }

    // From here on, follow nothing: every element stays open, every row and
    // cell joins one table as wide as all cells.
    void loosen()
    {
        if (!m_exact)
            return;
        m_exact = false;
        for (const Table &table : m_tables) {
            m_looseRows += table.rows;
            m_looseColumns += table.widest + table.spanning;
        }
        m_openSince = qint64(m_open.size());
        m_open.clear();
        m_tables.clear();
    }

    // The nearest open element named `name`, or -1.
    int nearest(const QString &name) const
    {
        for (int i = int(m_open.size()) - 1; i >= 0; --i) {
            if (m_open[size_t(i)].name == name)
                return i;
        }
        return -1;
    }
    int nearestTable() const
    {
        for (int i = int(m_open.size()) - 1; i >= 0; --i) {
            if (m_open[size_t(i)].table >= 0)
                return i;
        }
        return -1;
    }
    void pop()
    {
        const Open &last = m_open.back();
        if (last.table >= 0) {
            gridCells += m_tables[size_t(last.table)].cells();
            m_tables[size_t(last.table)] = Table();
        }
        m_open.pop_back();
    }
    void popAbove(int index)
    {
        while (int(m_open.size()) > index + 1)
            pop();
    }
    void push(const QString &name)
    {
        Open element{name, -1};
        if (name == QLatin1String("table")) {
            element.table = int(m_tables.size());
            m_tables.push_back(Table());
        }
        m_open.push_back(element);
    }

    void close(const QString &name)
    {
        if (!m_exact)
            return;
        const int index = nearest(name);
        if (index >= 0) {
            steps += qint64(m_open.size()) - index;
            popAbove(index - 1);
        }
    }

    void open(const QString &name, bool closed, int colspan, int rowspan)
    {
        const bool cell = name == QLatin1String("td") || name == QLatin1String("th");
        const bool row = name == QLatin1String("tr");
        if (!m_exact) {
            if (cell || row)
                ++m_looseRows;
            if (cell)
                m_looseColumns += colspan;
            if (!isLeaf(name))
                ++m_openSince;
            return;
        }
        if ((name == QLatin1String("style") && styleSheetMayDisplay()) || name == QLatin1String("link") ||
            name == QLatin1String("dd") || name == QLatin1String("dt") || name.isEmpty() ||
            (closed && !isLeaf(name))) {
            loosen();
            open(name, false, colspan, rowspan);
            return;
        }
        if (isLeaf(name))
            return;
        if (name == QLatin1String("td")) {
            if (nearest(QStringLiteral("tr")) < 0) {
                push(QStringLiteral("table"));
                push(QStringLiteral("tr"));
                startRow();
            }
        } else if (row) {
            if (nearestTable() < 0)
                push(QStringLiteral("table"));
        }
        if (name == QLatin1String("p"))
            closeParagraph();
        if ((name == QLatin1String("p") || name == QLatin1String("li")) && !m_open.empty() &&
            m_open.back().name == name)
            pop();
        if (cell)
            popAbove(nearest(QStringLiteral("tr")));
        else if (row || name == QLatin1String("thead") || name == QLatin1String("tbody") ||
                 name == QLatin1String("tfoot") || name == QLatin1String("caption"))
            popAbove(nearestTableOrSection(row));
        push(name);
        if (row)
            startRow();
        else if (cell)
            addCell(colspan, rowspan);
    }

    // A style sheet runs to the next tag (the parser reads its text up to
    // there); one that sets how elements display may change how they nest.
    bool styleSheetMayDisplay() const
    {
        const qsizetype end = m_text.indexOf(QLatin1Char('<'), m_pos);
        return mayDisplay(QStringView(m_text).mid(m_pos, end < 0 ? m_size - m_pos : end - m_pos));
    }
    // Style that names display, spelt plainly or with CSS escapes.
    static bool mayDisplay(QStringView css)
    {
        if (!css.contains(QLatin1Char('\\')))
            return css.contains(QLatin1String("display"), Qt::CaseInsensitive);
        QString plain;
        for (qsizetype i = 0; i < css.size(); ++i) {
            if (css[i] != QLatin1Char('\\') || i + 1 >= css.size()) {
                plain += css[i];
                continue;
            }
            qsizetype end = i + 1;
            while (end < css.size() && end < i + 7 && isHexDigit(css[end]))
                ++end;
            if (end == i + 1) {
                plain += css[++i];
                continue;
            }
            const char32_t code = css.mid(i + 1, end - i - 1).toUInt(nullptr, 16);
            plain += code < 0x10000 ? QChar(char16_t(code)) : QChar::ReplacementCharacter;
            i = end < css.size() && css[end].isSpace() ? end : end - 1;
        }
        return plain.contains(QLatin1String("display"), Qt::CaseInsensitive);
    }
    static bool isHexDigit(QChar c)
    {
        const char16_t u = c.unicode() | 0x20;
        return (c >= u'0' && c <= u'9') || (u >= u'a' && u <= u'f');
    }

    int nearestTableOrSection(bool row) const
    {
        for (int i = int(m_open.size()) - 1; i >= 0; --i) {
            const QString &name = m_open[size_t(i)].name;
            if (m_open[size_t(i)].table >= 0 ||
                (row && (name == QLatin1String("thead") || name == QLatin1String("tbody") ||
                         name == QLatin1String("tfoot"))))
                return i;
        }
        return -1;
    }

    // A new paragraph closes the one it is in, with the inline elements
    // between them; anything else between keeps it open. An element not
    // known to be inline ends following the markup exactly.
    void closeParagraph()
    {
        if (nearest(QStringLiteral("p")) < 0)
            return;
        for (int i = int(m_open.size()) - 1; i >= 0; --i) {
            const QString &name = m_open[size_t(i)].name;
            if (name == QLatin1String("p")) {
                popAbove(i);
                return;
            }
            if (!isInline(name)) {
                if (!isBlock(name))
                    loosen();
                return;
            }
        }
    }
    static bool isBlock(const QString &name)
    {
        static const QStringList names{QStringLiteral("div"),        QStringLiteral("td"),
                                       QStringLiteral("th"),         QStringLiteral("li"),
                                       QStringLiteral("ul"),         QStringLiteral("ol"),
                                       QStringLiteral("blockquote"), QStringLiteral("center")};
        return names.contains(name);
    }

    Table *rowTable()
    {
        const int index = nearestTable();
        return index < 0 ? nullptr : &m_tables[size_t(m_open[size_t(index)].table)];
    }
    void startRow()
    {
        if (Table *table = rowTable()) {
            ++table->rows;
            table->row = 0;
        }
    }
    void addCell(int colspan, int rowspan)
    {
        if (Table *table = rowTable()) {
            table->row += colspan;
            table->widest = qMax(table->widest, table->row);
            if (rowspan > 1)
                table->spanning += colspan;
        }
    }
};

} // namespace

WTextBounds WTextBounds::measure(const QString &text, bool markup)
{
    WTextBounds bounds;
    if (markup)
        bounds.measureDocument(text);
    else
        bounds.measurePlain(text);
    bounds.decide();
    return bounds;
}

WTextBounds WTextBounds::measure(const QString &text)
{
    return measure(text, text.contains(QLatin1Char('<')));
}

void WTextBounds::measurePlain(const QString &text)
{
    m_characters = text.size();
    // Beyond the bound the text is refused by its characters alone.
    m_work = m_characters > MaxCharacters ? m_characters : lineWork(text);
}

void WTextBounds::measureDocument(const QString &text)
{
    if (text.size() > MaxSourceCharacters) {
        m_refusal =
            QStringLiteral("the text holds more than %1 characters of markup").arg(MaxSourceCharacters);
        m_characters = m_work = text.size();
        return;
    }
    // What the parser would do is bounded before it runs: its own time, and
    // the cells it would build.
    const MarkupScan scan(text);
    m_work = scan.parseWork();
    if (m_work > MaxLayoutWork) {
        m_refusal = QStringLiteral("the text would take too long to read as markup (%1 units of work, at "
                                   "most %2: its elements nest too deep)")
                        .arg(m_work)
                        .arg(MaxLayoutWork);
        m_characters = text.size();
        return;
    }
    if (scan.gridCells * GridCellWork > MaxLayoutWork) {
        m_refusal = QStringLiteral("the text would build tables of too many cells (up to %1, at most %2)")
                        .arg(scan.gridCells)
                        .arg(MaxLayoutWork / GridCellWork);
        m_cells = scan.gridCells;
        m_characters = text.size();
        m_work += scan.gridCells * GridCellWork;
        return;
    }
    MeasuredDocument document;
    document.setHtml(text);
    // Frames nest no deeper than the text has tags, and the walk stops past
    // the bound.
    struct Walk
    {
        WTextBounds &bounds;
        qreal spacing = 0;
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
                    const QTextBlock block = it.currentBlock();
                    bounds.m_characters += block.length();
                    bounds.m_work += atDepth(lineWork(block.text()) + largeGlyphWork(block) + 1, depth);
                }
            }
        }
    };
    Walk walk{*this};
    walk.frame(document.rootFrame(), 0);
    if (walk.spacing > MaxSpacing)
        m_refusal =
            QStringLiteral("the text spaces its tables or frames by more than %1 pixels").arg(MaxSpacing);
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
