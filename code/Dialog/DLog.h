#pragma once

#include <QLoggingCategory>

// The logging category of the message dialogs: "vantor.dialog". Debug output is on by default;
// QT_LOGGING_RULES="vantor.dialog.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcDialog)
