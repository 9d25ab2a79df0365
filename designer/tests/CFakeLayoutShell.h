#pragma once

#include "CLayoutShell.h"

#include <QGraphicsView>
#include <QWidget>

// Stands in for the designer's main window: a real view, and a record of
// what the items asked of it.
class CFakeLayoutShell : public CLayoutShell
{
public:
    CFakeLayoutShell() { setCurrent(this); }
    ~CFakeLayoutShell() override { setCurrent(nullptr); }

    QWidget *window() override { return &m_window; }
    QGraphicsScene *currentScene() const override { return m_pCurrentScene; }
    void setCurrentScene(QGraphicsScene *scene) override { m_pCurrentScene = scene; }
    void prepareCanvas(QTreeWidgetItem *pageNode) override
    {
        m_view.resetTransform();
        m_view.setDragMode(QGraphicsView::RubberBandDrag);
        m_pPageNode = pageNode;
    }
    void showScene(QGraphicsScene *scene) override { m_view.setScene(scene); }
    void setUndoActions(bool canUndo, bool canRedo) override
    {
        ++m_nUndoUpdates;
        m_bCanUndo = canUndo;
        m_bCanRedo = canRedo;
    }

    QWidget m_window;
    QGraphicsView m_view;
    QGraphicsScene *m_pCurrentScene = nullptr;
    QTreeWidgetItem *m_pPageNode = nullptr;
    int m_nUndoUpdates = 0;
    bool m_bCanUndo = false;
    bool m_bCanRedo = false;
};
