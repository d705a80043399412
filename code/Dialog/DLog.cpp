/*
 * Defines the dialogs' logging category that DLog.h declares.
 */
#include "Dialog/DLog.h"

Q_LOGGING_CATEGORY(lcDialog, "vantor.dialog")
