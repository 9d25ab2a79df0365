#pragma once

#include <QtGlobal>

// A whole number above 0 from the environment a test build of a program
// starts with; 0 when it is not set or holds anything else.
inline int positiveVariable(const char *name)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : 0;
}
