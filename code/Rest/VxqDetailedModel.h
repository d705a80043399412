#pragma once

#include "Rest/OutputObject.h"
#include "Rest/SignalSourceObject.h"

#include <QList>
#include <QMetaType>

// The status of one networked amplifier as a dashboard fetch leaves it: the
// configuration read over REST merged with the latest stream readings. A
// plain value: copies keep their own lists, and an output's routed sources
// refer to the sources of the same copy.
struct VxqDetailedModel
{
    QList<SignalSourceObject> signalSources;
    QList<OutputObject> outputs;
    double dspLoadAverage = 0.0;
    int standby = 0; // not 0: standby
    bool isEnergySaveEnabled = false;
    int mains = 0;
    int fan = 0;
    int genericHardwareFault = 0;
    int powerSupply = 0;
    double cpuUsage = 0.0;
    double memoryUsage = 0.0;
    double memoryFreeMb = 0.0;
    double diskUsage = 0.0;
    double diskFreeMb = 0.0;
    // Degrees Celsius; stay at 0 until the stream reports them.
    int temperatureCh1Ch2 = 0;
    int temperatureCh3Ch4 = 0;

    // The sources routed into the output, in source order.
    QList<const SignalSourceObject *> routedSources(const OutputObject &output) const
    {
        QList<const SignalSourceObject *> sources;
        for (int position : output.routedSources) {
            if (position >= 0 && position < signalSources.size())
                sources.append(&signalSources.at(position));
        }
        return sources;
    }
};

Q_DECLARE_METATYPE(VxqDetailedModel)
