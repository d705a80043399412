#pragma once

#include <QLoggingCategory>

// The logging category of the desktop window: "vantor.desktop". Debug output is on by default;
// QT_LOGGING_RULES="vantor.desktop.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
