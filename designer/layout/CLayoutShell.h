#pragma once

class QGraphicsScene;
class QTreeWidgetItem;
class QWidget;

// What the project items and the canvas items need of the designer's main
// window: its canvas view, its current scene and its undo actions.  The main
// window registers itself as the current shell; without one the items still
// build their scenes and tables, they just show nothing.
class CLayoutShell
{
public:
    virtual ~CLayoutShell();

    static CLayoutShell *current();
    static void setCurrent(CLayoutShell *shell);

    // Parent of new canvas scenes and of message boxes.
    virtual QWidget *window() = 0;
    virtual QGraphicsScene *currentScene() const = 0;
    virtual void setCurrentScene(QGraphicsScene *scene) = 0;
    // Canvas view before a page is built: zoom 1:1, rubber-band selection,
    // the page's tree node as the view's current node.
    virtual void prepareCanvas(QTreeWidgetItem *pageNode) = 0;
    virtual void showScene(QGraphicsScene *scene) = 0;
    // Enables the undo and redo actions after a command was pushed.
    virtual void setUndoActions(bool canUndo, bool canRedo) = 0;
};
