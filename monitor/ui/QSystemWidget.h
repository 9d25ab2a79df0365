#pragma once

#include "ILayoutView.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QTreeWidget>

class CDevice;
class EventTypeInfo;

// The side bar's tree of systems for projects that cover several: one item
// per system present, showing the most urgent device state reached in it
// since it was last normal. A click filters the zone pictures by system.
class QSystemWidget : public QTreeWidget, public IDeviceRegistry
{
    Q_OBJECT

public:
    static constexpr int NormalState = 9000;

    explicit QSystemWidget(QWidget *parent = nullptr);

    // Called by the layout reader for every device it places.
    void addDevice(CDevice *device) override;
    // One root and one item per system of the given table (the systems in
    // use, keyed by name), ordered by system number.
    void buildTree(const QHash<QString, EventTypeInfo> &systemsInUse);

    QTreeWidgetItem *rootItem() const { return m_pRootItem; }
    QTreeWidgetItem *systemItem(int systemNo) const { return m_hashSystemItems.value(systemNo); }

    void setSystemState(int systemNo, int state);
    void setAlarmLook(const EventTypeInfo &entry, QTreeWidgetItem *item);
    void setNormalLook(QTreeWidgetItem *item);

signals:
    void sendSysChanged(int systemNo, QString systemName);

public slots:
    void onItemClicked(QTreeWidgetItem *item, int column);
    void onDeviceStateChanged(int oldState, int newState);

private:
    QTreeWidgetItem *m_pRootItem = nullptr;
    QTreeWidgetItem *m_pCurrentItem = nullptr;
    QHash<int, QTreeWidgetItem *> m_hashSystemItems;
    QHash<int, QMap<int, QList<CDevice *>>> m_hashDeviceStates;
};
