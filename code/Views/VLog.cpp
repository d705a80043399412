/*
 * Defines the views' logging category that VLog.h declares.
 */
#include "Views/VLog.h"

Q_LOGGING_CATEGORY(lcViews, "vantor.views")
