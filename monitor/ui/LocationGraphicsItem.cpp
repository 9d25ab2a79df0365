/*
 * Moves an arrow between a base point and a spot beside it, one step per timer tick. setPosition
 * and setDirection give the base and the side, and setShown runs or stops the timer.
 */
#include "LocationGraphicsItem.h"

#include "CSvgRendererCache.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
constexpr int BobIntervalMs = 500;
constexpr int BobDistance = 5;
}

LocationGraphicsItem::LocationGraphicsItem(const QString &fileName)
    : m_timer(this)
{
    // Every zone has four arrows: the pictures are parsed once for all zones.
    setSharedRenderer(CSvgRendererCache::renderer(fileName));
    connect(&m_timer, &QTimer::timeout, this, &LocationGraphicsItem::onTimeoutUpdateItems);
}

void LocationGraphicsItem::setSize(double width, double height)
{
    prepareGeometryChange();
    m_dWidth = width;
    m_dHeight = height;
}

void LocationGraphicsItem::setPosition(double x, double y)
{
    // The base is kept apart from the item's position, so the ticks count from it and shifts do
    // not add up.
    m_dX = x;
    m_dY = y;
    setPos(x, y);
}

void LocationGraphicsItem::setShown(bool shown)
{
    if (shown) {
        // The first tick after this moves the arrow away. A running timer is left alone, so
        // repeated calls do not delay it.
        m_bPhase = true;
        if (!m_timer.isActive())
            m_timer.start(BobIntervalMs);
        show();
        return;
    }
    m_timer.stop();
    hide();
}

void LocationGraphicsItem::onTimeoutUpdateItems()
{
    int x = int(m_dX);
    int y = int(m_dY);
    // Scene y grows downwards: a Down arrow based at y 100 goes to 95, and the next tick puts it
    // back.
    if (m_bPhase) {
        switch (m_nDirection) {
        case Down: y -= BobDistance; break;
        case Up: y += BobDistance; break;
        case Right: x -= BobDistance; break;
        case Left: x += BobDistance; break;
        default: break;
        }
    }
    setPos(x, y);
    m_bPhase = !m_bPhase;
}

QRectF LocationGraphicsItem::boundingRect() const
{
    return QRectF(-m_dWidth / 2, -m_dHeight / 2, m_dWidth, m_dHeight);
}

void LocationGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (renderer()->isValid())
        renderer()->render(painter, boundingRect());
}
