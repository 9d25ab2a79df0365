/*
 * Sets up a table view in which a click selects one whole row, no action opens a cell editor and
 * the last column fills the spare width.
 */
#include "QDeviceTable.h"

#include <QHeaderView>

QDeviceTable::QDeviceTable(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
}
