#pragma once

#include "DevPropertyDelegate.h"

// Column 5 of a loop's device table: sensitivity, output enable and the
// other first options.  An Orvx-series detector keeps its LED column filled.
class FlashlightSet : public DevPropertyDelegate
{
    Q_OBJECT

public:
    // The integer is kept for the callers that pass one; nothing depends on it.
    explicit FlashlightSet(QObject *view, int unused = 0);
};
