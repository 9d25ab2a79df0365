#include "CDeviceTextItem.h"

#include "CDevice.h"
#include "CGlobal.h"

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
    setDefaultTextColor(QColor((color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff, 255));
    QFont font;
    if (!device->m_strFont.isEmpty())
        font.fromString(device->m_strFont);
    setFont(font);
}

QVariant CDeviceTextItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (!scene())
        return QGraphicsTextItem::itemChange(change, value);
    if (change == ItemSelectedChange && !value.toBool()) {
        setTextInteractionFlags(Qt::NoTextInteraction);
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
    } else if (change == ItemPositionChange) {
        const QRectF area = scene()->sceneRect();
        QPointF position = value.toPointF();
        position.setX(qBound(area.left(), position.x(), area.right()));
        position.setY(qBound(area.top(), position.y(), area.bottom()));
        if (m_pDevice) {
            m_pDevice->m_nX = static_cast<int>(position.x());
            m_pDevice->m_nY = static_cast<int>(position.y());
            CGlobal::instance()->m_bModified = true;
        }
        return position;
    }
    return QGraphicsTextItem::itemChange(change, value);
}
