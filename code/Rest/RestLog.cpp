/*
 * Defines the lcRest logging category, named vantor.rest, declared in RestLog.h.
 */
#include "Rest/RestLog.h"

Q_LOGGING_CATEGORY(lcRest, "vantor.rest")
