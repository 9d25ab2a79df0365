/*
 * Moves the panel with the mouse while a button is held on it.
 */
#include "CDraggablePanel.h"

#include <QMouseEvent>

CDraggablePanel::CDraggablePanel(QWidget *parent)
    : QWidget(parent)
{
}

void CDraggablePanel::mousePressEvent(QMouseEvent *event)
{
    // Global cursor position minus panel position; subtracting it again while moving keeps the
    // grabbed point under the cursor.
    m_ptDragOffset = event->screenPos().toPoint() - pos();
    m_bDragging = true;
    event->accept();
}

void CDraggablePanel::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDragging = false;
    event->accept();
}

void CDraggablePanel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bDragging)
        move(event->screenPos().toPoint() - m_ptDragOffset);
    event->accept();
}
