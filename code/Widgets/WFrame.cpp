/*
 * Maps a frame's panel-file keys onto properties of its QML item, trying the base's rectangle keys
 * first; the frame loads nothing of its own.
 */
#include "Widgets/WFrame.h"

#include <cmath>

WFrame::WFrame(QQuickItem *parent) : WWidget(parent) {}

void WFrame::initialize()
{
    WWidget::initialize();
}

void WFrame::load(QQuickItem *) {}

bool WFrame::process(QString &key, const QString &value)
{
    // Without a QML item every key is reported as not taken.
    if (!m_pWidget)
        return false;
    if (processRect(key, value))
        return true;
    if (key == QLatin1String("shape") || key == QLatin1String("shadow")) {
        // Kept by the design tool; a frame looks the same whatever they say.
    } else if (key == QLatin1String("fieldcolor")) {
        setColor("fieldColor", value);
    } else if (key == QLatin1String("bordercolor")) {
        setColor("borderColor", value);
    } else if (key == QLatin1String("borderwidth")) {
        const float width = value.toFloat();
        // Text that is not a number gives 0 already; an infinite or NaN width also becomes 0.
        setProperty("borderWidth", std::isfinite(width) ? width : 0.0f);
    } else if (key == QLatin1String("hasBorder")) {
        // Any nonzero integer turns the border on; text that is not a number reads as 0, so off.
        setProperty("hasBorder", value.toInt() != 0);
    } else {
        return false;
    }
    return true;
}
