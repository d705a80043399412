/*
 * Image meter widget: it swaps among grey, green, yellow and orange images according to where a
 * level lies against the scale bottom and two colour breaks. Levels arrive by one of two paths,
 * and setTransform picks between them. When _isThisVxqWidget() holds, onVxqWebSocketUpdate picks
 * the channel's level from the feed. Otherwise the status timer asks the protocol for meter status
 * while the item is visible, and replyValueReady drives setState. Going offline or losing the feed
 * greys the image.
 */
#include "Widgets/WMeterImage.h"

#include "Controls/CAttributes.h"
#include "Hardware/HChassis.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "Rest/VxqModelRepository.h"
#include "Transforms/TTransform.h"
#include "Utilities/UArchive.h"
#include "Widgets/WLog.h"
#include "Widgets/WMeterCommon.h"

#include <QDebug>

namespace {

// Each missing-data text ends with a space because pickVxqLevel appends the channel number.
const WMeterCommon::VxqMessages vxqMessages = {
    "No digital input meter data available for vxq channel ",
    "No input meter data available for vxq channel ",
    "No output meter data available for vxq channel ",
    "WMeterImage can't tell if it is input or output.",
};

} // namespace

WMeterImage::WMeterImage(QQuickItem *parent) : WWidget(parent)
{
    m_getStatusTimer.setParent(this);
    m_getStatusTimer.setObjectName(QStringLiteral("getStatusTimer"));
    // 250 ms matches the default rate text "4x/s", so the interval and m_meterRate agree until a
    // meterRate key arrives.
    m_getStatusTimer.setInterval(250);
    connect(&m_getStatusTimer, &QTimer::timeout, this, &WMeterImage::onGetStatusTimerTimeout);
}

WMeterImage::~WMeterImage() = default;

void WMeterImage::initialize()
{
    WWidget::initialize();
    // Opacity is clamped into 0.01..1, so 100 becomes fully opaque.
    setImage("path", QString::fromLatin1(GreyImage));
    setImageOpacity(100.0);
}

void WMeterImage::setImage(const char *property, const QString &path)
{
    if (!m_pWidget)
        return;
    // Copied because fixPath rewrites its argument in place.
    QString resolved = path;
    UArchive::instance()->fixPath(resolved);
    setProperty(property, resolved);
}

void WMeterImage::setImageOpacity(double opacity)
{
    if (!m_pWidget)
        return;
    // The lower bound keeps the image from vanishing entirely: 0 becomes 0.01.
    setProperty("imageOpacity", qBound(0.01, opacity, 1.0));
}

void WMeterImage::setImageSize(float size)
{
    if (!m_pWidget)
        return;
    setProperty("imageSize", size);
}

bool WMeterImage::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    // Rect and data keys take precedence over the meter's own keys.
    if (processRect(key, value) || processData(key, value))
        return true;

    if (key == QLatin1String("path")) {
        setImage("path", value);
    } else if (key == QLatin1String("imagesize")) {
        setImageSize(value.toFloat());
    } else if (key == QLatin1String("imageOpacity")) {
        setImageOpacity(value.toFloat());
    } else if (key == QLatin1String("text")) {
        setShownText("text", value, WTextPictures::Plain, value);
    } else if (key == QLatin1String("meterRate")) {
        setGetStatusTimer(value);
    } else if (key == QLatin1String("channelName")) {
        m_channelName = value;
    } else if (key == QLatin1String("indexOffset")) {
        m_indexOffset = value.toInt(nullptr, 10);
    } else if (WMeterCommon::isScaleKey(key)) {
        // Scale keys are reported unhandled until a node is set, so they must come after the node.
        if (!m_pNode)
            return false;
        const double number = value.toDouble();
        if (key == QLatin1String("minimum"))
            m_minimum = number;
        else if (key == QLatin1String("maximum"))
            m_maximum = number;
        else if (key == QLatin1String("colorBreakValue1"))
            m_colorBreak1 = number;
        else
            m_colorBreak2 = number;
    } else {
        return false;
    }
    return true;
}

void WMeterImage::setTitle(QString text)
{
    if (m_pWidget)
        setShownText("text", text, WTextPictures::Plain);
}

void WMeterImage::setNode(HNode *node)
{
    WWidget::setNode(node);
}

QRectF WMeterImage::getWidgetBounds()
{
    return WWidget::getWidgetBounds();
}

void WMeterImage::disconnectNodeSignalSlots() {}

void WMeterImage::configure(CAttributes *attributes)
{
    WMeterCommon::passCardPin(this, attributes);
}

void WMeterImage::initialUpdate()
{
    // The panel's channel name reaches the transform first; a channel-label placeholder in
    // setLabel then overrides it.
    WMeterCommon::applyChannel(m_pTransform, m_channelName, m_indexOffset);
    setLabel();
}

void WMeterImage::setLabel()
{
    QString text = getText();
    // Plain texts and unresolved placeholders leave the shown title as it is.
    if (WMeterCommon::resolveLabel(this, m_indexOffset, m_channelName, text))
        setTitle(text);
}

void WMeterImage::setTransform(TTransform *transform)
{
    const bool hasTransform = WMeterCommon::swapTransform(this, transform, "WMeterImage");
    // Reset first, so that a null or polled transform does not leave setState skipping replies.
    m_isVxqMeter = false;
    if (!hasTransform)
        return;
    if (_isThisVxqWidget()) {
        m_isVxqMeter = true;
        HNode *node = _getTransformNode();
        qCDebug(lcWidgets).noquote() << "Setting meterImage for VXQ: " +
                                            (node ? node->getLabel() : QString());
        // Feed meters take no reply connection, and setState ignores them as well.
        WMeterCommon::followVxqFeed(this,
                                    "The parent chassis for a VXQ meterImage does not have a VXQ repository");
        return;
    }
    // UniqueConnection avoids a duplicate call when the same transform is set twice, since
    // swapTransform keeps its connections.
    connect(transform, &TTransform::replyValueReady, this, &WWidget::setState, Qt::UniqueConnection);
}

void WMeterImage::setGetStatusTimer(QString rate)
{
    WMeterCommon::applyRate(rate, m_meterRate, m_getStatusTimer);
}

double WMeterImage::getDbValueOffset() const
{
    return WMeterCommon::dbValueOffset(m_pNode);
}

bool WMeterImage::_isDigitalMeter() const
{
    return WMeterCommon::isDigitalMeter(m_pNode);
}

void WMeterImage::onGetStatusTimerTimeout()
{
    // Off screen the meter keeps its rate but asks for nothing.
    if (!isVisible())
        return;
    // Only an active transform is polled.
    if (m_pProtocol && m_pTransform && m_pTransform->getTransformActive())
        m_pProtocol->getMeterStatus(m_pTransform);
}

void WMeterImage::onOnlineStateChanged(bool online)
{
    // Going offline greys the image without stopping the timer.
    if (online)
        m_getStatusTimer.start();
    else
        setProperty("path", QString::fromLatin1(GreyImage));
}

void WMeterImage::setState()
{
    if (m_isVxqMeter || !m_pTransform)
        return;
    // Levels and breaks are compared as dB above the scale bottom. With the defaults, a reply of
    // −30 is 30 above, within break 40, so green.
    const double v = WMeterCommon::replyLevel(m_pTransform, m_pNode);
    m_sendEnabled = false;
    showLevel(v - m_minimum, m_colorBreak1 - m_minimum, m_colorBreak2 - m_minimum);
    m_sendEnabled = true;
}

void WMeterImage::onVxqWebSocketUpdate(VxqWebSocketModel model)
{
    double level = 0.0;
    if (WMeterCommon::pickVxqLevel(this, model, vxqMessages, level))
        _setVxqMeterImageProperties(level);
}

void WMeterImage::_setVxqMeterImageProperties(double value)
{
    // Feed levels are converted with the feed's own span and then compared like replies.
    const double aboveBottom = WMeterCommon::feedAboveBottom(value, m_minimum, m_maximum);
    showLevel(aboveBottom, m_colorBreak1 - m_minimum, m_colorBreak2 - m_minimum);
    m_sendEnabled = true;
}

void WMeterImage::onWebsocketDisconnect()
{
    // Grey stays until the next feed update.
    setProperty("path", QString::fromLatin1(GreyImage));
}

void WMeterImage::showLevel(double aboveBottom, double break1, double break2)
{
    // Orange is for levels above the second break. Zero or NaN is grey. The bounds are inclusive,
    // so a level exactly at break1 is green.
    const char *image = OrangeImage;
    if (!(aboveBottom > 0.0))
        image = GreyImage;
    else if (aboveBottom <= break1)
        image = GreenImage;
    else if (aboveBottom <= break2)
        image = YellowImage;
    setProperty("path", QString::fromLatin1(image));
}
