#pragma once

#include <QTreeWidget>

class QMimeData;

// The tree of the open project: right-clicks go to the main window as a
// signal, and folders and zones are reordered by dragging them among their
// siblings.  Only the tree's order changes; the layout writer follows it.
class CProjectWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CProjectWidget(QWidget *parent = nullptr);

    // The drag of the current node: its kind and its item's id, never its
    // address; null for the project node or when there is no current node.
    QMimeData *currentDragData() const;

signals:
    void myContextMenuEvent(QTreeWidgetItem *item, QContextMenuEvent *event);

public slots:
    void doCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The folder or zone node of that kind bound to the item of that id, or
    // null once the item is gone.
    QTreeWidgetItem *findNode(int kind, quint64 id) const;
};
