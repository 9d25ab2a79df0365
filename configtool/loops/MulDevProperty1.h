#pragma once

#include "MulDevPropertyDelegate.h"

// Column 5 of a multi-line panel's table: the output property (pulse or steady).
class MulDevProperty1 : public MulDevPropertyDelegate
{
    Q_OBJECT

public:
    // The integer is kept for the callers that pass one; nothing depends on it.
    explicit MulDevProperty1(QObject *view, int unused = 0);
};
