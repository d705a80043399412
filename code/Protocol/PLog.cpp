/*
 * Defines the logging category that the device protocols write their debug and warning output to.
 */
#include "Protocol/PLog.h"

Q_LOGGING_CATEGORY(lcProtocol, "vantor.protocol")
