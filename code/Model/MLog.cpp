/*
 * Defines the model's logging category, declared in MLog.h.
 */
#include "Model/MLog.h"

Q_LOGGING_CATEGORY(lcModel, "vantor.model")
