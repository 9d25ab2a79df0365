#pragma once

#include "ControllerTypeInfo.h"

#include <QList>
#include <QModelIndexList>
#include <QPointer>
#include <QTableView>
#include <QVariant>

class CManager;
struct CEvent;
class QAbstractItemModel;
class QAction;
class QItemSelectionModel;

// The table view under every definition view.  The shell hands a view the
// manager it edits (setManager) and then the model that manager gives it
// (connectManager).  The base owns the batch edits the views offer in their
// context menus -- filling the selected cells and deleting selected zones --
// and the plumbing every view repeats: the context menu built from the
// actions a view offers now, the selection model, the links of the column
// editors and of the undo state, and the capacity look-up of the selected
// controller's model.
class CPanelView : public QTableView
{
    Q_OBJECT

public:
    enum FillMode { FillIncrease = 0, FillDecrease = 1, FillClear = 2, FillBlock = 3 };

    explicit CPanelView(QWidget *parent = nullptr);
    // The overload of edit() below must not hide the view's own edit(index).
    using QTableView::edit;

    virtual void setManager(CManager *manager);
    virtual void connectManager(QAbstractItemModel *model);

    // The entries the context menu offers for the current cell and
    // selection; nullptr stands for a separator.  The base offers none.
    virtual QList<QAction *> menuActions() const;

    // Rewrites the selected cells of the current column and reports each one
    // to the manager.  The kind names the table and does not change the
    // result; zoneColumn asks for bare six-digit zone numbers to reach the
    // manager.
    void fillSelection(int mode, CManager *manager, QWidget *dialogParent, int kind, bool zoneColumn);
    // Asks, then sends one delete request per run of consecutive zone
    // numbers among the selected rows.
    void deleteSelection(CManager *manager, QWidget *requester);

    // Ends an edit under way as leaving the cell would: its value is written
    // and reported now, so a later undo takes it back rather than the editor
    // writing it again once it closes.
    void finishEditing();

signals:
    void sendUpdate(QString text, int first, int count, int column);
    void sendEvent(QVariant event);
    void sendBeforeUpdate(int row, int column, int count);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    // An editor opens with the cell's text selected: what is typed replaces it.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

    // Links this view's two report signals to the manager for as long as the
    // object lives, so that no fill's links outlive it.
    class FillLinks
    {
    public:
        FillLinks(CPanelView *view, CManager *manager);
        ~FillLinks();
        FillLinks(const FillLinks &) = delete;
        FillLinks &operator=(const FillLinks &) = delete;

    private:
        QMetaObject::Connection m_update;
        QMetaObject::Connection m_before;
    };

    QModelIndexList selectedCells() const;
    QModelIndexList selectedCellsOfColumn(int column) const;
    // The same from the top row down: where every fill counts from.
    QModelIndexList selectedCellsOfColumnTopDown(int column) const;
    static bool allInColumn(const QModelIndexList &cells, int column);
    // The capacity field of the selected controller's entry in the
    // controller-type table (an absent name gets the default entry).
    static int selectedControllerCapacity(int ControllerTypeInfo::*field);

    // The old values are captured first, the cell is written next and the
    // manager gets the new value last: a value it refuses and puts back
    // stays shown, and the capture still sees the value before the edit.
    void reportCell(const QModelIndex &cell, const QString &written, const QString &sent, int sentColumn,
                    int undoCount = 1);

    // Numbers the selected cells of the current column one after another
    // from the number of the top selected cell, keeping its digit count
    // (the display and bus-control key tables); without a number there it
    // says what to fill in.
    void fillColumnFromFirstSelected(int mode, CManager *manager);

    // A new selection model over the model, the earlier ones disposed of;
    // editing starts on a double click only.
    void installSelectionModel(QAbstractItemModel *model);
    void setColumnWidths(const QList<int> &widths);
    // The manager's undo state reaches the main window's undo action.
    static void linkUndo(CManager *manager, QWidget *mainWindow);
    // An editor's edits reach the manager, each captured for undo first.
    static void linkEditor(QObject *editor, CManager *manager);

private:
    static CEvent zoneDeletion(int firstZone, int count);
    void fillZoneLocal(int mode, const QModelIndexList &cells);
    void clearZones(const QModelIndexList &cells);
    void fillNumbers(int mode, const QModelIndexList &cells);
    void fillTexts(int mode, const QModelIndexList &cells, bool zoneColumn);
    // What a device's zone cell shows for the stored zone number.
    static QString zoneCellText(const QString &zoneNo);

    QPointer<QItemSelectionModel> m_pOwnSelection;
};
