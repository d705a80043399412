/*
 * Turns a label's panel attributes into properties of its QML root item. Rectangle and geometry
 * keys go to the base first. "text" goes in as rich text with the control's node label
 * substituted. A face wraps both the shown and the file text in a tag, and the remaining keys map
 * onto colour, rotation, scale and flags.
 */
#include "Widgets/WLabel.h"

#include "Controls/CControl.h"
#include "Widgets/WLog.h"

#include <QDebug>

WLabel::WLabel(QQuickItem *parent) : WWidget(parent) {}

void WLabel::initialize()
{
    WWidget::initialize();
}

void WLabel::load(QQuickItem *) {}

void WLabel::setNode(HNode *node)
{
    WWidget::setNode(node);
}

void WLabel::disconnectNodeSignalSlots() {}

bool WLabel::process(QString &key, const QString &value)
{
    // Without an item no key is handled, not even the base's rectangle keys.
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processGeometry(key, value))
        return true;

    if (key == QLatin1String("text")) {
        setProperty("textFormat", int(Qt::RichText));
        // The shown text gets the substitution and the raw value is kept as the file text, so that
        // a later face can wrap both.
        setShownText("text", substituteLabel(value), shownFormat(), value);
    } else if (key == QLatin1String("align")) {
        // The codes are Qt's horizontal alignment flags: left 1, right 2, centre 4. Any other
        // value, empty included, leaves the text on the left.
        int alignment = 1;
        if (value.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
            alignment = 4;
        else if (value.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
            alignment = 2;
        setProperty("horizontalAlignment", alignment);
    } else if (key == QLatin1String("face")) {
        QString tag;
        // Matched case-sensitively; an unknown face leaves the tag empty, and the text is then
        // left as it is.
        if (value == QLatin1String("bold"))
            tag = QStringLiteral("b");
        else if (value == QLatin1String("italic"))
            tag = QStringLiteral("i");
        else if (value == QLatin1String("underline"))
            tag = QStringLiteral("u");
        // The face wraps the file's text as it wraps the shown one.
        const auto face = [&tag](const QString &text) {
            // With tag "b" and text "Zone" this gives "<b>Zone</b>"; a second face nests around
            // the first.
            return QStringLiteral("<%1>%2</%1>").arg(tag, text);
        };
        if (!tag.isEmpty())
            setShownText("text", face(shownTextOf("text")), shownFormat(), face(fileTextOf("text")));
    } else if (key == QLatin1String("color")) {
        setColor("textColor", value);
    } else if (key == QLatin1String("rotation")) {
        setProperty("rotation", value);
    } else if (key == QLatin1String("scale")) {
        setProperty("textScale", value.toFloat());
    } else if (key == QLatin1String("edit")) {
        setProperty("enableEdit", value == QLatin1String("true"));
    } else if (key == QLatin1String("select")) {
        setProperty("selEnable", value == QLatin1String("true"));
    } else if (key == QLatin1String("autosize")) {
        setProperty("autoSize", value == QLatin1String("true"));
    } else {
        qCDebug(lcWidgets) << "Unexpected value for WLabel attribute name: " << key;
        // An unknown key is logged and reported as unhandled.
        return false;
    }
    return true;
}

void WLabel::setTitle(QString text)
{
    setProperty("textFormat", int(Qt::RichText));
    setShownText("text", text, shownFormat());
}

QString WLabel::substituteLabel(const QString &text) const
{
    CControl *control = getParentControl();
    // With no parent control, "*LABEL*" stays in the text.
    if (!control) {
        qCDebug(lcWidgets) << "Null parent found when processing WLabel";
        return text;
    }
    const QString nodeLabel = control->getLabel();
    // "Amp-Lobby" gives two parts, so a "Room Name" control shows "[Lobby". "Lobby-" also gives
    // two parts (the second empty), giving "[". Three or more parts keep the whole label.
    const QStringList parts = nodeLabel.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    QString substitute = nodeLabel;
    if (parts.size() == 2 && control->getTitle() == QLatin1String("Room Name"))
        substitute = QLatin1Char('[') + parts.at(1);
    QString result = text;
    result.replace(QLatin1String("*LABEL*"), substitute);
    return result;
}
