/*
 * Holds the one pointer to the registered shell and gives the palette methods do-nothing defaults,
 * so a shell without a palette overrides only the pure virtual methods.
 */
#include "CLayoutShell.h"

namespace {
CLayoutShell *g_shell = nullptr;
}

CLayoutShell::~CLayoutShell()
{
    // Destroying a shell that is not the registered one leaves the current one in place.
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

CDevice *CLayoutShell::paletteRecord(const QString &deviceNumber)
{
    Q_UNUSED(deviceNumber)
    return nullptr;
}

CDevice *CLayoutShell::takePaletteRecord()
{
    return nullptr;
}

void CLayoutShell::refreshPalette()
{
}

bool CLayoutShell::continuousPlacement() const
{
    return false;
}

void CLayoutShell::showItem(CItemView *item)
{
    Q_UNUSED(item)
}
