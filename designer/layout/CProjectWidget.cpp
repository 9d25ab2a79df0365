/*
 * Project tree whose nodes can be dragged to a new place among their siblings. startDrag packs the
 * current node's kind and name into mime data, and the enter and move handlers accept only that
 * format. dropEvent then finds the node again by kind and name and moves it within its parent.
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
    emit myContextMenuEvent(currentItem(), event);
}

// Null, for no current node or a project node, tells startDrag there is nothing to drag. Otherwise
// the data passes through startDrag to the QDrag, which takes ownership.
QMimeData *CProjectWidget::currentDragData() const
{
    QTreeWidgetItem *node = currentItem();
    const int kind = CItemView::kindOfTreeItem(node);
    if (!node || kind == CItemView::ProjectKind)
        return nullptr;
    return CDragPayload::treeData(kind, node->text(0));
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
        // Set on each move event, so the drop stays a move even when a modifier key proposes a
        // copy.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Searches breadth-first, so of several matches the one nearest the root is returned.
QTreeWidgetItem *CProjectWidget::findNode(int kind, const QString &name) const
{
    QList<QTreeWidgetItem *> pending;
    for (int index = 0; index < topLevelItemCount(); ++index)
        pending.append(topLevelItem(index));
    while (!pending.isEmpty()) {
        QTreeWidgetItem *node = pending.takeFirst();
        if (CItemView::kindOfTreeItem(node) == kind && node->text(0) == name)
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
    QString name;
    QTreeWidgetItem *dragged = nullptr;
    if (target && CDragPayload::readTree(event->mimeData(), &kind, &name))
        dragged = findNode(kind, name);
    QTreeWidgetItem *parent = dragged ? dragged->parent() : nullptr;
    // Only siblings can be reordered, so top-level nodes stay where they are. A null target leaves
    // dragged null, which ends the test before target is used.
    if (!dragged || dragged == target || !parent || target->parent() != parent) {
        event->ignore();
        return;
    }
    // Above the target in its upper half, below it in its lower half.
    const QRect area = visualItemRect(target);
    // Measured before the removal below can shift the rows. For a row at y 40 with height 20 the
    // centre is 49, so a drop at 49 or lower on the screen goes below.
    const bool below = event->pos().y() >= area.center().y();
    // Taking a node out of the tree loses its expanded state and can move the current item, so
    // both are noted here and restored after the insertion.
    const bool wasCurrent = currentItem() == dragged;
    const bool expanded = dragged->isExpanded();
    parent->removeChild(dragged);
    // The target's index is read after the removal because that may have shifted it. With A, B, C
    // and A dropped on the lower half of C, C is then at 1, A goes in at 2 and the order becomes
    // B, C, A.
    parent->insertChild(parent->indexOfChild(target) + (below ? 1 : 0), dragged);
    dragged->setExpanded(expanded);
    if (wasCurrent)
        setCurrentItem(dragged);
    CGlobal::instance()->m_bModified = true;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
