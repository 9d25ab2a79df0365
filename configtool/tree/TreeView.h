#pragma once

#include "CManager.h"

#include <QMap>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <QVariant>

#include <functional>

class QAction;
class QMenu;
class QProject;
class TreeContextMenu;
class TreeItem;
class TreeModel;

// A loop or network node copied from the tree's context menu.
struct ClipEntry
{
    int controller = 0;
    int number = 0;
    int kind = 0;
};

// The project tree as the engineer sees it.  A press reports the node and its
// controller to the main window; the managers call back to refresh the
// selection, rename the project node and remove entries that no longer exist.
class TreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit TreeView(QWidget *mainWindow, QProject *project = nullptr);
    ~TreeView() override;

    void emitTreeClick(int kind, int number, int controller);
    void markMasterController(QModelIndex controllerIndex, int controllerNumber);
    // Removes the entry that the removal rules pick from a branch; true when
    // a row went.  numberTest decides for the number of each entry in order.
    bool removeEntryByNumber(const QModelIndex &branch, const std::function<bool(int)> &numberTest);

    QMap<QString, ClipEntry *> &clipboard() { return m_clipboard; }
    // The copied entries of one kind, in the order of their names.
    QList<ClipEntry> clipboardEntries(int kind) const;
    TreeContextMenu *contextMenu() const { return m_pMenu; }
    // Runs a context menu and returns the chosen action; QMenu::exec unless
    // a test installs its own.
    using MenuRunner = std::function<QAction *(QMenu *menu, const QPoint &globalPos)>;
    void setMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }
    QModelIndex currentNode() const { return m_currentNode; }
    QModelIndex pressIndex() const { return m_pressIndex; }
    QModelIndex clickedIndex() const { return m_clickedIndex; }

signals:
    void sendTreeClick(int kind, int number, int controller);
    void sendDelTreeItem(QModelIndex index);
    void sendControllerTreeItem(QModelIndex index, QString text);
    void sendEvent(QVariant event);
    void sendDevEvent(QVariant event);
    void sendZoneEvent(QVariant event);
    void sendHandKeyEvent(QVariant event);
    void sendControllerEvent(QVariant event);
    void sendPjrInfo();
    void prjUpdate(QString text);
    void sendZCPAction(uchar action);
    void Export2Excel();
    void DownLoadControllerInfo();
    void DownLoadNetControllerInfo();
    // Menu actions whose dialogs the main window opens.
    void requestModifyProject(QString name, QString note);
    // 修改主控制器: the window opens the master-controller dialog.
    void requestMasterController();
    void requestModifyController(QModelIndex index, QString text);
    void requestControllerBackground(QString projectFolder);
    void requestSetZones();
    void requestPaste(int kind, int targetController, int targetNumber);
    void requestHandKeyColour(int controller, int panel, int colourMode);

public slots:
    void refresh();
    void refresshTree();
    void refresshTopTree(QString name, int mode);
    void refreshZone();
    void receiveRefresh(int kind, int number, int controller);
    void receiveEvent(QVariant event);
    void receiveControllerEvent(QVariant event);
    void delZone();
    void delTreeNode(int controller, eumBranchType branch, int a, int b, int flag);
    // Removes the node of a controller whose deletion has been committed.
    void removeControllerNode(int controller);
    void ModifyControllerTreeItem(QModelIndex index, QString text);
    void menuActionClick(QAction *action);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TreeModel *treeModel() const;
    TreeItem *itemOf(const QModelIndex &index) const;
    static int nodeDepth(const QModelIndex &index);
    int controllerOfNode(const QModelIndex &index, int *number) const;
    int largestControllerNumber() const;
    // The node the person moved to: the window shows it.
    void chooseNode(const QModelIndex &current);
    QString masterControllerText() const;
    QModelIndex controllerNode(int controller) const;
    void sendDeleteRequest(int controller, eumBranchType branch, int loop);
    void openAddDialog();
    void askDeleteController();
    void changeHandKeyColour();
    void copyEntry();

    QProject *m_pProject;
    // Persistent, so a removed node leaves them invalid instead of dangling.
    QPersistentModelIndex m_currentNode;
    QPersistentModelIndex m_pressIndex;
    QPersistentModelIndex m_clickedIndex;
    int m_nContextKind = 0;
    QMap<QString, ClipEntry *> m_clipboard;
    QString m_strLastClipName;
    TreeContextMenu *m_pMenu = nullptr;
    MenuRunner m_menuRunner;
};
