#pragma once

#include "Widgets/WMeterCommon.h"

#include <QObject>

// Layout numbers of the QML meter gauge, published to QML as
// "MeterGaugeLocalValue". All are constant, in pixels of a panel at scale 1.
// It also chooses the scale's tick step for the bar the gauge draws.
class MeterGaugeLocalization : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float barWidth READ barWidth CONSTANT)
    Q_PROPERTY(float barHeightDif READ barHeightDif CONSTANT)
    Q_PROPERTY(float alignerWidth READ alignerWidth CONSTANT)
    Q_PROPERTY(float digitOffset READ digitOffset CONSTANT)
    Q_PROPERTY(float tickSpacing READ tickSpacing CONSTANT)

public:
    explicit MeterGaugeLocalization(QObject *parent = nullptr);

    float barWidth() const { return m_barWidth; }         // width of the level bar
    float barHeightDif() const { return m_barHeightDif; } // the bar is this much shorter than the gauge
    float alignerWidth() const { return m_alignerWidth; } // item holding the bar at its right edge
    float digitOffset() const { return m_digitOffset; }   // vertical offset of a scale digit
    float tickSpacing() const { return m_tickSpacing; }   // least distance of two numbered ticks

    // The step between numbered ticks on a bar `barLength` long (pixels of a
    // panel at scale 1) for a scale `range` long marked every `step`: ticks
    // and their numbers stand at least tickSpacing apart (WMeterCommon::scaleStep).
    Q_INVOKABLE double tickStep(double range, double step, double barLength) const;

private:
    float m_barWidth = 16.0f;
    float m_barHeightDif = float(WMeterCommon::BarShorterBy);
    float m_alignerWidth = 42.0f;
    float m_digitOffset = -8.0f;
    // A scale number is 10 pixels high: 4 pixels between two of them.
    float m_tickSpacing = float(WMeterCommon::LeastTickSpacing);
};
