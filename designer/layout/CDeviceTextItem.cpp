/*
 * Shows a free text record on the canvas and keeps item and record pointing at each other.
 * bindRecord copies the record's place and look into the item; once the item is in a scene,
 * itemChange hands proposed positions to CCanvasPosition together with the record.
 */
#include "CDeviceTextItem.h"

#include "CCanvasPosition.h"
#include "CDevice.h"

#include <QFont>
#include <QGraphicsScene>
#include <QTextCursor>

CDeviceTextItem::CDeviceTextItem(bool editable)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges | ItemSendsScenePositionChanges);
    if (editable)
        setTextInteractionFlags(Qt::TextEditorInteraction);
    setDefaultTextColor(Qt::white);
}

void CDeviceTextItem::bindRecord(CDevice *device)
{
    m_pDevice = device;
    device->m_pGraphicsItem = this;
    setPos(device->m_nX, device->m_nY);
    setPlainText(device->m_strMark);
    m_strOldText = device->m_strMark;
    const int color = device->m_nTextColor;
    // Unpacks 0xRRGGBB, so 0xFF8000 gives red 255, green 128, blue 0.
    setDefaultTextColor(QColor((color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff, 255));
    QFont font;
    if (!device->m_strFont.isEmpty())
        font.fromString(device->m_strFont);
    setFont(font);
}

QVariant CDeviceTextItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Without a scene, changes pass straight through, so binding before the item is added leaves
    // the stored position unadjusted.
    if (!scene())
        return QGraphicsTextItem::itemChange(change, value);
    // Deselecting also ends editing and drops the marked text, which would otherwise stay
    // highlighted.
    if (change == ItemSelectedChange && !value.toBool()) {
        setTextInteractionFlags(Qt::NoTextInteraction);
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
    } else if (change == ItemPositionChange) {
        return CCanvasPosition::follow(scene(), value.toPointF(), m_pDevice);
    }
    return QGraphicsTextItem::itemChange(change, value);
}
