#pragma once

// The rows a status decoder made, one line each, as the device-status tests
// write them: "type|name|value|colour|code|text@sequence", empty parts left
// out, the colour only on indicators and errors.

#include "DeviceStatus/DecodedDeviceStatus.h"

#include <QStringList>

inline QStringList describeDecodedRows(const QList<DecodedStatusRow> &rows)
{
    using Row = DeviceStatusInterfaceFeatureDisplayObject;
    QStringList lines;
    for (const DecodedStatusRow &row : rows) {
        Row shown; // names the type and the colour as the card does
        shown.setDisplayType(row.type);
        shown.setIndicatorColor(row.color);
        QString line = shown.getItemDisplayType() + '|' + row.name;
        if (!row.value.isEmpty())
            line += '|' + row.value;
        if (row.type == Row::TypeIndicator || row.type == Row::TypeError)
            line += '|' + shown.getIndicatorColorValue();
        if (!row.code.isEmpty())
            line += '|' + row.code;
        if (!row.errorText.isEmpty())
            line += '|' + row.errorText;
        line += '@' + QString::number(row.sequence);
        lines.append(line);
    }
    return lines;
}
