/*
 * Defines the dashboard logging category that the matching header declares.
 */
#include "DeviceStatus/DeviceStatusLog.h"

Q_LOGGING_CATEGORY(lcDashboard, "vantor.dashboard")
