#pragma once

#include <QString>

// One input priority of an amplifier's signal source: the routing source the
// amplifier falls back to, in the order it tries them.
struct PriorityObject
{
    QString name;            // display name of the routing source id
    bool isSelected = false; // the one the stream reports as active
    int id = -1;             // routing source id read from the amplifier
};
