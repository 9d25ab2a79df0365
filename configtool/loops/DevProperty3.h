#pragma once

#include "DevPropertyDelegate.h"

// Column 7 of a loop's device table: heat mode, flash and the other third
// options.  An Orvx-series heat detector keeps its LED column filled.
class DevProperty3 : public DevPropertyDelegate
{
    Q_OBJECT

public:
    // The integer is kept for the callers that pass one; nothing depends on it.
    explicit DevProperty3(QObject *view, int unused = 0);
};
