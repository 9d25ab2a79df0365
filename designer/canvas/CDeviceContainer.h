#pragma once

#include <QGraphicsView>
#include <QPixmap>

class CDevice;
class CItemView;
class QTreeWidgetItem;

// The designer's editing canvas: shows the page of the chosen tree node and
// takes devices dragged from the palette, zones and folders dragged from the
// project tree, and continuous placement by left clicks.  Ctrl and the wheel
// zoom, the arrow keys nudge the selection.
class CDeviceContainer : public QGraphicsView
{
    Q_OBJECT
public:
    explicit CDeviceContainer(QWidget *parent = nullptr);

    // Zooms by a factor unless one scene unit would end narrower than 0.07
    // or wider than 100 pixels.
    void scaleView(double factor);
    // The tree node whose page is shown, or null.
    CItemView *currentItem() const;

    QPixmap m_pixZoomIn;
    QPixmap m_pixZoomOut;
    QTreeWidgetItem *m_pCurrentTreeItem = nullptr;

signals:
    void myMousePressEvent(QMouseEvent *event);
    void myDeleteDeive();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int currentKind() const;
    bool acceptsPalette() const;
    // The event position, whole pixels, in the scene and inside its rectangle.
    QPointF placePoint(const QPoint &viewPos) const;
    bool dropPaletteDevice(const QString &deviceNumber, const QPointF &at);
    bool dropTreeItem(int kind, quint64 id, const QPointF &at);
    // Puts a record on the shown page at a point and records the placement.
    void place(CItemView *owner, CDevice *record, const QPointF &at);
};
