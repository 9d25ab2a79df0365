/*
 * Turns drops, clicks, wheel turns and keys on a canvas into placed devices, zoom steps and small
 * moves. The current tree item names the page, and its kind decides what may land there. Drag
 * events only check the payload; the drop resolves it to a record, and clicks in continuous
 * placement take one from the palette. Both ways end in place, which creates the symbol, registers
 * the record and makes the step undoable. That function uses the scene without a test, so its
 * callers check it first.
 */
#include "CDeviceContainer.h"

#include "CCommandAddDevice.h"
#include "CDevice.h"
#include "CDeviceGraphicItem.h"
#include "CDragPayload.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CLayoutShell.h"
#include "CProject.h"
#include "CZone.h"
#include "Folder.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidgetItem>
#include <QWheelEvent>
#include <QtMath>

namespace {

// A zone or folder of the shown page's project, found by kind and id; null
// once it has left the project.
CItemView *projectItem(const CProject *project, int kind, quint64 id)
{
    if (!project)
        return nullptr;
    // The kind picks the list to search, so an id is compared only with items of that kind.
    if (kind == CItemView::ZoneKind) {
        for (CZone *zone : project->m_listZones) {
            if (zone->id() == id)
                return zone;
        }
    } else if (kind == CItemView::FolderKind) {
        for (Folder *folder : project->m_listFolders) {
            if (folder->id() == id)
                return folder;
        }
    }
    return nullptr;
}

} // namespace

CDeviceContainer::CDeviceContainer(QWidget *parent)
    : QGraphicsView(parent), m_pixZoomIn(QStringLiteral(":/editicon/res/zoom_in.png")),
      m_pixZoomOut(QStringLiteral(":/editicon/res/zoom_out.png"))
{
    // The drag and drop handlers below get no events without this.
    setAcceptDrops(true);
    setCacheMode(CacheBackground);
    setViewportUpdateMode(BoundingRectViewportUpdate);
    setDragMode(RubberBandDrag);
}

CItemView *CDeviceContainer::currentItem() const
{
    return CItemView::fromTreeItem(m_pCurrentTreeItem);
}

int CDeviceContainer::currentKind() const
{
    return CItemView::kindOfTreeItem(m_pCurrentTreeItem);
}

bool CDeviceContainer::acceptsPalette() const
{
    // The value in column 2 must also read as 0, which it does when nothing was stored there.
    const int kind = currentKind();
    return m_pCurrentTreeItem && (kind == CItemView::ZoneKind || kind == CItemView::FolderKind)
        && m_pCurrentTreeItem->data(2, Qt::UserRole).toInt() == 0;
}

void CDeviceContainer::dragEnterEvent(QDragEnterEvent *event)
{
    QString number;
    quint64 id = 0;
    int kind = 0;
    const int pageKind = currentKind();
    if (CDragPayload::readPalette(event->mimeData(), &number)) {
        if (acceptsPalette()) {
            event->accept();
            return;
        }
    } else if (CDragPayload::readTree(event->mimeData(), &kind, &id)) {
        // Tree items may enter project and folder pages only, whereas palette devices need a zone
        // or a folder. Whether the dragged item fits this very page is decided in dropTreeItem.
        if (m_pCurrentTreeItem && (pageKind == CItemView::ProjectKind || pageKind == CItemView::FolderKind)) {
            event->accept();
            return;
        }
    }
    event->ignore();
}

void CDeviceContainer::dragMoveEvent(QDragMoveEvent *event)
{
    QString text;
    quint64 id = 0;
    int kind = 0;
    if (CDragPayload::readPalette(event->mimeData(), &text)) {
        if (acceptsPalette()) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
            return;
        }
    } else if (CDragPayload::readTree(event->mimeData(), &kind, &id)) {
        event->accept();
        return;
    }
    event->ignore();
}

QPointF CDeviceContainer::placePoint(const QPoint &viewPos) const
{
    // mapToScene takes zoom and scrolling into account. On a scene from 0 to 800, a drop at 830
    // lands at 800. Without a scene the result is (0, 0), which goes unused because the drop
    // functions then refuse.
    const QPointF point = mapToScene(viewPos);
    const QRectF area = scene() ? scene()->sceneRect() : QRectF();
    return QPointF(qBound(area.left(), point.x(), area.left() + area.width()),
                   qBound(area.top(), point.y(), area.top() + area.height()));
}

void CDeviceContainer::dropEvent(QDropEvent *event)
{
    QString text;
    quint64 id = 0;
    int kind = 0;
    const QPointF at = placePoint(event->pos());
    bool placed = false;
    // A palette payload is settled in this branch: if the page refuses it, it isn't tried as a
    // tree item.
    if (CDragPayload::readPalette(event->mimeData(), &text))
        placed = acceptsPalette() && dropPaletteDevice(text, at);
    else if (CDragPayload::readTree(event->mimeData(), &kind, &id))
        placed = dropTreeItem(kind, id, at);
    if (!placed) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

bool CDeviceContainer::dropPaletteDevice(const QString &deviceNumber, const QPointF &at)
{
    CLayoutShell *shell = CLayoutShell::current();
    CDevice *offered = shell ? shell->paletteRecord(deviceNumber) : nullptr;
    CItemView *owner = currentItem();
    if (!offered || !owner || !scene())
        return false;
    // The palette keeps its own record and the canvas gets a clone, whose image is looked up from
    // the device and controller type.
    CDevice *copy = offered->clone();
    copy->m_nImageId = CGlobal::instance()->deviceImageId(copy->m_nDeviceTypeId, copy->m_nControllerType);
    place(owner, copy, at);
    return true;
}

bool CDeviceContainer::dropTreeItem(int kind, quint64 id, const QPointF &at)
{
    CItemView *target = currentItem();
    if (!target || !scene())
        return false;
    // The drag carries kind and id, not a pointer, so an item deleted in the meantime gives null
    // here and the drop is refused.
    CItemView *dragged = projectItem(target->m_pProject, kind, id);
    if (!dragged)
        return false;
    // A zone must already be listed under the target. A folder may also go onto a project page
    // without being in that list.
    const bool child = target->m_listItems.contains(dragged);
    const bool folderOnProject = dragged->m_nType == CItemView::FolderKind && target->m_nType == CItemView::ProjectKind;
    if (!child && !folderOnProject)
        return false;
    // The dragged item's own record goes onto the canvas, not a clone as with palette devices.
    place(target, dragged->m_pDevice, at);
    target->buildScene(dragged->m_pDevice);
    return true;
}

void CDeviceContainer::place(CItemView *owner, CDevice *record, const QPointF &at)
{
    // The order matters. The symbol joins the scene before setPos, since the position rule clamps
    // to the scene's rectangle, and the record is registered with its owner before the undo
    // command is made.
    auto *item = new CDeviceGraphicItem;
    record->m_pGraphicsItem = item;
    item->loadSymbol(record, CGlobal::instance()->symbolPath(record->m_nImageId));
    scene()->addItem(item);
    item->setPos(at);
    owner->addDevice(record);
    // The pointer isn't kept because the command pushes itself onto the owner's undo stack, which
    // owns it from then on.
    new CCommandAddDevice(record);
    if (CLayoutShell *shell = CLayoutShell::current())
        shell->refreshPalette();
}

// The factor doubles every 240 units of wheel delta: 120 gives about 1.41 and -120 about 0.71, so
// equal turns back and forth cancel out. The event is accepted in every case and doesn't travel on
// to a parent widget.
void CDeviceContainer::wheelEvent(QWheelEvent *event)
{
    // Without exactly Ctrl the wheel neither zooms nor scrolls the page.
    if (event->modifiers() == Qt::ControlModifier)
        scaleView(qPow(2.0, event->angleDelta().y() / 240.0));
    event->accept();
}

void CDeviceContainer::scaleView(double factor)
{
    // This is the width one scene unit would have after the step. A step that leaves 0.07 to 100
    // is dropped whole, not shortened: at 60, a factor of 2 would give 120, so the zoom stays at
    // 60.
    const double unit = transform().scale(factor, factor).mapRect(QRectF(0, 0, 1, 1)).width();
    if (unit < 0.07 || unit > 100)
        return;
    scale(factor, factor);
}

void CDeviceContainer::mousePressEvent(QMouseEvent *event)
{
    CLayoutShell *shell = CLayoutShell::current();
    CItemView *owner = currentItem();
    // Continuous placement works on zone pages only, although folders take palette drops too.
    if (event->button() == Qt::LeftButton && shell && shell->continuousPlacement() && scene() && owner
        && owner->m_nType == CItemView::ZoneKind) {
        // The record taken here is placed itself, without cloning; null means there is nothing to
        // place. Placement comes before the base handler, so the new symbol is already in the
        // scene when the press is passed on.
        if (CDevice *record = shell->takePaletteRecord())
            place(owner, record, placePoint(event->pos()));
    }
    emit myMousePressEvent(event);
    QGraphicsView::mousePressEvent(event);
}

void CDeviceContainer::keyPressEvent(QKeyEvent *event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Delete:
        // The view deletes nothing itself; whoever is connected to the signal does that.
        emit myDeleteDeive();
        return;
    case Qt::Key_Left: step = QPointF(-1, 0); break;
    case Qt::Key_Up: step = QPointF(0, -1); break;
    case Qt::Key_Right: step = QPointF(1, 0); break;
    case Qt::Key_Down: step = QPointF(0, 1); break;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // The shell's current scene takes precedence, and the view's own scene serves only when there
    // is no shell. Arrow keys don't reach the base class, so they don't scroll the page.
    CLayoutShell *shell = CLayoutShell::current();
    QGraphicsScene *shown = shell ? shell->currentScene() : scene();
    if (!shown)
        return;
    // The step is one scene unit and not one pixel, whatever the zoom: Left takes an item from x =
    // 100 to 99. With nothing selected, the key has no effect.
    const QList<QGraphicsItem *> selected = shown->selectedItems();
    for (QGraphicsItem *item : selected)
        item->setPos(item->pos() + step);
}
