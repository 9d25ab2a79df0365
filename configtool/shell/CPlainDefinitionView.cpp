/*
 * Shows a manager's rows in a table that selects whole rows, and holds the manager through a
 * guarded pointer, so manager() gives null once it is destroyed.
 */
#include "CPlainDefinitionView.h"

#include "CManager.h"

#include <QHeaderView>
#include <QItemSelectionModel>

CPlainDefinitionView::CPlainDefinitionView(QWidget *parent)
    : CPanelView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    horizontalHeader()->setStretchLastSection(true);
}

void CPlainDefinitionView::setManager(CManager *manager)
{
    m_pManager = manager;
}

CManager *CPlainDefinitionView::manager() const
{
    return qobject_cast<CManager *>(m_pManager.data());
}

void CPlainDefinitionView::connectManager(QAbstractItemModel *model)
{
    // The selection model of the previous table goes with the view.
    QItemSelectionModel *previous = selectionModel();
    setModel(model);
    // setModel() does not delete the old selection model; the comparison spares one still in use.
    if (previous && previous != selectionModel())
        delete previous;
}
