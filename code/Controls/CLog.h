#pragma once

#include <QLoggingCategory>

// The logging category of the controls: "vantor.controls". Debug output is on by default;
// QT_LOGGING_RULES="vantor.controls.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcControls)
