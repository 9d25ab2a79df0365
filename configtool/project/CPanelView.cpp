/*
 * Base table view whose two manager hooks ignore their argument until a subclass overrides them.
 */
#include "CPanelView.h"

CPanelView::CPanelView(QWidget *parent)
    : QTableView(parent)
{
}

void CPanelView::setManager(CManager *manager)
{
    Q_UNUSED(manager)
}

void CPanelView::connectManager(QAbstractItemModel *model)
{
    Q_UNUSED(model)
}
