#include "Xml/XPanelCounter.h"

#include "Widgets/WWidgetFactory.h"
#include "Xml/XControlHandler.h"
#include "Xml/XmlHandler.h"
#include "Xml/XmlParser.h"

#include <QXmlStreamReader>
#include <QtCore5Compat/QXmlInputSource>

namespace {

// Weight of `characters` of text: one per started TextPerWeight.
int textWeight(int characters)
{
    return (characters + XPanelCounter::TextPerWeight - 1) / XPanelCounter::TextPerWeight;
}

// An element name as shown in an error text: long ones are cut.
QString shownName(QStringView name)
{
    constexpr int MaxShown = 32;
    return name.size() > MaxShown ? name.left(MaxShown).toString() + QStringLiteral("...") : name.toString();
}

} // namespace

XPanelCounter::XPanelCounter() = default;

XPanelCounter::~XPanelCounter() = default;

int XPanelCounter::widgetWeight(const QString &keyword)
{
    return qMax(1, WWidgetFactory::weightOfKeyword(keyword));
}

bool XPanelCounter::count(const QByteArray &data)
{
    // Decoded as the control reader decodes it (byte-order mark, declared
    // encoding), so that both see the same characters.
    QXmlInputSource source;
    source.setData(data);
    const QString text = source.data();
    reset();
    switch (scan(text)) {
    case Scan::Counted:
        return true;
    case Scan::Refused:
        return false;
    case Scan::Unsure:
        break;
    }
    // What the quick scan does not take on (a document type declaration,
    // references in a property's name, a fault) is counted by a full reader.
    reset();
    return read(text);
}

void XPanelCounter::reset()
{
    m_sections.clear();
    m_widgetProperties.clear();
    m_openWidgets.clear();
    m_pages = m_controls = m_widgets = m_weight = 0;
    m_unread = false;
    m_error.clear();
    m_errorLine = m_errorColumn = 0;
}

namespace {

bool isXmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
           c == QLatin1Char('\r');
}

// The index just past `end` found from `from` on, -1 when there is none.
qsizetype skipPast(QStringView text, qsizetype from, QLatin1String end)
{
    const qsizetype at = text.indexOf(end, from);
    return at < 0 ? -1 : at + end.size();
}

} // namespace

// Element names, the name attribute of properties and the lengths of texts,
// straight from the characters of a well-formed file: markup it does not
// expect leaves the count to read().
XPanelCounter::Scan XPanelCounter::scan(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    auto refusedAt = [&](qsizetype at) {
        const QStringView before = text.left(at);
        m_errorLine = before.count(QLatin1Char('\n')) + 1;
        m_errorColumn = at - before.lastIndexOf(QLatin1Char('\n'));
        return Scan::Refused;
    };
    while (i < size) {
        if (text[i] != QLatin1Char('<')) {
            // A text up to the next markup; white space between keys weighs
            // nothing.
            const qsizetype from = i;
            bool content = false;
            while (i < size && text[i] != QLatin1Char('<')) {
                content = content || !isXmlSpace(text[i]);
                ++i;
            }
            if (content && !countText(int(i - from)))
                return refusedAt(from);
            continue;
        }
        const QStringView rest = text.mid(i);
        if (rest.startsWith(QLatin1String("<!--"))) {
            i = skipPast(text, i + 4, QLatin1String("-->"));
        } else if (rest.startsWith(QLatin1String("<![CDATA["))) {
            const qsizetype from = i + 9;
            i = skipPast(text, from, QLatin1String("]]>"));
            if (i >= 0 && i - 3 > from && !countText(int(i - 3 - from)))
                return refusedAt(from);
        } else if (rest.startsWith(QLatin1String("<?"))) {
            i = skipPast(text, i + 2, QLatin1String("?>"));
        } else if (rest.startsWith(QLatin1String("<!"))) {
            return Scan::Unsure; // a document type declaration
        } else if (rest.startsWith(QLatin1String("</"))) {
            if (m_sections.isEmpty())
                return Scan::Unsure;
            endElement();
            i = skipPast(text, i + 2, QLatin1String(">"));
        } else {
            const qsizetype from = i;
            i = scanStartTag(text, i);
            if (i == -2)
                return refusedAt(from);
        }
        if (i < 0)
            return Scan::Unsure;
    }
    return m_sections.isEmpty() ? Scan::Counted : Scan::Unsure;
}

// The start tag at `at`: its name and, for a property, its name attribute.
// Returns the index past the tag, -1 when the tag is not one the scan takes,
// -2 when a bound refused it.
qsizetype XPanelCounter::scanStartTag(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    qsizetype i = at + 1;
    while (i < size && !isXmlSpace(text[i]) && text[i] != QLatin1Char('>') && text[i] != QLatin1Char('/'))
        ++i;
    const QStringView name = text.mid(at + 1, i - at - 1);
    if (name.isEmpty())
        return -1;
    bool widgetProperty = false;
    bool empty = false;
    while (true) {
        while (i < size && isXmlSpace(text[i]))
            ++i;
        if (i >= size)
            return -1;
        if (text[i] == QLatin1Char('>')) {
            ++i;
            break;
        }
        if (text[i] == QLatin1Char('/')) {
            if (i + 1 >= size || text[i + 1] != QLatin1Char('>'))
                return -1;
            i += 2;
            empty = true;
            break;
        }
        // An attribute: name, "=", a quoted value.
        const qsizetype nameStart = i;
        while (i < size && text[i] != QLatin1Char('=') && text[i] != QLatin1Char('>'))
            ++i;
        if (i >= size || text[i] != QLatin1Char('='))
            return -1;
        const QStringView attribute = text.mid(nameStart, i - nameStart).trimmed();
        ++i;
        while (i < size && isXmlSpace(text[i]))
            ++i;
        if (i >= size || (text[i] != QLatin1Char('"') && text[i] != QLatin1Char('\'')))
            return -1;
        const QChar quote = text[i];
        const qsizetype valueStart = i + 1;
        const qsizetype valueEnd = text.indexOf(quote, valueStart);
        if (valueEnd < 0)
            return -1;
        const QStringView value = text.mid(valueStart, valueEnd - valueStart);
        i = valueEnd + 1;
        if (attribute == QLatin1String("name") && name == QLatin1String("Property")) {
            // A reference could spell "widget": the full reader resolves it.
            if (value.contains(QLatin1Char('&')))
                return -1;
            widgetProperty = value == QLatin1String("widget");
        }
    }
    if (!startElement(name, widgetProperty))
        return -2;
    if (empty)
        endElement();
    return i;
}

bool XPanelCounter::read(const QString &text)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        bool counted = true;
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            counted = startElement(reader.name(), reader.name() == QLatin1String("Property") &&
                                                      reader.attributes().value(QLatin1String("name")) ==
                                                          QLatin1String("widget"));
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace())
                counted = countText(int(reader.text().size()));
            break;
        case QXmlStreamReader::DTD:
            // The control reader refuses entity declarations; the counter
            // does not expand them either.
            if (!reader.entityDeclarations().isEmpty()) {
                m_unread = true;
                counted = refuse(QStringLiteral("the file declares XML entities"));
            }
            break;
        default:
            break;
        }
        if (!counted) {
            m_errorLine = reader.lineNumber();
            m_errorColumn = reader.columnNumber();
            return false;
        }
    }
    if (reader.hasError()) {
        m_unread = true;
        m_error = reader.errorString();
        m_errorLine = reader.lineNumber();
        m_errorColumn = reader.columnNumber();
        return false;
    }
    return true;
}

bool XPanelCounter::startElement(QStringView name, bool widgetProperty)
{
    if (m_sections.size() >= XmlParser::MaxDepth)
        return refuse(QStringLiteral("document nested deeper than %1 levels").arg(XmlParser::MaxDepth));
    const Section parent = m_sections.isEmpty() ? Section::Other : m_sections.last();
    Section section = Section::Other;
    if (name == QLatin1String("Scenes"))
        section = Section::Scenes;
    else if (name == QLatin1String("Panels"))
        section = Section::Panels;
    else if (name == QLatin1String("Controls"))
        section = Section::Controls;
    m_sections.append(section);
    const int depth = int(m_sections.size());

    if (!m_widgetProperties.isEmpty()) {
        switch (XControlHandler::widgetLevel(depth, m_widgetProperties.last())) {
        case XControlHandler::WidgetLevel::Widget:
            ++m_widgets;
            m_openWidgets.append({depth, 0});
            if (!addWeight(widgetWeight(name.toString())))
                return false;
            break;
        case XControlHandler::WidgetLevel::Nested:
            return refuse(QStringLiteral("a widget's key holds the element \"%1\" (a widget inside a widget, "
                                         "which no panel file has)")
                              .arg(shownName(name)));
        default:
            break;
        }
    }

    if ((parent == Section::Scenes && name == QLatin1String("Scene")) ||
        (parent == Section::Panels && name == QLatin1String("Panel"))) {
        if (++m_pages > MaxPages)
            return refuse(QStringLiteral("a panel file holds more than %1 scenes and pages").arg(MaxPages));
    }
    if (parent == Section::Controls && name == QLatin1String("Control") && ++m_controls > MaxControls)
        return refuse(QStringLiteral("a panel file holds more than %1 controls").arg(MaxControls));
    if (widgetProperty)
        m_widgetProperties.append(depth);
    return true;
}

void XPanelCounter::endElement()
{
    const int depth = int(m_sections.size());
    if (!m_widgetProperties.isEmpty() && m_widgetProperties.last() == depth)
        m_widgetProperties.removeLast();
    if (!m_openWidgets.isEmpty() && m_openWidgets.last().depth == depth)
        m_openWidgets.removeLast();
    if (!m_sections.isEmpty())
        m_sections.removeLast();
}

// Texts weigh by their length as the file has them: what the control reader
// keeps of a text is never longer. White space between keys weighs nothing.
bool XPanelCounter::countText(int characters)
{
    if (m_openWidgets.isEmpty())
        return true;
    OpenWidget &widget = m_openWidgets.last();
    const int before = textWeight(widget.text);
    widget.text += characters;
    return addWeight(textWeight(widget.text) - before);
}

bool XPanelCounter::addWeight(int weight)
{
    m_weight += weight;
    if (m_weight <= MaxWeight)
        return true;
    return refuse(QStringLiteral("a panel file's widgets weigh more than %1 (a label weighs 1, a meter %2, "
                                 "a dialer %3, and every %4 characters of text 1)")
                      .arg(MaxWeight)
                      .arg(widgetWeight(QStringLiteral("meter")))
                      .arg(widgetWeight(QStringLiteral("dialer")))
                      .arg(TextPerWeight));
}

bool XPanelCounter::refuse(const QString &error)
{
    m_error = error;
    return false;
}

bool XPanelCounter::check(const QByteArray &data, const QString &sourceName)
{
    XPanelCounter counter;
    if (counter.count(data))
        return true;
    if (counter.m_unread) {
        // Not XML the counter reads: the control reader's own parse tells
        // why, as it would have.
        XmlHandler reader;
        if (!XmlParser::parseData(data, &reader, sourceName))
            return false;
    }
    return XmlParser::refuseAt(sourceName, counter.errorLine(), counter.errorColumn(), counter.errorString());
}
