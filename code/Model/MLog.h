#pragma once

#include <QLoggingCategory>

// The logging category of the model: "vantor.model". Debug output is on by default;
// QT_LOGGING_RULES="vantor.model.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcModel)
