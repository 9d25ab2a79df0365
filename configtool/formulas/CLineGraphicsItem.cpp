/*
 * Draws up to four vertical segments, each half a cell high, along the left and right edges of a
 * cell. The public flags are read only while painting, so a change shows with the next repaint.
 */
#include "CLineGraphicsItem.h"

#include "CGlobal.h"

#include <QPainter>

CLineGraphicsItem::CLineGraphicsItem()
    : m_dWidth(CGlobal::instance()->elementWidth),
      m_dHeight(CGlobal::instance()->elementHeight)
{
}

// Centred on the item's origin; paint() relies on this when it uses half sizes with signs.
QRectF CLineGraphicsItem::boundingRect() const
{
    return QRectF(-m_dWidth / 2, -m_dHeight / 2, m_dWidth, m_dHeight);
}

void CLineGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    auto segment = [&](bool on, bool active, double x, double y) {
        if (!on)
            return;
        painter->setPen(QPen(QBrush(active ? Qt::green : Qt::gray), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Starts at mid-height, so the upper and lower segments of one side together form an
        // unbroken edge.
        painter->drawLine(QPointF(x, 0), QPointF(x, y));
    };
    const double w = m_dWidth / 2;
    const double h = m_dHeight / 2;
    segment(m_bUpperLeft, m_bUpperLeftActive, -w, -h);
    segment(m_bLowerLeft, m_bLowerLeftActive, -w, h);
    segment(m_bUpperRight, m_bUpperRightActive, w, -h);
    segment(m_bLowerRight, m_bLowerRightActive, w, h);
}
