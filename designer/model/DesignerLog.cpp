/*
 * Holds the single definition of the logging category that the header only declares.
 */
#include "DesignerLog.h"

Q_LOGGING_CATEGORY(lcDesigner, "zyn.designer")
