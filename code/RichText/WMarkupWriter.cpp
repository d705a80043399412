#include "RichText/WMarkupWriter.h"

#include "RichText/WMarkupRules.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Qt's space between a table's cells when the table gives none.
constexpr qreal DefaultCellSpacing = 2;

bool isLengthAttribute(const QString &element, const QString &name)
{
    for (const WMarkupRules::Attribute &attribute : WMarkupRules::Attributes) {
        if (attribute.value == WMarkupRules::Value::Length && name == attribute.name &&
            (element == attribute.element || attribute.element == QLatin1String("*")))
            return true;
    }
    return false;
}

// `length` pixels at `lengths`, in whole pixels, as Qt draws a picture's
// sides (a table laid out at fractions of a pixel can run its borders into
// one another): a length given stays at least one pixel; no length beyond
// the bound of one.
qreal scaledPixels(qreal length, const WMarkupWriter::Lengths &lengths)
{
    qreal pixels = std::round(length * lengths.scale);
    if (pixels == 0 && length != 0)
        pixels = length > 0 ? 1 : -1;
    return qBound<qreal>(-WMarkupRules::MaxLength, pixels, WMarkupRules::MaxLength);
}

QString number(qreal value)
{
    return QString::number(value, 'g', 8);
}

// How a property's lengths are scaled.
enum class Scaled {
    No,
    // Lengths in pixels or points, and bare numbers (pixels for Qt).
    Lengths,
    // Only lengths with a unit: a bare number is a proportion.
    WithUnit,
    // A font size: pixels are whole pixels for Qt.
    FontSize,
    // The font shorthand: its size and line height, with their units.
    Font
};

Scaled scaledOf(QStringView property)
{
    if (property == QLatin1String("font-size"))
        return Scaled::FontSize;
    if (property == QLatin1String("font"))
        return Scaled::Font;
    if (property == QLatin1String("line-height"))
        return Scaled::WithUnit;
    for (const char *prefix : {"margin", "padding", "border", "width", "height", "text-indent",
                               "word-spacing", "letter-spacing"}) {
        if (property.startsWith(QLatin1String(prefix)))
            return property.endsWith(QLatin1String("color")) || property.endsWith(QLatin1String("style")) ||
                           property == QLatin1String("border-collapse")
                       ? Scaled::No
                       : Scaled::Lengths;
    }
    return Scaled::No;
}

// One word of a value (a number with its unit, or anything else) at
// `lengths`, as `how` scales it.
QString scaledWord(QStringView word, Scaled how, const WMarkupWriter::Lengths &lengths)
{
    static const QRegularExpression numberWithUnit(
        QStringLiteral("^([-+]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))([a-zA-Z%]*)$"));
    const QRegularExpressionMatch match = numberWithUnit.match(word);
    if (!match.hasMatch())
        return word.toString();
    const qreal value = match.capturedView(1).toDouble();
    const QString unit = match.captured(2).toLower();
    const bool bare = unit.isEmpty();
    if (unit == QLatin1String("pt"))
        return number(
                   qBound<qreal>(-WMarkupRules::MaxLength, value * lengths.scale, WMarkupRules::MaxLength)) +
               match.captured(2);
    if (!(unit == QLatin1String("px") || (bare && how == Scaled::Lengths)))
        return word.toString();
    // Qt reads a font's pixel size as a whole number.
    if (how == Scaled::FontSize || how == Scaled::Font)
        return QString::number(qMax(1, qRound(qMin<qreal>(value * lengths.scale, WMarkupRules::MaxLength)))) +
               match.captured(2);
    return number(scaledPixels(value, lengths)) + match.captured(2);
}

// A kept value with its lengths at `lengths`: the words outside brackets
// (a colour function's numbers are no lengths).
QString scaledValue(QStringView value, Scaled how, const WMarkupWriter::Lengths &lengths)
{
    QString written;
    int depth = 0;
    qsizetype wordStart = -1;
    bool sizeSeen = false;
    const auto flush = [&](qsizetype end) {
        if (wordStart < 0)
            return;
        const QStringView word = value.mid(wordStart, end - wordStart);
        wordStart = -1;
        const bool isSize = !word.isEmpty() && (word[0].isDigit() || word[0] == u'.');
        // The font shorthand's words before its size are its style and
        // weight, those after it its families.
        if (how == Scaled::Font && (!isSize || sizeSeen)) {
            written += word;
            return;
        }
        sizeSeen = sizeSeen || isSize;
        QStringList parts;
        for (const QStringView part : word.split(QLatin1Char('/')))
            parts << scaledWord(part, parts.isEmpty() ? how : Scaled::WithUnit, lengths);
        written += parts.join(QLatin1Char('/'));
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (depth == 0 && (c.isSpace() || c == u',' || c == u'(' || c == u')')) {
            flush(i);
        } else if (depth == 0 && wordStart < 0) {
            wordStart = i;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        if (depth > 0 || c.isSpace() || c == u',' || c == u'(' || c == u')')
            written += c;
    }
    flush(value.size());
    return written;
}

} // namespace

int WMarkupWriter::pictureSide(qreal side, qreal scale)
{
    if (!(side > 0))
        return 0;
    return qBound(1, qRound(qMin<qreal>(side * scale, WMarkupRules::MaxLength)), WMarkupRules::MaxLength);
}

QString WMarkupWriter::scaledStyle(QStringView kept, const Lengths &lengths)
{
    if (lengths.isIdentity())
        return kept.toString();
    // Declarations as WMarkupStyle writes them: "name:value;", in rules
    // after a simple selector.
    static const QRegularExpression declaration(QStringLiteral("([a-z-]+):([^;{}]*);"));
    QString written;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator declarations = declaration.globalMatch(kept);
    while (declarations.hasNext()) {
        const QRegularExpressionMatch match = declarations.next();
        const Scaled how = scaledOf(match.capturedView(1));
        if (how == Scaled::No)
            continue;
        written += kept.mid(copied, match.capturedStart(2) - copied);
        written += scaledValue(match.capturedView(2), how, lengths);
        copied = match.capturedEnd(2);
    }
    written += kept.mid(copied);
    return written;
}

QString WMarkupWriter::write(const WMarkupTree &tree)
{
    return write(tree, Lengths());
}

QString WMarkupWriter::write(const WMarkupTree &tree, const Lengths &lengths)
{
    QString markup;
    if (tree.isEditorText())
        markup += QLatin1String("<meta name=\"qrichtext\" content=\"1\" />");
    if (!tree.styleSheet().isEmpty())
        markup += QLatin1String("<style type=\"text/css\">\n") + scaledStyle(tree.styleSheet(), lengths) +
                  QLatin1String("</style>");
    // Depth first, without recursion: an element's index and its next
    // child.
    std::vector<std::pair<int, size_t>> path{{WMarkupTree::Root, 0}};
    while (!path.empty()) {
        auto &[index, next] = path.back();
        const WMarkupTree::Node &node = tree.node(index);
        if (next < node.children.size()) {
            const int child = node.children[next++];
            const WMarkupTree::Node &childNode = tree.node(child);
            if (childNode.name.isEmpty()) {
                writeText(markup, childNode.text);
            } else {
                open(markup, childNode, lengths);
                if (!isVoid(childNode.name))
                    path.emplace_back(child, 0);
            }
            continue;
        }
        if (index != WMarkupTree::Root)
            markup += QLatin1String("</") + node.name + QLatin1Char('>');
        path.pop_back();
    }
    return markup;
}

void WMarkupWriter::open(QString &markup, const WMarkupTree::Node &node, const Lengths &lengths)
{
    markup += QLatin1Char('<') + node.name;
    for (const auto &attribute : node.attributes) {
        markup += QLatin1Char(' ') + attribute.first + QLatin1String("=\"");
        markup += attributeValue(node.name, attribute, lengths).toHtmlEscaped() + QLatin1Char('"');
    }
    // Qt spaces a table's cells by 2 pixels unless it says otherwise: that
    // space follows the scale too.
    if (node.name == QLatin1String("table") && !lengths.isIdentity() &&
        std::none_of(node.attributes.cbegin(), node.attributes.cend(),
                     [](const auto &attribute) { return attribute.first == QLatin1String("cellspacing"); }))
        markup += QLatin1String(" cellspacing=\"") + number(scaledPixels(DefaultCellSpacing, lengths)) +
                  QLatin1Char('"');
    markup += isVoid(node.name) ? QLatin1String(" />") : QLatin1String(">");
}

QString WMarkupWriter::attributeValue(const QString &element, const std::pair<QString, QString> &attribute,
                                      const Lengths &lengths)
{
    const auto &[name, value] = attribute;
    if (lengths.isIdentity())
        return value;
    if (name == QLatin1String("style"))
        return scaledStyle(value, lengths);
    if (!isLengthAttribute(element, name) || value.endsWith(QLatin1Char('%')))
        return value;
    bool ok = false;
    const qreal length = value.toDouble(&ok);
    if (!ok)
        return value;
    if (element == QLatin1String("img"))
        return QString::number(pictureSide(length, lengths.scale));
    return number(scaledPixels(length, lengths));
}

void WMarkupWriter::writeText(QString &markup, const QString &text)
{
    for (const QChar c : text) {
        if (c == u'<')
            markup += QLatin1String("&lt;");
        else if (c == u'>')
            markup += QLatin1String("&gt;");
        else if (c == u'&')
            markup += QLatin1String("&amp;");
        else
            markup += c;
    }
}

bool WMarkupWriter::isVoid(const QString &name)
{
    return name == QLatin1String("br") || name == QLatin1String("img") || name == QLatin1String("hr");
}
