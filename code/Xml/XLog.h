#pragma once

#include <QLoggingCategory>

// The logging category of the panel, design and skin files: "vantor.xml". Debug output is on by default;
// QT_LOGGING_RULES="vantor.xml.debug=false" switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcXml)
