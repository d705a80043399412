#include "DeviceStatus/DecodedDeviceStatus.h"

using Row = DeviceStatusInterfaceFeatureDisplayObject;

DecodedStatusRow DecodedStatusRow::indicator(const QString &name, Row::IndicatorDisplayColor color,
                                             Row::FeatureSequenceNumbers sequence)
{
    DecodedStatusRow row;
    row.type = Row::TypeIndicator;
    row.name = name;
    row.color = color;
    row.sequence = sequence;
    return row;
}

DecodedStatusRow DecodedStatusRow::text(const QString &name, const QString &value,
                                        Row::FeatureSequenceNumbers sequence)
{
    DecodedStatusRow row;
    row.type = Row::TypeText;
    row.name = name;
    row.value = value;
    row.sequence = sequence;
    return row;
}

DecodedStatusRow DecodedStatusRow::temperature(const QString &name, int celsius,
                                               Row::FeatureSequenceNumbers sequence)
{
    const double fahrenheit = celsius * 9.0 / 5.0 + 32.0;
    return text(name,
                QString::number(celsius) + QStringLiteral("C / ") + QString::number(fahrenheit, 'g', 6) +
                    QStringLiteral("F"),
                sequence);
}

DecodedStatusRow DecodedStatusRow::textWithWarning(const QString &name, const QString &value,
                                                   const QString &warning,
                                                   Row::FeatureSequenceNumbers sequence)
{
    DecodedStatusRow row = text(name, value, sequence);
    row.type = Row::TypeWarning;
    row.errorText = warning;
    return row;
}

DecodedStatusRow DecodedStatusRow::error(const QString &name, Row::IndicatorDisplayColor color,
                                         const QString &code, const QString &text,
                                         Row::FeatureSequenceNumbers sequence)
{
    DecodedStatusRow row;
    row.type = Row::TypeError;
    row.name = name;
    row.color = color;
    row.code = code;
    row.errorText = text;
    row.sequence = sequence;
    return row;
}

DecodedStatusRow DecodedStatusRow::header(const QString &name, Row::FeatureSequenceNumbers sequence)
{
    DecodedStatusRow row;
    row.type = Row::TypeHeader;
    row.name = name;
    row.sequence = sequence;
    return row;
}

void DecodedDeviceStatus::report(DeviceStatusInterfaceObject::DeviceStatus found)
{
    if (found == DeviceStatusInterfaceObject::Connecting)
        return;
    if (status == DeviceStatusInterfaceObject::Connecting || int(found) < int(status))
        status = found;
}
