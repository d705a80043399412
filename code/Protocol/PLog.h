#pragma once

#include <QLoggingCategory>

// The logging category of the device protocols: "vantor.protocol". Debug output is on by default;
// QT_LOGGING_RULES="vantor.protocol.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcProtocol)
