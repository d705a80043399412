/*
 * Defines the logging category lcTransforms used by the transforms' debug and warning lines.
 */
#include "Transforms/TLog.h"

Q_LOGGING_CATEGORY(lcTransforms, "vantor.transforms")
