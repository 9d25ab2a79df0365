/*
 * Undo places the deleted record back on its canvas, and each later redo removes it.
 */
#include "CCommandDelDevice.h"

CCommandDelDevice::CCommandDelDevice(CDevice *placed)
    : CPlacementCommand(placed)
{
    pushOntoOwner();
}

void CCommandDelDevice::undo()
{
    place();
}

void CCommandDelDevice::redo()
{
    if (m_bFirstRedo) {
        m_bFirstRedo = false;
        return;
    }
    remove();
}
