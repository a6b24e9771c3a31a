/*
 * Defines the two logging categories, with the names Qt's filter rules match.
 */
#include "platform_log.h"

Q_LOGGING_CATEGORY(lcPlatform, "quorvane.platform")
Q_LOGGING_CATEGORY(lcTools, "quorvane.tools")
