/*
 * Builds the plain rows that status decoders hand to the device object, and merges the statuses
 * those decoders report. Each factory starts from a row built by another factory or by namedRow,
 * then sets or changes the fields it needs. Every field a factory leaves alone keeps the default
 * declared on the struct.
 */
#include "DeviceStatus/DecodedDeviceStatus.h"

using Row = DeviceStatusInterfaceFeatureDisplayObject;

namespace {
// Sets the three fields every factory needs; value, color, code and errorText keep their struct
// defaults.
DecodedStatusRow namedRow(int type, const QString &name, Row::FeatureSequenceNumbers sequence)
{
    DecodedStatusRow row;
    row.type = type;
    row.name = name;
    row.sequence = sequence;
    return row;
}
} // namespace

DecodedStatusRow DecodedStatusRow::indicator(const QString &name, Row::IndicatorDisplayColor color,
                                             Row::FeatureSequenceNumbers sequence)
{
    DecodedStatusRow row = namedRow(Row::TypeIndicator, name, sequence);
    row.color = color;
    return row;
}

DecodedStatusRow DecodedStatusRow::text(const QString &name, const QString &value,
                                        Row::FeatureSequenceNumbers sequence)
{
    DecodedStatusRow row = namedRow(Row::TypeText, name, sequence);
    row.value = value;
    return row;
}

DecodedStatusRow DecodedStatusRow::temperature(const QString &name, int celsius,
                                               Row::FeatureSequenceNumbers sequence)
{
    // 40 gives 104.0 and prints "40C / 104F"; 37 gives 98.6 and prints "37C / 98.6F". The 'g'
    // format with 6 significant digits drops a trailing ".0".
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
    // Starts from a text row so the value is kept, then changes the type to warning.
    DecodedStatusRow row = text(name, value, sequence);
    row.type = Row::TypeWarning;
    row.errorText = warning;
    return row;
}

DecodedStatusRow DecodedStatusRow::error(const QString &name, Row::IndicatorDisplayColor color,
                                         const QString &code, const QString &text,
                                         Row::FeatureSequenceNumbers sequence)
{
    // Starts from an indicator row so the colour is kept, then changes the type to error.
    DecodedStatusRow row = indicator(name, color, sequence);
    row.type = Row::TypeError;
    row.code = code;
    row.errorText = text;
    return row;
}

DecodedStatusRow DecodedStatusRow::header(const QString &name, Row::FeatureSequenceNumbers sequence)
{
    return namedRow(Row::TypeHeader, name, sequence);
}

void DecodedDeviceStatus::report(DeviceStatusInterfaceObject::DeviceStatus found)
{
    // A reply that reports nothing leaves an earlier report in place.
    if (found == DeviceStatusInterfaceObject::Connecting)
        return;
    // The first real report replaces Connecting. After that, only a lower enum value replaces the
    // stored one; an equal or higher value is ignored.
    if (status == DeviceStatusInterfaceObject::Connecting || int(found) < int(status))
        status = found;
}
