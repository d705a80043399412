/*
 * Holds the QML gauge's layout constants and passes tick-step choices to WMeterCommon::scaleStep
 * with the gauge's least tick spacing.
 */
#include "Views/MeterGaugeLocalization.h"

#include "Widgets/WMeterCommon.h"

MeterGaugeLocalization::MeterGaugeLocalization(QObject *parent) : QObject(parent) {}

double MeterGaugeLocalization::tickStep(double range, double step, double barLength) const
{
    return WMeterCommon::scaleStep(range, step, barLength, double(m_tickSpacing));
}
