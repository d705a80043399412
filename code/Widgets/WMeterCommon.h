#pragma once

#include "Rest/VxqModelRepository.h"
#include "Widgets/WLog.h"
#include "Widgets/WWidget.h"

#include <QDebug>
#include <QString>

class CAttributes;
class HNode;
class QTimer;
class TTransform;
struct VxqWebSocketModel;

// What the level meter and the image meter share: the refresh-rate table, the
// level offset of amplifier outputs, the label placeholders and the choice of
// a networked amplifier's level for the meter's channel.
class WMeterCommon
{
public:
    // The texts the channel lookup logs, which differ between the two meters.
    struct VxqMessages
    {
        const char *noDigitalInput;
        const char *noAnalogInput;
        const char *noOutput;
        const char *unknownDirection;
    };

    // "1x/s" to "5x/s": 1000, 500, 333, 250 or 200 ms; false for any other text.
    static bool intervalForRate(const QString &rate, int &intervalMs);
    // 24 dB for a node titled "Output ..." of type number "2", else 0.
    static double dbValueOffset(HNode *node);
    // The node's category or title names a digital input.
    static bool isDigitalMeter(HNode *node);
    // Replaces a label placeholder ("*LABEL*", "*CHLABEL*", "*TITLE*",
    // "*USB*") in text; the channel name follows a channel label. True when
    // the text was replaced.
    static bool resolveLabel(WWidget *widget, int indexOffset, QString &channelName, QString &text);
    // The normalised level of the meter's channel in the model; false (with
    // the message) when the model has none for it.
    static bool pickVxqLevel(WWidget *widget, const VxqWebSocketModel &model, const VxqMessages &messages,
                             double &level);
    // A fraction of the bar kept inside it; anything that is not a number is 0.
    static double clampFraction(double fraction);
    // The step between the numbered ticks of a scale `range` long, drawn
    // over a bar `barLength` long: the given step when its ticks stand at
    // least `leastSpacing` apart, else the least of its multiples 2, 5, 10,
    // 20, 50, 100... that keeps them so (a scale of thousands draws as many
    // ticks as one of tens). 0, the bottom tick alone, when the bar has no
    // room for two ticks or the numbers are not positive.
    static double scaleStep(double range, double step, double barLength, double leastSpacing);
    // The ticks, each with its number, that the level meter's gauge
    // (QmlMeter.qml, MeterGauge.qml) draws for a meter `height` high on a
    // panel at scale 1, scaled from `minimum` to `maximum`: one every
    // scaleStep() of the panel's step from the bottom, at most MaxScaleTicks,
    // the bottom tick alone where the scale has no room or no range. The
    // count does not change as the panel is scaled.
    static int scaleTicks(double height, double minimum, double maximum);
    static constexpr int MaxScaleTicks = 1000;
    // How the meter lays out its gauge and scale (QmlMeter.qml and the
    // layout numbers of MeterGaugeLocalization): the gauge's share of the
    // meter's height, how much shorter its bar is, the step of the scale's
    // numbers and the least distance between two of them.
    static constexpr double GaugeShare = 0.87;
    static constexpr double BarShorterBy = 14.0;
    static constexpr double ScaleStep = 6.0;
    static constexpr double LeastTickSpacing = 14.0;

    // Keeps the rate text and, for a known rate, sets the poll interval.
    static void applyRate(const QString &rate, QString &meterRate, QTimer &timer);
    // Hands the attribute block's card pin to a meter's transform on a node.
    static void passCardPin(WWidget *widget, CAttributes *attributes);
    // Gives the widget a new transform, leaving the old one's signals; false,
    // with a warning naming who, for none.
    static bool swapTransform(WWidget *widget, TTransform *transform, const char *who);
    // Names the transform's channel (when one is set) and its index offset.
    static void applyChannel(TTransform *transform, const QString &channelName, int indexOffset);
    // The keys of the scale: "minimum", "maximum" and the two colour breaks.
    static bool isScaleKey(const QString &key);
    // The device's reply in dB, with the node's level offset.
    static double replyLevel(TTransform *transform, HNode *node);
    // The amplifier feed's levels: 0..1 spans FeedSpanDb dB from FeedBottomDb.
    static constexpr double FeedBottomDb = -60.0;
    static constexpr double FeedSpanDb = 60.0;

    // A feed level (0..1) as dB above the bottom of the meter's own scale,
    // kept inside the meter's range; a silent feed is the bottom.
    static double feedAboveBottom(double level, double minimum, double maximum);

    // Follows the chassis's WebSocket meter feed: its levels and its drops.
    template <class Meter> static void followVxqFeed(Meter *meter, const char *noRepository)
    {
        VxqModelRepository *repository = meter->getVxqWebSocketRepository(meter->_getParentChassis());
        if (!repository) {
            qCWarning(lcWidgets) << noRepository;
            return;
        }
        QObject::connect(repository, &VxqModelRepository::audioModelUpdate, meter,
                         &Meter::onVxqWebSocketUpdate, Qt::UniqueConnection);
        // A dropped feed must not leave its last level looking live.
        QObject::connect(repository, &VxqModelRepository::websocketDisconnect, meter,
                         &Meter::onWebsocketDisconnect, Qt::UniqueConnection);
        if (!repository->isRunning())
            repository->restartWebSocketClient();
    }
};
