#include "RichText/WMarkupStyle.h"

#include <QList>
#include <QStringList>

#include <algorithm>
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
};

struct Property
{
    QLatin1String name;
    Value value;
};

const Property *propertyNamed(QStringView name)
{
    static const Property properties[] = {
        {QLatin1String("color"), Value::Colour},
        {QLatin1String("background-color"), Value::Colour},
        {QLatin1String("font-family"), Value::Families},
        {QLatin1String("font-size"), Value::Lengths},
        {QLatin1String("font-weight"), Value::Lengths},
        {QLatin1String("font-style"), Value::Lengths},
        {QLatin1String("font-variant"), Value::Lengths},
        {QLatin1String("text-decoration"), Value::Lengths},
        {QLatin1String("text-decoration-color"), Value::Colour},
        {QLatin1String("text-align"), Value::Lengths},
        {QLatin1String("vertical-align"), Value::Lengths},
        {QLatin1String("text-indent"), Value::Lengths},
        {QLatin1String("white-space"), Value::Lengths},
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
        {QLatin1String("border"), Value::Lengths},
        {QLatin1String("border-width"), Value::Lengths},
        {QLatin1String("border-style"), Value::Lengths},
        {QLatin1String("border-color"), Value::Colour},
        {QLatin1String("border-collapse"), Value::Lengths},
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
        {QLatin1String("list-style-type"), Value::Lengths},
        // What Qt's rich text editor writes of its own.
        {QLatin1String("-qt-block-indent"), Value::Indent},
        {QLatin1String("-qt-list-indent"), Value::Indent},
        {QLatin1String("-qt-paragraph-type"), Value::Lengths},
    };
    for (const Property &property : properties) {
        if (name == property.name)
            return &property;
    }
    return nullptr;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'%' || c == u'.' || c == u'#' || c == u'+';
}

// A word of a value as it is written again: a number (with its unit)
// bounded to `most` and -`most`, any other word as it stands.
QString boundedWord(QStringView word, int most)
{
    qsizetype end = 0;
    if (end < word.size() && (word[end] == u'-' || word[end] == u'+'))
        ++end;
    const qsizetype digits = end;
    while (end < word.size() && (word[end].isDigit() || word[end] == u'.'))
        ++end;
    bool ok = false;
    const double number = word.mid(0, end).toDouble(&ok);
    if (end == digits || !ok)
        return word.toString();
    for (qsizetype unit = end; unit < word.size(); ++unit) {
        if (!word[unit].isLetter() && word[unit] != u'%')
            return word.toString();
    }
    return QString::number(qBound<double>(-most, number, most)) + word.mid(end).toString();
}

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
        if (isWordCharacter(c)) {
            qsizetype end = i + 1;
            while (end < size && isWordCharacter(value[end]))
                ++end;
            written += boundedWord(value.mid(i, end - i), most);
            i = end;
        } else if (c == u'(' && !isColourFunction(written)) {
            // A function may fetch or compute: only colours are kept.
            return QString();
        } else if (c.isSpace() || c == u',' || c == u'(' || c == u')') {
            written += c.isSpace() ? QChar(u' ') : c;
            ++i;
        } else {
            return QString();
        }
    }
    return written.trimmed();
}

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

QString keptValue(const Property &property, QStringView value)
{
    switch (property.value) {
    case Value::Families:
        return familiesValue(value);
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
    if (selector.isEmpty() || selector.size() > 64)
        return false;
    int dots = 0;
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const QChar c = selector[i];
        if (c == u'.') {
            if (++dots > 1 || i + 1 == selector.size())
                return false;
        } else if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_') {
            return false;
        }
    }
    return true;
}

} // namespace

QString WMarkupStyle::declarations(QStringView css)
{
    if (css.contains(QLatin1Char('\\')))
        return QString();
    const QString plain = withoutComments(css);
    // One value for each property, the last given, as for Qt: at most one
    // for each property kept, however long the style.
    QList<std::pair<QLatin1String, QString>> kept;
    for (const QStringView declaration : QStringView(plain).split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0 || colon > 64)
            continue;
        const Property *property = propertyNamed(declaration.left(colon).trimmed().toString().toLower());
        if (!property)
            continue;
        const QString value = keptValue(*property, declaration.mid(colon + 1).trimmed());
        const auto same = std::find_if(kept.begin(), kept.end(), [property](const auto &other) {
            return other.first == property->name;
        });
        if (same != kept.end())
            kept.erase(same);
        if (!value.isEmpty())
            kept.append({property->name, value});
    }
    QString written;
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
    while (i < plain.size() && rules < MaxRules) {
        const qsizetype open = plain.indexOf(QLatin1Char('{'), i);
        if (open < 0)
            break;
        const qsizetype close = plain.indexOf(QLatin1Char('}'), open);
        const QStringView body =
            QStringView(plain).mid(open + 1, (close < 0 ? plain.size() : close) - open - 1);
        QStringList selectors;
        for (const QStringView selector : QStringView(plain).mid(i, open - i).split(QLatin1Char(','))) {
            const QString name = selector.trimmed().toString().toLower();
            if (isSimpleSelector(name))
                selectors << name;
        }
        const QString kept = selectors.isEmpty() ? QString() : declarations(body);
        for (const QString &selector : std::as_const(selectors)) {
            if (kept.isEmpty() || rules == MaxRules)
                break;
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
    const bool percent = trimmed.endsWith(QLatin1Char('%'));
    const QStringView digits = percent ? trimmed.chopped(1).trimmed() : trimmed;
    qsizetype end = 0;
    while (end < digits.size() && (digits[end].isDigit() || (digits[end] == u'.' && end > 0)))
        ++end;
    if (end == 0)
        return QString();
    bool ok = false;
    const double number = digits.left(end).toDouble(&ok);
    if (!ok)
        return QString();
    return QString::number(qBound<double>(0, number, percent ? 100 : most)) +
           (percent ? QStringLiteral("%") : QString());
}
