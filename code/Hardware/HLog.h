#pragma once

#include <QLoggingCategory>

// The logging category of the hardware tree: "vantor.hardware". Debug output is on by default;
// QT_LOGGING_RULES="vantor.hardware.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcHardware)
