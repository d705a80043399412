/*
 * Defines the hardware tree's logging category, named vantor.hardware.
 */
#include "Hardware/HLog.h"

Q_LOGGING_CATEGORY(lcHardware, "vantor.hardware")
