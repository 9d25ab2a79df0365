/*
 * Table view for editing hand keys, with a column editor for each kind of cell. setManager creates
 * the zone editor and must come before connectManager, which sets the model, replaces the other
 * editors and links the editable ones to the manager. The increase and decrease slots pass their
 * fill direction and the manager to the base view.
 */
#include "CHandkeyView_KorController.h"

#include "DevZoneDelegate.h"
#include "DevtypeDelegate.h"
#include "NoEditDelegate.h"
#include "ZoneLocalNoDelegate.h"

#include <QAction>

namespace {

constexpr int kKindHandKey = 3;

} // namespace

CHandkeyView_KorController::CHandkeyView_KorController(QWidget *mainWindow)
    : CPanelView(mainWindow), m_pMainWindow(mainWindow)
{
    m_pIncrease = new QAction(tr("&递增"), this);
    m_pDecrease = new QAction(tr("&递减"), this);
    connect(m_pIncrease, &QAction::triggered, this, &CHandkeyView_KorController::slotIncrease);
    connect(m_pDecrease, &QAction::triggered, this, &CHandkeyView_KorController::slotDecrease);
}

void CHandkeyView_KorController::setManager(CManager *manager)
{
    m_pManager = manager;
    // The zone editor takes its manager at construction, so it is rebuilt whenever the manager
    // changes.
    delete m_pZoneEditor;
    m_pZoneEditor = new DevZoneDelegate(this, manager, kKindHandKey);
}

void CHandkeyView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    // Editors of an earlier panel go with their links; the zone editor is setManager's.
    for (const QPointer<QObject> &editor : qAsConst(m_editors))
        delete editor.data();
    auto *readOnly = new NoEditDelegate(this);
    auto *type = new DevtypeDelegate(this, kKindHandKey);
    auto *device = new ZoneLocalNoDelegate(this, kKindHandKey);
    // Held as QPointers, so an editor destroyed in the meantime reads as null and the delete on
    // the next call is harmless.
    m_editors = {readOnly, type, device};
    setItemDelegateForColumn(0, readOnly);
    setItemDelegateForColumn(1, readOnly);
    setItemDelegateForColumn(2, type);
    // One zone editor serves columns 3 and 5, and one device editor columns 4 and 6, so each pair
    // of range cells is edited alike and needs a single link to the manager.
    setItemDelegateForColumn(3, m_pZoneEditor);
    setItemDelegateForColumn(4, device);
    setItemDelegateForColumn(5, m_pZoneEditor);
    setItemDelegateForColumn(6, device);
    const QList<int> widths{50, 50, 200, 220, 100, 220, 100};
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths[column]);

    installSelectionModel(model);
    linkUndo(m_pManager, m_pMainWindow);
    for (QObject *editor : {static_cast<QObject *>(type), static_cast<QObject *>(m_pZoneEditor.data()),
                            static_cast<QObject *>(device)})
        linkEditor(editor, m_pManager);
}

int CHandkeyView_KorController::selectionLimit() const
{
    // The limit comes from the selected controller's type, not from the number of rows shown.
    return selectedControllerCapacity(&ControllerTypeInfo::handKeyInPanel);
}

QList<QAction *> CHandkeyView_KorController::menuActions() const
{
    const QModelIndexList cells = selectedCells();
    const int column = currentIndex().column();
    // Filling works down a single column: with the current cell in column 4, a selection that also
    // takes in a cell of column 5 gets no menu. No current cell means column -1 and likewise no
    // menu.
    if (column < 3 || column > 6 || cells.size() > selectionLimit() || !allInColumn(cells, column))
        return {};
    return {m_pIncrease, nullptr, m_pDecrease, nullptr};
}

void CHandkeyView_KorController::slotIncrease()
{
    fillColumnFromFirstSelected(FillIncrease, m_pManager);
}

void CHandkeyView_KorController::slotDecrease()
{
    fillColumnFromFirstSelected(FillDecrease, m_pManager);
}
