#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QTimer>
#include <QTreeWidget>

class CProject;
class CZone;
class EventTypeInfo;
class QAction;
class QMenu;

// The side bar's navigation tree: the project, its folders and top-level
// zones, and the zones inside each folder. Top-level zones show the colour
// and picture of their state; the first zone in alarm is marked; the tree
// tells the picture and the status bar which zone to show and steps through
// the zones (the alarm zones first) when auto-switch runs.
class QProjectWidget : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int NormalState = 9000;
    static constexpr int AlarmState = 1;

    explicit QProjectWidget(QWidget *parent = nullptr);

    void buildTree(CProject *project);

    QTimer switchTimer;

    const QList<int> &alarmZones() const { return m_listAlarmZones; }
    const QList<int> &zoneOrder() const { return m_listZoneOrder; }
    QTreeWidgetItem *rootItem() const { return m_pRootItem; }
    QTreeWidgetItem *shownItem() const { return m_pCurrentItem; }
    QAction *propertyAction() const { return m_pPropertyAction; }
    void setPressedZone(int zoneNumber) { m_nPressedZone = zoneNumber; }

    // The device-count line of a zone (below 1: all zones); empty when the
    // event configuration keeps no category to count.
    QString deviceCountText(int zoneNumber) const;

    void showStatesBeforeTheTree();
    void showZoneState(int zoneNumber, int state);
    // The first zone still in alarm carries the mark, whatever ended the
    // zone that carried it.
    void markFirstAlarmZone();
    void setItemNormal(QTreeWidgetItem *item);
    void setItemState(const EventTypeInfo &entry, QTreeWidgetItem *item);

signals:
    void sendZoneView(int zoneNumber, QString zoneName, QString alarmPosition);
    void sendAlarmZoneNumChanged(QString alarmPosition);

public slots:
    void onItemClicked(QTreeWidgetItem *item, int column);
    QTreeWidgetItem *OnFindTreeItem(int zoneNumber);
    void onTimeoutSwitchScene();
    void itemPressedSlot(QTreeWidgetItem *item, int column);
    void slotProperty();
    void onZoneStateChanged(int oldState, int newState);

private:
    QTreeWidgetItem *addZoneItem(QTreeWidgetItem *parent, CZone *zone, const QString &icon);
    QString alarmPositionText(int zoneNumber) const;

    QAction *m_pPropertyAction = nullptr;
    QMenu *m_pContextMenu = nullptr;
    int m_nZoneCursor = 0;
    int m_nAlarmCursor = 0;
    int m_nPressedZone = 0;
    QTreeWidgetItem *m_pCurrentItem = nullptr;
    QTreeWidgetItem *m_pRootItem = nullptr;
    QMap<int, CZone *> m_mapZones;
    QHash<int, QTreeWidgetItem *> m_hashItemByZone;
    QList<int> m_listZoneOrder;
    QList<int> m_listAlarmZones;
    int m_nMarkedZone = -1;
};
