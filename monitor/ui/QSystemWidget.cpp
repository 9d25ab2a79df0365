/*
 * Shows one tree item per system and colours it by the states of its devices. addDevice subscribes
 * to a device, and each change then updates a per-system table from state code to the devices in
 * that state. The lowest code in the table goes to setSystemState, as a lower number counts as
 * more urgent. An item's look only climbs in urgency until no device of the system has an abnormal
 * state left, and then it returns to normal. Clicks are independent of this and just announce the
 * chosen system.
 */
#include "QSystemWidget.h"

#include "CDevice.h"
#include "CEventConfig.h"
#include "CSysConfig.h"
#include "ClientResources.h"

#include <QHeaderView>
#include <algorithm>

namespace {
const QString RootIcon = QStringLiteral(":/res/building.png");
const QString SystemIcon = QStringLiteral(":/res/condo.png");
constexpr int NumberColumn = 1;
constexpr int StateColumn = 2;
}

QSystemWidget::QSystemWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    initClientResources();
    header()->hide();
    setAcceptDrops(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(24, 24));
    setRootIsDecorated(false);
    // The operator cannot fold the tree; the items are opened by setExpanded in buildTree.
    setItemsExpandable(false);
    connect(this, &QTreeWidget::itemClicked, this, &QSystemWidget::onItemClicked);
}

void QSystemWidget::addDevice(CDevice *device)
{
    if (device)
        connect(device, &CDevice::stateChanged, this, &QSystemWidget::onDeviceStateChanged);
}

void QSystemWidget::buildTree(const QHash<QString, EventTypeInfo> &systemsInUse)
{
    // clear() deletes the items, so the pointers to them are dropped before anything can use them.
    clear();
    m_pRootItem = nullptr;
    m_pCurrentItem = nullptr;
    m_hashSystemItems.clear();

    // The root is the catalogue's system numbered 0: the whole installation.
    const auto &systems = CSysConfig::instance().eventConfig().m_mapSystems;
    for (const EventTypeInfo &entry : systems) {
        if (entry.m_nSystemNo != 0)
            continue;
        m_pRootItem = new QTreeWidgetItem(this);
        m_pRootItem->setText(0, entry.m_strSecondText);
        m_pRootItem->setData(0, Qt::UserRole, entry.m_strSecondText);
        m_pRootItem->setData(NumberColumn, Qt::UserRole, 0);
        m_pRootItem->setIcon(0, QIcon(RootIcon));
        m_pRootItem->setExpanded(true);
        break;
    }

    // A QHash has no fixed order, hence the sort by number.
    QList<EventTypeInfo> present = systemsInUse.values();
    std::sort(present.begin(), present.end(),
              [](const EventTypeInfo &a, const EventTypeInfo &b) { return a.m_nSystemNo < b.m_nSystemNo; });
    for (const EventTypeInfo &entry : qAsConst(present)) {
        // The table is keyed by name, so two names may share a number; the first one met gets the
        // item.
        if (m_hashSystemItems.contains(entry.m_nSystemNo))
            continue;
        // Without a system 0 in the catalogue there is no root, and the systems become top-level
        // items.
        auto *item = m_pRootItem ? new QTreeWidgetItem(m_pRootItem) : new QTreeWidgetItem(this);
        item->setText(0, entry.m_strSecondText);
        item->setData(0, Qt::UserRole, entry.m_strSecondText);
        item->setData(NumberColumn, Qt::UserRole, entry.m_nSystemNo);
        item->setData(StateColumn, Qt::UserRole, NormalState);
        item->setIcon(0, QIcon(SystemIcon));
        item->setExpanded(true);
        m_hashSystemItems.insert(entry.m_nSystemNo, item);
    }
}

void QSystemWidget::onItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    m_pCurrentItem = item;
    setCurrentItem(item);
    emit sendSysChanged(item->data(NumberColumn, Qt::UserRole).toInt(), item->data(0, Qt::UserRole).toString());
}

void QSystemWidget::onDeviceStateChanged(int oldState, int newState)
{
    auto *device = qobject_cast<CDevice *>(sender());
    if (!device)
        return;
    const int system = device->m_uchSystemNo;
    QMap<int, QList<CDevice *>> &states = m_hashDeviceStates[system];
    // A device can be in several states at once, so it leaves the old state's list only when
    // hasState says that state has ended.
    if (oldState != NormalState && states.contains(oldState) && !device->hasState(oldState)) {
        QList<CDevice *> &devices = states[oldState];
        devices.removeAll(device);
        // Empty lists are removed so that firstKey() names a state some device is really in.
        if (devices.isEmpty())
            states.remove(oldState);
    }
    if (newState != NormalState && !states[newState].contains(device))
        states[newState].append(device);
    // With A in state 2 and B in state 5 the key is 2. When A recovers it becomes 5, but
    // setSystemState keeps showing 2. Once B recovers too, the table is empty and the item goes
    // back to normal.
    setSystemState(system, states.isEmpty() ? NormalState : states.firstKey());
}

void QSystemWidget::setSystemState(int systemNo, int state)
{
    QTreeWidgetItem *item = m_hashSystemItems.value(systemNo);
    if (!item)
        return;
    // NormalState is 9000 and is stored in new items, so the first state with a lower code passes
    // the comparison. An equal or higher code changes nothing.
    if (state == NormalState)
        setNormalLook(item);
    else if (state < item->data(StateColumn, Qt::UserRole).toInt()) {
        // setAlarmLook stores the entry's own code, so the state has to be written after it.
        setAlarmLook(CSysConfig::instance().eventConfig().deviceEvent(state), item);
        // A state the catalogue lacks still counts as the one shown.
        item->setData(StateColumn, Qt::UserRole, state);
    }
}

void QSystemWidget::setAlarmLook(const EventTypeInfo &entry, QTreeWidgetItem *item)
{
    item->setForeground(0, entry.m_color);
    item->setIcon(0, QIcon(QStringLiteral(":/images/") + entry.m_strTreePicture));
    item->setData(StateColumn, Qt::UserRole, entry.m_nEventCode);
}

void QSystemWidget::setNormalLook(QTreeWidgetItem *item)
{
    item->setIcon(0, QIcon(SystemIcon));
    item->setText(0, item->data(0, Qt::UserRole).toString());
    item->setForeground(0, palette().windowText());
    item->setData(StateColumn, Qt::UserRole, NormalState);
}
