/*
 * Serves a list of device records as a table and lets views or callers edit, insert and remove
 * rows. Column 0 is a stored number, and columns 1 to 5 are texts reached through textField(),
 * which data() and setData() share so that reading and writing use the same mapping.
 */
#include "QDeviceListModel.h"

#include <QCoreApplication>

namespace {
// The order must match the cases in textField(), and there must be ColumnCount entries, as
// headerData() checks its index against that constant only.
const char *const Headers[] = {QT_TRANSLATE_NOOP("QDeviceListModel", "序号"), QT_TRANSLATE_NOOP("QDeviceListModel", "设备编码"),
                               QT_TRANSLATE_NOOP("QDeviceListModel", "设备类型"), QT_TRANSLATE_NOOP("QDeviceListModel", "设备描述"),
                               QT_TRANSLATE_NOOP("QDeviceListModel", "图形分区"), QT_TRANSLATE_NOOP("QDeviceListModel", "控制器号")};

// Returns a pointer into the given row, valid only as long as that row. Column 0 yields null, so
// callers handle it before dereferencing.
QString *textField(DeviceListStru &row, int column)
{
    switch (column) {
    case 1: return &row.m_strDeviceCode;
    case 2: return &row.m_strDeviceType;
    case 3: return &row.m_strDescription;
    case 4: return &row.m_strZone;
    case 5: return &row.m_strController;
    default: return nullptr;
    }
}
}

QDeviceListModel::QDeviceListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QDeviceListModel::QDeviceListModel(const QList<DeviceListStru> &rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
{
}

bool QDeviceListModel::isRow(const QModelIndex &index) const
{
    return index.isValid() && index.row() >= 0 && index.row() < m_rows.size() && index.column() >= 0
        && index.column() < ColumnCount;
}

// A row has no children: views that walk the model would otherwise find
// the table again under every cell.
int QDeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int QDeviceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QDeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index) || role != Qt::DisplayRole)
        return QVariant();
    // A copy, because textField() needs a row it could change and this method is const.
    DeviceListStru row = m_rows.at(index.row());
    if (index.column() == 0)
        return row.m_nRow;
    return *textField(row, index.column());
}

QVariant QDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QVariant();
    return QCoreApplication::translate("QDeviceListModel", Headers[section]);
}

bool QDeviceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isRow(index))
        return false;
    DeviceListStru &row = m_rows[index.row()];
    // The number is independent of the row's position, and nothing renumbers it after inserts or
    // removals. A value that does not convert is stored as 0.
    if (index.column() == 0)
        row.m_nRow = value.toInt();
    else
        *textField(row, index.column()) = value.toString();
    emit dataChanged(index, index);
    return true;
}

bool QDeviceListModel::insertRows(int row, int count, const QModelIndex &)
{
    // A row equal to the size is accepted and appends.
    if (row < 0 || row > m_rows.size() || count < 1)
        return false;
    // The announced range is inclusive: three rows at 2 are announced as 2 to 4.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_rows.insert(row, DeviceListStru());
    endInsertRows();
    return true;
}

// Rows past the end are ignored, so the announced range never exceeds the list.
bool QDeviceListModel::removeRows(int row, int count, const QModelIndex &)
{
    if (row < 0 || count < 1 || row >= m_rows.size())
        return false;
    // With five rows, removing ten from row 3 gives min(13, 5) - 1 = 4, so rows 3 and 4 go.
    const int last = qMin(row + count, m_rows.size()) - 1;
    beginRemoveRows(QModelIndex(), row, last);
    // The index stays the same because the following rows move up after each removal.
    for (int i = row; i <= last; ++i)
        m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

Qt::ItemFlags QDeviceListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}
