/*
 * Keeps a list of active device events and presents it as a six-column, read-only table.
 * addEvent() takes events of the model's own type or the shared type: an occurrence is appended
 * and the list sorted by time, while a restore goes through rowsClearedBy() and restoreClears() to
 * find the rows it ends. onReset() removes rows by source and controller. Display and sorting both
 * take their texts from cellText(), so rows are ordered by what the user sees.
 */
#include "QDeviceEventModel.h"

#include "CEventConfig.h"
#include "CEventWords.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"

#include <algorithm>

namespace {
// Codes of this range have no state text of their own in the lists.
constexpr int FirstUntitledCode = 10;
constexpr int LastUntitledCode = 100;

// Codes are compared as numbers because as text "9" would come after "10".
qint64 decimal(const QString &code)
{
    return code.toLongLong();
}
} // namespace

QDeviceEventModel::QDeviceEventModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QDeviceEventModel::QDeviceEventModel(const QList<DeviceEvent> &events, QObject *parent)
    : QAbstractTableModel(parent)
    , m_listEvents(events)
{
}

int QDeviceEventModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_listEvents.size();
}

int QDeviceEventModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString QDeviceEventModel::codeText(const DeviceEvent &event)
{
    if (event.m_strSecondCode == event.m_strDeviceCode)
        return event.m_strDeviceCode;
    return event.m_strDeviceCode + tr("至") + event.m_strSecondCode;
}

// Codes from 10 to 100, both ends included, give a null text, which sort() uses to set such rows
// aside.
QString QDeviceEventModel::stateText(qint32 eventCode) const
{
    if (eventCode >= FirstUntitledCode && eventCode <= LastUntitledCode)
        return QString();
    return CEventWords::shown(CSysConfig::instance().eventConfig().deviceEvent(eventCode).m_strOccurredText);
}

QVariant QDeviceEventModel::cellText(const DeviceEvent &event, int column) const
{
    switch (column) {
    case 0:
        return event.m_strEventTime;
    case 1:
        return QString::number(event.m_uchControllerId);
    case 2:
        return codeText(event);
    case 3:
        return event.m_strDeviceTypeName;
    case 4:
        // Looking up a code the catalogue lacks yields a default record with an empty text, so a
        // shared-type event would show a blank state; it gets an explicit text instead.
        if (event.m_uchEventType == SharedEventType
            && !CSysConfig::instance().eventConfig().m_mapDeviceEvents.contains(event.m_nEventCode))
            return tr("未知类型事件");
        return stateText(event.m_nEventCode);
    case 5:
        return event.m_strDescription;
    default:
        return QVariant();
    }
}

QVariant QDeviceEventModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const DeviceEvent &event = m_listEvents.at(index.row());
    // The event code is returned for whichever column is asked, so a caller can use any cell of
    // the row.
    if (role == Qt::UserRole)
        return event.m_nEventCode;
    if (role == Qt::DisplayRole)
        return cellText(event, index.column());
    return QVariant();
}

QVariant QDeviceEventModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    const QStringList titles{tr("时间"), tr("控制器地址"), tr("设备编码"), tr("设备类型"), tr("状态"), tr("位置")};
    return titles.value(section);
}

// The root index carries no flags: Qt's model contract (and its model tester)
// allows nothing else for a table.
Qt::ItemFlags QDeviceEventModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The class does not override setData(), and Qt's default refuses changes, so an editor opened
    // on a cell leaves the event as it was.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void QDeviceEventModel::addEvent(const DeviceEvent &event)
{
    if (event.m_uchEventType != m_nEventType && event.m_uchEventType != SharedEventType)
        return;
    if (event.m_nOccurred != 0) {
        const int row = m_listEvents.size();
        beginInsertRows(QModelIndex(), row, row);
        m_listEvents.append(event);
        endInsertRows();
        // Puts the newest time first. The sort is stable, so events with equal time texts keep
        // their relative order.
        sort(0, Qt::DescendingOrder);
        return;
    }
    removeRowsOneByOne(rowsClearedBy(event));
}

// The forms of a restore are tried from range to pattern to zone to single device, and the
// controller must match before any of them. A range clears a row only when it encloses it whole:
// 100 to 200 clears 120 to 130, but not 190 to 210.
bool QDeviceEventModel::restoreClears(const DeviceEvent &restore, const DeviceEvent &event)
{
    if (!event.isResetBy(restore.m_uchSourceController, restore.m_nReportedController))
        return false;
    const bool isRange = !restore.m_strSecondCode.isEmpty() && restore.m_strSecondCode != restore.m_strDeviceCode;
    if (isRange)
        return decimal(event.m_strDeviceCode) >= decimal(restore.m_strDeviceCode)
               && decimal(event.m_strSecondCode) <= decimal(restore.m_strSecondCode);
    if (restore.m_strDeviceCode.contains(QLatin1Char('*')))
        return matchCodePattern(restore.m_strDeviceCode, event.m_strDeviceCode);
    // A zone restore that does not match by zone still falls through to the device comparison
    // below.
    if (restore.namesZone() && event.isInZone(restore.m_nReportedLoop))
        return true;
    return event.deviceKey() == restore.deviceKey();
}

// An exact restore clears only the first row of its device.
QList<int> QDeviceEventModel::rowsClearedBy(const DeviceEvent &restore) const
{
    QList<int> rows;
    const bool exact = restore.namesOneDevice();
    for (int row = 0; row < m_listEvents.size(); ++row) {
        if (!restoreClears(restore, m_listEvents.at(row)))
            continue;
        rows.append(row);
        if (exact)
            break;
    }
    return rows;
}

// Expects ascending row numbers and works from the back, so the numbers still to come stay valid.
// Removing row 1 before row 3 would make 3 point at what had been row 4.
void QDeviceEventModel::removeRowsOneByOne(const QList<int> &rows)
{
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        beginRemoveRows(QModelIndex(), *it, *it);
        m_listEvents.removeAt(*it);
        endRemoveRows();
    }
}

void QDeviceEventModel::onReset(int source, int controller)
{
    if (source == 0 && controller == 0) {
        // An empty list has to leave early, since the range below would end at -1, which
        // beginRemoveRows() does not accept.
        if (m_listEvents.isEmpty())
            return;
        beginRemoveRows(QModelIndex(), 0, m_listEvents.size() - 1);
        m_listEvents.clear();
        endRemoveRows();
        return;
    }
    QList<int> rows;
    for (int row = 0; row < m_listEvents.size(); ++row)
        if (m_listEvents.at(row).isResetBy(source, controller))
            rows.append(row);
    removeRowsOneByOne(rows);
}

bool QDeviceEventModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Asking for zero rows counts as success; a negative count, a valid parent or a start outside
    // the list returns false and changes nothing.
    if (count <= 0 || parent.isValid() || row < 0 || row >= m_listEvents.size())
        return count == 0;
    // The count is cut at the end of the list: with 5 rows, removing 10 from row 3 gives a last
    // row of 4, so rows 3 and 4 go.
    const int last = qMin(row + count, m_listEvents.size()) - 1;
    beginRemoveRows(QModelIndex(), row, last);
    m_listEvents.erase(m_listEvents.begin() + row, m_listEvents.begin() + last + 1);
    endRemoveRows();
    return true;
}

void QDeviceEventModel::sort(int column, Qt::SortOrder order)
{
    QList<QPair<QVariant, DeviceEvent>> keyed;
    QList<DeviceEvent> setAside;
    for (const DeviceEvent &event : qAsConst(m_listEvents)) {
        const QVariant value = cellText(event, column);
        // Rows without a text in this column follow all others in either sort direction, in their
        // previous order. A column outside the table gives no texts at all, so the list keeps its
        // order.
        if (value.isNull())
            setAside.append(event);
        else
            keyed.append({value, event});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [order](const auto &a, const auto &b) {
        const QString left = a.first.toString();
        const QString right = b.first.toString();
        return order == Qt::AscendingOrder ? left < right : left > right;
    });
    emit layoutAboutToBeChanged();
    QList<DeviceEvent> sorted;
    for (const auto &entry : qAsConst(keyed))
        sorted.append(entry.second);
    sorted += setAside;
    m_listEvents = sorted;
    emit layoutChanged();
}
