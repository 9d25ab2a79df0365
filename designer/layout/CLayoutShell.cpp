/*
 * Holds one unowned pointer to the current shell, cleared when that shell is destroyed.
 */
#include "CLayoutShell.h"

namespace {
CLayoutShell *g_shell = nullptr;
}

CLayoutShell::~CLayoutShell()
{
    if (g_shell == this)
        g_shell = nullptr;
}

CLayoutShell *CLayoutShell::current()
{
    return g_shell;
}

void CLayoutShell::setCurrent(CLayoutShell *shell)
{
    g_shell = shell;
}
