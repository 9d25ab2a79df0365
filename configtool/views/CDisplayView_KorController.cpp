/*
 * Builds the key table of a display panel. The view gives each of the seven columns a delegate,
 * links the editable ones to the manager for edits and undo, and offers fill actions according to
 * the current column and the selection. The base class's setManager has to run before
 * connectManager, because the zone editor made there is the one placed on the zone column here.
 */
#include "CDisplayView_KorController.h"

#include "DescriptionDelegate.h"
#include "DevZoneDelegate.h"
#include "NoEditDelegate.h"
#include "PropertyDelegate.h"
#include "ZoneLocalNoDelegate.h"

CDisplayView_KorController::CDisplayView_KorController(QWidget *mainWindow)
    : CFillPanelView(mainWindow, BranchDisplay)
{
}

void CDisplayView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    auto *readOnly = new NoEditDelegate(this);
    replaceEditors({readOnly, readOnly, m_pZoneEditor.data(), new ZoneLocalNoDelegate(this, 0), readOnly,
                    new PropertyDelegate(this), new DescriptionDelegate(this)});
    setColumnWidths({50, 50, 250, 50, 200, 50, 200});
    setColumnHidden(ColumnProperty, true);
    installSelectionModel(model);
    linkUndo(m_pManager, m_pMainWindow);
    // Every editable column is captured for undo, the hidden property column too.
    for (int column : {ColumnZone, ColumnZoneLocal, ColumnDescription, ColumnProperty})
        linkEditor(m_editors[column], m_pManager);
}

QList<QAction *> CDisplayView_KorController::menuActions() const
{
    const QModelIndexList cells = selectedCells();
    const int column = currentIndex().column();
    // The limit counts selected cells, not rows, and is checked first: above it even the
    // description column gets no actions.
    if (cells.size() > selectedControllerCapacity(&ControllerTypeInfo::displayInPanel))
        return {};
    // The description fill is offered whatever else is selected; it writes
    // the description cells only.
    if (column == ColumnDescription)
        return {m_pIncrease, nullptr, m_pDecrease, nullptr, m_pClear, nullptr};
    // Zone and zone-local cells get no clear action, and a selection reaching into another column
    // gets no menu.
    if ((column == ColumnZone || column == ColumnZoneLocal) && allInColumn(cells, column))
        return {m_pIncrease, nullptr, m_pDecrease, nullptr};
    return {};
}
