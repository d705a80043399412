/*
 * Defines the desktop window's logging category that the header declares.
 */
#include "Desktop/DesktopLog.h"

Q_LOGGING_CATEGORY(lcDesktop, "vantor.desktop")
