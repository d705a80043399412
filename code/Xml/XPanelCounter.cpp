#include "Xml/XPanelCounter.h"

#include "Xml/XControlHandler.h"
#include "Xml/XmlParser.h"

namespace {

struct KindWeight
{
    const char *keyword;
    int weight;
};

// Peak memory of a built widget of each kind, measured on 2,000 widgets of
// one kind at 100x100 without text, over units of 32 KB. Kinds of 3.5 to
// 30 KB (bounds, label, textedit, frame, meterimage, panellink, droplist,
// cmdbutton, button, region) and names no kind has weigh 1.
const KindWeight kindWeights[] = {
    {"roomselector", 2},    // 46 KB
    {"image", 2},           // 48 KB
    {"activeroomcombo", 2}, // 55 KB
    {"textlink", 2},        // 65 KB
    {"slider", 3},          // 93 KB
    {"levelbutton", 4},     // 109 KB
    {"comboselector", 6},   // 170 KB
    {"meter", 9},           // 277 KB
    {"dialer", 47},         // 1.4 MB with the pictures of its keys
};

// Weight of `characters` of text: one per started TextPerWeight.
int textWeight(int characters)
{
    return (characters + XPanelCounter::TextPerWeight - 1) / XPanelCounter::TextPerWeight;
}

} // namespace

XPanelCounter::XPanelCounter() = default;

XPanelCounter::~XPanelCounter() = default;

int XPanelCounter::widgetWeight(const QString &keyword)
{
    for (const KindWeight &kind : kindWeights) {
        if (keyword == QLatin1String(kind.keyword))
            return kind.weight;
    }
    return 1;
}

bool XPanelCounter::startDocument()
{
    XmlHandler::startDocument();
    m_widgetProperties.clear();
    m_openWidgets.clear();
    m_controls = 0;
    m_widgets = 0;
    m_weight = 0;
    return true;
}

bool XPanelCounter::startElement(const QString &, const QString &localName, const QString &,
                                 const QXmlAttributes &attributes)
{
    if (!pushSection(localName))
        return false;
    if (!m_widgetProperties.isEmpty() && m_widgetProperties.last() == sectionDepth() - 1) {
        ++m_widgets;
        m_openWidgets.append({sectionDepth(), 0});
        if (!addWeight(widgetWeight(localName)))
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
    // The text of the closing element is still inside what it closes.
    if (!flushText())
        return false;
    if (!m_widgetProperties.isEmpty() && m_widgetProperties.last() == sectionDepth())
        m_widgetProperties.removeLast();
    if (!m_openWidgets.isEmpty() && m_openWidgets.last().depth == sectionDepth())
        m_openWidgets.removeLast();
    return popSection();
}

// Texts count as the control reader keeps them, so white space between
// keys weighs nothing.
bool XPanelCounter::processText(const QString &text)
{
    if (m_openWidgets.isEmpty())
        return true;
    const int characters = XControlHandler::cleanText(text).size();
    if (characters == 0)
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
    setErrorString(QStringLiteral("a panel file's widgets weigh more than %1 (a label weighs 1, a meter %2, "
                                  "a dialer %3, and every %4 characters of text 1)")
                       .arg(MaxWeight)
                       .arg(widgetWeight(QStringLiteral("meter")))
                       .arg(widgetWeight(QStringLiteral("dialer")))
                       .arg(TextPerWeight));
    return false;
}

bool XPanelCounter::check(const QByteArray &data, const QString &sourceName)
{
    XPanelCounter counter;
    return XmlParser::parseData(data, &counter, sourceName);
}
