#pragma once

#include <QList>
#include <QMetaType>

// The levels of one networked amplifier from the latest meters frame of its
// stream: raw and mapped to 0..1. Entry i of an input list belongs to input
// source i, entry j of an output list to output channel j.
struct VxqWebSocketModel
{
    QList<double> analogInputLevels;
    QList<double> digitalInputLevels;
    QList<double> outputLevels;
    QList<double> normalizedAnalogInputLevels;
    QList<double> normalizedDigitalInputLevels;
    QList<double> normalizedOutputLevels;
};

Q_DECLARE_METATYPE(VxqWebSocketModel)
