#pragma once

#include "ItemMoveRecord.h"

#include <QGraphicsTextItem>

class CDevice;

// A free text of a canvas (a record of controller type 999); its position is
// its top-left corner.
class CDeviceTextItem : public QGraphicsTextItem
{
    Q_OBJECT
public:
    enum { Type = QGraphicsItem::UserType + 3 };

    explicit CDeviceTextItem(bool editable);
    int type() const override { return Type; }

    // Shows a stored text: wording, colour (0xRRGGBB) and font of the record.
    void bindRecord(CDevice *device);

    CDevice *m_pDevice = nullptr;
    QList<ItemMoveRecord> m_listMoveRecords;
    bool m_bMoving = false;
    QString m_strOldText;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
};
