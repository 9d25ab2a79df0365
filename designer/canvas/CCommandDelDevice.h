#pragma once

#include "CPlacementCommand.h"

// A device or free text deleted from a canvas.  Made just before the record
// is taken away (CPlacementCommand::takeAway) and pushed at once; the push's
// own redo does nothing.
class CCommandDelDevice : public CPlacementCommand
{
public:
    explicit CCommandDelDevice(CDevice *placed);

    void undo() override;
    void redo() override;
};
