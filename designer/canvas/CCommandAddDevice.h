#pragma once

#include "CPlacementCommand.h"

// A device or free text placed on a canvas.  Made after the placement and
// pushed onto the owner's stack at once; the push's own redo does nothing.
class CCommandAddDevice : public CPlacementCommand
{
public:
    explicit CCommandAddDevice(CDevice *placed);

    void undo() override;
    void redo() override;
};
