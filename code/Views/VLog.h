#pragma once

#include <QLoggingCategory>

// The logging category of the panel views: "vantor.views". Debug output is on by default;
// QT_LOGGING_RULES="vantor.views.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcViews)
