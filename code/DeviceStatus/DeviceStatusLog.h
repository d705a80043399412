#pragma once

#include <QLoggingCategory>

// The logging category of the device status dashboard: "vantor.dashboard". Debug output is on by default;
// QT_LOGGING_RULES="vantor.dashboard.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcDashboard)
