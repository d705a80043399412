#pragma once

#include <QLoggingCategory>

// The logging category of the utilities (archives, settings): "vantor.utilities". Debug output is on by
// default; QT_LOGGING_RULES="vantor.utilities.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcUtilities)
