/*
 * Draws a horizontal line across an otherwise empty grid cell and reports double clicks on it.
 */
#include "CBlankGraphicsItem.h"

#include "CGlobal.h"

#include <QPainter>

CBlankGraphicsItem::CBlankGraphicsItem()
    : m_dWidth(CGlobal::instance()->elementWidth),
      m_dHeight(CGlobal::instance()->elementHeight)
{
}

QRectF CBlankGraphicsItem::boundingRect() const
{
    // Centred on the item's position, since the cells are placed by their centres: width 100 with
    // factor 2 spans -100 to 100.
    return QRectF(-m_dWidth * m_nWidthFactor / 2, -m_dHeight / 2, m_dWidth * m_nWidthFactor, m_dHeight);
}

void CBlankGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    if (!m_bLine)
        return;
    painter->setPen(QPen(QBrush(m_bActive ? Qt::green : Qt::gray), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double half = m_dWidth * m_nWidthFactor / 2;
    painter->drawLine(QPointF(-half, 0), QPointF(half, 0));
}

void CBlankGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    Q_UNUSED(event)
    emit doubleClick(this);
}
