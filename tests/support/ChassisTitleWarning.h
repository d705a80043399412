#pragma once

#include <QByteArray>
#include <QString>

// The warning the design reader logs for a device title the chassis list
// does not know.
inline QByteArray unknownChassisTitleWarning(const QString &title)
{
    return QStringLiteral("Failed to find the chassis title in resource file :data/Chassis.dict. This can "
                          "happen when a new device has been added to VKD but not VNZ. Make sure the resurce "
                          "file has the string  %1")
        .arg(title)
        .toUtf8();
}
