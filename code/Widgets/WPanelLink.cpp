/*
 * Panel-link widget: panel-file keys set its target path and QML image and button properties. A
 * click from QML starts the single-shot jump timer, and when it fires the host model is asked to
 * select the linked panel. Transform replies reach an empty setState.
 */
#include "Widgets/WPanelLink.h"

#include "Model/MPanelHost.h"
#include "Transforms/TTransform.h"
#include "Widgets/WImage.h"

WPanelLink::WPanelLink(QQuickItem *parent) : WLabel(parent)
{
    // Each click restarts the single-shot timer, so rapid clicks make one jump.
    m_jumpTimer.setSingleShot(true);
    m_jumpTimer.setInterval(JumpInterval);
    connect(&m_jumpTimer, &QTimer::timeout, this, &WPanelLink::onJumpTimerTimeout);
}

void WPanelLink::initialize()
{
    WLabel::initialize();
}

void WPanelLink::load(QQuickItem *) {}

bool WPanelLink::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (key == QLatin1String("keepImageInBounds")) {
        // The key's presence alone turns this on, whatever its value.
        setProperty("keepImageInBounds", true);
    } else if (key == QLatin1String("path")) {
        m_linkedPanelPath = value;
    } else if (key == QLatin1String("imagepath")) {
        if (!value.isEmpty())
            setProperty("imagePath", WImage::resolveImageSource(value));
    } else if (key == QLatin1String("imagevalid")) {
        // Any value other than "Text" marks the image as valid.
        setProperty("imageValid", value != QLatin1String("Text"));
    } else if (key == QLatin1String("buttonmode")) {
        setProperty("buttonMode", value == QLatin1String("Button"));
    } else if (key == QLatin1String("hasBorder")) {
        setProperty("hasBorder", value.toInt() != 0);
    } else {
        return WLabel::process(key, value);
    }
    return true;
}

void WPanelLink::setTransform(TTransform *transform)
{
    WLabel::setTransform(transform);
    if (transform)
        connect(transform, &TTransform::replyValueReady, this, &WPanelLink::setState, Qt::UniqueConnection);
}

void WPanelLink::setState() {}

void WPanelLink::selectPanel()
{
    m_jumpTimer.start();
}

void WPanelLink::onJumpTimerTimeout()
{
    // Without a model there is no jump.
    if (MPanelHost *model = getModel())
        model->selectPanel(m_linkedPanelPath);
}

void WPanelLink::onImageError()
{
    const QString fallback = QString::fromLatin1(WImage::FallbackSource);
    // The property is set only once: if the fallback itself fails, it is left as it is.
    if (getProperty("imagePath").toString() != fallback)
        setProperty("imagePath", fallback);
}
