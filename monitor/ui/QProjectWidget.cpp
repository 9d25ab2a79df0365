/*
 * Shows a project's zones as a tree and keeps the items in step with zone states. buildTree
 * creates the items and indexes them by zone number; after that, each state change of a connected
 * zone updates the list of alarm zones, then the item's look, then the first-alarm mark. Mouse
 * clicks, the switch timer and automatic jumps all end in onItemClicked, which remembers the item
 * and emits sendZoneView. The alarm list is kept in order of arrival, and both the mark and the
 * position text are derived from it.
 */
#include "QProjectWidget.h"

#include "CClientSocket.h"
#include "CEventConfig.h"
#include "CEventWords.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "ClientResources.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>

namespace {
const QString ProjectIcon = QStringLiteral(":/res/skyscrapers.png");
const QString ZoneIcon = QStringLiteral(":/res/building.png");
const QString InnerZoneIcon = QStringLiteral(":/res/condo.png");
// Columns 1 and 2 carry no text, just UserRole data: the zone number and the state code.
constexpr int NumberColumn = 1;
constexpr int StateColumn = 2;
constexpr int SwitchIntervalMs = 5000;
}

QProjectWidget::QProjectWidget(QWidget *parent)
    : QTreeWidget(parent)
    , switchTimer(this)
{
    initClientResources();
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    header()->hide();
    setAcceptDrops(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setIconSize(QSize(24, 24));
    // Sets the interval without starting the timer.
    switchTimer.setInterval(SwitchIntervalMs);
    connect(&switchTimer, &QTimer::timeout, this, &QProjectWidget::onTimeoutSwitchScene);
    m_pContextMenu = new QMenu(this);
    m_pPropertyAction = new QAction(tr("详细信息"), this);
    m_pContextMenu->addAction(m_pPropertyAction);
    connect(m_pPropertyAction, &QAction::triggered, this, &QProjectWidget::slotProperty);
    connect(this, &QTreeWidget::itemPressed, this, &QProjectWidget::itemPressedSlot);
    connect(this, &QTreeWidget::itemClicked, this, &QProjectWidget::onItemClicked);
}

QTreeWidgetItem *QProjectWidget::addZoneItem(QTreeWidgetItem *parent, CZone *zone, const QString &icon)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, zone->m_strName);
    item->setIcon(0, QIcon(icon));
    // The plain name is kept beside the visible text, because the text may gain the first-alarm
    // suffix and has to be restored from here.
    item->setData(0, Qt::UserRole, zone->m_strName);
    item->setData(NumberColumn, Qt::UserRole, zone->m_nZoneNo);
    item->setData(StateColumn, Qt::UserRole, NormalState);
    m_hashItemByZone.insert(zone->m_nZoneNo, item);
    m_listZoneOrder.append(zone->m_nZoneNo);
    return item;
}

// A null project leaves the present tree as it is. Otherwise the lookup tables are refilled, while
// m_listAlarmZones is kept.
void QProjectWidget::buildTree(CProject *project)
{
    if (!project)
        return;
    // A rebuild starts from fresh tables: the items of the last build are gone.
    m_hashItemByZone.clear();
    m_nMarkedZone = -1;
    m_listZoneOrder.clear();
    m_pRootItem = new QTreeWidgetItem(this);
    m_pRootItem->setText(0, project->m_strProjectName);
    m_pRootItem->setData(0, Qt::UserRole, project->m_strProjectName);
    m_pRootItem->setData(NumberColumn, Qt::UserRole, 0);
    m_pRootItem->setIcon(0, QIcon(ProjectIcon));
    addTopLevelItem(m_pRootItem);
    m_pRootItem->setExpanded(true);

    // Copies the pointers only, so the zones must stay alive as long as this widget counts their
    // devices.
    m_mapZones = project->m_mapZones;
    for (CZone *zone : qAsConst(m_mapZones)) {
        if (zone->m_bInFolder)
            continue;
        // Zones can outlive a build. The unique connection keeps a second build from running the
        // slot twice for one change.
        connect(zone, &CZone::stateChanged, this, &QProjectWidget::onZoneStateChanged, Qt::UniqueConnection);
        QTreeWidgetItem *item = addZoneItem(m_pRootItem, zone, ZoneIcon);
        // Inner zones get an item, a lookup entry and a place in the switching order, but no
        // connection, so their items do not follow state changes.
        for (CZone *inner : qAsConst(zone->m_hashChildZones))
            addZoneItem(item, inner, InnerZoneIcon);
    }
    showStatesBeforeTheTree();
    // Comes last because showing the early states may already have selected zones when automatic
    // switching is on. The view therefore opens on the project, number 0.
    onItemClicked(m_pRootItem, 0);
}

// The tree is built at login, after the server's list of what is active may
// already have set zones in alarm or fault: new items show those states, not
// a normal zone.
void QProjectWidget::showStatesBeforeTheTree()
{
    for (CZone *zone : qAsConst(m_mapZones)) {
        if (zone->m_bInFolder || zone->state() == NormalState)
            continue;
        // The check matters on a rebuild, when the alarm list may still hold the zone; a second
        // entry would distort the positions and the total.
        if (zone->state() == AlarmState && !m_listAlarmZones.contains(zone->m_nZoneNo))
            m_listAlarmZones.append(zone->m_nZoneNo);
        showZoneState(zone->m_nZoneNo, zone->state());
    }
    markFirstAlarmZone();
}

// Takes the suffix off the old item before choosing the new one, so at most one item carries it.
// With no alarms the number is -1, which finds no item.
void QProjectWidget::markFirstAlarmZone()
{
    if (QTreeWidgetItem *marked = m_hashItemByZone.value(m_nMarkedZone))
        marked->setText(0, marked->data(0, Qt::UserRole).toString());
    m_nMarkedZone = m_listAlarmZones.isEmpty() ? -1 : m_listAlarmZones.first();
    if (QTreeWidgetItem *first = m_hashItemByZone.value(m_nMarkedZone))
        first->setText(0, first->data(0, Qt::UserRole).toString() + tr("(首警分区)"));
}

// Gives position and total: with zones 7, 3 and 9 in alarm, zone 3 yields 2/3. A zone not in the
// list has index -1 and yields 0/3.
QString QProjectWidget::alarmPositionText(int zoneNumber) const
{
    return QStringLiteral("%1/%2").arg(m_listAlarmZones.indexOf(zoneNumber) + 1).arg(m_listAlarmZones.size());
}

void QProjectWidget::onItemClicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    m_pCurrentItem = item;
    setCurrentItem(item);
    const int number = item->data(NumberColumn, Qt::UserRole).toInt();
    emit sendZoneView(number, item->data(0, Qt::UserRole).toString(), alarmPositionText(number));
}

QTreeWidgetItem *QProjectWidget::OnFindTreeItem(int zoneNumber)
{
    return m_hashItemByZone.value(zoneNumber);
}

// Steps to the next zone, among the alarm zones alone if there are some. m_nZoneCursor is the
// index to show next, while m_nAlarmCursor is the one-based position shown last. With three alarms
// it runs 1, 2, 3 and back to 1; if the list shrinks to one while it stands at 3, it also restarts
// at 1.
void QProjectWidget::onTimeoutSwitchScene()
{
    if (loginState != 1 || m_listZoneOrder.isEmpty())
        return;
    int zoneNumber = 0;
    if (m_listAlarmZones.isEmpty()) {
        const int next = m_nZoneCursor < m_listZoneOrder.size() ? m_nZoneCursor : 0;
        zoneNumber = m_listZoneOrder.at(next);
        m_nZoneCursor = next + 1;
    } else {
        m_nAlarmCursor = m_nAlarmCursor < m_listAlarmZones.size() ? m_nAlarmCursor + 1 : 1;
        zoneNumber = m_listAlarmZones.at(m_nAlarmCursor - 1);
    }
    // Emitting the tree's own signal takes the same path as a mouse click. A zone without an item
    // gives null, which onItemClicked ignores.
    emit itemClicked(m_hashItemByZone.value(zoneNumber), 0);
}

void QProjectWidget::itemPressedSlot(QTreeWidgetItem *item, int)
{
    if (!item || QApplication::mouseButtons() != Qt::RightButton)
        return;
    // Must be stored before exec(), since the menu action fires while the menu is open and
    // slotProperty reads this number.
    m_nPressedZone = item->data(NumberColumn, Qt::UserRole).toInt();
    m_pContextMenu->exec(QCursor::pos());
}

QString QProjectWidget::deviceCountText(int zoneNumber) const
{
    // Keyed by the code that the catalogue lists as category.
    QHash<int, int> counts;
    if (zoneNumber < 1) {
        for (CZone *zone : m_mapZones) {
            const QHash<int, int> zoneCounts = zone->stateCounts();
            for (auto it = zoneCounts.constBegin(); it != zoneCounts.constEnd(); ++it)
                counts[it.key()] += it.value();
        }
    } else if (CZone *zone = m_mapZones.value(zoneNumber)) {
        counts = zone->stateCounts();
    }
    QString text;
    const auto &events = CSysConfig::instance().eventConfig().m_mapDeviceEvents;
    // Categories 4 and 8 are left out, as are entries whose name differs from their occurred text.
    // A category no device is in still appears, with the count 0.
    for (const EventTypeInfo &entry : events) {
        if (entry.m_nCategoryCode == 4 || entry.m_nCategoryCode == 8 || entry.m_strName != entry.m_strOccurredText)
            continue;
        text = QStringLiteral("%1 %2 %3")
                   .arg(text, CEventWords::shown(entry.m_strName))
                   .arg(counts.value(entry.m_nCategoryCode));
    }
    return text;
}

void QProjectWidget::slotProperty()
{
    const QString text = deviceCountText(m_nPressedZone);
    if (!text.isEmpty())
        CMessageSink::information(this, tr("提示"), text, tr("确定"));
}

void QProjectWidget::onZoneStateChanged(int oldState, int newState)
{
    auto *zone = qobject_cast<CZone *>(sender());
    if (!zone)
        return;
    const int number = zone->m_nZoneNo;
    // Any change out of alarm removes the zone, even one into another abnormal state. A repeated
    // alarm keeps its first place.
    if (newState == AlarmState) {
        if (!m_listAlarmZones.contains(number))
            m_listAlarmZones.append(number);
    } else if (oldState == AlarmState) {
        m_listAlarmZones.removeAll(number);
    }
    // The list has to be current by now, because this call may jump to the zone and send its
    // position. The mark follows, since going back to normal resets the item's text and wipes the
    // suffix.
    showZoneState(number, newState);
    markFirstAlarmZone();
    const int shown = m_pCurrentItem ? m_pCurrentItem->data(NumberColumn, Qt::UserRole).toInt() : 0;
    emit sendAlarmZoneNumChanged(alarmPositionText(shown));
}

void QProjectWidget::showZoneState(int zoneNumber, int state)
{
    QTreeWidgetItem *item = m_hashItemByZone.value(zoneNumber);
    if (!item)
        return;
    if (state == NormalState)
        setItemNormal(item);
    else
        setItemState(CSysConfig::instance().eventConfig().deviceEvent(state), item);
}

// Drops the first-alarm suffix along with the state, so a caller has to run markFirstAlarmZone
// afterwards.
void QProjectWidget::setItemNormal(QTreeWidgetItem *item)
{
    item->setIcon(0, QIcon(QPixmap(ZoneIcon)));
    item->setText(0, item->data(0, Qt::UserRole).toString());
    item->setForeground(0, palette().windowText());
    item->setData(StateColumn, Qt::UserRole, NormalState);
}

void QProjectWidget::setItemState(const EventTypeInfo &entry, QTreeWidgetItem *item)
{
    item->setForeground(0, entry.m_color);
    item->setIcon(0, QIcon(QPixmap(QStringLiteral(":/images/") + entry.m_strTreePicture)));
    item->setData(StateColumn, Qt::UserRole, entry.m_nCategoryCode);
    // Applies to abnormal states only; a zone returning to normal does not move the view.
    if (CSysConfig::instance().m_bAutoChange)
        onItemClicked(item, 0);
}
