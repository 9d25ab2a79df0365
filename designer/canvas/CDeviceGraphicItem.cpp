/*
 * Draws a device symbol and turns mouse gestures on it into moves and resizes that can be undone.
 * The press stores the state of the selection, a move shows during the drag while a resize waits
 * for the release, and the release pushes one command with the states before and after. The item's
 * position is the middle of the symbol, so frame, handles and resizing are all worked out from the
 * centre. A new size is also written to the device record, and positions pass through
 * CCanvasPosition.
 */
#include "CDeviceGraphicItem.h"

#include "CCanvasPosition.h"
#include "CCommandMoveDevice.h"
#include "CDevice.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CLayoutShell.h"

#include <QCursor>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>
#include <cmath>

namespace {

const double kHandleSize = 5;

// Handles in the order they are hit-tested.
const int kHitOrder[] = {8, 1, 2, 7, 3, 6, 5, 4};

Qt::CursorShape handleCursor(int handle)
{
    switch (handle) {
    case 1: case 5: return Qt::SizeVerCursor;
    case 2: case 6: return Qt::SizeBDiagCursor;
    case 3: case 7: return Qt::SizeHorCursor;
    case 4: case 8: return Qt::SizeFDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

bool isPanelController(int controllerType)
{
    switch (controllerType) {
    case 31: case 32: case 230: case 231: case 232: case 251: case 252: case 253:
        return true;
    default:
        return false;
    }
}

QString tipLine(const char *label, const QString &value)
{
    return QStringLiteral("<li><b>") + QObject::tr(label) + value + QStringLiteral("</b></li>");
}

} // namespace

CDeviceGraphicItem::CDeviceGraphicItem()
    : m_dWidth(CGlobal::instance()->m_nIconWidth), m_dHeight(CGlobal::instance()->m_nIconHeight)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges | ItemAcceptsInputMethod);
    setAcceptHoverEvents(true);
}

QRectF CDeviceGraphicItem::boundingRect() const
{
    return QRectF(-m_dWidth / 2, -m_dHeight / 2, m_dWidth, m_dHeight);
}

QPainterPath CDeviceGraphicItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

// A path that does not exist gives way to the fallback symbol. The renderer is made once, on the
// first call with a device; a later call changes the device but keeps the drawing. Without a
// renderer, paint fills a plain rectangle.
void CDeviceGraphicItem::loadSymbol(CDevice *device, const QString &path)
{
    m_pDevice = device;
    const QString symbol = QFile::exists(path) ? path : CGlobal::instance()->fallbackSymbolPath();
    if (m_pDevice && !m_pRenderer) {
        m_pRenderer = new QSvgRenderer(this);
        m_pRenderer->load(symbol);
        setSharedRenderer(m_pRenderer);
    }
    update(boundingRect());
}

void CDeviceGraphicItem::setSize(double width, double height)
{
    // Must come before the new size, or the scene keeps stale bounds. The record takes whole
    // numbers: a width of 42.7 is stored as 42 while the item goes on with 42.7.
    prepareGeometryChange();
    m_dWidth = width;
    m_dHeight = height;
    if (m_pDevice) {
        m_pDevice->m_nWidth = static_cast<int>(width);
        m_pDevice->m_nHeight = static_cast<int>(height);
    }
}

// The hit area is 5 units wide, but paint takes one off. With w = 32, handle 3 is drawn from x 12
// to 16 and so ends on the edge. An unknown code gives an empty rectangle, which contains no
// point.
QRectF CDeviceGraphicItem::handleRect(int handle, double w, double h)
{
    QPointF corner;
    switch (handle) {
    case 1: corner = QPointF(-2, -h / 2); break;
    case 2: corner = QPointF(w / 2 - 4, -h / 2); break;
    case 3: corner = QPointF(w / 2 - 4, -2); break;
    case 4: corner = QPointF(w / 2 - 4, h / 2 - 4); break;
    case 5: corner = QPointF(-2, h / 2 - 4); break;
    case 6: corner = QPointF(-w / 2, h / 2 - 4); break;
    case 7: corner = QPointF(-w / 2, -2); break;
    case 8: corner = QPointF(-w / 2, -h / 2); break;
    default: return QRectF();
    }
    return QRectF(corner, QSizeF(kHandleSize, kHandleSize));
}

// Handles overlap on a small symbol and the order decides: at 6 by 6 the centre lies in the areas
// of both 8 and 4, and 8 wins.
int CDeviceGraphicItem::handleAt(const QPointF &point) const
{
    for (int handle : kHitOrder) {
        if (handleRect(handle, m_dWidth, m_dHeight).contains(point))
            return handle;
    }
    return 0;
}

void CDeviceGraphicItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(widget)
    const bool selected = option->state & QStyle::State_Selected;
    QColor fill = selected ? m_color.darker(150) : QColor(255, 0, 0);
    if (option->state & QStyle::State_MouseOver)
        fill = fill.lighter(125);

    const QRectF r(std::trunc(-m_dWidth / 2), std::trunc(-m_dHeight / 2), std::trunc(m_dWidth), std::trunc(m_dHeight));
    if (m_pRenderer)
        m_pRenderer->render(painter, r);
    else
        painter->fillRect(r, fill);

    if (!selected || !m_pRenderer || !m_pRenderer->isValid())
        return;
    painter->drawRect(r);
    for (int handle = 1; handle <= 8; ++handle)
        painter->fillRect(handleRect(handle, m_dWidth, m_dHeight).adjusted(0, 0, -1, -1), Qt::white);
}

QVariant CDeviceGraphicItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change != ItemPositionChange || !scene())
        return QGraphicsSvgItem::itemChange(change, value);
    // The returned value replaces the position the item was about to take, for drags and setPos
    // alike.
    return CCanvasPosition::follow(scene(), value.toPointF(), m_pDevice);
}

// Pressing an unselected symbol drops the earlier selection; pressing a selected one keeps the
// group, so it is moved or resized together.
void CDeviceGraphicItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isSelected() && scene())
        scene()->clearSelection();
    m_pressScreenPos = event->screenPos();
    m_nHandle = handleAt(event->pos());
    CItemView *owner = m_pDevice ? m_pDevice->m_pItemView : nullptr;
    m_listMoveRecords.clear();
    if (m_nHandle) {
        m_bResizing = true;
        m_pressPos = event->pos();
    } else {
        m_bMoving = true;
    }
    // Selected before the geometry is taken: the base class selects it on
    // this press anyway, and undo must know its old size.
    setSelected(true);
    m_listMoveRecords = ItemMoveRecord::ofSelection(this, owner);
    QGraphicsItem::mousePressEvent(event);
}

void CDeviceGraphicItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // The symbol stays put until the release, so the press and release points share the same item
    // coordinates and their difference is the resize.
    if (m_bResizing)
        return;
    QGraphicsSvgItem::mouseMoveEvent(event);
}

void CDeviceGraphicItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // Resizing comes first because finishGesture reads the resulting geometry and then clears the
    // resize state.
    if (m_bResizing)
        resizeSelection(event->pos() - m_pressPos);
    if (m_bResizing || m_bMoving)
        finishGesture(event->screenPos());
    QGraphicsItem::mouseReleaseEvent(event);
}

void CDeviceGraphicItem::resizeSelection(const QPointF &delta)
{
    if (!scene())
        return;
    const int handle = m_nHandle;
    const QList<QGraphicsItem *> selected = scene()->selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() != Type)
            continue;
        auto *symbol = static_cast<CDeviceGraphicItem *>(item);
        // resizeBy reads the handle from its own item, so each selected symbol needs the one that
        // was pressed.
        symbol->m_nHandle = handle;
        symbol->resizeBy(delta);
    }
}

// Keeps the opposite edge fixed by moving the centre half the drag. A symbol 32 wide at x 100,
// pulled by handle 3 with dx 10, becomes 42 wide at x 105, and its left edge stays at 84. The
// absolute value covers a drag past that edge: dx -40 gives width 8 at x 80, so 84 is now the
// right edge. setPos still goes through itemChange, which settles the final position.
void CDeviceGraphicItem::resizeBy(const QPointF &delta)
{
    const double dx = delta.x();
    const double dy = delta.y();
    double w = m_dWidth;
    double h = m_dHeight;
    const bool top = m_nHandle == 1 || m_nHandle == 2 || m_nHandle == 8;
    const bool bottom = m_nHandle == 4 || m_nHandle == 5 || m_nHandle == 6;
    const bool right = m_nHandle == 2 || m_nHandle == 3 || m_nHandle == 4;
    const bool left = m_nHandle == 6 || m_nHandle == 7 || m_nHandle == 8;
    if (top)
        h = std::abs(h - dy);
    if (bottom)
        h = std::abs(h + dy);
    if (right)
        w = std::abs(w + dx);
    if (left)
        w = std::abs(w - dx);
    const double moveX = (left || right) ? dx / 2 : 0;
    const double moveY = (top || bottom) ? dy / 2 : 0;
    setSize(w, h);
    setPos(pos() + QPointF(moveX, moveY));
    CGlobal::instance()->m_bModified = true;
}

// Compares screen positions because a moved symbol follows the cursor, so the point in item
// coordinates hardly changes. A release on the pixel of the press counts as a click and adds no
// undo step.
void CDeviceGraphicItem::finishGesture(const QPointF &releaseScreenPos)
{
    const QPointF moved = releaseScreenPos - m_pressScreenPos;
    const bool stayed = static_cast<int>(moved.x()) == 0 && static_cast<int>(moved.y()) == 0;
    CItemView *owner = m_pDevice ? m_pDevice->m_pItemView : nullptr;
    if (!stayed && owner) {
        auto *command = new CCommandMoveDevice(m_listMoveRecords, ItemMoveRecord::ofSelection(this, owner));
        owner->m_undoStack.push(command);
        if (CLayoutShell *shell = CLayoutShell::current())
            shell->setUndoActions(owner->m_undoStack.canUndo(), owner->m_undoStack.canRedo());
    }
    m_bResizing = false;
    m_nHandle = 0;
    m_bMoving = false;
}

void CDeviceGraphicItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(Qt::ArrowCursor);
    if (m_pDevice)
        setToolTip(toolTipText());
    if (isSelected())
        setCursor(handleCursor(handleAt(event->pos())));
    QGraphicsItem::hoverEnterEvent(event);
}

QString CDeviceGraphicItem::toolTipText() const
{
    if (!m_pDevice)
        return QString();
    if (m_pDevice->m_nDeviceTypeId > 1000) {
        if (m_pDevice->m_strDeviceTypeName.isEmpty())
            return m_pDevice->m_strDeviceNumber;
        return m_pDevice->m_strDeviceTypeName + QLatin1Char('_') + m_pDevice->m_strDeviceNumber;
    }
    return CGlobal::instance()->m_bShowDeviceInfo ? richToolTip() : m_pDevice->m_strDeviceNumber;
}

// The same loop number is labelled as a panel number for the controller types of isPanelController
// when m_nType is 1 or 2. Controller types 240 and 250 show the first six characters of the device
// number as the zone: "01020304" gives "010203".
QString CDeviceGraphicItem::richToolTip() const
{
    const CDevice &d = *m_pDevice;
    const bool panelNumber = isPanelController(d.m_nControllerType) && (d.m_nType == 1 || d.m_nType == 2);
    const bool zoneFromNumber = d.m_nControllerType == 250 || d.m_nControllerType == 240;
    return tipLine(QT_TR_NOOP("设备编码："), d.m_strDeviceNumber)
        + tipLine(QT_TR_NOOP("设备类型："), d.m_strDeviceTypeName)
        + tipLine(QT_TR_NOOP("一次码："), QString::number(d.m_nOneCode))
        + tipLine(QT_TR_NOOP("控制器地址："), QString::number(d.m_nControllerId))
        + tipLine(panelNumber ? QT_TR_NOOP("盘号：") : QT_TR_NOOP("回路号："), QString::number(d.m_nLoopNumber))
        + tipLine(QT_TR_NOOP("分区号："), zoneFromNumber ? d.m_strDeviceNumber.left(6) : QString::number(d.m_nZoneNo))
        + tipLine(QT_TR_NOOP("描述："), d.m_strMark);
}
