#pragma once

#include "DeviceStatus/DecodedDeviceStatus.h"

#include <QList>
#include <QString>

// Turns a loudspeaker array's replies into the rows of its card and the
// status they report. Every reply comes in without the prefix it was
// answered under; an error text is the protocol's (empty: answered).
namespace ArrayStatusDecoder {

// The oldest array firmware that takes the newer input-mode queries.
extern const QString NewQueryFirmwareVersion;

// Part by part as numbers ("1.10" is newer than "1.9"); a text that is no
// such version is unknown and counts as not older.
bool isFirmwareVersionOlderThan(const QString &version, const QString &reference);

// One answer to a module's request.
struct ModuleReply
{
    int moduleIndex = 0;
    int requestType = 0;
    QString reply;
    QString errorText;
};

struct ModuleStatus : DecodedDeviceStatus
{
    // Module 1's firmware is older than NewQueryFirmwareVersion.
    bool isOldFirmware = false;
};

// The answers of every module of one refresh: faults, warnings, driver
// faults, the hottest amplifier of each module and the firmware version.
ModuleStatus decodeModuleReplies(const QList<ModuleReply> &replies);

// An answer to one of the array's own requests (audio level, input, standby,
// auto-standby, current preset description).
DecodedDeviceStatus decodeDeviceReply(int requestType, const QString &reply, const QString &errorText);

// The preset errors a refresh has shown already: each is shown once.
struct PresetErrors
{
    bool beamPreset = false;
    bool moduleCount = false;
};

struct PresetCheck : DecodedDeviceStatus
{
    // The reply carries a module number and a module count.
    bool isRecognised = false;
    // The errors shown so far, this reply's included.
    PresetErrors shown;
};

// The stored preset data of one module ("MDN<module>:MDC<count>:...")
// against the module it was asked for and the array's module count.
PresetCheck checkPresetData(const QString &moduleNumber, const QString &reply, int moduleCount,
                            PresetErrors shown);

} // namespace ArrayStatusDecoder
