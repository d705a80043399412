#pragma once

#include <QString>

class HNode;
class WWidget;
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
};
