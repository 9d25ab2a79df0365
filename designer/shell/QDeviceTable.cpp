/*
 * Sets up a table for picking a whole row, with editing switched off and the row header hidden.
 */
#include "QDeviceTable.h"

#include <QHeaderView>

QDeviceTable::QDeviceTable(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last column takes up whatever width the others leave.
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setVisible(false);
}

QDeviceTable::~QDeviceTable() = default;
