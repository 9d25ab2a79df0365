/*
 * Undo takes the placed record off the canvas, and each later redo places it again.
 */
#include "CCommandAddDevice.h"

CCommandAddDevice::CCommandAddDevice(CDevice *placed)
    : CPlacementCommand(placed)
{
    pushOntoOwner();
}

void CCommandAddDevice::undo()
{
    remove();
}

void CCommandAddDevice::redo()
{
    if (m_bFirstRedo) {
        m_bFirstRedo = false;
        return;
    }
    place();
}
