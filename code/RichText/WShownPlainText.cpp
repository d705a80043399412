#include "RichText/WShownPlainText.h"

#include "RichText/WTextBounds.h"

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace {

bool breaksLine(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// A title's document, read without loading anything it names.
class TitleDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

QString WShownPlainText::shown(const QString &text, const QLoggingCategory &category, const char *where)
{
    const QString refusal = WTextBounds::measure(text, false).refusal();
    if (refusal.isEmpty())
        return text;
    qCWarning(category).noquote() << QLatin1String(where) + QLatin1Char(':') << refusal
                                  << "- shown shortened";
    return WTextBounds::shortenedPlainText(text, false);
}

QString WShownPlainText::oneLine(const QString &text, const QLoggingCategory &category, const char *where,
                                 int characters)
{
    return cutToLine(shown(text, category, where), characters);
}

QString WShownPlainText::oneLineOfMarkup(const QString &markup)
{
    // Read as it is shown, within the bounds of a shown text; a document's
    // plain text keeps its table cells apart (a fragment's glues them).
    const WTextBounds bounds = WTextBounds::measure(markup, true);
    if (!bounds.refusal().isEmpty())
        return cutToLine(WTextBounds::shortenedPlainText(markup, true), LineCharacters);
    TitleDocument document;
    document.setHtml(bounds.shown());
    QString plain = document.toPlainText();
    while (!plain.isEmpty() && isLineBreak(plain.front()))
        plain.remove(0, 1);
    while (!plain.isEmpty() && isLineBreak(plain.back()))
        plain.chop(1);
    return cutToLine(plain, LineCharacters);
}

QString WShownPlainText::cutToLine(const QString &text, int characters)
{
    const qsizetype kept = std::max(1, characters);
    QString line = text.left(kept);
    // Never half a surrogate pair at the cut.
    if (line.size() < text.size() && line.back().isHighSurrogate())
        line.chop(1);
    for (QChar &c : line) {
        if (breaksLine(c))
            c = QLatin1Char(' ');
    }
    if (line.size() < text.size())
        line += QChar(0x2026);
    return line;
}
