#pragma once

#include "ItemMoveRecord.h"

#include <QUndoCommand>

// One move or resize of a canvas selection.  Created after the edit, so the
// push's own redo does nothing.
class CCommandMoveDevice : public QUndoCommand
{
public:
    CCommandMoveDevice(const QList<ItemMoveRecord> &oldRecords, const QList<ItemMoveRecord> &newRecords);

    void undo() override;
    void redo() override;

    QList<ItemMoveRecord> m_listOld;
    QList<ItemMoveRecord> m_listNew;
    bool m_bFirstRedo = true;

private:
    static void apply(const QList<ItemMoveRecord> &records);
};
