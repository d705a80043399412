#include "Views/MeterGaugeLocalization.h"

MeterGaugeLocalization::MeterGaugeLocalization(QObject *parent)
    : QObject(parent)
{
}
