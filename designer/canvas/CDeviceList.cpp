/*
 * Lists device records and hands them out either by drag or directly through takeCurrentRecord.
 * Each entry holds its record in a unique_ptr, so deleting an entry deletes the record unless it
 * was released first. A drag carries just the device number; the receiver can look the record up
 * with record() while the drag runs, and dragEnded removes the entry once the drop is reported as
 * a move.
 */
#include "CDeviceList.h"

#include "CDevice.h"
#include "CDragPayload.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>

#include <memory>

namespace {

// An entry that owns its device record.
class CDeviceEntry : public QTreeWidgetItem
{
public:
    explicit CDeviceEntry(CDevice *record) : m_record(record) {}

    CDevice *record() const { return m_record.get(); }
    CDevice *release() { return m_record.release(); }

private:
    std::unique_ptr<CDevice> m_record;
};

// The cast is unchecked, so the list may hold only entries made by addDevice.
CDeviceEntry *asEntry(QTreeWidgetItem *item)
{
    return static_cast<CDeviceEntry *>(item);
}

} // namespace

CDeviceList::CDeviceList(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(ColumnCount);
    setHeaderLabels({tr("设备编码"), tr("设备类型名称"), tr("设备类型"), tr("一次码"), tr("控制器地址"),
                     tr("回路号/盘号"), tr("分区号"), tr("描述")});
    setRootIsDecorated(false);
    setDragEnabled(true);
    setAcceptDrops(false);
    // Columns sort as text, so "10" comes before "9". Entries land at their sorted place, and
    // index 0 is the first one shown, not the first one added.
    setSortingEnabled(true);
    header()->setSortIndicatorShown(true);
    sortByColumn(Code, Qt::AscendingOrder);
}

QTreeWidgetItem *CDeviceList::addDevice(CDevice *record, const QIcon &symbol)
{
    auto *entry = new CDeviceEntry(record);
    entry->setText(Code, record->m_strDeviceNumber);
    entry->setText(TypeName, record->m_strDeviceTypeName);
    entry->setIcon(TypeName, symbol);
    entry->setText(Type, QString::number(record->m_nDeviceTypeId));
    entry->setText(OneCode, QString::number(record->m_nOneCode));
    entry->setText(Controller, QString::number(record->m_nControllerId));
    entry->setText(Loop, QString::number(record->m_nLoopNumber));
    entry->setText(Zone, QString::number(record->m_nZoneNo));
    entry->setText(Description, record->m_strMark);
    addTopLevelItem(entry);
    return entry;
}

QTreeWidgetItem *CDeviceList::entryOf(const QString &deviceNumber) const
{
    for (int index = 0; index < topLevelItemCount(); ++index) {
        QTreeWidgetItem *entry = topLevelItem(index);
        // Compares the record, not the Code text, which the caller of addDevice may have changed.
        if (asEntry(entry)->record()->m_strDeviceNumber == deviceNumber)
            return entry;
    }
    return nullptr;
}

CDevice *CDeviceList::record(const QString &deviceNumber) const
{
    QTreeWidgetItem *entry = entryOf(deviceNumber);
    return entry ? asEntry(entry)->record() : nullptr;
}

CDevice *CDeviceList::takeCurrentRecord()
{
    if (topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *entry = currentItem() ? currentItem() : topLevelItem(0);
    takeTopLevelItem(indexOfTopLevelItem(entry));
    // The record must be released before the entry is deleted, or it would be destroyed with it.
    CDevice *record = asEntry(entry)->release();
    delete entry;
    return record;
}

QMimeData *CDeviceList::currentDragData() const
{
    QTreeWidgetItem *entry = currentItem();
    return entry ? CDragPayload::paletteData(asEntry(entry)->record()->m_strDeviceNumber) : nullptr;
}

void CDeviceList::dragEnded(QTreeWidgetItem *entry, Qt::DropAction action)
{
    const int index = indexOfTopLevelItem(entry);
    if (action != Qt::MoveAction || index < 0)
        return;
    // Frees the record too, so a pointer obtained from record() is invalid from here on.
    delete takeTopLevelItem(index);
}

void CDeviceList::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    QTreeWidgetItem *entry = currentItem();
    QMimeData *data = currentDragData();
    if (!data)
        return;
    // Taken before exec, which returns only when the drag is over. The hot spot is the middle of
    // the image, as a placed symbol is centred on its position.
    const QPixmap image = entry->icon(TypeName).pixmap(32, 32);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    dragEnded(entry, drag->exec(Qt::MoveAction));
}
