#include "CPlacementCommand.h"

#include "CDevice.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CLayoutShell.h"
#include "CProject.h"
#include "CZone.h"
#include "Folder.h"

#include <QGraphicsItem>

namespace {

// The project or folder a page shows as a symbol under its name.
CItemView *childItemNamed(const CItemView *page, const QString &name)
{
    const CProject *project = page->m_pProject;
    if (!project)
        return nullptr;
    for (CZone *zone : project->m_listZones) {
        if (zone->name() == name)
            return zone;
    }
    for (Folder *folder : project->m_listFolders) {
        if (folder->name() == name)
            return folder;
    }
    return nullptr;
}

// The undo and redo actions are the main window's to refresh: while a
// command runs, its stack has not moved yet.
void afterChange()
{
    CGlobal::instance()->m_bModified = true;
    if (CLayoutShell *shell = CLayoutShell::current())
        shell->refreshPalette();
}

} // namespace

CPlacementCommand::CPlacementCommand(CDevice *record)
    : m_pDevice(record->clone()), m_pItemView(record->m_pItemView)
{
    if (m_pItemView)
        m_strKey = m_pItemView->tableKey(record);
}

CPlacementCommand::~CPlacementCommand() = default;

void CPlacementCommand::pushOntoOwner()
{
    if (!m_pItemView)
        return;
    m_pItemView->m_undoStack.push(this);
    if (CLayoutShell *shell = CLayoutShell::current())
        shell->setUndoActions(m_pItemView->m_undoStack.canUndo(), m_pItemView->m_undoStack.canRedo());
}

CDevice *CPlacementCommand::placedRecord() const
{
    return m_pItemView ? m_pItemView->m_hashDevices.value(m_strKey) : nullptr;
}

void CPlacementCommand::takeAway(CItemView *owner, CDevice *placed)
{
    if (!owner || !placed)
        return;
    const bool ownedByOwner = owner->m_nType == CItemView::ZoneKind;
    QGraphicsItem *item = placed->m_pGraphicsItem;
    owner->removeDevice(placed);
    if (!ownedByOwner)
        return;
    if (item && !item->scene())
        delete item;
    delete placed;
}

void CPlacementCommand::place()
{
    CItemView *owner = m_pItemView.data();
    if (!owner || placedRecord())
        return;
    CDevice *record = nullptr;
    if (owner->m_nType == CItemView::ZoneKind) {
        record = m_pDevice->clone();
    } else {
        // A page shows its child's own record: the child writes its place
        // from that record, so a copy would be lost at the next save.
        CItemView *child = childItemNamed(owner, m_strKey);
        if (!child)
            return;
        record = child->m_pDevice;
        record->m_nX = m_pDevice->m_nX;
        record->m_nY = m_pDevice->m_nY;
        record->m_nWidth = m_pDevice->m_nWidth;
        record->m_nHeight = m_pDevice->m_nHeight;
    }
    record->m_pGraphicsItem = nullptr;
    record->m_pItemView = owner;
    record->m_pProject = owner->m_pProject;
    owner->addDevice(record);
    owner->buildScene(record);
    afterChange();
}

void CPlacementCommand::remove()
{
    CItemView *owner = m_pItemView.data();
    CDevice *placed = placedRecord();
    if (!placed)
        return;
    takeAway(owner, placed);
    if (CLayoutShell *shell = CLayoutShell::current())
        shell->showItem(owner);
    afterChange();
}
