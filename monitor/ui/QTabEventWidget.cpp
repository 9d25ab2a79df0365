/*
 * Lists device events in one table per category and shows or hides itself as the lists fill and
 * empty. An incoming event goes to its category's model; updateCount then compares the row count
 * with the stored one, and a difference updates the tab title, emits the new count and may open
 * the panel or change the tab. Resets go to all models, after which the counts are taken again.
 * The panel is hidden, collapsed to a strip or expanded, and a double click on a row leads through
 * signals to the device in its zone picture.
 */
#include "QTabEventWidget.h"

#include "CDevice.h"
#include "CEventConfig.h"
#include "CEventWords.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"
#include "QDeviceEventModel.h"
#include "QZoneGraphicsScene.h"

#include <QCursor>
#include <QGraphicsItem>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
constexpr int ButtonHeight = 15;
constexpr int ResetEvent = 11;
constexpr int FireCategory = 1;
constexpr int CodeColumn = 2;
}

// Categories 1, 2, 4 and 6 latch, but none does with the English interface.
bool isLatchingEventCategory(unsigned int eventCategory)
{
    if (CSysConfig::instance().m_bEnglishUi)
        return false;
    return eventCategory == 1 || eventCategory == 2 || eventCategory == 4 || eventCategory == 6;
}

QTabEventWidget::QTabEventWidget(QWidget *parent)
    : QWidget(parent)
{
    buildButtons();
    m_pTabWidget = new QTabWidget(this);
    m_pTabWidget->setStyleSheet(QStringLiteral("QTabBar::tab{min-width: 80px;}"));
    buildTabs();
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pHideButton);
    m_pLayout->addWidget(m_pViewButton);
    m_pLayout->addWidget(m_pTabWidget);
    setFixedHeight(m_nExpandedHeight);
    // Starts out hidden; slotShowExpection opens it when a count first changes.
    hide();
}

void QTabEventWidget::buildButtons()
{
    m_pHideButton = new QPushButton(QIcon(QStringLiteral(":/images/hide.png")), QString(), this);
    m_pHideButton->setToolTip(tr("隐藏信息显示区域"));
    m_pHideButton->setFixedHeight(ButtonHeight);
    m_pHideButton->hide();
    connect(m_pHideButton, &QPushButton::pressed, this, &QTabEventWidget::slotHideExpection);
    m_pViewButton = new QPushButton(QIcon(QStringLiteral(":/images/view.png")), QString(), this);
    m_pViewButton->setToolTip(tr("放大信息显示区域"));
    m_pViewButton->setFixedHeight(ButtonHeight);
    m_pViewButton->hide();
    connect(m_pViewButton, &QPushButton::pressed, this, &QTabEventWidget::slotShowExpection);
}

// Without a catalogue no category is known: one tab lists every event, as
// of an unknown kind, so that what the devices report is still seen.
void QTabEventWidget::buildTabs()
{
    const CEventConfig &catalogue = CSysConfig::instance().eventConfig();
    const auto &events = catalogue.m_mapDeviceEvents;
    for (auto it = events.constBegin(); it != events.constEnd(); ++it) {
        // An entry whose event code equals its category code stands for the category itself, so
        // each such entry yields a tab and the ordinary events do not.
        if (it->m_nEventCode == it->m_nCategoryCode)
            addCategoryTab(it->m_nCategoryCode, CEventWords::shown(it->m_strName));
    }
    if (!catalogue.isRead())
        addCategoryTab(SharedEventCategory, tr("未知类型事件"));
    m_pTabWidget->hide();
}

void QTabEventWidget::addCategoryTab(int category, const QString &title)
{
    auto *view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->setSortingEnabled(true);
    // setSortingEnabled turns the sort arrow on, so it can only be hidden afterwards.
    view->horizontalHeader()->setSortIndicatorShown(false);
    connect(view, &QTableView::doubleClicked, this, &QTabEventWidget::slotLocateDeviceInPicture);

    auto *model = new QDeviceEventModel(this);
    model->setEventType(category);
    connect(this, &QTabEventWidget::sendReset, model, &QDeviceEventModel::onReset);
    view->setModel(model);
    // Widths are set after the model, as the header has no columns to size before that.
    view->setColumnWidth(0, 150);
    view->setColumnWidth(CodeColumn, 100);
    // A KorSeries code has twelve digits, a range two codes: the column
    // widens to show what comes whole.
    connect(model, &QAbstractItemModel::rowsInserted, view, [view] {
        const int shown = view->columnWidth(CodeColumn);
        view->resizeColumnToContents(CodeColumn);
        if (view->columnWidth(CodeColumn) < shown)
            view->setColumnWidth(CodeColumn, shown);
    });

    EventTabInfo tab;
    // Read before addTab, when the count equals the index the new tab will get.
    tab.m_nTabIndex = m_pTabWidget->count();
    tab.m_strTitle = title;
    tab.m_pModel = model;
    m_pTabWidget->addTab(view, title);
    m_hashTabs.insert(category, tab);
}

QTableView *QTabEventWidget::tableView(int category) const
{
    if (!m_hashTabs.contains(category))
        return nullptr;
    return qobject_cast<QTableView *>(m_pTabWidget->widget(m_hashTabs.value(category).m_nTabIndex));
}

bool QTabEventWidget::isCollapsed() const
{
    // Tests the button's own hidden flag, which still holds when the whole panel is hidden. Before
    // the first opening both buttons are hidden, and that does not count as collapsed.
    return !m_pViewButton->isHidden();
}

void QTabEventWidget::slotAdjustWidgetWidth(int, int)
{
}

void QTabEventWidget::slotShowExpection()
{
    show();
    m_pTabWidget->show();
    m_pViewButton->hide();
    m_pHideButton->show();
    setFixedHeight(m_nExpandedHeight);
}

void QTabEventWidget::slotHideExpection()
{
    show();
    m_pViewButton->show();
    m_pTabWidget->hide();
    m_pHideButton->hide();
    // With buttons 15 high the strip is 30.
    setFixedHeight(2 * m_pViewButton->height());
}

// Returns whether the count changed, and stores it for allCountsZero, which reads the stored
// counts and not the models. Three rows give the title followed by (3); no rows give the bare
// title.
bool QTabEventWidget::updateCount(int category, EventTabInfo &tab)
{
    const int count = tab.m_pModel->rowCount();
    if (count == tab.m_nCount)
        return false;
    emit devEventCountChanged(category, count);
    tab.m_nCount = count;
    m_pTabWidget->setTabText(tab.m_nTabIndex,
                             count >= 1 ? tab.m_strTitle + QStringLiteral("(%1)").arg(count) : tab.m_strTitle);
    return true;
}

bool QTabEventWidget::allCountsZero() const
{
    for (const EventTabInfo &tab : m_hashTabs)
        if (tab.m_nCount != 0)
            return false;
    return true;
}

void QTabEventWidget::onDeviceEvent(QVariant var)
{
    const DeviceEvent event = DeviceEvent::fromVariant(var);
    // Events of the shared type are filed under a category number of their own.
    const int category = event.m_uchEventType == SharedEventType ? SharedEventCategory : event.m_uchEventType;
    auto tab = m_hashTabs.find(category);
    if (tab == m_hashTabs.end()) {
        qWarning().noquote() << "event lists: no tab for event type" << event.m_uchEventType << "of device"
                             << event.m_strDeviceCode << "- not listed";
        return;
    }
    // Saved because updateCount overwrites it, and the test for a new fire needs both values.
    const int previousCount = tab->m_nCount;
    tab->m_pModel->addEvent(event);
    // An event that leaves the number of rows unchanged neither changes the tab nor opens the
    // panel.
    if (!updateCount(category, *tab))
        return;
    if (tab->m_nCount == 0 && allCountsZero()) {
        hide();
        return;
    }
    // A new fire is never left behind another tab; the other categories
    // follow the operator's 自动切换.
    const bool newFire = category == FireCategory && tab->m_nCount > previousCount;
    // Fires going from 2 to 3 bring their tab forward even with automatic switching off; going
    // from 3 to 2 does so only with it on.
    if (newFire || CSysConfig::instance().m_bAutoChange)
        m_pTabWidget->setCurrentIndex(tab->m_nTabIndex);
    // Any changed count opens a hidden panel, but a panel the operator collapsed is reopened by a
    // new fire alone.
    if (isHidden() || (newFire && isCollapsed()))
        slotShowExpection();
}

void QTabEventWidget::onSystemEvent(UCHAR sysEventType, UCHAR, UCHAR uchContorlID, UCHAR uchComNo, int)
{
    if (sysEventType == ResetEvent)
        resetLists(uchComNo, uchContorlID);
}

// Every count the reset changed is told, so the top panel's colours and
// sound follow the lists.
void QTabEventWidget::resetLists(int source, int controller)
{
    // The models are connected directly, so they have dropped their rows by the time the loop
    // counts them.
    emit sendReset(source, controller);
    for (auto it = m_hashTabs.begin(); it != m_hashTabs.end(); ++it)
        updateCount(it.key(), it.value());
    if (allCountsZero())
        hide();
}

void QTabEventWidget::OnDeviceButton()
{
    if (isCollapsed())
        slotShowExpection();
    // The pressed button carries its category in the eventType property. Without a sender or the
    // property this is 0, and a category without a tab selects the first one.
    const quint8 category = sender() ? quint8(sender()->property("eventType").toUInt()) : 0;
    const auto tab = m_hashTabs.constFind(category);
    m_pTabWidget->setCurrentIndex(tab == m_hashTabs.constEnd() ? 0 : tab->m_nTabIndex);
}

void QTabEventWidget::showToolTipFor(const QString &code)
{
    setToolTip(tr("监控页面中没有设备:%1").arg(code));
    QToolTip::showText(QCursor::pos(), toolTip(), this);
    delayMsec(m_nToolTipMs);
    // Cleared again so that the message does not reappear whenever the mouse rests on the panel.
    setToolTip(QString());
}

void QTabEventWidget::slotLocateDeviceInPicture(QModelIndex index)
{
    if (!index.isValid())
        return;
    const QString text = index.sibling(index.row(), CodeColumn).data().toString();
    // A range holds two codes separated by a blank, and the first one is looked up.
    QString code = text.split(QLatin1Char(' ')).value(0);
    if (usesBaseDeviceCode(index.data(Qt::UserRole).toInt()))
        toBaseDeviceCode(code);
    // These signals return a value, namely that of the connected slot. With nothing connected the
    // result is null, which is handled like a device that was not found.
    CDevice *device = emit FindDevice(code);
    if (!device) {
        showToolTipFor(code);
        return;
    }
    const int zoneNo = device->m_nZoneNo;
    const QString deviceCode = device->m_strDeviceCode;
    QZoneGraphicsScene *scene = emit FindScene(zoneNo);
    if (!scene)
        return;
    QGraphicsItem *item = scene->findDeviceItem(deviceCode);
    if (!item)
        return;
    // Nothing has been altered up to here, so a failed lookup leaves selection and view alone. Old
    // selections go first, leaving just the located device selected.
    for (QGraphicsItem *other : scene->deviceItems())
        other->setSelected(false);
    QTreeWidgetItem *treeItem = emit FindTreeItem(zoneNo);
    // The tree click switches to the zone and the collapse frees room for the picture; centring
    // comes last, once both are done.
    emit treeItemClicked(treeItem, 0);
    slotHideExpection();
    item->setSelected(true);
    emit locateCenter(scene, item);
}

void QTabEventWidget::updateTabsAfterLoad(const QHash<QString, EventTypeInfo> &systemsInUse)
{
    constexpr int RemovedCategory = 2;
    // Acts only if exactly one system is in use and its number is 1. Later events of category 2
    // then find no tab and are logged instead.
    if (!m_hashTabs.contains(RemovedCategory) || systemsInUse.size() != 1
        || systemsInUse.constBegin()->m_nSystemNo != 1)
        return;
    const EventTabInfo removed = m_hashTabs.take(RemovedCategory);
    // Tabs behind the removed one move up: if index 1 goes, 2 and 3 become 1 and 2. Unadjusted,
    // the stored indexes would address the wrong tabs.
    for (EventTabInfo &tab : m_hashTabs)
        if (tab.m_nTabIndex > removed.m_nTabIndex)
            --tab.m_nTabIndex;
    // Deleting the page also takes its tab out of the tab widget. A view does not own its model,
    // so the model is deleted separately, after the view that used it.
    delete m_pTabWidget->widget(removed.m_nTabIndex);
    delete removed.m_pModel;
}
