#pragma once

#include <QLoggingCategory>

// The logging category of the device connections (TCP, UDP, REST, WebSocket): "vantor.interface". Debug
// output is on by default; QT_LOGGING_RULES="vantor.interface.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcInterface)
