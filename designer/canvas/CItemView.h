#pragma once

#include "CSceneBuilder.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QVariant>

#include <memory>

class CDevice;
class CProject;
class QGraphicsScene;
class QTreeWidgetItem;

// A node of the designer's project tree (project, folder or zone): its canvas,
// the undo stack of that canvas, the devices placed on it and the record that
// places the item itself on its parent's canvas.
class CItemView : public QObject
{
    Q_OBJECT
public:
    enum Kind { ProjectKind = 1, FolderKind = 2, ZoneKind = 3 };

    explicit CItemView(QObject *parent = nullptr);
    ~CItemView() override;

    QString name() const;
    void setName(const QString &name);
    // Unique among the items of this run, never reused: a drag names the
    // item it carries by it.
    quint64 id() const { return m_nId; }

    virtual void reserved() {}
    virtual void addItem(CItemView *child) { Q_UNUSED(child) }
    virtual void removeFromProject() {}
    virtual void buildScene(CDevice *selected) { Q_UNUSED(selected) }
    virtual void makeTreeItem() {}
    virtual void addDevice(CDevice *device) { Q_UNUSED(device) }
    virtual void removeDevice(CDevice *device) { Q_UNUSED(device) }
    virtual void editItem() {}

    // The item bound to a tree node (column 0, user role), or null.  The
    // node holds a guarded pointer, never an address squeezed into an int,
    // so a node that outlives its item leads nowhere instead of to freed memory.
    static CItemView *fromTreeItem(const QTreeWidgetItem *node);
    static int kindOfTreeItem(const QTreeWidgetItem *node);
    // Items bound to the children of this item's tree node, in tree order;
    // empty while the node has none.
    QList<CItemView *> nodeChildren() const;

    // Key of a placed record in this item's device table: a zone keys its
    // devices by controller and number, a project or folder its children's
    // symbols by name.
    QString tableKey(const CDevice *device) const;

    // Pages whose scene stays built at once: the page on screen and the
    // last ones shown before it.  An older page's scene goes with its
    // decoded picture; the page is built again from its records, selection
    // included, when it is shown.
    static const int kKeptPageScenes = 3;

    QString m_strUserName;
    QHash<QString, CDevice *> m_hashDevices;
    CDevice *m_pDevice = nullptr;
    QList<CItemView *> m_listItems;
    QString m_strDescription;
    QColor m_backColor = Qt::blue;
    QString m_strPicPath;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nType = 0;
    QUndoStack m_undoStack;
    int m_nTreeIndex = 0;
    QTreeWidgetItem *m_pTreeItem = nullptr;
    QGraphicsScene *m_pScene = nullptr;
    CProject *m_pProject = nullptr;

protected:
    CItemView(bool withScene, QObject *parent);
    QVariant nodeData();
    void bindTreeItem(int kind);
    // The overview and folder pages: a new current scene over the project's
    // canvas size with background colour and picture, then the placed records.
    void buildOverviewPage(CDevice *selected, CSceneBuilder::TextPlacement texts);
    // Takes the placed record's geometry from its canvas item and binds it here.
    void adoptPlacedDevice(CDevice *device);
    // A child's symbol placed on this page, keyed by the child's name.
    void placeChildSymbol(CDevice *device);
    // A child's symbol taken off this page; it counts as not placed again.
    void removeChildSymbol(CDevice *device);
    // This item's symbol taken off a page that holds it.
    void dropSymbolFrom(CItemView *page);
    // This item's node taken out of its parent node.
    void detachTreeNode();
    // Takes each record's canvas item out of the scene it is in.
    static void takeOffCanvas(CDevice *device);
    // The page's records as canvas items of its scene: `selected` shown
    // selected, or without one the records selected when the page was last
    // built.
    void addPageRecords(CDevice *selected, CSceneBuilder::TextPlacement texts);
    // A new scene for this item's page, now m_pScene.  The page's previous
    // scene goes: each view rebuilds the page.  The scenes of pages shown
    // longest ago go too, so that only kKeptPageScenes stay, whatever the
    // number of pages looked at.  A scene is freed once control is back in
    // the event loop, as one of its items may be handling the event that
    // rebuilt the page; the records stop pointing at its items at once.
    QGraphicsScene *replacePageScene();

private:
    // Keys of the records whose items are selected in the page's scene.
    QStringList selectedKeys() const;
    // The page's scene given up: its records forget their items and the
    // page remembers what was selected on it.
    void dropPageScene();
    // This page shown last; the scenes of pages beyond the kept ones go.
    void notePageBuilt();

    quint64 m_nId;
    // The scene made with the item; scenes made for a page later belong to
    // the main window.
    std::unique_ptr<QGraphicsScene> m_ownScene;
    // The scene the page was last built in; the main window may free it
    // first, with itself.
    QPointer<QGraphicsScene> m_pageScene;
    // Selection of the page when its scene last went.
    QStringList m_keptSelection;
};
