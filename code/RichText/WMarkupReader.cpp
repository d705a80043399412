/*
 * Reads an HTML-like text into a WMarkupTree. It keeps only the elements and attribute values that
 * WMarkupRules allows for the chosen subset, Rich or Styled, and measures the result against
 * Bounds as it goes. The static read builds one reader whose run alternates text runs (addText)
 * with tags (readMarkup). Tags go through open and close, which keep m_open, a stack of open
 * elements, and imply or close paragraphs, list items and table parts as Qt's parser does. Each
 * open table gets a Grid that counts its cells, and per-line counters give picture steps.
 * passedBounds checks extent, font families, parse work and cells; once the tree records a stop,
 * reading winds down and keeps what it has.
 */
#include "RichText/WMarkupReader.h"

#include "RichText/WMarkupStyle.h"

#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

using WMarkupRules::Kind;
using WMarkupRules::Value;
using Element = WMarkupRules::Element;

// Looks the name up in the rule table by exact, case-sensitive match. In the Styled subset an
// element without the styled flag counts as unknown, so it is dropped like one.
const Element *elementNamed(const QString &name, WMarkupTree::Subset subset)
{
    for (const Element &element : WMarkupRules::Elements) {
        if (name == element.name)
            return subset == WMarkupTree::Rich || element.styled ? &element : nullptr;
    }
    return nullptr;
}

// What an element's attribute may hold, when the element keeps it.
std::optional<Value> attributeValue(const QString &element, const QString &name, WMarkupTree::Subset subset)
{
    // Rules are tried in table order. The first whose name matches and whose element is this one
    // or "*" decides the kind. In Styled, rules without the styled flag are passed over.
    for (const WMarkupRules::Attribute &attribute : WMarkupRules::Attributes) {
        if (name != attribute.name || (subset == WMarkupTree::Styled && !attribute.styled))
            continue;
        if (element == attribute.element || attribute.element == QLatin1String("*"))
            return attribute.value;
    }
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
    // Accepts 1 to most characters, each an ASCII letter or digit or one of '-', '_' and '#'.
    // "#ff8800" passes; "red blue" does not.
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
    // Each kind trims, bounds or refuses its value. An empty result makes keptAttributes drop the
    // attribute.
    switch (kind) {
    case Value::Colour:
        return isWord(value.trimmed(), 32) ? value.trimmed() : QString();
    case Value::Span: {
        // Qt takes a whole number or no span ("50%" is none).
        bool ok = false;
        // "3" gives "3", "-2" is raised to "0", and a value above MaxSpan is lowered to it.
        const int span = value.trimmed().toInt(&ok);
        return ok ? QString::number(qBound(0, span, WMarkupRules::MaxSpan)) : QString();
    }
    case Value::Length:
        return WMarkupStyle::boundedNumber(value, WMarkupStyle::MaxLength);
    case Value::FontSize: {
        const QString trimmed = value.trimmed();
        bool ok = false;
        // Sizes are bounded to -7..7, and a leading '+' is put back because it marks a relative
        // size. So "+9" gives "+7", "12" gives "7" and "-9" gives "-7".
        const int size = trimmed.toInt(&ok);
        if (!ok)
            return QString();
        const QString bounded = QString::number(qBound(-7, size, 7));
        return trimmed.startsWith(QLatin1Char('+')) ? QLatin1Char('+') + bounded : bounded;
    }
    case Value::Word:
        // Word values are lowercased; CasedWord and ClassName keep their case.
        return isWord(value.trimmed(), 16) ? value.trimmed().toLower() : QString();
    case Value::CasedWord:
        return isWord(value.trimmed(), 16) ? value.trimmed() : QString();
    case Value::ClassName:
        return isWord(value.trimmed(), 64) ? value.trimmed() : QString();
    case Value::Text:
        // Text is cut to its bound, never refused.
        return value.left(WMarkupRules::MaxTextValue);
    case Value::Source:
        // A local source is kept as written, untrimmed.
        return isLocalSource(value) ? value : QString();
    case Value::Style:
        // As a style element's text, read no further than its bound.
        return WMarkupStyle::declarations(QStringView(value).left(WMarkupRules::MaxStyleCharacters));
    }
    return QString();
}

// The named references Qt resolves: those of HTML 4, the Latin-1 ones
// (160 to 255) in the order of their characters, and a few in capitals.
const char *const Latin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// A name and the UTF-16 unit it resolves to; each code in OtherNames fits one unit.
struct NamedCharacter
{
    const char *name;
    char16_t code;
};

const NamedCharacter OtherNames[] = {
    {"fnof", 0x0192},     {"Alpha", 0x0391},  {"Beta", 0x0392},   {"Gamma", 0x0393},   {"Delta", 0x0394},
    {"Epsilon", 0x0395},  {"Zeta", 0x0396},   {"Eta", 0x0397},    {"Theta", 0x0398},   {"Iota", 0x0399},
    {"Kappa", 0x039a},    {"Lambda", 0x039b}, {"Mu", 0x039c},     {"Nu", 0x039d},      {"Xi", 0x039e},
    {"Omicron", 0x039f},  {"Pi", 0x03a0},     {"Rho", 0x03a1},    {"Sigma", 0x03a3},   {"Tau", 0x03a4},
    {"Upsilon", 0x03a5},  {"Phi", 0x03a6},    {"Chi", 0x03a7},    {"Psi", 0x03a8},     {"Omega", 0x03a9},
    {"alpha", 0x03b1},    {"beta", 0x03b2},   {"gamma", 0x03b3},  {"delta", 0x03b4},   {"epsilon", 0x03b5},
    {"zeta", 0x03b6},     {"eta", 0x03b7},    {"theta", 0x03b8},  {"iota", 0x03b9},    {"kappa", 0x03ba},
    {"lambda", 0x03bb},   {"mu", 0x03bc},     {"nu", 0x03bd},     {"xi", 0x03be},      {"omicron", 0x03bf},
    {"pi", 0x03c0},       {"rho", 0x03c1},    {"sigmaf", 0x03c2}, {"sigma", 0x03c3},   {"tau", 0x03c4},
    {"upsilon", 0x03c5},  {"phi", 0x03c6},    {"chi", 0x03c7},    {"psi", 0x03c8},     {"omega", 0x03c9},
    {"thetasym", 0x03d1}, {"upsih", 0x03d2},  {"piv", 0x03d6},    {"bull", 0x2022},    {"hellip", 0x2026},
    {"prime", 0x2032},    {"Prime", 0x2033},  {"oline", 0x203e},  {"frasl", 0x2044},   {"weierp", 0x2118},
    {"image", 0x2111},    {"real", 0x211c},   {"trade", 0x2122},  {"alefsym", 0x2135}, {"larr", 0x2190},
    {"uarr", 0x2191},     {"rarr", 0x2192},   {"darr", 0x2193},   {"harr", 0x2194},    {"crarr", 0x21b5},
    {"lArr", 0x21d0},     {"uArr", 0x21d1},   {"rArr", 0x21d2},   {"dArr", 0x21d3},    {"hArr", 0x21d4},
    {"forall", 0x2200},   {"part", 0x2202},   {"exist", 0x2203},  {"empty", 0x2205},   {"nabla", 0x2207},
    {"isin", 0x2208},     {"notin", 0x2209},  {"ni", 0x220b},     {"prod", 0x220f},    {"sum", 0x2211},
    {"minus", 0x2212},    {"lowast", 0x2217}, {"radic", 0x221a},  {"prop", 0x221d},    {"infin", 0x221e},
    {"ang", 0x2220},      {"and", 0x22a5},    {"or", 0x22a6},     {"cap", 0x2229},     {"cup", 0x222a},
    {"int", 0x222b},      {"there4", 0x2234}, {"sim", 0x223c},    {"cong", 0x2245},    {"asymp", 0x2248},
    {"ne", 0x2260},       {"equiv", 0x2261},  {"le", 0x2264},     {"ge", 0x2265},      {"sub", 0x2282},
    {"sup", 0x2283},      {"nsub", 0x2284},   {"sube", 0x2286},   {"supe", 0x2287},    {"oplus", 0x2295},
    {"otimes", 0x2297},   {"perp", 0x22a5},   {"sdot", 0x22c5},   {"lceil", 0x2308},   {"rceil", 0x2309},
    {"lfloor", 0x230a},   {"rfloor", 0x230b}, {"lang", 0x2329},   {"rang", 0x232a},    {"loz", 0x25ca},
    {"spades", 0x2660},   {"clubs", 0x2663},  {"hearts", 0x2665}, {"diams", 0x2666},   {"quot", 0x0022},
    {"amp", 0x0026},      {"lt", 0x003c},     {"gt", 0x003e},     {"OElig", 0x0152},   {"oelig", 0x0153},
    {"Scaron", 0x0160},   {"scaron", 0x0161}, {"Yuml", 0x0178},   {"circ", 0x02c6},    {"tilde", 0x02dc},
    {"ensp", 0x0020},     {"emsp", 0x0020},   {"thinsp", 0x0020}, {"zwnj", 0x200c},    {"zwj", 0x200d},
    {"lrm", 0x200e},      {"rlm", 0x200f},    {"ndash", 0x2013},  {"mdash", 0x2014},   {"lsquo", 0x2018},
    {"rsquo", 0x2019},    {"sbquo", 0x201a},  {"ldquo", 0x201c},  {"rdquo", 0x201d},   {"bdquo", 0x201e},
    {"dagger", 0x2020},   {"Dagger", 0x2021}, {"permil", 0x2030}, {"lsaquo", 0x2039},  {"rsaquo", 0x203a},
    {"euro", 0x20ac},     {"apos", 0x0027},   {"AMP", 0x0026},    {"LT", 0x003c},      {"GT", 0x003e},
    {"QUOT", 0x0022},
};

const QHash<QString, char16_t> &namedCharacters()
{
    // Built once, on first use, as a function-local static. The Latin-1 names take 160, 161 and so
    // on in array order. OtherNames are inserted next and replace any name already present.
    static const QHash<QString, char16_t> named = [] {
        QHash<QString, char16_t> map;
        char16_t code = 160;
        for (const char *name : Latin1Names)
            map.insert(QLatin1String(name), code++);
        for (const NamedCharacter &entry : OtherNames)
            map.insert(QLatin1String(entry.name), entry.code);
        return map;
    }();
    return named;
}

// Numbers 128 to 159 stand for the characters Windows-1252 gives them, as
// for Qt; those it leaves out for themselves.
char32_t fromWindows1252(char32_t code)
{
    static const char16_t table[32] = {0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                       0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
                                       0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                       0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};
    // Only 128 to 159 go through the table; "&#200;" keeps 200.
    return code >= 128 && code < 160 ? table[code - 128] : code;
}

// The character a reference's name ("#65", "#x41", "amp") stands for.
std::optional<QString> referencedCharacter(QStringView name)
{
    // Numeric references: "#65" and "#x41" both give "A". A "#" or "#x" with no digits, more than
    // 8 digits, or digits that toUInt cannot read gives no character, so the text stays as
    // written.
    if (name.startsWith(QLatin1Char('#'))) {
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const QStringView digits = name.mid(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        bool ok = false;
        char32_t code = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return std::nullopt;
        // Zero, values beyond Unicode and surrogates become U+FFFD before the Windows-1252 step.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = QChar::ReplacementCharacter;
        code = fromWindows1252(code);
        return QString::fromUcs4(&code, 1);
    }
    // Named references match case-sensitively: "amp" and "AMP" are listed, but "Amp" is not.
    const auto found = namedCharacters().constFind(name.toString());
    if (found == namedCharacters().constEnd())
        return std::nullopt;
    return QString(QChar(found.value()));
}

bool isReferenceCharacter(QChar c)
{
    // Reference names run over ASCII letters, digits and '#'; any other character, ';' included,
    // ends the name.
    return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'#';
}

// Elements read for what they hold or say, never kept as elements.
bool isReadAlone(const QString &name)
{
    return name == QLatin1String("style") || name == QLatin1String("script") ||
           name == QLatin1String("title") || name == QLatin1String("meta");
}

bool isTablePart(const QString &name)
{
    // Table parts are dropped in Styled, and readMarkup uses this test to keep a space between
    // cells read as plain text.
    return name == QLatin1String("td") || name == QLatin1String("th") || name == QLatin1String("tr") ||
           name == QLatin1String("table") || name == QLatin1String("caption");
}

bool isImageWithoutSource(const QString &name, const QList<std::pair<QString, QString>> &attributes)
{
    // Called with the kept attributes, so an img whose src was refused as non-local is dropped
    // too.
    return name == QLatin1String("img") &&
           std::none_of(attributes.cbegin(), attributes.cend(),
                        [](const auto &attribute) { return attribute.first == QLatin1String("src"); });
}

} // namespace

QString WMarkupReader::resolved(QStringView raw)
{
    // Text without '&' is returned as it is.
    qsizetype amp = raw.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return raw.toString();
    QString text;
    text.reserve(raw.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        qsizetype end = amp + 1;
        // The name after '&' is at most 32 reference characters and must resolve whole. So "&ampx"
        // stays as written, while "&amp" and "&amp;" both give "&".
        while (end < raw.size() && end - amp <= 32 && isReferenceCharacter(raw[end]))
            ++end;
        const std::optional<QString> character = referencedCharacter(raw.mid(amp + 1, end - amp - 1));
        if (character) {
            text += raw.mid(copied, amp - copied);
            text += *character;
            // A ';' right after a resolved name is consumed with it. An unresolved reference is
            // copied later, unchanged, with the text around it.
            copied = end < raw.size() && raw[end] == u';' ? end + 1 : end;
        }
        // The next search starts past the scanned name. Example: "a&lt;b&foo;c" gives "a<b&foo;c".
        amp = raw.indexOf(QLatin1Char('&'), qMax(end, amp + 1));
    }
    text += raw.mid(copied);
    return text;
}

WMarkupTree WMarkupReader::read(const QString &text, WMarkupTree::Subset subset, const Bounds &bounds)
{
    WMarkupReader reader(text, subset, bounds);
    reader.run();
    // The reader lives only for this call; its tree is moved out.
    return std::move(reader.m_tree);
}

WMarkupReader::WMarkupReader(const QString &text, WMarkupTree::Subset subset, const Bounds &bounds)
    : m_text(text), m_size(text.size()), m_subset(subset), m_bounds(bounds)
{
}

void WMarkupReader::run()
{
    // Each pass adds the text before the next '<' and then reads the tag there; text after the
    // last '<' is added in the final pass.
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
    // Closing what is left finishes every open table, moving its cells into m_doneCells before the
    // count is stored.
    while (!m_open.empty())
        pop();
    m_tree.setCells(m_doneCells);
    // Collected style text becomes a sheet only in the Rich subset, and only when reading did not
    // stop.
    if (m_subset == WMarkupTree::Rich && !m_styleText.isEmpty() && !stopped()) {
        const QString sheet = WMarkupStyle::sheet(m_styleText);
        m_tree.setStyleSheet(sheet);
        // Its rules may apply to every element.
        addExtent(WMarkupStyle::extentOf(sheet) * qMax<qint64>(1, m_tree.elements()));
        addFamilies(WMarkupStyle::familiesOf(sheet));
        passedBounds();
    }
}

void WMarkupReader::readMarkup()
{
    // Space is allowed after '<', so "< b>" opens b.
    qsizetype at = m_pos + 1;
    while (at < m_size && m_text.at(at).isSpace())
        ++at;
    const QChar c = at < m_size ? m_text.at(at) : QChar();
    // "<!--" runs to "-->", and any other "<!" or "<?" runs to the next '>'. When unterminated,
    // either one swallows the rest of the text.
    if (c == u'!' || c == u'?') {
        const bool comment = c == u'!' && QStringView(m_text).mid(at + 1, 2) == QLatin1String("--");
        const qsizetype end =
            comment ? m_text.indexOf(QLatin1String("-->"), at + 3) : m_text.indexOf(QLatin1Char('>'), at);
        m_pos = end < 0 ? m_size : end + (comment ? 3 : 1);
        return;
    }
    // A closing tag is skipped to its '>' before close runs, whatever its name.
    if (c == u'/') {
        ++at;
        const QString name = readName(at);
        const qsizetype end = m_text.indexOf(QLatin1Char('>'), at);
        m_pos = end < 0 ? m_size : end + 1;
        close(name);
        return;
    }
    // '&' may start a name because names are resolved, so "<&#98;>" opens b. "1 < 2" keeps its '<'
    // as text, but "a < b" opens b.
    if (!c.isLetter() && c != u'&') {
        // A '<' that starts no tag is a character of the text.
        addText(QStringView(m_text).mid(m_pos, 1));
        ++m_pos;
        return;
    }
    const QString name = readName(at);
    bool selfClosed = false;
    // Style, script, title and meta never become tree elements, but they must be read so their
    // content is skipped or used.
    const bool kept = elementNamed(name, m_subset) || isReadAlone(name);
    // A dropped element's attributes are passed over unread.
    const Attributes attributes = kept ? readAttributes(at, selfClosed) : (skipAttributes(at), Attributes());
    m_pos = at;
    // A dropped element's content still arrives as text, placed where the element would have been.
    if (!kept) {
        // Cells read as plain text keep a space between them.
        if (m_subset == WMarkupTree::Styled && isTablePart(name) && m_counted > 0 && !m_lastWasSpace)
            addText(u" ");
        return;
    }
    // The raw content is skipped up to the matching closing tag, so markup inside it is not read;
    // only style text is kept, for the sheet.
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
    // A later name or content attribute replaces an earlier one. These attributes are raw, not
    // filtered by the rules.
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
    // A name ends at space, '>', '/', '<' or '='. It is resolved and lowercased, so "<B>" and
    // "<&#66;>" both give "b". It may be empty.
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
    // A quoted value runs to the same quote, or to the end when unclosed, and may hold spaces and
    // '>'. An unquoted value ends at space or '>', so in "href=a/>" the value is "a/" and the tag
    // is not self-closed.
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
        // A '<' ends the tag without being consumed, so "<b <i>" still reads the i tag next.
        if (c == u'<')
            break;
        if (c == u'/' && at + 1 < m_size && m_text.at(at + 1) == u'>') {
            selfClosed = true;
            at += 2;
            break;
        }
        // A '/' not followed by '>' is passed over.
        if (c.isSpace() || c == u'/') {
            ++at;
            continue;
        }
        if (c == u'=') {
            // A value without a name.
            ++at;
            while (at < m_size && m_text.at(at).isSpace())
                ++at;
            // Read only to move past it; the value is discarded.
            readValue(at);
            continue;
        }
        const QString key = readName(at);
        while (at < m_size && m_text.at(at).isSpace())
            ++at;
        // A name without '=' gets an empty value.
        QString value;
        if (at < m_size && m_text.at(at) == u'=') {
            ++at;
            while (at < m_size && m_text.at(at).isSpace())
                ++at;
            value = readValue(at);
        }
        // Attributes beyond MaxAttributes are read but dropped. Duplicates stay in the list and
        // are settled in keptAttributes.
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
        // A '<' ends the tag unconsumed and a '>' is consumed, as in readAttributes, so kept and
        // dropped tags end at the same place.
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
    // The closing tag is matched case-insensitively; with none, the rest of the text is the raw
    // content.
    const qsizetype end = m_text.indexOf(QLatin1String("</") + name, m_pos, Qt::CaseInsensitive);
    const qsizetype stop = end < 0 ? m_size : end;
    // Each style element adds at most MaxStyleCharacters, followed by a newline, and only while
    // the collected text is under that bound. The total can therefore come to about twice the
    // bound.
    if (name == QLatin1String("style") && m_styleText.size() < MaxStyleCharacters)
        m_styleText +=
            QStringView(m_text).mid(m_pos, qMin<qsizetype>(stop - m_pos, MaxStyleCharacters)).toString() +
            QLatin1Char('\n');
    // Reading resumes after the closing tag's '>', or at the end when there is none.
    const qsizetype close = end < 0 ? -1 : m_text.indexOf(QLatin1Char('>'), end);
    m_pos = close < 0 ? m_size : close + 1;
}

void WMarkupReader::addText(QStringView raw)
{
    // References are resolved before counting.
    const QString text = resolved(raw);
    if (!m_open.empty() &&
        (m_open.back().name == QLatin1String("table") || m_open.back().name == QLatin1String("tr"))) {
        // Space between a table's rows and cells is no text of the table.
        if (text.trimmed().isEmpty())
            return;
        // Non-space text standing directly in a table or row goes into an implied cell.
        openCellForContent();
        if (stopped())
            return;
    }
    // m_counted counts characters as displayed: a run of spaces counts once, even across calls,
    // since m_lastWasSpace carries over. So "a   b" counts 3.
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space || !m_lastWasSpace)
            ++m_counted;
        m_lastWasSpace = space;
    }
    // Reading stops and this text is dropped when either bound is passed: the displayed count over
    // characters, or the tree's characters plus this text over 16 times characters. The second
    // catches long space runs.
    if (m_counted > m_bounds.characters || m_tree.characters() + text.size() > 16 * m_bounds.characters) {
        m_tree.setStop(WMarkupTree::Stop::Characters);
        return;
    }
    m_tree.appendText(parent(), text);
    m_lineCharacters += text.size();
}

WMarkupReader::Attributes WMarkupReader::keptAttributes(const QString &name,
                                                        const Attributes &attributes) const
{
    // Only attributes the rules give a kind, with a non-empty bounded value, are kept. With
    // color="#f00" then color="re d", the second fails isWord and "#f00" stays. A later valid
    // value replaces an earlier one and moves to the end.
    Attributes kept;
    for (const auto &attribute : attributes) {
        const QString &key = attribute.first;
        const std::optional<Value> kind = attributeValue(name, key, m_subset);
        if (!kind)
            continue;
        // Of a repeated attribute, Qt shows the last it can read.
        const QString bounded = keptValue(*kind, attribute.second);
        if (bounded.isEmpty())
            continue;
        kept.erase(std::remove_if(kept.begin(), kept.end(), [&key](const auto &k) { return k.first == key; }),
                   kept.end());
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
    // Any element other than a row, cell, caption or body met directly in a table or row first
    // opens an implied cell, as text does.
    if (element->kind != Kind::Row && element->kind != Kind::Cell && element->kind != Kind::Caption &&
        element->kind != Kind::Body) {
        openCellForContent();
        if (stopped())
            return;
    }
    // Weighed before any implied closing, even for an img that is then dropped.
    weigh(name, kept);
    switch (element->kind) {
    // Void elements are added but never pushed, so they hold no content. An img adds picture
    // steps; the others end the line.
    case Kind::Void:
        if (isImageWithoutSource(name, kept))
            return;
        m_tree.addElement(parent(), name, kept);
        if (name == QLatin1String("img"))
            addPictureOnLine();
        else
            endLine(name);
        passedBounds();
        return;
    case Kind::Body:
        // Only a body at the top level opens; nested ones are ignored.
        if (!m_open.empty())
            return;
        break;
    case Kind::Paragraph:
        // A paragraph closes an open paragraph only across inline elements, while a list item
        // closes one across blocks and paragraphs too.
        closeInlineUpTo(name, false);
        break;
    case Kind::ListItem:
        closeInlineUpTo(name, true);
        break;
    case Kind::Definition:
        // A term or definition first closes an open dt or dd reachable through inline and block
        // elements. With dl, dt, b open, a dd closes b and dt, keeps dl, and is pushed under it.
        closeInlineUpTo(QStringLiteral("dt"), true, QStringLiteral("dd"));
        // Qt's parser puts a term or a definition into the nearest open
        // list (a definition into a term too), else at the top, closing
        // what it crosses, tables included.
        popToOpen(name == QLatin1String("dd") ? QStringList{QStringLiteral("dl"), QStringLiteral("dt")}
                                              : QStringList{QStringLiteral("dl")});
        break;
    // element + 1 is the stack size that leaves the innermost table on top; with no table, the
    // whole stack closes.
    case Kind::Caption:
        // A caption stands in its table, else at the top, as for Qt's
        // parser.
        popTo(m_grids.empty() ? 0 : m_grids.back().element + 1);
        break;
    case Kind::Row:
        // A row or cell outside a table makes one, as Qt's parser does.
        if (m_grids.empty())
            push(QStringLiteral("table"), {});
        // Everything open inside the table, an earlier row included, is closed, so the new row
        // stands directly on its table.
        popTo(m_grids.back().element + 1);
        break;
    case Kind::Cell:
        if (m_grids.empty())
            push(QStringLiteral("table"), {});
        // A cell outside a row opens an implied row. In an open row, whatever is above the row
        // closes, an earlier cell included.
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
    // Pushing an implied table, row or cell may have passed a bound.
    if (stopped())
        return;
    push(name, kept);
    // A cell is placed in its grid after it is pushed.
    if (element->kind == Kind::Cell)
        addCell(kept);
    // A self-closed tag such as "<p/>" opens and closes at once.
    if (selfClosed && !stopped())
        pop();
}

void WMarkupReader::close(const QString &name)
{
    // A closing tag with no open element of its name is ignored. Otherwise everything above the
    // nearest such element closes with it: with p, b, i open, "</b>" closes i and b.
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
    endLine(name);
    m_open.push_back({node, name});
    // The per-name count lets close and closeInlineUpTo tell at once whether any element of a name
    // is open.
    ++m_openCount[name];
    if (name == QLatin1String("table")) {
        Grid grid;
        // The grid records its table's stack position, which pop and the row, cell and caption
        // handling compare against.
        grid.element = m_open.size() - 1;
        for (const auto &attribute : attributes) {
            // Each cellpadding and cellspacing adds twice its value to every cell's extent, with
            // fractions cut. cellpadding="4" with cellspacing="2" gives 12 per cell.
            if (attribute.first == QLatin1String("cellpadding") ||
                attribute.first == QLatin1String("cellspacing"))
                grid.cellExtent += 2 * qint64(attribute.second.toDouble());
        }
        m_grids.push_back(std::move(grid));
    } else if (name == QLatin1String("tr")) {
        startRow();
    }
    passedBounds();
}

void WMarkupReader::pop()
{
    const Open &last = m_open.back();
    // Closing the innermost table moves its area from open to done cells; closing a row only marks
    // its table as between rows.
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
    endLine(last.name);
    m_open.pop_back();
}

void WMarkupReader::endLine(const QString &name)
{
    // A line break stays in its block; a rule is a block of its own.
    const Element *element = elementNamed(name, WMarkupTree::Rich);
    // Only known non-inline elements reset the line: hr does, while inline elements and other void
    // elements stay on it. Unknown names change nothing.
    if (!element || element->kind == Kind::Inline ||
        (element->kind == Kind::Void && name != QLatin1String("hr")))
        return;
    m_linePictures = 0;
    m_lineCharacters = 0;
}

void WMarkupReader::addPictureOnLine()
{
    // A picture costs PictureStepsPerPicture for each picture already on its line, plus the line's
    // characters so far. The third picture after 10 characters costs twice PictureStepsPerPicture
    // plus 10, so many pictures on one line grow quadratically.
    m_tree.addSteps(m_linePictures * WMarkupTree::PictureStepsPerPicture + m_lineCharacters);
    ++m_linePictures;
}

void WMarkupReader::popTo(size_t size)
{
    while (m_open.size() > size)
        pop();
}

void WMarkupReader::popToOpen(const QStringList &names)
{
    // Finds the nearest open element with one of the names and closes everything above it; with
    // none open, everything closes.
    size_t size = m_open.size();
    while (size > 0 && !names.contains(m_open[size - 1].name))
        --size;
    popTo(size);
}

// A new paragraph closes the one it is in, and a new list item the one of
// its list, with the inline elements above them; anything else between
// keeps them open.
void WMarkupReader::closeInlineUpTo(const QString &name, bool throughBlocks, const QString &other)
{
    // Nothing needs closing when neither name is open.
    if (m_openCount.value(name) <= 0 && (other.isEmpty() || m_openCount.value(other) <= 0))
        return;
    // Only the top MaxImpliedClose elements are searched, which bounds the work per tag on deep
    // stacks.
    const size_t lowest = m_open.size() > MaxImpliedClose ? m_open.size() - MaxImpliedClose : 0;
    for (size_t i = m_open.size(); i-- > lowest;) {
        const QString &above = m_open[i].name;
        if (above == name || (!other.isEmpty() && above == other)) {
            // Closes the found element and everything above it: with p, b open, a new p closes
            // both.
            popTo(i);
            return;
        }
        const Element *element = elementNamed(above, m_subset);
        // The first element that may not be passed ends the search with nothing closed, so with p,
        // table, td open, a new p nests in the cell.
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
    // A row moves the grid down one and restarts at column 0; the grid grows to hold the row even
    // before it has a cell.
    ++grid.row;
    grid.column = 0;
    grid.rowOpen = true;
    setGridCells(grid, qMax(grid.rows, grid.row + 1), grid.columns);
}

void WMarkupReader::addCell(const Attributes &attributes)
{
    Grid &grid = m_grids.back();
    // Spans that are missing, zero, negative or unreadable count as 1; keptValue has already
    // bounded them to MaxSpan.
    qint64 columnSpan = 1;
    qint64 rowSpan = 1;
    for (const auto &[key, value] : attributes) {
        if (key == QLatin1String("colspan"))
            columnSpan = qMax(1, value.toInt());
        else if (key == QLatin1String("rowspan"))
            rowSpan = qMax(1, value.toInt());
    }
    // Columns still covered by a rowspan from above are skipped. A cell with rowspan="2" in row r
    // marks its column taken until r + 2, so the first cell of row r + 1 passes over that column.
    while (grid.column < qint64(grid.takenUntil.size()) && grid.takenUntil[size_t(grid.column)] > grid.row)
        ++grid.column;
    const qint64 end = grid.column + columnSpan;
    if (qint64(grid.takenUntil.size()) < end)
        grid.takenUntil.resize(size_t(end), 0);
    for (qint64 column = grid.column; column < end; ++column)
        grid.takenUntil[size_t(column)] = grid.row + rowSpan;
    grid.column = end;
    // The grid grows to cover the cell's full span, rows below included.
    setGridCells(grid, qMax(grid.rows, grid.row + rowSpan), qMax(grid.columns, end));
    // Every cell adds its table's padding and spacing extent.
    addExtent(grid.cellExtent);
    passedBounds();
}

void WMarkupReader::setGridCells(Grid &grid, qint64 rows, qint64 columns)
{
    // Open cells track the area, rows × columns, of every open grid rather than the cells written,
    // so one cell with colspan and rowspan of 10 counts 100.
    m_openCells += rows * columns - grid.rows * grid.columns;
    grid.rows = rows;
    grid.columns = columns;
}

void WMarkupReader::passedBounds()
{
    // The first bound passed stops reading, with the bounds checked in this order; later calls
    // keep that first stop.
    if (stopped())
        return;
    if (m_tree.parseWork() > m_bounds.parseWork)
        m_tree.setStop(WMarkupTree::Stop::ParseWork);
    else if (m_doneCells + m_openCells > m_bounds.cells)
        m_tree.setStop(WMarkupTree::Stop::Cells);
    else if (m_tree.extent() > m_bounds.extent)
        m_tree.setStop(WMarkupTree::Stop::Extent);
    else if (m_tree.fontFamilies() > m_bounds.fontFamilies)
        m_tree.setStop(WMarkupTree::Stop::FontFamilies);
}

void WMarkupReader::openCellForContent()
{
    // Only content standing directly in a table or row needs an implied cell.
    if (m_open.empty() ||
        (m_open.back().name != QLatin1String("table") && m_open.back().name != QLatin1String("tr")))
        return;
    open(QStringLiteral("td"), {}, false);
}

// Adds what the element's kept values make of the layout's extent and the
// font families they name.
void WMarkupReader::weigh(const QString &name, const Attributes &kept)
{
    for (const auto &attribute : kept) {
        const std::optional<Value> kind = attributeValue(name, attribute.first, m_subset);
        // Style values add their extent and font families. Pixel lengths add their number, while
        // percentages add nothing. A face attribute adds the families it lists.
        if (kind == Value::Style) {
            addExtent(WMarkupStyle::extentOf(attribute.second));
            addFamilies(WMarkupStyle::familiesOf(attribute.second));
        } else if (kind == Value::Length && !attribute.second.endsWith(QLatin1Char('%'))) {
            addExtent(qint64(attribute.second.toDouble()));
        } else if (attribute.first == QLatin1String("face")) {
            addFamilies(WMarkupStyle::familiesOfList(attribute.second));
        }
    }
}

void WMarkupReader::addFamilies(const QStringList &families)
{
    // Families are kept in a set, so a family named twice counts once.
    for (const QString &family : families)
        m_families.insert(family);
    m_tree.setFontFamilies(int(m_families.size()));
}

void WMarkupReader::addExtent(qint64 pixels)
{
    // Capped at 2^50, so repeated additions cannot overflow qint64.
    m_tree.setExtent(qMin(m_tree.extent() + pixels, qint64(1) << 50));
}
