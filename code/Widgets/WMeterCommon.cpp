/*
 * Static, stateless helpers for the meter widgets. They map a rate text to a poll interval and add
 * a node-dependent dB offset to device replies. They also replace label placeholders using the
 * widget's node, transform and parent control, pick a channel's normalised level from a WebSocket
 * model, and choose the spacing of scale ticks. The image meter calls applyChannel before
 * resolveLabel, so a resolved channel label overrides the panel's channel name. Feed levels go
 * through pickVxqLevel and then feedAboveBottom, and polled replies through replyLevel.
 */
#include "Widgets/WMeterCommon.h"

#include "Controls/CAttributes.h"
#include "Controls/CControl.h"
#include "Hardware/HNode.h"
#include "Rest/VxqWebSocketModel.h"
#include "Transforms/TTransform.h"
#include "Widgets/WLog.h"
#include "Widgets/WWidget.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>

// The match is exact and case-sensitive. intervalMs is written only on a match, so the caller's
// previous value survives a text such as "6x/s".
bool WMeterCommon::intervalForRate(const QString &rate, int &intervalMs)
{
    static const struct
    {
        const char *text;
        int interval;
    } rates[] = {{"1x/s", 1000}, {"2x/s", 500}, {"3x/s", 333}, {"4x/s", 250}, {"5x/s", 200}};
    for (const auto &entry : rates) {
        if (rate == QLatin1String(entry.text)) {
            intervalMs = entry.interval;
            return true;
        }
    }
    return false;
}

double WMeterCommon::dbValueOffset(HNode *node)
{
    if (!node)
        return 0.0;
    // Both conditions must hold: a node titled "Output 1" with type number "3" gets no offset.
    if (node->getTitle().startsWith(QLatin1String("Output ")) && node->getTypeNum() == QLatin1String("2"))
        return 24.0;
    return 0.0;
}

bool WMeterCommon::isDigitalMeter(HNode *node)
{
    if (!node)
        return false;
    // This is a substring match ignoring case, so "DigitalIn" counts. A null node counts as
    // analog, which selects the analog list in pickVxqLevel.
    return node->getNodeCategory().contains(QLatin1String("digital"), Qt::CaseInsensitive) ||
           node->getTitle().contains(QLatin1String("digital"), Qt::CaseInsensitive);
}

// False means either no known placeholder or one that could not be resolved. In both cases text is
// untouched and the caller keeps its shown title. channelName changes only through the
// channel-label placeholders.
bool WMeterCommon::resolveLabel(WWidget *widget, int indexOffset, QString &channelName, QString &text)
{
    HNode *node = widget->getNode();
    if (!node)
        return false;
    TTransform *transform = widget->getTransform();
    const QString title = node->getTitle();

    // A channel label names the transform's channel, the meter's and the text.
    auto takeChannelLabel = [&](const QString &label) {
        // Dereferences transform, so each caller checks it for null before calling.
        transform->setChannelName(label);
        channelName = label;
        text = label;
        return true;
    };

    if (text == QLatin1String("*LABEL*")) {
        text = node->getLabel();
        return true;
    }
    if (text == QLatin1String("*CHLABEL*")) {
        // Only titles containing this marker read a channel label from the transform's attributes.
        if (!title.contains(QLatin1String("Dante")) || !transform)
            return false;
        CAttributes *attributes = transform->getAttributes();
        if (!attributes)
            return false;
        return takeChannelLabel(attributes->getChannelLabel());
    }
    if (text == QLatin1String("*TITLE*")) {
        CControl *control = widget->getParentControl();
        if (!control)
            return false;
        // Other titles show the parent control's title as it is. These two title families instead
        // read a channel number from it.
        if (!title.startsWith(QLatin1String("KORLink")) && !title.startsWith(QLatin1String("OxLink"))) {
            text = control->getTitle();
            return true;
        }
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
        // KeepEmptyParts keeps an empty first word when the title starts with whitespace, which
        // shifts the word read as the channel.
        const QStringList words = control->getTitle().split(whiteSpace, Qt::KeepEmptyParts);
        // A one-word title names no channel: the label stays as it is.
        if (words.size() < 2 || !transform)
            return false;
        // The second word is a 1-based channel: "Channel 3" asks for label index 2. A non-numeric
        // word reads 0 and so asks for index -1.
        const int channel = words.at(1).toInt(nullptr, 10);
        return takeChannelLabel(node->getChannelLabel(channel - 1));
    }
    if (text == QLatin1String("*USB*")) {
        // Example: label "Amp" and port label "In 2" at the meter's offset give "Amp In 2".
        text = node->getLabel() + QLatin1Char(' ') + node->getPortLabel(indexOffset);
        return true;
    }
    return false;
}

// The meter index comes from the transform's node. Input or output picks the list, and for inputs
// the widget's own node decides between digital and analog.
bool WMeterCommon::pickVxqLevel(WWidget *widget, const VxqWebSocketModel &model, const VxqMessages &messages,
                                double &level)
{
    HNode *node = widget->_getTransformNode();
    const int index = widget->getMeterIndex(node);
    // The 1-based channel is used only in the log text.
    const int channel = index + 1;
    const QList<double> *levels = nullptr;
    const char *missing = nullptr;

    if (node && widget->isInputMeter(node)) {
        const bool digital = isDigitalMeter(widget->getNode());
        levels = digital ? &model.normalizedDigitalInputLevels : &model.normalizedAnalogInputLevels;
        missing = digital ? messages.noDigitalInput : messages.noAnalogInput;
    } else if (node && widget->isOutputMeter(node)) {
        levels = &model.normalizedOutputLevels;
        missing = messages.noOutput;
    } else {
        // A null node, or one that is neither input nor output, yields no level.
        qCWarning(lcWidgets) << messages.unknownDirection;
        return false;
    }
    // A negative index fails silently. An index past the list logs with the 1-based channel: index
    // 4 in a 4-entry list logs channel 5.
    if (index < 0 || index >= levels->size()) {
        if (index >= levels->size())
            qCDebug(lcWidgets).noquote() << QString::fromLatin1(missing) + QString::number(channel);
        return false;
    }
    level = levels->at(index);
    return true;
}

double WMeterCommon::clampFraction(double fraction)
{
    // NaN is mapped to 0 explicitly, rather than depending on how qBound's comparisons treat it.
    if (std::isnan(fraction))
        return 0.0;
    return qBound(0.0, fraction, 1.0);
}

// Example: range 60, step 6, bar 100, spacing 14. That allows floor(100/14) = 7 intervals; 6 gives
// 10 (too many), 12 gives 5, so 12 is returned.
double WMeterCommon::scaleStep(double range, double step, double barLength, double leastSpacing)
{
    const auto positive = [](double value) { return std::isfinite(value) && value > 0.0; };
    // Zero, negative, infinite or NaN input all give 0.
    if (!positive(range) || !positive(step) || !positive(barLength) || !positive(leastSpacing))
        return 0.0;
    const double mostIntervals = std::floor(barLength / leastSpacing);
    if (mostIntervals < 1.0)
        return 0.0;
    // Intervals counted as the gauge counts its ticks.
    const auto intervals = [range](double size) { return std::floor(range / size + 1e-9); };
    // Each decade tries ×1, ×2, ×5 of the current step, so the first size that fits is the
    // smallest of the series.
    static const double Series[] = {1.0, 2.0, 5.0};
    // Each round grows the step tenfold: a few hundred rounds reach any
    // finite range from any finite step.
    double decade = step;
    // The finiteness checks and the round cap end the search with 0 when the step overflows before
    // it fits.
    for (int round = 0; round < 1000 && std::isfinite(decade); ++round, decade *= 10.0) {
        for (double factor : Series) {
            const double size = decade * factor;
            if (!std::isfinite(size))
                return 0.0;
            if (intervals(size) <= mostIntervals)
                return size;
        }
    }
    return 0.0;
}

// Example: height 300 gives a bar of 0.87·300 − 14 = 247, room for 17 intervals. A range of 60
// with step 6 gives 10 intervals, so 11 ticks.
int WMeterCommon::scaleTicks(double height, double minimum, double maximum)
{
    const double range = maximum - minimum;
    // Heights below about 16.1 give a zero bar, which scaleStep rejects.
    const double barLength = qMax(0.0, GaugeShare * height - BarShorterBy);
    const double step = scaleStep(range, ScaleStep, barLength, LeastTickSpacing);
    // Written as !(x > 0) so that NaN also falls back to the bottom tick alone.
    if (!(step > 0.0) || !(range > 0.0))
        return 1;
    // As the gauge counts them, a hair below a whole count taken as whole.
    const double intervals = std::floor(range / step + 1e-9);
    // The cap applies to the tick count itself, so it does not become MaxScaleTicks + 1.
    return intervals >= MaxScaleTicks ? MaxScaleTicks : int(intervals) + 1;
}

void WMeterCommon::applyRate(const QString &rate, QString &meterRate, QTimer &timer)
{
    // The text is stored even when unknown; the timer then keeps its previous interval.
    meterRate = rate;
    int interval = 0;
    if (intervalForRate(rate, interval))
        timer.setInterval(interval);
}

void WMeterCommon::passCardPin(WWidget *widget, CAttributes *attributes)
{
    TTransform *transform = widget->getTransform();
    if (widget->getNode() && transform && attributes)
        transform->setCardPin(attributes->getCardPin());
}

bool WMeterCommon::swapTransform(WWidget *widget, TTransform *transform, const char *who)
{
    TTransform *old = widget->getTransform();
    // Every connection from the old transform to the widget is dropped. Setting the same transform
    // again keeps its connections.
    if (old && old != transform)
        QObject::disconnect(old, nullptr, widget, nullptr);
    // Qualified so the base setter runs: the overriding setTransform calls this helper, so a
    // virtual call would recurse. A null transform is still stored.
    widget->WWidget::setTransform(transform);
    if (!transform) {
        qCWarning(lcWidgets) << "Setting a null TTransform on" << who;
        return false;
    }
    return true;
}

void WMeterCommon::applyChannel(TTransform *transform, const QString &channelName, int indexOffset)
{
    if (!transform)
        return;
    // An empty name leaves the transform's current name, but the index offset is always set.
    if (!channelName.isEmpty())
        transform->setChannelName(channelName);
    transform->setIndexOffset(indexOffset);
}

bool WMeterCommon::isScaleKey(const QString &key)
{
    return key == QLatin1String("minimum") || key == QLatin1String("maximum") ||
           key == QLatin1String("colorBreakValue1") || key == QLatin1String("colorBreakValue2");
}

double WMeterCommon::replyLevel(TTransform *transform, HNode *node)
{
    float level = 0.0f;
    transform->getReplyData(level);
    // Example: a reply of −30 on an offset node gives −6.
    return dbValueOffset(node) + double(level);
}

double WMeterCommon::feedAboveBottom(double level, double minimum, double maximum)
{
    // Example: level 0.5 on a scale from −40 to 0 gives −60 + 30 = −30, which is 10 above the
    // bottom. Level 0.25 gives −45, which clamps to 0.
    const double fraction = clampFraction(level);
    // The feed's bottom is silence, wherever the meter's scale starts.
    if (fraction <= 0.0)
        return 0.0;
    const double db = FeedBottomDb + FeedSpanDb * fraction;
    // A reversed scale gives span 0, so every level returns 0.
    const double span = qMax(0.0, maximum - minimum);
    return qBound(0.0, db - minimum, span);
}
