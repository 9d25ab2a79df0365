/*
 * Draws a shared SVG renderer's picture into a rectangle of settable size centred on the item's
 * origin.
 */
#include "DeviceSvgGraphicsItem.h"

#include "CSvgRendererCache.h"

#include <QPainter>
#include <QSvgRenderer>

DeviceSvgGraphicsItem::DeviceSvgGraphicsItem(QGraphicsItem *parent)
    : QGraphicsSvgItem(parent)
{
}

DeviceSvgGraphicsItem::DeviceSvgGraphicsItem(const QString &fileName, QGraphicsItem *parent)
    : QGraphicsSvgItem(parent)
{
    setSharedRenderer(CSvgRendererCache::renderer(fileName));
}

void DeviceSvgGraphicsItem::setSize(double width, double height)
{
    // Must come before the new size, while boundingRect still gives the area the scene knows.
    prepareGeometryChange();
    m_dWidth = width;
    m_dHeight = height;
}

QRectF DeviceSvgGraphicsItem::boundingRect() const
{
    return QRectF(-m_dWidth / 2, -m_dHeight / 2, m_dWidth, m_dHeight);
}

void DeviceSvgGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Without a readable drawing nothing is painted.
    if (renderer()->isValid())
        renderer()->render(painter, boundingRect());
}
