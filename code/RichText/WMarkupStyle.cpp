/*
 * Filters the CSS of a markup's style attributes and style elements against a fixed table of
 * properties, writes each kept value again with its numbers clamped, and later reads the kept text
 * back to measure it. declarations splits a style on ';', looks each name up with propertyNamed
 * and passes the value through keptValue, which hands it to boundedValue, familiesValue, fontValue
 * or quotedValue; only the last value given for a property survives. sheet runs declarations over
 * each rule body whose selectors are simple. extentOf and familiesOf take that kept "name:value;"
 * text back through forEachDeclaration, so they depend on the form declarations writes.
 */
#include "RichText/WMarkupStyle.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// What a kept property's value may hold.
enum class Value {
    // Lengths and numbers, and words (units, keywords, colours by name).
    Lengths,
    // A colour: "#rrggbb", a name or rgb()/rgba() of numbers.
    Colour,
    // Font families: names, quoted or not, separated by commas.
    Families,
    // A level count.
    Indent,
    // The font shorthand: style words, a size (with a line height), families.
    Font,
    // A short quoted text (a list number's prefix or suffix).
    Quoted,
};

// One row of the kept properties: the lower-case name a declaration must match and the kind of
// value it may hold.
struct Property
{
    QLatin1String name;
    Value value;
};

const Property *propertyNamed(QStringView name)
{
    // A name missing from this table makes declarations skip the declaration entirely.
    static const Property properties[] = {
        {QLatin1String("color"), Value::Colour},
        {QLatin1String("background-color"), Value::Colour},
        // A picture is never fetched: the shorthand keeps colours only.
        {QLatin1String("background"), Value::Colour},
        {QLatin1String("font"), Value::Font},
        {QLatin1String("font-family"), Value::Families},
        {QLatin1String("font-size"), Value::Lengths},
        {QLatin1String("font-weight"), Value::Lengths},
        {QLatin1String("font-style"), Value::Lengths},
        {QLatin1String("font-variant"), Value::Lengths},
        {QLatin1String("font-kerning"), Value::Lengths},
        {QLatin1String("text-decoration"), Value::Lengths},
        {QLatin1String("text-decoration-color"), Value::Colour},
        {QLatin1String("text-transform"), Value::Lengths},
        {QLatin1String("text-align"), Value::Lengths},
        {QLatin1String("vertical-align"), Value::Lengths},
        {QLatin1String("text-indent"), Value::Lengths},
        {QLatin1String("white-space"), Value::Lengths},
        {QLatin1String("word-spacing"), Value::Lengths},
        {QLatin1String("letter-spacing"), Value::Lengths},
        {QLatin1String("line-height"), Value::Lengths},
        {QLatin1String("margin"), Value::Lengths},
        {QLatin1String("margin-top"), Value::Lengths},
        {QLatin1String("margin-bottom"), Value::Lengths},
        {QLatin1String("margin-left"), Value::Lengths},
        {QLatin1String("margin-right"), Value::Lengths},
        {QLatin1String("padding"), Value::Lengths},
        {QLatin1String("padding-top"), Value::Lengths},
        {QLatin1String("padding-bottom"), Value::Lengths},
        {QLatin1String("padding-left"), Value::Lengths},
        {QLatin1String("padding-right"), Value::Lengths},
        {QLatin1String("width"), Value::Lengths},
        {QLatin1String("height"), Value::Lengths},
        {QLatin1String("float"), Value::Lengths},
        {QLatin1String("page-break-before"), Value::Lengths},
        {QLatin1String("page-break-after"), Value::Lengths},
        {QLatin1String("border"), Value::Lengths},
        {QLatin1String("border-width"), Value::Lengths},
        {QLatin1String("border-style"), Value::Lengths},
        {QLatin1String("border-color"), Value::Colour},
        {QLatin1String("border-collapse"), Value::Lengths},
        // The sides' shorthands, which office programs write in tables.
        {QLatin1String("border-top"), Value::Lengths},
        {QLatin1String("border-right"), Value::Lengths},
        {QLatin1String("border-bottom"), Value::Lengths},
        {QLatin1String("border-left"), Value::Lengths},
        {QLatin1String("border-top-width"), Value::Lengths},
        {QLatin1String("border-right-width"), Value::Lengths},
        {QLatin1String("border-bottom-width"), Value::Lengths},
        {QLatin1String("border-left-width"), Value::Lengths},
        {QLatin1String("border-top-style"), Value::Lengths},
        {QLatin1String("border-right-style"), Value::Lengths},
        {QLatin1String("border-bottom-style"), Value::Lengths},
        {QLatin1String("border-left-style"), Value::Lengths},
        {QLatin1String("border-top-color"), Value::Colour},
        {QLatin1String("border-right-color"), Value::Colour},
        {QLatin1String("border-bottom-color"), Value::Colour},
        {QLatin1String("border-left-color"), Value::Colour},
        {QLatin1String("list-style"), Value::Lengths},
        {QLatin1String("list-style-type"), Value::Lengths},
        // What Qt's rich text editor writes of its own.
        {QLatin1String("-qt-block-indent"), Value::Indent},
        {QLatin1String("-qt-list-indent"), Value::Indent},
        {QLatin1String("-qt-paragraph-type"), Value::Lengths},
        {QLatin1String("-qt-table-type"), Value::Lengths},
        {QLatin1String("-qt-line-height-type"), Value::Lengths},
        {QLatin1String("-qt-user-state"), Value::Lengths},
        {QLatin1String("-qt-list-number-prefix"), Value::Quoted},
        {QLatin1String("-qt-list-number-suffix"), Value::Quoted},
    };
    // A linear, exact and case-sensitive search: "Color" finds nothing, so declarations
    // lower-cases the name before looking it up.
    for (const Property &property : properties) {
        if (name == property.name)
            return &property;
    }
    return nullptr;
}

// The characters of one word in boundedValue. Letters and digits of any script count, and so do -
// _ % . # +, so "#ff0000", "-1.5em" and "50%" each stay a single word.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'%' || c == u'.' || c == u'#' || c == u'+';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Where the number that starts `word` ends, read as Qt reads it to its end:
// sign, digits, fraction and exponent; 0 when it starts with none.
qsizetype numberEnd(QStringView word, bool signedNumber = true)
{
    const qsizetype size = word.size();
    qsizetype end = 0;
    // A sign is read only when signedNumber is set. boundedNumber clears it, so there "-5" starts
    // with no number.
    if (signedNumber && end < size && (word[end] == u'-' || word[end] == u'+'))
        ++end;
    bool digits = false;
    while (end < size && isAsciiDigit(word[end])) {
        ++end;
        digits = true;
    }
    if (end < size && word[end] == u'.') {
        ++end;
        while (end < size && isAsciiDigit(word[end])) {
            ++end;
            digits = true;
        }
    }
    // A sign or a dot with no digit ("+", ".", "-.") is no number: the result falls back to 0
    // rather than to the position reached.
    if (!digits)
        return 0;
    // An exponent is taken only when at least one digit follows it. "2e3px" ends after the 3,
    // while in "1em" the number ends after the 1, leaving "em" as the unit.
    if (end < size && (word[end] == u'e' || word[end] == u'E')) {
        qsizetype exponent = end + 1;
        if (exponent < size && (word[exponent] == u'-' || word[exponent] == u'+'))
            ++exponent;
        if (exponent < size && isAsciiDigit(word[exponent])) {
            while (exponent < size && isAsciiDigit(word[exponent]))
                ++exponent;
            end = exponent;
        }
    }
    return end;
}

// A unit is made of ASCII letters or '%' only, and may be empty. "px" and "" pass, while "px2" and
// "," fail.
bool isUnit(QStringView unit)
{
    for (const QChar c : unit) {
        if (!(c.isLetter() && c.unicode() < 0x80) && c != u'%')
            return false;
    }
    return true;
}

// A word of a value as it is written again: a number (with its unit)
// bounded to `most` and -`most`, any other word as it stands; empty for a
// number that runs into anything but its unit.
QString boundedWord(QStringView word, int most)
{
    const qsizetype end = numberEnd(word);
    // A word that starts with a dot but holds no number, such as ".x", is dropped. A word such as
    // "bold" or "#fff" is kept as written.
    if (end == 0)
        return isAsciiDigit(word[0]) || word[0] == u'.' ? QString() : word.toString();
    bool ok = false;
    const double number = word.left(end).toDouble(&ok);
    // A number followed by anything but a unit, as in "12px3", empties the word, and boundedValue
    // then drops the whole value.
    if (!ok || !isUnit(word.mid(end)))
        return QString();
    // With a `most` of 500, "900px" is written "500px" and "-1e9pt" is written "-500pt".
    // QString::number writes at most six significant digits.
    return QString::number(qBound<double>(-most, number, most)) + word.mid(end).toString();
}

// Whether the text written so far ends in a colour function's name as a whole word, in any case.
// "rgb" and "1px RGBA" pass; "xrgb" does not, because its 'x' is a word character.
bool isColourFunction(const QString &written)
{
    for (const char *name : {"rgb", "rgba", "hsl", "hsla", "hsv", "hsva"}) {
        if (written.endsWith(QLatin1String(name), Qt::CaseInsensitive) &&
            (written.size() == qsizetype(qstrlen(name)) ||
             !isWordCharacter(written.at(written.size() - qsizetype(qstrlen(name)) - 1))))
            return true;
    }
    return false;
}

// `value` with every number bounded to `most` (and -`most`), or empty when
// it holds anything but words, numbers, spaces, commas and brackets.
QString boundedValue(QStringView value, int most)
{
    QString written;
    qsizetype i = 0;
    const qsizetype size = value.size();
    while (i < size) {
        const QChar c = value[i];
        // The word runs to the first non-word character and is checked as a unit. Any one rejected
        // word rejects the whole value, so "1px solid red" is kept while "1px 12px3" is not.
        if (isWordCharacter(c)) {
            qsizetype end = i + 1;
            while (end < size && isWordCharacter(value[end]))
                ++end;
            const QString word = boundedWord(value.mid(i, end - i), most);
            if (word.isEmpty())
                return QString();
            written += word;
            i = end;
        } else if (c == u'(' && !isColourFunction(written)) {
            // A function may fetch or compute: only colours are kept.
            return QString();
        } else if (c.isSpace() || c == u',' || c == u'(' || c == u')') {
            // Each space character becomes one plain space, but runs of spaces are not collapsed.
            written += c.isSpace() ? QChar(u' ') : c;
            ++i;
        } else {
            // Any other character rejects the value. This includes ';', quotes, '/', '!' and ':',
            // so "red !important" is dropped.
            return QString();
        }
    }
    return written.trimmed();
}

// Only letters, digits, spaces, commas, hyphens, underscores and both quote marks pass; any other
// character, a tab included, rejects the list. The result is trimmed and cut to 256 characters.
QString familiesValue(QStringView value)
{
    QString written;
    for (const QChar c : value) {
        if (c.isLetterOrNumber() || c == u' ' || c == u',' || c == u'-' || c == u'_' || c == u'\'' ||
            c == u'"')
            written += c;
        else
            return QString();
    }
    return written.trimmed().left(256);
}

// The pixels a length of `unit` stands for, roughly: ems at 16 pixels,
// percent of a 16 pixel line; indents in levels of 40 pixels.
double pixelsOf(double number, QStringView unit, bool levels)
{
    // The sign is dropped, so a negative margin adds to the extent as much as a positive one.
    const double length = qAbs(number);
    if (levels)
        return length * 40;
    // A bare number counts as pixels, as Qt reads it.
    if (unit.isEmpty() || unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0)
        return length;
    if (unit.compare(QLatin1String("pt"), Qt::CaseInsensitive) == 0)
        return length * 4 / 3;
    if (unit == QLatin1String("%"))
        return length * 16 / 100;
    if (unit.compare(QLatin1String("in"), Qt::CaseInsensitive) == 0)
        return length * 96;
    if (unit.compare(QLatin1String("cm"), Qt::CaseInsensitive) == 0)
        return length * 38;
    if (unit.compare(QLatin1String("mm"), Qt::CaseInsensitive) == 0)
        return length * 4;
    // Every other unit, "em" and any unknown word included, counts as 16 pixels a unit. So "2em"
    // gives 32, "12pt" gives 16 and "1in" gives 96.
    return length * 16;
}

// Whether a property's lengths add to the extent the layout makes.
bool addsToExtent(QStringView name)
{
    for (const char *prefix : {"margin", "padding", "border", "width", "height", "line-height", "text-indent",
                               "word-spacing", "letter-spacing", "-qt-block-indent", "-qt-list-indent"}) {
        if (name.startsWith(QLatin1String(prefix)))
            return !name.endsWith(QLatin1String("color")) && !name.endsWith(QLatin1String("style")) &&
                   name != QLatin1String("border-collapse");
    }
    return false;
}

// When the name begins with a quote, its first and last characters are dropped, and the result is
// lower-cased. "'DejaVu Sans'" becomes "dejavu sans".
QString familyName(QStringView family)
{
    QStringView name = family.trimmed();
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\''))
        name = name.mid(1, name.size() - 2);
    return name.trimmed().toString().toLower();
}

// "bold 12pt/1.5 'DejaVu Sans', serif": words up to the size, the size
// with its line height, the families.
QString fontValue(QStringView value)
{
    QString written;
    qsizetype i = 0;
    while (i < value.size()) {
        // Spaces before a word are skipped, so words may be separated by any run of spaces.
        while (i < value.size() && value[i].isSpace())
            ++i;
        qsizetype end = i;
        while (end < value.size() && !value[end].isSpace())
            ++end;
        const QStringView word = value.mid(i, end - i);
        // Trailing spaces give an empty word here, and the value is rejected. A value with no size
        // word at all runs out of the loop and is rejected after it.
        if (word.isEmpty())
            return QString();
        // A size starts with a digit or a dot. Style and weight words before it, such as "bold" or
        // "italic", are only bounded and copied.
        const bool size = isAsciiDigit(word[0]) || word[0] == u'.';
        // "12pt/1.5" is split into the size and its line height, and each is bounded on its own.
        // An empty part, as in "12pt/", rejects the whole value.
        for (const QStringView part : word.split(QLatin1Char('/'))) {
            const QString bounded = part.isEmpty() ? QString() : boundedValue(part, WMarkupStyle::MaxLength);
            if (bounded.isEmpty())
                return QString();
            written += bounded + QLatin1Char('/');
        }
        // Drops the '/' left after the last part.
        written.chop(1);
        written += QLatin1Char(' ');
        i = end;
        if (!size)
            continue;
        // Everything after the size is the family list. "bold 12pt/1.5 'DejaVu Sans', serif" is
        // written again as it stands, and a size with no families after it rejects the value.
        const QString families = familiesValue(value.mid(i));
        return families.isEmpty() ? QString() : written + families;
    }
    return QString();
}

QString quotedValue(QStringView value)
{
    // The value must be 2 to 18 characters long, quotes included, and must begin and end with the
    // same quote mark.
    if (value.size() < 2 || value.size() > 18 || (value.front() != u'"' && value.front() != u'\'') ||
        value.back() != value.front())
        return QString();
    // The text between the quotes may hold no quote, ';', brace, angle bracket or control
    // character. The value is returned with its quotes.
    for (const QChar c : value.mid(1, value.size() - 2)) {
        if (c == u'"' || c == u'\'' || c == u';' || c == u'{' || c == u'}' || c == u'<' || c == u'>' ||
            c.category() == QChar::Other_Control)
            return QString();
    }
    return value.toString();
}

// Font values and colour or length values are cut to 256 characters before they are checked.
// Indents are bounded to MaxIndent and every other number to MaxLength.
QString keptValue(const Property &property, QStringView value)
{
    switch (property.value) {
    case Value::Families:
        return familiesValue(value);
    case Value::Font:
        return fontValue(value.left(256));
    case Value::Quoted:
        return quotedValue(value);
    case Value::Indent:
        return boundedValue(value, WMarkupStyle::MaxIndent);
    case Value::Colour:
    case Value::Lengths:
        break;
    }
    return boundedValue(value.left(256), WMarkupStyle::MaxLength);
}

QString withoutComments(QStringView css)
{
    QString plain;
    qsizetype i = 0;
    while (i < css.size()) {
        const qsizetype start = css.indexOf(QLatin1String("/*"), i);
        if (start < 0) {
            plain += css.mid(i);
            break;
        }
        plain += css.mid(i, start - i);
        const qsizetype end = css.indexOf(QLatin1String("*/"), start + 2);
        i = end < 0 ? css.size() : end + 2;
    }
    return plain;
}

// One element or class name: "p", ".note", "p.note".
bool isSimpleSelector(QStringView selector)
{
    // Selectors longer than 64 characters are refused.
    if (selector.isEmpty() || selector.size() > 64)
        return false;
    int dots = 0;
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const QChar c = selector[i];
        if (c == u'.') {
            // At most one dot is allowed, and not as the last character. "p.note" and ".note"
            // pass, while "a.b.c" and "p." fail.
            if (++dots > 1 || i + 1 == selector.size())
                return false;
        } else if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_') {
            return false;
        }
    }
    return true;
}

// Hands each declaration of a kept style (or of a sheet's rules, "p {
// margin:1px; }") to `use` as its name and its value.
template <typename Use> void forEachDeclaration(QStringView kept, Use use)
{
    for (QStringView declaration : kept.split(QLatin1Char(';'))) {
        // In sheet text the first piece is "p { margin:1px". Everything up to the last '{' is
        // dropped to leave the declaration, and the final " }" piece has no colon and is skipped.
        const qsizetype brace = declaration.lastIndexOf(QLatin1Char('{'));
        if (brace >= 0)
            declaration = declaration.mid(brace + 1);
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        // The name is trimmed but the value is not, so callers trim or split it themselves.
        if (colon >= 0)
            use(declaration.left(colon).trimmed(), declaration.mid(colon + 1));
    }
}

} // namespace

QString WMarkupStyle::declarations(QStringView css)
{
    // Any backslash drops the whole style. A CSS escape could spell characters that the checks
    // below never see.
    if (css.contains(QLatin1Char('\\')))
        return QString();
    // Comments go before splitting, so a ';' or ':' inside a comment cannot split a declaration.
    const QString plain = withoutComments(css);
    // One value for each property, the last given, as for Qt: at most one
    // for each property kept, however long the style.
    QList<std::pair<QLatin1String, QString>> kept;
    for (const QStringView declaration : QStringView(plain).split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        // A declaration with no colon, or with a name longer than 64 characters, is skipped before
        // any lookup.
        if (colon < 0 || colon > 64)
            continue;
        const Property *property = propertyNamed(declaration.left(colon).trimmed().toString().toLower());
        if (!property)
            continue;
        const QString value = keptValue(*property, declaration.mid(colon + 1).trimmed());
        // An earlier value for the same property is removed even when the new one is rejected.
        // "color:red; color:url(x)" keeps no colour, and "margin:1px; color:red; margin:2px" is
        // written "color:red; margin:2px;".
        const auto same = std::find_if(kept.begin(), kept.end(), [property](const auto &other) {
            return other.first == property->name;
        });
        if (same != kept.end())
            kept.erase(same);
        if (!value.isEmpty())
            kept.append({property->name, value});
    }
    QString written;
    // Each kept declaration is written as "name:value;", separated by one space. This is the form
    // that forEachDeclaration and WMarkupWriter's declaration pattern read back.
    for (const auto &[name, value] : kept)
        written += (written.isEmpty() ? QString() : QStringLiteral(" ")) + name + QLatin1Char(':') + value +
                   QLatin1Char(';');
    return written;
}

QString WMarkupStyle::sheet(QStringView css)
{
    if (css.contains(QLatin1Char('\\')))
        return QString();
    const QString plain = withoutComments(css);
    QString written;
    int rules = 0;
    qsizetype i = 0;
    // MaxRules bounds the rules written across all selectors of the sheet, not the rules read.
    while (i < plain.size() && rules < MaxRules) {
        const qsizetype open = plain.indexOf(QLatin1Char('{'), i);
        if (open < 0)
            break;
        // A body with no closing brace runs to the end of the text, and reading stops after it.
        const qsizetype close = plain.indexOf(QLatin1Char('}'), open);
        const QStringView body =
            QStringView(plain).mid(open + 1, (close < 0 ? plain.size() : close) - open - 1);
        QStringList selectors;
        // The selector list runs from just after the previous rule to '{'. Each simple selector is
        // lower-cased and kept, so "P, div p" keeps only "p".
        for (const QStringView selector : QStringView(plain).mid(i, open - i).split(QLatin1Char(','))) {
            const QString name = selector.trimmed().toString().toLower();
            if (isSimpleSelector(name))
                selectors << name;
        }
        // The body is filtered once and written again for each selector. "h1, h2 { ... }" becomes
        // two rules, and each counts against MaxRules.
        const QString kept = selectors.isEmpty() ? QString() : declarations(body);
        for (const QString &selector : std::as_const(selectors)) {
            if (kept.isEmpty() || rules == MaxRules)
                break;
            // Each rule is written as "p { color:red; }" on its own line.
            written += selector + QLatin1String(" { ") + kept + QLatin1String(" }\n");
            ++rules;
        }
        if (close < 0)
            break;
        i = close + 1;
    }
    return written;
}

QString WMarkupStyle::boundedNumber(QStringView value, int most)
{
    const QStringView trimmed = value.trimmed();
    // A percentage is bounded to 100 whatever `most` is. With a `most` of 200, "300" gives "200"
    // and "150%" gives "100%".
    const bool percent = trimmed.endsWith(QLatin1Char('%'));
    const QStringView digits = percent ? trimmed.chopped(1).trimmed() : trimmed;
    // Unsigned, so "-5" gives empty. Anything after the leading number is ignored: "12px" gives
    // "12", and "50 %" gives "50%".
    const qsizetype end = numberEnd(digits, false);
    if (end == 0)
        return QString();
    bool ok = false;
    const double number = digits.left(end).toDouble(&ok);
    if (!ok)
        return QString();
    return QString::number(qBound<double>(0, number, percent ? 100 : most)) +
           (percent ? QStringLiteral("%") : QString());
}

qint64 WMarkupStyle::extentOf(QStringView kept)
{
    double pixels = 0;
    forEachDeclaration(kept, [&](QStringView name, QStringView value) {
        if (!addsToExtent(name))
            return;
        // The -qt- indents are counted in levels of 40 pixels, so "-qt-block-indent:2" adds 80.
        const bool levels = name.startsWith(QLatin1String("-qt-"));
        // Only words that start with a number add to the sum; words such as "solid" are skipped.
        // "margin:2px 1em" adds 2 + 16 = 18.
        for (const QStringView word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const qsizetype end = numberEnd(word);
            if (end == 0)
                continue;
            pixels += pixelsOf(word.left(end).toDouble(), word.mid(end), levels);
        }
    });
    // The sum is rounded up to a whole pixel, so 1.5 pixels counts as 2.
    return qint64(std::ceil(pixels));
}

QStringList WMarkupStyle::familiesOf(QStringView kept)
{
    QStringList families;
    forEachDeclaration(kept, [&](QStringView name, QStringView value) {
        value = value.trimmed();
        // The font shorthand is walked word by word up to the first word that starts with a digit
        // or a dot, the size. What follows that word is its family list.
        if (name == QLatin1String("font")) {
            // The families follow the size.
            qsizetype i = 0;
            while (i < value.size()) {
                qsizetype end = value.indexOf(QLatin1Char(' '), i);
                if (end < 0)
                    end = value.size();
                const bool size = isAsciiDigit(value[i]) || value[i] == u'.';
                i = end + 1;
                if (size)
                    break;
            }
            // When the size is the last word, the position has passed the end, and qMin leaves an
            // empty list. "bold 12pt/1.5 serif, sans" leaves "serif, sans".
            value = value.mid(qMin(i, value.size()));
        } else if (name != QLatin1String("font-family")) {
            return;
        }
        // Families are appended as found, duplicates included, across all declarations.
        families += WMarkupStyle::familiesOfList(value);
    });
    return families;
}

QStringList WMarkupStyle::familiesOfList(QStringView list)
{
    QStringList families;
    // Each comma-separated name is unquoted and lower-cased, and empty names are skipped. "'A B',
    // ,serif" gives "a b" and "serif".
    for (const QStringView family : list.split(QLatin1Char(','))) {
        const QString name = familyName(family);
        if (!name.isEmpty())
            families << name;
    }
    return families;
}
