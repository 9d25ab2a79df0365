#pragma once

#include <QString>

class CDevice;
class CItemView;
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

    // The device palette.  A device is found by its device number and is
    // offered only while it is not placed; the palette keeps its records.
    virtual CDevice *paletteRecord(const QString &deviceNumber);
    // The palette's current row (else its first) taken out for continuous
    // placement; the caller owns the record.  Null when the palette is empty.
    virtual CDevice *takePaletteRecord();
    // Offers again exactly the devices not placed (after a placement or an undo).
    virtual void refreshPalette();
    // The continuous-placement action is checked, and none of the drag and
    // zoom tools is.
    virtual bool continuousPlacement() const;
    // Shows an item's canvas as a click on its tree node does.
    virtual void showItem(CItemView *item);
};
