/*
 * Lets the user reorder the project tree by dragging nodes among their siblings, and passes
 * right-clicks on as a signal. A drag carries the kind and id of an item, and the drop walks the
 * tree again to find the node they belong to, so a drag whose node is gone is refused. A drop
 * moves tree nodes and marks the project as modified; it leaves the item lists as they are.
 */
#include "CProjectWidget.h"

#include "CDragPayload.h"
#include "CGlobal.h"
#include "CItemView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

CProjectWidget::CProjectWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setDragDropMode(QAbstractItemView::DragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
}

void CProjectWidget::doCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}

void CProjectWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The node sent is the current one, not one looked up from the event's position, and it is
    // null when nothing is current.
    emit myContextMenuEvent(currentItem(), event);
}

QMimeData *CProjectWidget::currentDragData() const
{
    QTreeWidgetItem *node = currentItem();
    const CItemView *item = CItemView::fromTreeItem(node);
    if (!item || CItemView::kindOfTreeItem(node) == CItemView::ProjectKind)
        return nullptr;
    return CDragPayload::treeData(item);
}

void CProjectWidget::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    QMimeData *data = currentDragData();
    if (!data)
        return;
    auto *drag = new QDrag(this);
    const QPixmap image = currentItem()->icon(0).pixmap(32, 32);
    drag->setMimeData(data);
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    // The result of exec is not needed: dropEvent has already moved the node, so there is no
    // source row left to remove here.
    drag->exec(Qt::MoveAction);
}

void CProjectWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(CDragPayload::kTreeFormat)))
        event->accept();
    else
        event->ignore();
}

void CProjectWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(CDragPayload::kTreeFormat))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

QTreeWidgetItem *CProjectWidget::findNode(int kind, quint64 id) const
{
    // Breadth-first search: nodes are taken from the front and their children join the back, so
    // upper levels are checked before deeper ones.
    QList<QTreeWidgetItem *> pending;
    for (int index = 0; index < topLevelItemCount(); ++index)
        pending.append(topLevelItem(index));
    while (!pending.isEmpty()) {
        QTreeWidgetItem *node = pending.takeFirst();
        const CItemView *item = CItemView::fromTreeItem(node);
        if (item && item->id() == id && CItemView::kindOfTreeItem(node) == kind)
            return node;
        for (int index = 0; index < node->childCount(); ++index)
            pending.append(node->child(index));
    }
    return nullptr;
}

void CProjectWidget::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->pos());
    int kind = 0;
    quint64 id = 0;
    QTreeWidgetItem *dragged = nullptr;
    if (target && CDragPayload::readTree(event->mimeData(), &kind, &id))
        dragged = findNode(kind, id);
    QTreeWidgetItem *parent = dragged ? dragged->parent() : nullptr;
    // Only a move between siblings is taken. A top-level node has no parent and so stays where it
    // is.
    if (!dragged || dragged == target || !parent || target->parent() != parent) {
        event->ignore();
        return;
    }
    // Above the target in its upper half, below it in its lower half.
    const QRect area = visualItemRect(target);
    // The centre row counts as the lower half: for a node at y 40 that is 20 high the centre is
    // 49, so 48 inserts above and 49 below.
    const bool below = event->pos().y() >= area.center().y();
    const bool wasCurrent = currentItem() == dragged;
    // Taking a node out of the tree loses its expanded state and may change the current node, so
    // both are noted first and restored after the insert.
    const bool expanded = dragged->isExpanded();
    parent->removeChild(dragged);
    // The target's index is read after the removal, so it needs no correction. With A, B, C and A
    // dropped on the lower half of C, C is then at 1 and A goes in at 2, giving B, C, A.
    parent->insertChild(parent->indexOfChild(target) + (below ? 1 : 0), dragged);
    dragged->setExpanded(expanded);
    if (wasCurrent)
        setCurrentItem(dragged);
    CGlobal::instance()->m_bModified = true;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
