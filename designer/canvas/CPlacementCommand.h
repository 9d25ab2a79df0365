#pragma once

#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <memory>

class CDevice;
#include "CItemView.h"

// What adding and deleting a placed record share: putting it on its owner's
// canvas again and taking it off.  The command keeps a copy of its own and
// finds the placed record by its key in the owner's table, so it never holds
// a record that the owner, the palette or a tree item owns: an undo after the
// owner or the palette freed a record cannot reach freed memory.
//
// Ownership of placed records: a zone owns the devices and texts of its
// table; a project or folder page holds its child items' own property records.
class CPlacementCommand : public QUndoCommand
{
public:
    ~CPlacementCommand() override;

    // Takes a placed record off its owner's canvas and tables; a zone's
    // record (and its canvas item) is freed, a child item's record stays
    // with the child, unplaced.
    static void takeAway(CItemView *owner, CDevice *placed);

    CItemView *owner() const { return m_pItemView.data(); }
    const QString &key() const { return m_strKey; }

protected:
    explicit CPlacementCommand(CDevice *record);

    void pushOntoOwner();
    // The record placed again as it was when the command was made.
    void place();
    void remove();

    bool m_bFirstRedo = true;

private:
    CDevice *placedRecord() const;

    std::unique_ptr<CDevice> m_pDevice;
    QPointer<CItemView> m_pItemView;
    QString m_strKey;
};
