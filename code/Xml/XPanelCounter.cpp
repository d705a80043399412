#include "Xml/XPanelCounter.h"

#include "Xml/XmlParser.h"

XPanelCounter::XPanelCounter() = default;

XPanelCounter::~XPanelCounter() = default;

bool XPanelCounter::startDocument()
{
    XmlHandler::startDocument();
    m_widgetProperties.clear();
    m_controls = 0;
    m_widgets = 0;
    return true;
}

bool XPanelCounter::startElement(const QString &, const QString &localName, const QString &,
                                 const QXmlAttributes &attributes)
{
    if (!pushSection(localName))
        return false;
    if (!m_widgetProperties.isEmpty() && m_widgetProperties.last() == sectionDepth() - 1 &&
        ++m_widgets > MaxWidgets) {
        setErrorString(QStringLiteral("a panel file holds more than %1 widgets").arg(MaxWidgets));
        return false;
    }
    if (localName == QLatin1String("Control") && parentSection() == QLatin1String("Controls") &&
        ++m_controls > MaxControls) {
        setErrorString(QStringLiteral("a panel file holds more than %1 controls").arg(MaxControls));
        return false;
    }
    if (localName == QLatin1String("Property") &&
        getAttribute(QStringLiteral("name"), attributes) == QLatin1String("widget"))
        m_widgetProperties.append(sectionDepth());
    return true;
}

bool XPanelCounter::endElement(const QString &, const QString &, const QString &)
{
    if (!m_widgetProperties.isEmpty() && m_widgetProperties.last() == sectionDepth())
        m_widgetProperties.removeLast();
    return popSection();
}

bool XPanelCounter::check(const QByteArray &data, const QString &sourceName)
{
    XPanelCounter counter;
    return XmlParser::parseData(data, &counter, sourceName);
}
