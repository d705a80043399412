/*
 * Defines the category the utilities' debug and warning output goes to.
 */
#include "Utilities/ULog.h"

Q_LOGGING_CATEGORY(lcUtilities, "vantor.utilities")
