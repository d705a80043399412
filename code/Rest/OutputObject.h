#pragma once

#include <QList>
#include <QString>

// One of an amplifier's four output channels: its state from the stream and
// the monitoring it has enabled.
struct OutputObject
{
    bool isSignalPresent = false;
    bool isClipping = false;
    bool isLimiting = false;
    bool isThermalLimiting = false;
    bool isProtectionActive = false;
    bool isProtectionUnrecoverable = false;
    bool isGainReductionTotalAtUnity = false;
    float rmsLevel = 0.0f;
    float normalizedLevel = 0.0f;
    // Positions, in the model's signalSources, of the input sources whose
    // matrix mute into this output is off (VxqDetailedModel::routedSources
    // turns them into the sources themselves).
    QList<int> routedSources;
    bool isPilotToneGeneratorEnabled = false;
    bool isPilotToneEnabled = false;
    bool isLoadMonitorEnabled = false;
    bool isNominalImpedanceEnabled = false;
    bool isPilotToneVoltageAlarm = false;
    bool isLoadMonitorAlarm = false;
    bool isNominalImpedanceAlarm = false;
    QString pilotToneDetectionImpedance; // one decimal, e.g. "8.2"
    QString detectionNominalImpedance;
    QString pilotToneDetection;
};
