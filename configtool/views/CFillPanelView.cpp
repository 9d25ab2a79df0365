/*
 * Carries the editors and the fill actions shared by the panel tables. The three actions lead to
 * slots that hand the selection to fillSelection together with the branch set at construction,
 * while setManager and replaceEditors renew the column editors when the manager or the model
 * changes.
 */
#include "CFillPanelView.h"

#include "DevZoneDelegate.h"

#include <QAction>

CFillPanelView::CFillPanelView(QWidget *mainWindow, int branch)
    : CPanelView(mainWindow)
    , m_pMainWindow(mainWindow)
    , m_nBranch(branch)
{
    m_pIncrease = new QAction(tr("&递增"), this);
    m_pDecrease = new QAction(tr("&递减"), this);
    m_pClear = new QAction(tr("&清除"), this);
    connect(m_pIncrease, &QAction::triggered, this, &CFillPanelView::slotIncrease);
    connect(m_pDecrease, &QAction::triggered, this, &CFillPanelView::slotDecrease);
    connect(m_pClear, &QAction::triggered, this, &CFillPanelView::slotClear);
}

void CFillPanelView::setManager(CManager *manager)
{
    m_pManager = manager;
    // The zone editor is built for one particular manager, so a new manager needs a new editor.
    delete m_pZoneEditor;
    m_pZoneEditor = new DevZoneDelegate(this, manager, 0);
}

void CFillPanelView::replaceEditors(const QList<QAbstractItemDelegate *> &editors)
{
    // An editor set on several columns is deleted at its first entry; the QPointers of its other
    // entries then read null and are skipped.
    for (const QPointer<QAbstractItemDelegate> &editor : qAsConst(m_editors)) {
        if (editor && editor != m_pZoneEditor && !editors.contains(editor.data()))
            delete editor.data();
    }
    m_editors.clear();
    for (QAbstractItemDelegate *editor : editors)
        m_editors << editor;
    for (int column = 0; column < m_editors.size(); ++column)
        setItemDelegateForColumn(column, m_editors[column]);
}

void CFillPanelView::slotIncrease()
{
    fillSelection(FillIncrease, m_pManager, this, m_nBranch, stepsZoneCodes());
}

void CFillPanelView::slotDecrease()
{
    fillSelection(FillDecrease, m_pManager, this, m_nBranch, stepsZoneCodes());
}

void CFillPanelView::slotClear()
{
    // Clearing steps no codes, so the flag is false on the zone column too.
    fillSelection(FillClear, m_pManager, this, m_nBranch, false);
}
