#include "RichText/WMarkupReader.h"

#include "RichText/WMarkupStyle.h"

#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// How an element of the subsets nests.
enum class Kind { Inline, Block, Paragraph, List, ListItem, Void, Table, Row, Cell, Body };

// What an attribute's value may be.
enum class Value { Colour, Span, Length, FontSize, Word, Text, Source, ClassName, Style };

struct Element
{
    QLatin1String name;
    Kind kind;
    bool styled; // also in Qt Quick's styled text
};

const Element *elementNamed(const QString &name, WMarkupTree::Subset subset)
{
    static const Element elements[] = {
        {QLatin1String("b"), Kind::Inline, true},          {QLatin1String("i"), Kind::Inline, true},
        {QLatin1String("u"), Kind::Inline, true},          {QLatin1String("s"), Kind::Inline, true},
        {QLatin1String("strong"), Kind::Inline, true},     {QLatin1String("em"), Kind::Inline, true},
        {QLatin1String("sub"), Kind::Inline, true},        {QLatin1String("sup"), Kind::Inline, true},
        {QLatin1String("font"), Kind::Inline, true},       {QLatin1String("a"), Kind::Inline, true},
        {QLatin1String("span"), Kind::Inline, false},      {QLatin1String("br"), Kind::Void, true},
        {QLatin1String("img"), Kind::Void, true},          {QLatin1String("hr"), Kind::Void, false},
        {QLatin1String("p"), Kind::Paragraph, true},       {QLatin1String("h1"), Kind::Block, true},
        {QLatin1String("h2"), Kind::Block, true},          {QLatin1String("h3"), Kind::Block, true},
        {QLatin1String("h4"), Kind::Block, true},          {QLatin1String("h5"), Kind::Block, true},
        {QLatin1String("h6"), Kind::Block, true},          {QLatin1String("pre"), Kind::Block, true},
        {QLatin1String("div"), Kind::Block, false},        {QLatin1String("center"), Kind::Block, false},
        {QLatin1String("blockquote"), Kind::Block, false}, {QLatin1String("ul"), Kind::List, true},
        {QLatin1String("ol"), Kind::List, true},           {QLatin1String("li"), Kind::ListItem, true},
        {QLatin1String("table"), Kind::Table, false},      {QLatin1String("tr"), Kind::Row, false},
        {QLatin1String("td"), Kind::Cell, false},          {QLatin1String("th"), Kind::Cell, false},
        {QLatin1String("body"), Kind::Body, false},
    };
    for (const Element &element : elements) {
        if (name == element.name)
            return subset == WMarkupTree::Rich || element.styled ? &element : nullptr;
    }
    return nullptr;
}

// The attributes an element keeps, and what each may hold.
std::optional<Value> attributeValue(const QString &element, const QString &name, WMarkupTree::Subset subset)
{
    const auto is = [&element](const char *other) { return element == QLatin1String(other); };
    const bool cell = is("td") || is("th");
    if (is("font")) {
        if (name == QLatin1String("color"))
            return Value::Colour;
        if (name == QLatin1String("size"))
            return Value::FontSize;
        if (name == QLatin1String("face"))
            return Value::Text;
    }
    if (is("a") && (name == QLatin1String("href") || name == QLatin1String("name")))
        return Value::Text;
    if (is("img")) {
        if (name == QLatin1String("src"))
            return Value::Source;
        if (name == QLatin1String("width") || name == QLatin1String("height"))
            return Value::Length;
        if (name == QLatin1String("align"))
            return Value::Word;
    }
    if ((is("ul") || is("ol")) && name == QLatin1String("type"))
        return Value::Word;
    if (subset == WMarkupTree::Styled)
        return std::nullopt;
    if (name == QLatin1String("style"))
        return Value::Style;
    if (name == QLatin1String("class"))
        return Value::ClassName;
    if (name == QLatin1String("dir") || name == QLatin1String("align"))
        return Value::Word;
    if (cell && (name == QLatin1String("colspan") || name == QLatin1String("rowspan")))
        return Value::Span;
    if ((cell || is("table")) && (name == QLatin1String("width") || name == QLatin1String("bgcolor")))
        return name == QLatin1String("width") ? Value::Length : Value::Colour;
    if (cell && name == QLatin1String("valign"))
        return Value::Word;
    if (is("table") && (name == QLatin1String("border") || name == QLatin1String("cellspacing") ||
                        name == QLatin1String("cellpadding")))
        return Value::Length;
    if (is("body") && name == QLatin1String("bgcolor"))
        return Value::Colour;
    if (is("hr") && name == QLatin1String("width"))
        return Value::Length;
    return std::nullopt;
}

bool isLocalSource(const QString &source)
{
    const QString trimmed = source.trimmed();
    const QUrl url(trimmed);
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return !trimmed.startsWith(QLatin1String("//"));
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("data");
}

bool isWord(const QString &value, qsizetype most)
{
    if (value.isEmpty() || value.size() > most)
        return false;
    for (const QChar c : value) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_' && c != u'#')
            return false;
    }
    return true;
}

// `value` as an attribute of `kind` keeps it, bounded; empty when it is
// not kept.
QString keptValue(Value kind, const QString &value)
{
    switch (kind) {
    case Value::Colour:
        return isWord(value.trimmed(), 32) ? value.trimmed() : QString();
    case Value::Span:
        return WMarkupStyle::boundedNumber(value, WMarkupReader::MaxSpan).remove(QLatin1Char('%'));
    case Value::Length:
        return WMarkupStyle::boundedNumber(value, WMarkupStyle::MaxLength);
    case Value::FontSize: {
        const QString trimmed = value.trimmed();
        bool ok = false;
        const int size = trimmed.toInt(&ok);
        if (!ok)
            return QString();
        const QString bounded = QString::number(qBound(-7, size, 7));
        return trimmed.startsWith(QLatin1Char('+')) ? QLatin1Char('+') + bounded : bounded;
    }
    case Value::Word:
        return isWord(value.trimmed(), 16) ? value.trimmed().toLower() : QString();
    case Value::ClassName:
        return isWord(value.trimmed(), 64) ? value.trimmed() : QString();
    case Value::Text:
        return value.left(4096);
    case Value::Source:
        return isLocalSource(value) ? value : QString();
    case Value::Style:
        // As a style element's text, read no further than its bound.
        return WMarkupStyle::declarations(QStringView(value).left(WMarkupReader::MaxStyleCharacters));
    }
    return QString();
}

struct NamedCharacter
{
    const char *name;
    char16_t code;
};

const QHash<QString, char16_t> &namedCharacters()
{
    static const NamedCharacter table[] = {
        {"AElig", 0x00c6},  {"Aacute", 0x00c1},  {"Acirc", 0x00c2},   {"Agrave", 0x00c0},  {"Alpha", 0x0391},
        {"Aring", 0x00c5},  {"Atilde", 0x00c3},  {"Auml", 0x00c4},    {"Beta", 0x0392},    {"Ccedil", 0x00c7},
        {"Chi", 0x03a7},    {"Dagger", 0x2021},  {"Delta", 0x0394},   {"ETH", 0x00d0},     {"Eacute", 0x00c9},
        {"Ecirc", 0x00ca},  {"Egrave", 0x00c8},  {"Epsilon", 0x0395}, {"Eta", 0x0397},     {"Euml", 0x00cb},
        {"Gamma", 0x0393},  {"Iacute", 0x00cd},  {"Icirc", 0x00ce},   {"Igrave", 0x00cc},  {"Iota", 0x0399},
        {"Iuml", 0x00cf},   {"Kappa", 0x039a},   {"Lambda", 0x039b},  {"Mu", 0x039c},      {"Ntilde", 0x00d1},
        {"Nu", 0x039d},     {"OElig", 0x0152},   {"Oacute", 0x00d3},  {"Ocirc", 0x00d4},   {"Ograve", 0x00d2},
        {"Omega", 0x03a9},  {"Omicron", 0x039f}, {"Oslash", 0x00d8},  {"Otilde", 0x00d5},  {"Ouml", 0x00d6},
        {"Phi", 0x03a6},    {"Pi", 0x03a0},      {"Prime", 0x2033},   {"Psi", 0x03a8},     {"Rho", 0x03a1},
        {"Scaron", 0x0160}, {"Sigma", 0x03a3},   {"THORN", 0x00de},   {"Tau", 0x03a4},     {"Theta", 0x0398},
        {"Uacute", 0x00da}, {"Ucirc", 0x00db},   {"Ugrave", 0x00d9},  {"Upsilon", 0x03a5}, {"Uuml", 0x00dc},
        {"Xi", 0x039e},     {"Yacute", 0x00dd},  {"Yuml", 0x0178},    {"Zeta", 0x0396},    {"aacute", 0x00e1},
        {"acirc", 0x00e2},  {"acute", 0x00b4},   {"aelig", 0x00e6},   {"agrave", 0x00e0},  {"alpha", 0x03b1},
        {"amp", 0x0026},    {"apos", 0x0027},    {"aring", 0x00e5},   {"asymp", 0x2248},   {"atilde", 0x00e3},
        {"auml", 0x00e4},   {"bdquo", 0x201e},   {"beta", 0x03b2},    {"brvbar", 0x00a6},  {"bull", 0x2022},
        {"ccedil", 0x00e7}, {"cedil", 0x00b8},   {"cent", 0x00a2},    {"chi", 0x03c7},     {"circ", 0x02c6},
        {"copy", 0x00a9},   {"curren", 0x00a4},  {"dagger", 0x2020},  {"darr", 0x2193},    {"deg", 0x00b0},
        {"delta", 0x03b4},  {"divide", 0x00f7},  {"eacute", 0x00e9},  {"ecirc", 0x00ea},   {"egrave", 0x00e8},
        {"emsp", 0x2003},   {"ensp", 0x2002},    {"epsilon", 0x03b5}, {"eta", 0x03b7},     {"eth", 0x00f0},
        {"euml", 0x00eb},   {"euro", 0x20ac},    {"fnof", 0x0192},    {"frac12", 0x00bd},  {"frac14", 0x00bc},
        {"frac34", 0x00be}, {"gamma", 0x03b3},   {"ge", 0x2265},      {"gt", 0x003e},      {"harr", 0x2194},
        {"hellip", 0x2026}, {"iacute", 0x00ed},  {"icirc", 0x00ee},   {"iexcl", 0x00a1},   {"igrave", 0x00ec},
        {"infin", 0x221e},  {"iota", 0x03b9},    {"iquest", 0x00bf},  {"iuml", 0x00ef},    {"kappa", 0x03ba},
        {"lambda", 0x03bb}, {"laquo", 0x00ab},   {"larr", 0x2190},    {"ldquo", 0x201c},   {"le", 0x2264},
        {"lrm", 0x200e},    {"lsaquo", 0x2039},  {"lsquo", 0x2018},   {"lt", 0x003c},      {"macr", 0x00af},
        {"mdash", 0x2014},  {"micro", 0x00b5},   {"middot", 0x00b7},  {"minus", 0x2212},   {"mu", 0x03bc},
        {"nbsp", 0x00a0},   {"ndash", 0x2013},   {"ne", 0x2260},      {"not", 0x00ac},     {"ntilde", 0x00f1},
        {"nu", 0x03bd},     {"oacute", 0x00f3},  {"ocirc", 0x00f4},   {"oelig", 0x0153},   {"ograve", 0x00f2},
        {"omega", 0x03c9},  {"omicron", 0x03bf}, {"ordf", 0x00aa},    {"ordm", 0x00ba},    {"oslash", 0x00f8},
        {"otilde", 0x00f5}, {"ouml", 0x00f6},    {"para", 0x00b6},    {"permil", 0x2030},  {"phi", 0x03c6},
        {"pi", 0x03c0},     {"plusmn", 0x00b1},  {"pound", 0x00a3},   {"prime", 0x2032},   {"psi", 0x03c8},
        {"quot", 0x0022},   {"raquo", 0x00bb},   {"rarr", 0x2192},    {"rdquo", 0x201d},   {"reg", 0x00ae},
        {"rho", 0x03c1},    {"rlm", 0x200f},     {"rsaquo", 0x203a},  {"rsquo", 0x2019},   {"sbquo", 0x201a},
        {"scaron", 0x0161}, {"sect", 0x00a7},    {"shy", 0x00ad},     {"sigma", 0x03c3},   {"sigmaf", 0x03c2},
        {"sup1", 0x00b9},   {"sup2", 0x00b2},    {"sup3", 0x00b3},    {"szlig", 0x00df},   {"tau", 0x03c4},
        {"theta", 0x03b8},  {"thinsp", 0x2009},  {"thorn", 0x00fe},   {"tilde", 0x02dc},   {"times", 0x00d7},
        {"trade", 0x2122},  {"uacute", 0x00fa},  {"uarr", 0x2191},    {"ucirc", 0x00fb},   {"ugrave", 0x00f9},
        {"uml", 0x00a8},    {"upsilon", 0x03c5}, {"uuml", 0x00fc},    {"xi", 0x03be},      {"yacute", 0x00fd},
        {"yen", 0x00a5},    {"yuml", 0x00ff},    {"zeta", 0x03b6},    {"zwj", 0x200d},     {"zwnj", 0x200c}};
    static const QHash<QString, char16_t> named = [] {
        QHash<QString, char16_t> map;
        for (const NamedCharacter &entry : table)
            map.insert(QLatin1String(entry.name), entry.code);
        return map;
    }();
    return named;
}

// The character a reference's name ("#65", "#x41", "amp") stands for.
std::optional<QString> referencedCharacter(QStringView name)
{
    if (name.startsWith(QLatin1Char('#'))) {
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const QStringView digits = name.mid(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        bool ok = false;
        char32_t code = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return std::nullopt;
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = QChar::ReplacementCharacter;
        return QString::fromUcs4(&code, 1);
    }
    const auto found = namedCharacters().constFind(name.toString());
    if (found == namedCharacters().constEnd())
        return std::nullopt;
    return QString(QChar(found.value()));
}

bool isReferenceCharacter(QChar c)
{
    return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'#';
}

// Elements read for what they hold or say, never kept as elements.
bool isReadAlone(const QString &name)
{
    return name == QLatin1String("style") || name == QLatin1String("script") ||
           name == QLatin1String("title") || name == QLatin1String("meta");
}

bool isImageWithoutSource(const QString &name, const QList<std::pair<QString, QString>> &attributes)
{
    return name == QLatin1String("img") &&
           std::none_of(attributes.cbegin(), attributes.cend(),
                        [](const auto &attribute) { return attribute.first == QLatin1String("src"); });
}

} // namespace

QString WMarkupReader::resolved(QStringView raw)
{
    qsizetype amp = raw.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return raw.toString();
    QString text;
    text.reserve(raw.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        qsizetype end = amp + 1;
        while (end < raw.size() && end - amp <= 32 && isReferenceCharacter(raw[end]))
            ++end;
        const std::optional<QString> character = referencedCharacter(raw.mid(amp + 1, end - amp - 1));
        if (character) {
            text += raw.mid(copied, amp - copied);
            text += *character;
            copied = end < raw.size() && raw[end] == u';' ? end + 1 : end;
        }
        amp = raw.indexOf(QLatin1Char('&'), qMax(end, amp + 1));
    }
    text += raw.mid(copied);
    return text;
}

WMarkupTree WMarkupReader::read(const QString &text, WMarkupTree::Subset subset, const Bounds &bounds)
{
    WMarkupReader reader(text, subset, bounds);
    reader.run();
    return std::move(reader.m_tree);
}

WMarkupReader::WMarkupReader(const QString &text, WMarkupTree::Subset subset, const Bounds &bounds)
    : m_text(text), m_size(text.size()), m_subset(subset), m_bounds(bounds)
{
}

void WMarkupReader::run()
{
    while (m_pos < m_size && !stopped()) {
        qsizetype next = m_text.indexOf(QLatin1Char('<'), m_pos);
        if (next < 0)
            next = m_size;
        if (next > m_pos)
            addText(QStringView(m_text).mid(m_pos, next - m_pos));
        m_pos = next;
        if (m_pos < m_size && !stopped())
            readMarkup();
    }
    while (!m_open.empty())
        pop();
    m_tree.setCells(m_doneCells);
    if (m_subset == WMarkupTree::Rich && !m_styleText.isEmpty())
        m_tree.setStyleSheet(WMarkupStyle::sheet(m_styleText));
}

void WMarkupReader::readMarkup()
{
    qsizetype at = m_pos + 1;
    while (at < m_size && m_text.at(at).isSpace())
        ++at;
    const QChar c = at < m_size ? m_text.at(at) : QChar();
    if (c == u'!' || c == u'?') {
        const bool comment = c == u'!' && QStringView(m_text).mid(at + 1, 2) == QLatin1String("--");
        const qsizetype end =
            comment ? m_text.indexOf(QLatin1String("-->"), at + 3) : m_text.indexOf(QLatin1Char('>'), at);
        m_pos = end < 0 ? m_size : end + (comment ? 3 : 1);
        return;
    }
    if (c == u'/') {
        ++at;
        const QString name = readName(at);
        const qsizetype end = m_text.indexOf(QLatin1Char('>'), at);
        m_pos = end < 0 ? m_size : end + 1;
        close(name);
        return;
    }
    if (!c.isLetter() && c != u'&') {
        // A '<' that starts no tag is a character of the text.
        addText(QStringView(m_text).mid(m_pos, 1));
        ++m_pos;
        return;
    }
    const QString name = readName(at);
    bool selfClosed = false;
    const bool kept = elementNamed(name, m_subset) || isReadAlone(name);
    // A dropped element's attributes are passed over unread.
    const Attributes attributes = kept ? readAttributes(at, selfClosed) : (skipAttributes(at), Attributes());
    m_pos = at;
    if (!kept)
        return;
    if (name == QLatin1String("style") || name == QLatin1String("script") || name == QLatin1String("title")) {
        if (!selfClosed)
            skipRawText(name);
        return;
    }
    if (name == QLatin1String("meta")) {
        readMeta(attributes);
        return;
    }
    open(name, attributes, selfClosed);
}

// Qt's rich text editor marks what it writes, and its parser then keeps the
// editor's empty paragraphs.
void WMarkupReader::readMeta(const Attributes &attributes)
{
    QString metaName;
    QString content;
    for (const auto &[key, value] : attributes) {
        if (key == QLatin1String("name"))
            metaName = value;
        else if (key == QLatin1String("content"))
            content = value;
    }
    if (metaName == QLatin1String("qrichtext") && content == QLatin1String("1"))
        m_tree.setEditorText(true);
}

QString WMarkupReader::readName(qsizetype &at) const
{
    const qsizetype start = at;
    while (at < m_size) {
        const QChar c = m_text.at(at);
        if (c.isSpace() || c == u'>' || c == u'/' || c == u'<' || c == u'=')
            break;
        ++at;
    }
    return resolved(QStringView(m_text).mid(start, at - start)).toLower();
}

QString WMarkupReader::readValue(qsizetype &at) const
{
    qsizetype start = at;
    qsizetype end = at;
    if (at < m_size && (m_text.at(at) == u'"' || m_text.at(at) == u'\'')) {
        const QChar quote = m_text.at(at);
        start = at + 1;
        end = m_text.indexOf(quote, start);
        if (end < 0)
            end = m_size;
        at = qMin(end + 1, m_size);
    } else {
        while (at < m_size && !m_text.at(at).isSpace() && m_text.at(at) != u'>')
            ++at;
        end = at;
    }
    return resolved(QStringView(m_text).mid(start, end - start));
}

WMarkupReader::Attributes WMarkupReader::readAttributes(qsizetype &at, bool &selfClosed) const
{
    Attributes attributes;
    while (at < m_size) {
        const QChar c = m_text.at(at);
        if (c == u'>') {
            ++at;
            break;
        }
        if (c == u'<')
            break;
        if (c == u'/' && at + 1 < m_size && m_text.at(at + 1) == u'>') {
            selfClosed = true;
            at += 2;
            break;
        }
        if (c.isSpace() || c == u'/') {
            ++at;
            continue;
        }
        if (c == u'=') {
            // A value without a name.
            ++at;
            while (at < m_size && m_text.at(at).isSpace())
                ++at;
            readValue(at);
            continue;
        }
        const QString key = readName(at);
        while (at < m_size && m_text.at(at).isSpace())
            ++at;
        QString value;
        if (at < m_size && m_text.at(at) == u'=') {
            ++at;
            while (at < m_size && m_text.at(at).isSpace())
                ++at;
            value = readValue(at);
        }
        if (attributes.size() < MaxAttributes)
            attributes.append({key, value});
    }
    return attributes;
}

void WMarkupReader::skipAttributes(qsizetype &at) const
{
    // Where readAttributes() would end the tag: values quoted after their
    // '=' may hold a '>'.
    while (at < m_size) {
        const QChar c = m_text.at(at);
        if (c == u'<')
            return;
        ++at;
        if (c == u'>')
            return;
        if (c != u'=')
            continue;
        while (at < m_size && m_text.at(at).isSpace())
            ++at;
        if (at < m_size && (m_text.at(at) == u'"' || m_text.at(at) == u'\'')) {
            const qsizetype end = m_text.indexOf(m_text.at(at), at + 1);
            at = end < 0 ? m_size : end + 1;
        }
    }
}

void WMarkupReader::skipRawText(const QString &name)
{
    const qsizetype end = m_text.indexOf(QLatin1String("</") + name, m_pos, Qt::CaseInsensitive);
    const qsizetype stop = end < 0 ? m_size : end;
    if (name == QLatin1String("style") && m_styleText.size() < MaxStyleCharacters)
        m_styleText +=
            QStringView(m_text).mid(m_pos, qMin<qsizetype>(stop - m_pos, MaxStyleCharacters)).toString() +
            QLatin1Char('\n');
    const qsizetype close = end < 0 ? -1 : m_text.indexOf(QLatin1Char('>'), end);
    m_pos = close < 0 ? m_size : close + 1;
}

void WMarkupReader::addText(QStringView raw)
{
    const QString text = resolved(raw);
    // Space between a table's rows and cells is no text of the table.
    if (!m_open.empty() &&
        (m_open.back().name == QLatin1String("table") || m_open.back().name == QLatin1String("tr")) &&
        text.trimmed().isEmpty())
        return;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space || !m_lastWasSpace)
            ++m_counted;
        m_lastWasSpace = space;
    }
    if (m_counted > m_bounds.characters || m_tree.characters() + text.size() > 16 * m_bounds.characters) {
        m_tree.setStop(WMarkupTree::Stop::Characters);
        return;
    }
    m_tree.appendText(parent(), text);
}

WMarkupReader::Attributes WMarkupReader::keptAttributes(const QString &name,
                                                        const Attributes &attributes) const
{
    Attributes kept;
    for (const auto &attribute : attributes) {
        const QString &key = attribute.first;
        const std::optional<Value> kind = attributeValue(name, key, m_subset);
        if (!kind || std::any_of(kept.cbegin(), kept.cend(), [&](const auto &k) { return k.first == key; }))
            continue;
        const QString bounded = keptValue(*kind, attribute.second);
        if (!bounded.isEmpty())
            kept.append({key, bounded});
    }
    return kept;
}

void WMarkupReader::open(const QString &name, const Attributes &attributes, bool selfClosed)
{
    const Element *element = elementNamed(name, m_subset);
    if (!element)
        return;
    const Attributes kept = keptAttributes(name, attributes);
    switch (element->kind) {
    case Kind::Void:
        if (isImageWithoutSource(name, kept))
            return;
        m_tree.addElement(parent(), name, kept);
        passedBounds();
        return;
    case Kind::Body:
        if (!m_open.empty())
            return;
        break;
    case Kind::Paragraph:
        closeInlineUpTo(name, false);
        break;
    case Kind::ListItem:
        closeInlineUpTo(name, true);
        break;
    case Kind::Row:
        // A row or cell outside a table makes one, as Qt's parser does.
        if (m_grids.empty())
            push(QStringLiteral("table"), {});
        popTo(m_grids.back().element + 1);
        break;
    case Kind::Cell:
        if (m_grids.empty())
            push(QStringLiteral("table"), {});
        if (!m_grids.back().rowOpen) {
            popTo(m_grids.back().element + 1);
            push(QStringLiteral("tr"), {});
        } else {
            // The open row stands just above its table.
            popTo(m_grids.back().element + 2);
        }
        break;
    default:
        break;
    }
    if (stopped())
        return;
    push(name, kept);
    if (element->kind == Kind::Cell)
        addCell(kept);
    if (selfClosed && !stopped())
        pop();
}

void WMarkupReader::close(const QString &name)
{
    if (m_openCount.value(name) <= 0)
        return;
    while (!m_open.empty()) {
        const bool found = m_open.back().name == name;
        pop();
        if (found)
            return;
    }
}

void WMarkupReader::push(const QString &name, const Attributes &attributes)
{
    const int node = m_tree.addElement(parent(), name, attributes);
    m_open.push_back({node, name});
    ++m_openCount[name];
    if (name == QLatin1String("table")) {
        Grid grid;
        grid.element = m_open.size() - 1;
        m_grids.push_back(std::move(grid));
    } else if (name == QLatin1String("tr")) {
        startRow();
    }
    passedBounds();
}

void WMarkupReader::pop()
{
    const Open &last = m_open.back();
    if (!m_grids.empty() && m_grids.back().element == m_open.size() - 1) {
        const Grid &grid = m_grids.back();
        const qint64 cells = grid.rows * grid.columns;
        m_openCells -= cells;
        m_doneCells += cells;
        m_grids.pop_back();
    } else if (last.name == QLatin1String("tr") && !m_grids.empty()) {
        m_grids.back().rowOpen = false;
    }
    --m_openCount[last.name];
    m_open.pop_back();
}

void WMarkupReader::popTo(size_t size)
{
    while (m_open.size() > size)
        pop();
}

// A new paragraph closes the one it is in, and a new list item the one of
// its list, with the inline elements above them; anything else between
// keeps them open.
void WMarkupReader::closeInlineUpTo(const QString &name, bool throughBlocks)
{
    if (m_openCount.value(name) <= 0)
        return;
    const size_t lowest = m_open.size() > MaxImpliedClose ? m_open.size() - MaxImpliedClose : 0;
    for (size_t i = m_open.size(); i-- > lowest;) {
        const QString &above = m_open[i].name;
        if (above == name) {
            popTo(i);
            return;
        }
        const Element *element = elementNamed(above, m_subset);
        const bool passable =
            element &&
            (element->kind == Kind::Inline ||
             (throughBlocks && (element->kind == Kind::Block || element->kind == Kind::Paragraph)));
        if (!passable)
            return;
    }
}

void WMarkupReader::startRow()
{
    Grid &grid = m_grids.back();
    ++grid.row;
    grid.column = 0;
    grid.rowOpen = true;
    setGridCells(grid, qMax(grid.rows, grid.row + 1), grid.columns);
}

void WMarkupReader::addCell(const Attributes &attributes)
{
    Grid &grid = m_grids.back();
    qint64 columnSpan = 1;
    qint64 rowSpan = 1;
    for (const auto &[key, value] : attributes) {
        if (key == QLatin1String("colspan"))
            columnSpan = qMax(1, value.toInt());
        else if (key == QLatin1String("rowspan"))
            rowSpan = qMax(1, value.toInt());
    }
    while (grid.column < qint64(grid.takenUntil.size()) && grid.takenUntil[size_t(grid.column)] > grid.row)
        ++grid.column;
    const qint64 end = grid.column + columnSpan;
    if (qint64(grid.takenUntil.size()) < end)
        grid.takenUntil.resize(size_t(end), 0);
    for (qint64 column = grid.column; column < end; ++column)
        grid.takenUntil[size_t(column)] = grid.row + rowSpan;
    grid.column = end;
    setGridCells(grid, qMax(grid.rows, grid.row + rowSpan), qMax(grid.columns, end));
    passedBounds();
}

void WMarkupReader::setGridCells(Grid &grid, qint64 rows, qint64 columns)
{
    m_openCells += rows * columns - grid.rows * grid.columns;
    grid.rows = rows;
    grid.columns = columns;
}

void WMarkupReader::passedBounds()
{
    if (stopped())
        return;
    if (m_tree.parseWork() > m_bounds.parseWork)
        m_tree.setStop(WMarkupTree::Stop::ParseWork);
    else if (m_doneCells + m_openCells > m_bounds.cells)
        m_tree.setStop(WMarkupTree::Stop::Cells);
}
