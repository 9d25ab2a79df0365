#pragma once

#include "ClientRecords.h"
#include "EventTypeInfo.h"

#include <QHash>
#include <QModelIndex>
#include <QWidget>

class CDevice;
class QDeviceEventModel;
class QGraphicsItem;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidgetItem;
class QVBoxLayout;
class QZoneGraphicsScene;

// One tab of the event lists.
struct EventTabInfo
{
    qint32 m_nTabIndex = 0;
    QString m_strTitle;
    qint32 m_nCount = 0;
    QDeviceEventModel *m_pModel = nullptr;
};

// True for the categories whose alarms latch (1, 2, 4 and 6); false for all
// with the English interface.
bool isLatchingEventCategory(unsigned int eventCategory);

// The information area of the client's main window: one tab per device-event
// category of the catalogue, each listing the category's active events, with
// the counts in the tab titles.  It shows itself when events arrive, hides
// when every list is empty, and a double click locates an event's device.
class QTabEventWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QTabEventWidget(QWidget *parent = nullptr);

    static constexpr int ExpandedHeight = 250;
    // Events of this type are listed under the fault-like category 8.
    static constexpr int SharedEventType = 18;
    static constexpr int SharedEventCategory = 8;

    // With exactly one system in use, and that one system number 1, the
    // category-2 tab goes.
    void updateTabsAfterLoad(const QHash<QString, EventTypeInfo> &systemsInUse);

    // How long the "not in the pictures" tool tip stays; 2000 ms.
    void setToolTipMs(unsigned int milliseconds) { m_nToolTipMs = milliseconds; }

    const QHash<int, EventTabInfo> &tabs() const { return m_hashTabs; }
    QTabWidget *tabWidget() const { return m_pTabWidget; }
    QTableView *tableView(int category) const;
    bool isCollapsed() const;

signals:
    void sendReset(int source = 0, int controller = 0);
    CDevice *FindDevice(QString strDevCode);
    QZoneGraphicsScene *FindScene(int nZoneNo);
    void treeItemClicked(QTreeWidgetItem *item, int column);
    QTreeWidgetItem *FindTreeItem(int nZoneNo);
    void locateCenter(QZoneGraphicsScene *scene, QGraphicsItem *item);
    void devEventCountChanged(int eventType, int size);

public slots:
    void onSystemEvent(UCHAR sysEventType, UCHAR uchEventValue, UCHAR uchContorlID, UCHAR uchComNo,
                       int nControllerType = 0);
    void onDeviceEvent(QVariant var);
    void OnDeviceButton();
    void slotAdjustWidgetWidth(int pos, int index);
    void slotShowExpection();
    void slotHideExpection();
    void slotLocateDeviceInPicture(QModelIndex index);

private:
    void buildButtons();
    void buildTabs();
    void addCategoryTab(int category, const QString &title);
    void resetLists(int source, int controller);
    // Takes the model's row count into the tab; true when it changed.
    bool updateCount(int category, EventTabInfo &tab);
    bool allCountsZero() const;
    void showToolTipFor(const QString &code);

    QPushButton *m_pHideButton = nullptr;
    QPushButton *m_pViewButton = nullptr;
    QTabWidget *m_pTabWidget = nullptr;
    QHash<int, EventTabInfo> m_hashTabs;
    qint32 m_nExpandedHeight = ExpandedHeight;
    QVBoxLayout *m_pLayout = nullptr;
    unsigned int m_nToolTipMs = 2000;
};
