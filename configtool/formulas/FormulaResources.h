#pragma once

#include <QtGlobal>

// The pictures of the formula editor live in this static library; they are
// registered once, before the first item that draws them.
inline void initFormulaResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(formulas);
        return true;
    }();
    Q_UNUSED(registered)
}
