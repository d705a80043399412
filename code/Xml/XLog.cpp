/*
 * Defines the lcXml logging category that the header declares.
 */
#include "Xml/XLog.h"

Q_LOGGING_CATEGORY(lcXml, "vantor.xml")
