#pragma once

#include <QLoggingCategory>

// The logging category of the value transforms: "vantor.transforms". Debug output is on by default;
// QT_LOGGING_RULES="vantor.transforms.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcTransforms)
