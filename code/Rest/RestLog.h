#pragma once

#include <QLoggingCategory>

// The logging category of the amplifier REST and meter feeds: "vantor.rest". Debug output is on by default;
// QT_LOGGING_RULES="vantor.rest.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcRest)
