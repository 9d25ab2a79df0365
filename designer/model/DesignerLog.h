#pragma once

#include <QLoggingCategory>

// The designer's traces (queries, clicks, dialog values): off unless the
// logging rules switch "zyn.designer.debug" on.
Q_DECLARE_LOGGING_CATEGORY(lcDesigner)
