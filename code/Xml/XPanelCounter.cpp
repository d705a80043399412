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
    m_sections.clear();
    m_widgetProperties.clear();
    m_openWidgets.clear();
    m_pages = m_controls = m_widgets = m_weight = 0;
    m_unread = false;
    m_error.clear();

    // Decoded as the control reader decodes it (byte-order mark, declared
    // encoding), so that both see the same characters.
    QXmlInputSource source;
    source.setData(data);
    QXmlStreamReader reader(source.data());
    while (!reader.atEnd()) {
        bool counted = true;
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            counted = startElement(reader);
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

bool XPanelCounter::startElement(QXmlStreamReader &reader)
{
    if (m_sections.size() >= XmlParser::MaxDepth)
        return refuse(QStringLiteral("document nested deeper than %1 levels").arg(XmlParser::MaxDepth));
    const QStringView name = reader.name();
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
    if (name == QLatin1String("Property") &&
        reader.attributes().value(QLatin1String("name")) == QLatin1String("widget"))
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
