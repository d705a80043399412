/*
 * Runs a bar level meter with three timers. The visibility check starts polling once the meter is
 * on screen. The status timer asks the protocol for a level at the meter rate. The peak timer
 * lowers the peak line when readings stop. Device replies reach setState and VXQ feed updates
 * reach onVxqWebSocketUpdate; both update the peak and hand a level above the bottom of the scale
 * to paintSegments. setStops, setColours and showPeak remember what they last wrote, so only
 * changes reach the QML item. Default periods are process-wide static state, read when each meter
 * is constructed.
 */
#include "Widgets/WMeter.h"

#include "Controls/CAttributes.h"
#include "Controls/CControl.h"
#include "Hardware/HChassis.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "Rest/VxqModelRepository.h"
#include "Transforms/TTransform.h"
#include "Widgets/WLog.h"
#include "Widgets/WMeterCommon.h"

#include <QDebug>

#include <cstring>

namespace {

// Texts handed to WMeterCommon::pickVxqLevel with each feed update.
const WMeterCommon::VxqMessages vxqMessages = {
    "No digital input meter data available for vxq channel ",
    "No analog input meter data available for vxq channel ",
    "No output meter data available for vxq channel ",
    "WMeter can't tell if it is input or output.",
};

WMeter::Periods &startPeriods()
{
    // A function-local static, made on first use and shared by every meter.
    static WMeter::Periods periods;
    return periods;
}

} // namespace

WMeter::Periods WMeter::defaultPeriods()
{
    return startPeriods();
}

void WMeter::setDefaultPeriods(const Periods &periods)
{
    // Only meters constructed after this call take the new periods; running timers keep their
    // intervals.
    startPeriods() = periods;
}

WMeter::WMeter(QQuickItem *parent) : WWidget(parent)
{
    // Children too, so that they can be found by name.
    for (QTimer *timer : {&m_getStatusTimer, &m_visibilityTimer, &m_peakTimer})
        timer->setParent(this);
    m_getStatusTimer.setObjectName(QStringLiteral("getStatusTimer"));
    // 250 ms is four asks a second, the default "4x/s" rate.
    m_getStatusTimer.setInterval(250);
    m_visibilityTimer.setObjectName(QStringLiteral("visibilityTimer"));
    const Periods periods = defaultPeriods();
    m_visibilityTimer.setInterval(periods.visibilityCheckMs);
    m_peakTimer.setObjectName(QStringLiteral("peakTimer"));
    m_peakTimer.setInterval(periods.peakTimeoutMs);
    connect(&m_getStatusTimer, &QTimer::timeout, this, &WMeter::onGetStatusTimerTimeout);
    connect(&m_visibilityTimer, &QTimer::timeout, this, &WMeter::onVisibleChanged);
    connect(&m_peakTimer, &QTimer::timeout, this, &WMeter::onSendDelayTimerTimeout);
    // Only the visibility check starts here. The status timer is started by it, by setVisible or
    // by going online.
    m_visibilityTimer.start();
}

WMeter::~WMeter() = default;

// --- Set-up ---------------------------------------------------------------------------------------

bool WMeter::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processGeometry(key, value))
        return true;

    if (key == QLatin1String("text")) {
        QString text = value;
        // Unlike a label, a meter's text is plain, so markup shows literally.
        if (CControl *control = getParentControl())
            text.replace(QLatin1String("*LABEL*"), control->getLabel());
        setShownText("text", text, WTextPictures::Plain, value);
    } else if (key == QLatin1String("color")) {
        setColor("textColor", value);
    } else if (key == QLatin1String("markerLevelPoint")) {
        setProperty("isMarkerEnabled", true);
        setMarkerLevel(value.toFloat());
    } else if (key == QLatin1String("meterRate")) {
        setGetStatusTimer(value);
    } else if (key == QLatin1String("channelName")) {
        m_channelName = value;
    } else if (key == QLatin1String("indexOffset")) {
        // A value that is not a number gives an offset of 0.
        m_indexOffset = value.toInt(nullptr, 10);
    } else if (key == QLatin1String("unitsText")) {
        m_unitsText = value;
        emit unitsTextChanged();
    } else if (WMeterCommon::isScaleKey(key)) {
        // The scale belongs to a device channel; without one the defaults stay.
        if (!m_pNode)
            return false;
        const double number = value.toDouble();
        if (key == QLatin1String("minimum")) {
            m_minimum = number;
            // The peak restarts at the new bottom of the scale.
            m_peakLevel = m_minimum;
            emit minimumChanged();
        } else if (key == QLatin1String("maximum")) {
            m_maximum = number;
            emit maximumChanged();
        } else if (key == QLatin1String("colorBreakValue1")) {
            m_colorBreak1 = number;
        } else {
            // Any other scale key sets the second colour break.
            m_colorBreak2 = number;
        }
    } else {
        // An unknown key is reported unhandled, without a log line.
        return false;
    }
    return true;
}

bool WMeter::setTextType(const QString &text)
{
    if (!m_pWidget)
        return false;
    setShownText("text", text, WTextPictures::Plain);
    return true;
}

void WMeter::setTitle(QString text)
{
    setTextType(text);
}

QString WMeter::getText() const
{
    return WWidget::getText();
}

void WMeter::setNode(HNode *node)
{
    WWidget::setNode(node);
}

void WMeter::disconnectNodeSignalSlots() {}

void WMeter::configure(CAttributes *attributes)
{
    WMeterCommon::passCardPin(this, attributes);
}

void WMeter::initialUpdate()
{
    WMeterCommon::applyChannel(m_pTransform, m_channelName, m_indexOffset);
    setLabel();
}

void WMeter::setLabel()
{
    QString text = getText();
    if (WMeterCommon::resolveLabel(this, m_indexOffset, m_channelName, text))
        setTextType(text);
}

void WMeter::setTransform(TTransform *transform)
{
    const bool hasTransform = WMeterCommon::swapTransform(this, transform, "WMeter");
    m_isVxqMeter = false;
    if (!hasTransform)
        return;
    // A VXQ meter takes its levels from the feed: its transform's replies are not connected, and
    // setState ignores them.
    if (_isThisVxqWidget()) {
        m_isVxqMeter = true;
        WMeterCommon::followVxqFeed(this,
                                    "The parent chassis for a VXQ meter does not have a VXQ repository");
        return;
    }
    // UniqueConnection keeps a transform set twice from calling setState twice per reply.
    connect(transform, &TTransform::replyValueReady, this, &WWidget::setState, Qt::UniqueConnection);
}

void WMeter::setMarkerLevel(float level)
{
    const double span = m_maximum - m_minimum;
    // With the scale -60..0 and a level of -15: 45 dB above the bottom, times 100/60 %/dB, times
    // 0.01, gives 0.75. A level off the scale is held to its bottom or top.
    const double above = qBound(0.0, double(level) - m_minimum, qMax(0.0, span));
    setProperty("markerLevelPoint", WMeterCommon::clampFraction(above * getScaleRatio() * 0.01));
}

void WMeter::setGetStatusTimer(QString rate)
{
    WMeterCommon::applyRate(rate, m_meterRate, m_getStatusTimer);
}

double WMeter::getScaleRatio() const
{
    // Percent of the bar per dB; the default -60..0 scale gives about 1.667.
    return 100.0 / (m_maximum - m_minimum);
}

double WMeter::getDbValueOffset() const
{
    return WMeterCommon::dbValueOffset(m_pNode);
}

bool WMeter::_isDigitalMeter() const
{
    return WMeterCommon::isDigitalMeter(m_pNode);
}

// --- Polling ------------------------------------------------------------------------------------------

void WMeter::setVisible(bool visible)
{
    WWidget::setVisible(visible);
    qCDebug(lcWidgets) << "Meter visibility changed: " << visible;
    if (!m_online)
        return;
    if (visible) {
        // Asks once at once, so a meter shown again does not wait a full period.
        pollOnce();
        m_getStatusTimer.start();
    } else {
        m_getStatusTimer.stop();
    }
}

void WMeter::onVisibleChanged()
{
    if (!isVisible()) {
        m_getStatusTimer.stop();
        return;
    }
    // Only a meter that has just come on screen asks at once and starts its
    // timer. Restarting a running one would ask once more than the rate and
    // move its turn to the phase of this check, which every meter took from
    // the moment it was made: the meters of one card would then ask in as
    // many turns as there were moments, each asking for the same levels.
    if (m_getStatusTimer.isActive())
        return;
    pollOnce();
    m_getStatusTimer.start();
}

void WMeter::onGetStatusTimerTimeout()
{
    // A meter off screen asks for nothing; the visibility check starts it
    // again once it is shown.
    if (!isVisible()) {
        m_getStatusTimer.stop();
        return;
    }
    pollOnce();
}

void WMeter::pollOnce()
{
    if (!isVisible())
        return;
    // Asks only while the transform is active.
    if (m_pProtocol && m_pTransform && m_pTransform->getTransformActive())
        m_pProtocol->getMeterStatus(m_pTransform);
}

void WMeter::onOnlineStateChanged(bool online)
{
    if (online) {
        // Polling starts even when hidden; the first timeout stops it again if the meter is off
        // screen.
        m_getStatusTimer.start();
        m_online = true;
        return;
    }
    greyOut();
}

void WMeter::greyOut()
{
    // All segments grey, peak line hidden and peak back at the bottom.
    setColours(Grey, Grey, Grey);
    showPeak(false, 0.0);
    m_peakLevel = m_minimum;
}

// --- Readings -----------------------------------------------------------------------------------------

void WMeter::setState()
{
    if (m_isVxqMeter || !m_pTransform)
        return;
    const double ratio = getScaleRatio();
    const double v = WMeterCommon::replyLevel(m_pTransform, m_pNode);
    // Sending is held off while the reading is painted.
    m_sendEnabled = false;

    // A reading at or above the peak resets it and holds it for 3 readings. Otherwise the peak
    // first drops by the current decay step. After the hold, the step becomes 0.08 dB per reading.
    // With a peak of -10 and steady -20 readings, the hold counts 3, 2, 1, 0; the step is set on
    // the next reading, and the peak then goes -10.08, -10.16 and so on.
    if (v >= m_peakLevel) {
        m_peakLevel = v;
        m_peakDecayStep = 0.0;
        m_peakHoldCount = 3.0;
    } else {
        m_peakLevel -= m_peakDecayStep;
        if (v > m_peakLevel) {
            m_peakLevel = v;
            m_peakDecayStep = 0.0;
            m_peakHoldCount = 3.0;
        } else if (m_peakHoldCount > 0.0) {
            m_peakHoldCount -= 1.0;
        } else {
            m_peakDecayStep = 0.08;
        }
    }
    // The line sits 0.1 dB below the peak.
    showPeak(true, WMeterCommon::clampFraction((m_peakLevel - m_minimum - 0.1) * ratio * 0.01));
    // Restarted on every reading, so the peak timer fires only after a full period with no
    // reading, and then repeats.
    m_peakTimer.start();

    paintSegments(v - m_minimum, m_colorBreak1 - m_minimum, m_colorBreak2 - m_minimum);
    m_sendEnabled = true;
}

void WMeter::onSendDelayTimerTimeout()
{
    const double ratio = getScaleRatio();
    const double point = getProperty("peakLevelPoint").toDouble();
    // Undoes the point conversion and takes 1 dB off, so each timeout lowers the peak 1 dB. A
    // point of 0.832 gives -10.1 dB, then -11.1. Once the level falls more than 1 dB below the
    // bottom, nothing changes.
    const double level = point / (ratio * 0.01) + m_minimum - 1.0;
    if (level >= m_minimum - 1.0 && level <= m_maximum) {
        m_peakLevel = level;
        showPeakPoint(WMeterCommon::clampFraction((level - m_minimum) * ratio * 0.01));
    }
}

void WMeter::onVxqWebSocketUpdate(VxqWebSocketModel model)
{
    double level = 0.0;
    if (WMeterCommon::pickVxqLevel(this, model, vxqMessages, level))
        _setVxqMeterBarProperties(level);
}

void WMeter::_setVxqMeterBarProperties(double value)
{
    // The feed's levels lie in 0..1 (-60 to 0 dB); whatever arrives is
    // kept inside the meter's own range.
    const double aboveBottom = WMeterCommon::feedAboveBottom(value, m_minimum, m_maximum);
    // The point is a fraction of the bar, so for a VXQ meter the peak level holds a fraction
    // rather than dB.
    const double point = aboveBottom * getScaleRatio() * 0.01;

    if (point >= m_peakLevel) {
        m_peakLevel = point;
        m_peakDecayStep = 0.0;
        // The feed's peak holds for 30 updates, then sinks 0.001 of the bar per update, stopping
        // at 0.
        m_peakHoldCount = 30.0;
    } else if (m_peakHoldCount > 0.0) {
        m_peakHoldCount -= 1.0;
    } else {
        m_peakLevel = qMax(0.0, m_peakLevel - 0.001);
    }
    showPeak(true, WMeterCommon::clampFraction(m_peakLevel));

    paintSegments(aboveBottom, m_colorBreak1 - m_minimum, m_colorBreak2 - m_minimum);
}

void WMeter::onWebsocketDisconnect()
{
    // The last level is no longer live: nothing of it stays on the bar.
    greyOut();
}

// --- Painting -----------------------------------------------------------------------------------------

void WMeter::paintSegments(double aboveBottom, double break1, double break2)
{
    // Written as a negation so that a NaN reading also paints the bar grey.
    if (!(aboveBottom > 0.0)) {
        setColours(Grey, Grey, Grey);
        return;
    }
    const double span = m_maximum - m_minimum;
    const double k = getScaleRatio() * 0.01;
    // The share of the bar of each colour zone; the default scale gives 0.667, 0.233 and 0.1, the
    // QML file's starting stops.
    const double f1 = (m_colorBreak1 - m_minimum) / span;
    const double f2 = (m_colorBreak2 - m_colorBreak1) / span;
    const double f3 = (m_maximum - m_colorBreak2) / span;
    // Above the top of the scale the bar is full, never longer.
    const double s = qMin(aboveBottom, qMax(0.0, span));

    // A reading of -30 is 30 above the bottom, below the first break at 40: green fills 0.5, and
    // the other two stops keep their last values under grey.
    if (s <= break1) {
        setStops(s * k, m_stops[1], m_stops[2]);
        setColours(Green, Grey, Grey);
    } else if (s <= break2) {
        // A reading of -10 is 50 above the bottom: green is full at 0.667, yellow fills 10 ×
        // 0.01667 ≈ 0.167 and the top stop stays grey.
        setStops(f1, (s - break1) * k, f3);
        setColours(Green, Yellow, Grey);
    } else {
        // A reading of -3 is 57 above the bottom: green and yellow are full, orange fills 3 ×
        // 0.01667 = 0.05.
        setStops(f1, f2, (s - break2) * k);
        setColours(Green, Yellow, Orange);
    }
}

void WMeter::setStops(double lower, double middle, double upper)
{
    // Stacked from the bottom, the three never reach past the top.
    const double first = WMeterCommon::clampFraction(lower);
    // Each stop is bounded by what the ones below leave, so the three add up to at most 1.
    const double second = qBound(0.0, WMeterCommon::clampFraction(middle), 1.0 - first);
    const double third = qBound(0.0, WMeterCommon::clampFraction(upper), 1.0 - first - second);
    // Every write into the QML item costs the GUI thread a lookup by name and
    // a conversion, for every meter on every reply: a level that moves
    // within one segment rewrites that segment alone.
    const double stops[3] = {first, second, third};
    static const char *const names[3] = {"colorStopPoint1", "colorStopPoint2", "colorStopPoint3"};
    for (int i = 0; i < 3; ++i) {
        // Exact comparison works because an unchanged level gives the same computed value.
        if (stops[i] == m_stops[i])
            continue;
        m_stops[i] = stops[i];
        paint(names[i], stops[i]);
    }
}

void WMeter::setColours(const char *lower, const char *middle, const char *upper)
{
    // The colours change only where the level crosses a colour break.
    const char *colours[3] = {lower, middle, upper};
    static const char *const names[3] = {"colorAtPoint1", "colorAtPoint2", "colorAtPoint3"};
    for (int i = 0; i < 3; ++i) {
        // Colours are compared by content; a null entry means nothing has been written yet, so the
        // first call writes all three.
        if (m_colours[i] && std::strcmp(m_colours[i], colours[i]) == 0)
            continue;
        m_colours[i] = colours[i];
        paint(names[i], QString::fromLatin1(colours[i]));
    }
}

void WMeter::showPeak(bool enabled, double point)
{
    const int shown = enabled ? 1 : 0;
    // Starts at -1, so the first call always writes the flag.
    if (m_peakShown != shown) {
        m_peakShown = shown;
        paint("isPeakEnabled", enabled);
    }
    showPeakPoint(point);
}

void WMeter::showPeakPoint(double point)
{
    // Starts at -1, so the first point is always written.
    if (point != m_peakPoint) {
        m_peakPoint = point;
        paint("peakLevelPoint", point);
    }
}

void WMeter::paint(const char *name, const QVariant &value)
{
    // The count that getPaintWriteCount reports.
    ++m_paintWrites;
    setProperty(name, value);
}
