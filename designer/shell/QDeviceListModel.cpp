/*
 * Holds the search results as one heap record per row and serves them to the view cell by cell.
 * Rows are created blank by insertRows and then filled through setData, one column at a time. The
 * model owns the records: removeRows and the destructor delete them, and callers outside get
 * copies.
 */
#include "QDeviceListModel.h"

QDeviceListModel::QDeviceListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Copies each row, so the caller's list may go away afterwards.
QDeviceListModel::QDeviceListModel(const QList<DeviceListStru> &rows, QObject *parent)
    : QAbstractTableModel(parent)
{
    for (const DeviceListStru &row : rows)
        m_listRows.append(new DeviceListStru(row));
}

QDeviceListModel::~QDeviceListModel()
{
    qDeleteAll(m_listRows);
}

int QDeviceListModel::rowCount(const QModelIndex &parent) const
{
    // A table: rows hang off the root only.
    return parent.isValid() ? 0 : m_listRows.size();
}

int QDeviceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Guards the list access in data and setData against an index that is out of range.
bool QDeviceListModel::holds(const QModelIndex &index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < m_listRows.size() && index.column() >= 0
        && index.column() < ColumnCount;
}

// Answers the display role only; other roles, the edit role included, get an empty value.
QVariant QDeviceListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !holds(index))
        return QVariant();
    const DeviceListStru *row = m_listRows.at(index.row());
    switch (index.column()) {
    case RowNumber: return row->nRowNumber;
    case DeviceCode: return row->strDeviceCode;
    case DeviceType: return row->strDeviceType;
    case Description: return row->strDescription;
    case Zone: return row->strZone;
    case Controller: return row->strController;
    default: return QVariant();
    }
}

// Converts the value to the field's type, so the text "000001" is stored as row number 1. Views
// are told only after a change was stored.
bool QDeviceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !holds(index))
        return false;
    DeviceListStru *row = m_listRows.at(index.row());
    switch (index.column()) {
    case RowNumber: row->nRowNumber = value.toInt(); break;
    case DeviceCode: row->strDeviceCode = value.toString(); break;
    case DeviceType: row->strDeviceType = value.toString(); break;
    case Description: row->strDescription = value.toString(); break;
    case Zone: row->strZone = value.toString(); break;
    case Controller: row->strController = value.toString(); break;
    default: return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant QDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case RowNumber: return tr("序号");
    case DeviceCode: return tr("设备编码");
    case DeviceType: return tr("设备类型");
    case Description: return tr("设备描述");
    case Zone: return tr("图形分区");
    case Controller: return tr("控制器号");
    default: return QVariant();
    }
}

// A row equal to the current size appends. Inserting 2 rows at 3 announces rows 3 to 4, and the
// announcement must enclose the change to the list.
bool QDeviceListModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // Rows outside the list, or under a cell, would announce rows that never come.
    if (parent.isValid() || count < 1 || row < 0 || row > m_listRows.size())
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int added = 0; added < count; ++added)
        m_listRows.insert(row, new DeviceListStru);
    endInsertRows();
    return true;
}

// Cuts the range at the end of the list: with 5 rows, removing 10 from row 3 gives last = 4 and
// deletes two. The index taken stays at row because later records move up.
bool QDeviceListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Only rows that exist are announced and removed.
    if (parent.isValid() || count < 1 || row < 0 || row >= m_listRows.size())
        return false;
    const int last = qMin(row + count, m_listRows.size()) - 1;
    beginRemoveRows(QModelIndex(), row, last);
    for (int removed = row; removed <= last; ++removed)
        delete m_listRows.takeAt(row);
    endRemoveRows();
    return true;
}

// Cells are marked editable here, but QDeviceTable switches off the edit triggers, so the user
// cannot start editing there.
Qt::ItemFlags QDeviceListModel::flags(const QModelIndex &index) const
{
    // The root is no cell: the item-model contract (and the views that rely
    // on it) wants no flags there.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QList<DeviceListStru> QDeviceListModel::rows() const
{
    QList<DeviceListStru> copies;
    for (const DeviceListStru *row : m_listRows)
        copies.append(*row);
    return copies;
}
