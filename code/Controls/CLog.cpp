/*
 * Defines the controls' logging category that the header declares.
 */
#include "Controls/CLog.h"

Q_LOGGING_CATEGORY(lcControls, "vantor.controls")
