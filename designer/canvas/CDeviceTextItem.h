#pragma once

#include "ItemMoveRecord.h"

#include <QGraphicsTextItem>
#include <QPointF>

class CDevice;
class QAction;

// A free text of a canvas (a record of controller type 999); its position is
// its top-left corner.  Its wording is edited in place (double-click) or by
// the text dialog, its font and colour from its context menu; each change
// and each move of the selection is one undo step.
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
    QAction *m_pActionFont;
    QAction *m_pActionText;
    QAction *m_pActionColor;
    QPointF m_pressScreenPos;
    QString m_strOldText;

public slots:
    void actionSlotFont();
    void actionSlotColor();
    void actionSlotText();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // One undo step for a change of the record's look or wording.
    void recordChange(int oldColor, const QString &oldFont, const QString &oldText, bool applyText);
    void clearTextSelection();
};
