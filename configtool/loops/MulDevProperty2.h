#pragma once

#include "MulDevPropertyDelegate.h"

// Column 6 of a multi-line panel's table: the line check (off or on).
class MulDevProperty2 : public MulDevPropertyDelegate
{
    Q_OBJECT

public:
    // The integer is kept for the callers that pass one; nothing depends on it.
    explicit MulDevProperty2(QObject *view, int unused = 0);
};
