/*
 * Restores the geometry of a whole selection by replaying the old or the new record list through
 * apply. Devices are looked up by view and key on each run, so a record whose view or device has
 * gone is skipped and the others still move.
 */
#include "CCommandMoveDevice.h"

#include "CDevice.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceTextItem.h"
#include "CGlobal.h"
#include "CItemView.h"

CCommandMoveDevice::CCommandMoveDevice(const QList<ItemMoveRecord> &oldRecords,
                                       const QList<ItemMoveRecord> &newRecords)
    : m_listOld(oldRecords), m_listNew(newRecords)
{
}

void CCommandMoveDevice::undo()
{
    apply(m_listOld);
}

void CCommandMoveDevice::redo()
{
    if (m_bFirstRedo) {
        m_bFirstRedo = false;
        return;
    }
    apply(m_listNew);
}

void CCommandMoveDevice::apply(const QList<ItemMoveRecord> &records)
{
    for (const ItemMoveRecord &record : records) {
        if (!record.m_pItemView)
            continue;
        CDevice *device = record.m_pItemView->m_hashDevices.value(record.m_strKey);
        if (!device)
            continue;
        QGraphicsItem *item = device->m_pGraphicsItem;
        if (!item) {
            // The page's scene was released: the record is all there is,
            // and the page is built from it when shown again.
            device->m_nX = static_cast<int>(record.m_dX);
            device->m_nY = static_cast<int>(record.m_dY);
            // A free text takes only its position from the move; its stored width and height stay
            // untouched.
            if (device->m_nControllerType != kTextControllerType) {
                device->m_nWidth = static_cast<int>(record.m_dWidth);
                device->m_nHeight = static_cast<int>(record.m_dHeight);
            }
            continue;
        }
        item->setPos(record.m_dX, record.m_dY);
        // The type test makes the cast valid and limits resizing to symbols; a text item is only
        // moved.
        if (item->type() == CDeviceGraphicItem::Type)
            static_cast<CDeviceGraphicItem *>(item)->setSize(record.m_dWidth, record.m_dHeight);
    }
    CGlobal::instance()->m_bModified = true;
}
