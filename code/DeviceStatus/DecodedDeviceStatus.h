#pragma once

#include "DeviceStatus/DeviceStatusInterfaceObject.h"
#include "DeviceStatus/Model/DeviceStatusInterfaceFeatureDisplayObject.h"

#include <QList>
#include <QString>

// One row of a device card as a decoder describes it: plain data, which the
// device object turns into a display row. Unset fields keep the display
// row's own defaults.
struct DecodedStatusRow
{
    using Row = DeviceStatusInterfaceFeatureDisplayObject;

    int type = Row::TypeIndicator;
    QString name;
    QString value;
    Row::IndicatorDisplayColor color = Row::Gray;
    QString code;
    QString errorText;
    Row::FeatureSequenceNumbers sequence = Row::SeqFirmwareVersion;

    static DecodedStatusRow indicator(const QString &name, Row::IndicatorDisplayColor color,
                                      Row::FeatureSequenceNumbers sequence);
    static DecodedStatusRow text(const QString &name, const QString &value,
                                 Row::FeatureSequenceNumbers sequence);
    // "40C / 104F".
    static DecodedStatusRow temperature(const QString &name, int celsius,
                                        Row::FeatureSequenceNumbers sequence);
    static DecodedStatusRow textWithWarning(const QString &name, const QString &value, const QString &warning,
                                            Row::FeatureSequenceNumbers sequence);
    static DecodedStatusRow error(const QString &name, Row::IndicatorDisplayColor color, const QString &code,
                                  const QString &text, Row::FeatureSequenceNumbers sequence);
    static DecodedStatusRow header(const QString &name, Row::FeatureSequenceNumbers sequence);
};

// What a decoder makes of one reply (or of one set of replies): the rows in
// the order they are shown, and the status they report.
struct DecodedDeviceStatus
{
    QList<DecodedStatusRow> rows;
    // The most severe status the replies report; Connecting where they report
    // none (the device's status then stays as it is).
    DeviceStatusInterfaceObject::DeviceStatus status = DeviceStatusInterfaceObject::Connecting;
    // A fault row is among the rows: the array's green "Fault" row stays away.
    bool hasFaultRow = false;

    // Keeps the more severe of the two (a lower non-zero value).
    void report(DeviceStatusInterfaceObject::DeviceStatus found);
};
