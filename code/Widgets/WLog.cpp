/*
 * Defines the widgets' logging category, declared in WLog.h.
 */
#include "Widgets/WLog.h"

Q_LOGGING_CATEGORY(lcWidgets, "vantor.widgets")
