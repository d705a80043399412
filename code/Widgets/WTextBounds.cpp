#include "Widgets/WTextBounds.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

namespace {

// A cell costs about as much as 32 characters at its table's depth.
constexpr qint64 CellWork = 32;
// A parsed tag costs about 8 characters' layout, and each tag about 1/16 of
// one more for every tag it may sit inside.
constexpr qint64 TagWork = 8;
constexpr qint64 TagNesting = 16;
// A line that switches writing direction n times costs about n * n / 16
// characters more; a run of n combining marks about n * n / 64.
constexpr qint64 DirectionRunShare = 16;
constexpr qint64 MarkRunShare = 64;

// The document a rich text item would build, read without loading anything
// it names: measuring must not read a file or decode a picture.
class MeasuredDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// The layout work of one line of text as it stands, beyond nesting.
qint64 lineWork(QStringView line)
{
    qint64 directionRuns = 0;
    qint64 markRuns = 0;
    qint64 marks = 0;
    int strong = -1; // 0 left to right, 1 right to left, -1 none yet
    for (const QChar c : line) {
        // Most texts are ASCII: no mark, and only letters take a side.
        if (c.unicode() < 0x80) {
            markRuns += marks * marks;
            marks = 0;
            const char16_t u = c.unicode() | 0x20;
            if (u >= u'a' && u <= u'z' && strong != 0) {
                ++directionRuns;
                strong = 0;
            }
            continue;
        }
        if (c.isMark()) {
            ++marks;
            continue;
        }
        markRuns += marks * marks;
        marks = 0;
        const QChar::Direction direction = c.direction();
        const int side = direction == QChar::DirL                                ? 0
                         : direction == QChar::DirR || direction == QChar::DirAL ? 1
                                                                                 : -1;
        if (side >= 0 && side != strong) {
            ++directionRuns;
            strong = side;
        }
    }
    markRuns += marks * marks;
    return line.size() + directionRuns * directionRuns / DirectionRunShare + markRuns / MarkRunShare;
}

// `work` at `depth` frames: about twice as much for every frame around it.
qint64 atDepth(qint64 work, int depth)
{
    return work << qMin(depth, WTextBounds::MaxNestedFrames + 1);
}

qsizetype tagsOf(const QString &text)
{
    return text.count(QLatin1Char('<'));
}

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
    const qsizetype tags = tagsOf(text);
    if (text.size() > MaxSourceCharacters) {
        m_refusal =
            QStringLiteral("the text holds more than %1 characters of markup").arg(MaxSourceCharacters);
        m_characters = m_work = text.size();
        return;
    }
    if (tags > MaxTags) {
        m_refusal = QStringLiteral("the text holds more than %1 tags").arg(MaxTags);
        m_characters = m_work = text.size();
        return;
    }
    MeasuredDocument document;
    document.setHtml(text);
    m_work = tags * (TagWork + tags / TagNesting);
    // Frames nest no deeper than the text has tags: the walk's depth is
    // bounded by MaxTags.
    struct Walk
    {
        WTextBounds &bounds;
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
            for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
                if (QTextFrame *child = it.currentFrame()) {
                    this->frame(child, depth + 1);
                } else {
                    const QTextBlock block = it.currentBlock();
                    bounds.m_characters += block.length();
                    bounds.m_work += atDepth(lineWork(block.text()) + 1, depth);
                }
            }
        }
    };
    Walk{*this}.frame(document.rootFrame(), 0);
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
