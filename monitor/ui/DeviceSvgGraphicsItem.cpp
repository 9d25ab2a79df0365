#include "DeviceSvgGraphicsItem.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {
// A picture holds thousands of symbols drawn from a few dozen resources:
// each resource is parsed once and its renderer shared by every symbol.
QSvgRenderer *sharedRenderer(const QString &fileName)
{
    static QHash<QString, QSvgRenderer *> renderers;
    QSvgRenderer *&renderer = renderers[fileName];
    if (!renderer)
        renderer = new QSvgRenderer(fileName);
    return renderer;
}
}

DeviceSvgGraphicsItem::DeviceSvgGraphicsItem(QGraphicsItem *parent)
    : QGraphicsSvgItem(parent)
{
}

DeviceSvgGraphicsItem::DeviceSvgGraphicsItem(const QString &fileName, QGraphicsItem *parent)
    : QGraphicsSvgItem(parent)
{
    setSharedRenderer(sharedRenderer(fileName));
}

void DeviceSvgGraphicsItem::setSize(double width, double height)
{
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
    if (renderer()->isValid())
        renderer()->render(painter, boundingRect());
}
