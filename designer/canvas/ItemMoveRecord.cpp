#include "ItemMoveRecord.h"

#include "CDevice.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceTextItem.h"
#include "CItemView.h"

#include <QGraphicsScene>

namespace {

CDevice *recordOf(QGraphicsItem *item)
{
    if (item->type() == CDeviceGraphicItem::Type)
        return static_cast<CDeviceGraphicItem *>(item)->m_pDevice;
    if (item->type() == CDeviceTextItem::Type)
        return static_cast<CDeviceTextItem *>(item)->m_pDevice;
    return nullptr;
}

} // namespace

QList<ItemMoveRecord> ItemMoveRecord::ofSelection(const QGraphicsItem *anyItemOfScene, CItemView *owner)
{
    QList<ItemMoveRecord> records;
    if (!anyItemOfScene->scene())
        return records;
    const QList<QGraphicsItem *> selected = anyItemOfScene->scene()->selectedItems();
    for (QGraphicsItem *item : selected) {
        const CDevice *device = recordOf(item);
        if (!device)
            continue;
        ItemMoveRecord record;
        // The owner's own key: on an overview or folder page a symbol is
        // held under its name, so a controller-and-number key would leave
        // undo nothing to find.
        record.m_strKey = owner ? owner->tableKey(device) : device->deviceKey();
        record.m_dX = item->pos().x();
        record.m_dY = item->pos().y();
        record.m_dWidth = item->boundingRect().width();
        record.m_dHeight = item->boundingRect().height();
        record.m_pItemView = owner;
        records.append(record);
    }
    return records;
}
