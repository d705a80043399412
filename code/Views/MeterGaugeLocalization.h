#pragma once

#include <QObject>

// Layout numbers of the QML meter gauge, published to QML as
// "MeterGaugeLocalValue". All are constant.
class MeterGaugeLocalization : public QObject
{
    Q_OBJECT
    Q_PROPERTY(float barWidth READ barWidth CONSTANT)
    Q_PROPERTY(float barHeightDif READ barHeightDif CONSTANT)
    Q_PROPERTY(float alignerWidth READ alignerWidth CONSTANT)
    Q_PROPERTY(float digitOffset READ digitOffset CONSTANT)

public:
    explicit MeterGaugeLocalization(QObject *parent = nullptr);

    float barWidth() const { return m_barWidth; }         // width of the level bar
    float barHeightDif() const { return m_barHeightDif; } // the bar is this much shorter than the gauge
    float alignerWidth() const { return m_alignerWidth; } // item holding the bar at its right edge
    float digitOffset() const { return m_digitOffset; }   // vertical offset of a scale digit

private:
    float m_barWidth = 16.0f;
    float m_barHeightDif = 14.0f;
    float m_alignerWidth = 42.0f;
    float m_digitOffset = -8.0f;
};
