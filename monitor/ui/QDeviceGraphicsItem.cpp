/*
 * Draws one device as a rectangle centred on the item's position and keeps item and CDevice in
 * step. Sizes and positions set on the item go to the device as truncated whole numbers, while the
 * device's signals ask for repaints. The blink phase comes from outside: setBlink() only stores
 * it, so the caller must also request a repaint for it to show. A double click on a normal device
 * adds a local test state, and the next one takes it away.
 */
#include "QDeviceGraphicsItem.h"

#include "CDevice.h"
#include "CSysConfig.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace {
constexpr int NormalState = CDevice::NormalState;
constexpr int SmallWidth = 12;
constexpr int FirstAlarmWeight = 75;
}

QDeviceGraphicsItem::QDeviceGraphicsItem()
{
    // Without ItemSendsGeometryChanges the scene framework would not report moves to itemChange(),
    // and positions would be neither limited nor stored.
    setFlags(ItemIsSelectable | ItemSendsGeometryChanges);
    setCacheMode(DeviceCoordinateCache);
}

QRectF QDeviceGraphicsItem::boundingRect() const
{
    return QRectF(-m_dWidth / 2, -m_dHeight / 2, m_dWidth, m_dHeight);
}

QPainterPath QDeviceGraphicsItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void QDeviceGraphicsItem::setSize(double width, double height)
{
    // Must run before the size changes, because the scene still needs the old bounding rectangle
    // for its index and for clearing the old area.
    prepareGeometryChange();
    m_dWidth = width;
    m_dHeight = height;
    if (width <= SmallWidth)
        m_nHandleSize = 2;
    if (m_pDevice) {
        m_pDevice->m_nWidth = int(width);
        m_pDevice->m_nHeight = int(height);
    }
}

void QDeviceGraphicsItem::setDevice(CDevice *device)
{
    m_pDevice = device;
    if (device) {
        connect(device, &CDevice::stateChanged, this, &QDeviceGraphicsItem::onDevStateChanged);
        // The item caches its drawing: a mark that comes or goes must
        // redraw it whatever the state.
        connect(device, &CDevice::firstFireAlarmChanged, this, [this] { update(); });
        m_uchSystemNo = device->m_uchSystemNo;
    }
    update();
}

int QDeviceGraphicsItem::deviceState() const
{
    return m_pDevice ? m_pDevice->state() : NormalState;
}

QList<QRectF> QDeviceGraphicsItem::handleRects() const
{
    QList<QRectF> rects;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0)
                continue;
            // The shift by 0, half or a whole handle keeps each handle inside the frame. With
            // width 16 and handle size 4 the left edges are -8, -2 and 4.
            const double left = i * m_dWidth / 2 - (m_nHandleSize * (i + 1)) / 2;
            const double top = j * m_dHeight / 2 - (m_nHandleSize * (j + 1)) / 2;
            rects.append(QRectF(left, top, m_nHandleSize, m_nHandleSize));
        }
    }
    return rects;
}

void QDeviceGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!m_pDevice || m_pDevice->m_nControllerType == OutsideControllerType)
        return;
    const QRectF rect = boundingRect();
    if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(Qt::black));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect);
        for (const QRectF &handle : handleRects())
            painter->fillRect(handle, Qt::white);
    }
    if (m_pDevice->state() != NormalState && m_bBlink) {
        painter->setPen(Qt::NoPen);
        painter->fillRect(rect, QBrush(m_pDevice->m_color, Qt::SolidPattern));
    }
    if (m_pDevice->m_bFirstFireAlarm) {
        QFont font = painter->font();
        // A pixel size must be above zero, so very narrow items still get 1. A width of 16 gives
        // 8.
        font.setPixelSize(qMax(1, int(std::lround(m_dWidth * 0.5))));
        font.setStyleStrategy(QFont::ForceOutline);
        font.setWeight(FirstAlarmWeight);
        painter->setFont(font);
        painter->setPen(QPen(QColor(255, 255, 0), 2));
        if (!CSysConfig::instance().m_bEnglishUi)
            painter->drawText(rect, Qt::AlignHCenter | Qt::AlignBottom,
                              QCoreApplication::translate("QDeviceGraphicsItem", "首警"));
    }
}

int QDeviceGraphicsItem::testState() const
{
    return m_pDevice && m_pDevice->isDetector() ? 1 : 7;
}

void QDeviceGraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (!m_pDevice)
        return;
    // A device in an alarm or fault keeps it: only a restoration or a reset
    // from the controllers ends an alarm.
    if (m_bTestStateShown) {
        m_bTestStateShown = false;
        m_pDevice->removeState(testState(), 0);
    } else if (m_pDevice->state() == NormalState) {
        // The flag takes addState()'s result, so after a false result the next double click does
        // not try to remove anything.
        m_bTestStateShown = m_pDevice->addState(testState(), 0);
    }
}

QVariant QDeviceGraphicsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Outside a scene there is no area to limit the position to, so it passes unchanged and the
    // device's centre is not written.
    if (change != ItemPositionChange || !scene())
        return QGraphicsItem::itemChange(change, value);
    const QRectF area = scene()->sceneRect();
    QPointF position = value.toPointF();
    // Only the centre is held inside the scene. An item 16 wide at the left edge still reaches 8
    // units beyond it.
    position.setX(qBound(area.left(), position.x(), area.right()));
    position.setY(qBound(area.top(), position.y(), area.bottom()));
    if (m_pDevice) {
        m_pDevice->m_nCenterX = int(position.x());
        m_pDevice->m_nCenterY = int(position.y());
    }
    return position;
}

void QDeviceGraphicsItem::onDevStateChanged(int, int newState)
{
    // The return to normal repaints at once to wipe a fill left in the cache. Other states appear
    // with the next repaint made in the blink's on phase.
    if (newState == NormalState)
        update();
}
