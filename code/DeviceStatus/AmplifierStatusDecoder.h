#pragma once

#include "DeviceStatus/DecodedDeviceStatus.h"
#include "Rest/VxqDetailedModel.h"

// Turns the status of a networked amplifier, as its fetch leaves it, into
// the rows of its card and its status.
namespace AmplifierStatusDecoder {

// The device rows (standby, energy save, temperatures, supply and fan
// findings), the device's fault and warning summary, then each output's rows
// when the amplifier has four sources and four outputs. The status is Standby
// while the amplifier stands by, else the most severe finding, else
// Connected.
DecodedDeviceStatus decode(const VxqDetailedModel &model);

} // namespace AmplifierStatusDecoder
