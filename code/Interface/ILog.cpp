/*
 * Gives the header's declared logging category its single definition, shared by every includer.
 */
#include "Interface/ILog.h"

Q_LOGGING_CATEGORY(lcInterface, "vantor.interface")
