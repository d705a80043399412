#pragma once

#include "Rest/PriorityObject.h"

#include <QList>
#include <QString>

// One of an amplifier's four input sources: its backup strategy with its
// priority list, and the source's levels from the stream.
struct SignalSourceObject
{
    enum BackupStrategy { StrategyNotSet = 0, Force = 1, SignalPresence = 2, PilotTone = 3 };

    int index = -1; // source number 0 to 3
    bool isSignalPresent = false;
    bool isSignalClipping = false;
    int backupStrategy = StrategyNotSet;
    QString backupStrategyName;       // "Force", "SignalPresence", "PilotTone" or empty
    QList<PriorityObject> priorities; // Src-0 to Src-3
    // Position of the active priority in priorities, -1 when none is known.
    // A position rather than a pointer, so that copies stay self-contained.
    int selectedPriorityIndex = -1;
    float peakLevel = 0.0f;       // RMS
    float normalizedLevel = 0.0f; // 0..1

    // The active priority, or null.
    const PriorityObject *pSelectedPriority() const
    {
        return selectedPriorityIndex >= 0 && selectedPriorityIndex < priorities.size()
                   ? &priorities.at(selectedPriorityIndex)
                   : nullptr;
    }
};
