/*
 * Clamps first and records second, so the record describes the position handed back to the caller.
 */
#include "CCanvasPosition.h"

#include "CDevice.h"
#include "CGlobal.h"

#include <QGraphicsScene>

QPointF CCanvasPosition::follow(const QGraphicsScene *scene, const QPointF &proposed, CDevice *record)
{
    const QRectF area = scene->sceneRect();
    const QPointF position(qBound(area.left(), proposed.x(), area.right()),
                           qBound(area.top(), proposed.y(), area.bottom()));
    if (record) {
        // The cast cuts toward zero: 12.9 becomes 12 and -0.5 becomes 0.
        record->m_nX = static_cast<int>(position.x());
        record->m_nY = static_cast<int>(position.y());
        CGlobal::instance()->m_bModified = true;
    }
    return position;
}
