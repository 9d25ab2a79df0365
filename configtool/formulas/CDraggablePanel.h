#pragma once

#include <QPoint>
#include <QWidget>

// A panel laid over the formula window that the operator moves by pressing
// on its own surface (outside its controls) and dragging.
class CDraggablePanel : public QWidget
{
    Q_OBJECT

public:
    explicit CDraggablePanel(QWidget *parent = nullptr);

    bool isDragging() const { return m_bDragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_ptDragOffset;
    bool m_bDragging = false;
};
