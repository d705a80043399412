#pragma once

#include <QLoggingCategory>

// The logging category of the widgets: "vantor.widgets". Debug output is on by default;
// QT_LOGGING_RULES="vantor.widgets.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
