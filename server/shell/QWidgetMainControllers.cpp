// The controller list of the server window: loading, listing, start and
// stop, add, change and delete, and the row colours of controller events.
#include "QWidgetMain.h"

#include "CControllerTable.h"
#include "CEvent.h"
#include "CMessageSink.h"
#include "CPanelManager.h"
#include "CServerContext.h"
#include "QDialogControllerSetting.h"
#include "ServerWindowColours.h"

#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {
const int kNetworkType = 240;

bool isLinkableId(int id)
{
    return id >= 1 && id <= 255;
}

// The link text of column 2: address and port of a network controller, the
// port of a serial one ("COM0" when its port is no number).
QString linkText(const ControllerLinkInfo &info)
{
    if (info.m_nType == kNetworkType) {
        const int slash = info.m_strCommValue.indexOf(QLatin1Char('/'));
        return slash < 0 ? info.m_strCommValue : info.m_strCommValue.mid(slash + 1);
    }
    if (info.m_strCommValue.contains(QLatin1String("USB")) || info.m_strCommValue.startsWith(QLatin1String("/dev/")))
        return info.m_strCommValue;
    return QStringLiteral("COM") + QString::number(info.m_nComNo);
}
} // namespace

bool QWidgetMain::InitControlList()
{
    m_panelManager->clearLinks();
    qDeleteAll(m_unkeyedControllers);
    m_unkeyedControllers.clear();
    CServerContext &context = CServerContext::instance();
    if (!context.databaseOpen)
        context.openDatabase(m_folder);
    for (ControllerLinkInfo *info : CControllerTable().loadLinks())
        addControllerRecord(info);
    // Each link's verdict at its opening would build the rows again, every
    // row each time: they are built once, when all links are open.
    m_openingAllLinks = true;
    m_panelManager->openAllLinks();
    m_openingAllLinks = false;
    refreshControlList();
    return true;
}

// The manager holds the records by 8-bit ID; a row whose ID lies outside
// 1-255 would take another controller's place there, so the window keeps it.
void QWidgetMain::addControllerRecord(ControllerLinkInfo *info)
{
    if (isLinkableId(info->m_nControllerId))
        m_panelManager->createLink(info);
    else
        m_unkeyedControllers.append(info);
}

// Added or changed by the operator: not opened until he starts it, so the
// row can still be changed or deleted.
void QWidgetMain::addNewControllerRecord(ControllerLinkInfo *info)
{
    addControllerRecord(info);
    if (isLinkableId(info->m_nControllerId))
        m_panelManager->leaveUnstarted(uchar(info->m_nControllerId));
}

void QWidgetMain::removeControllerRecord(int id)
{
    if (isLinkableId(id)) {
        m_panelManager->removeLink(uchar(id));
        // A record without a link stays in the manager's table: drop it here.
        delete m_panelManager->m_hashLinkInfo.take(uchar(id));
        return;
    }
    for (int i = 0; i < m_unkeyedControllers.size(); ++i) {
        if (m_unkeyedControllers.at(i)->m_nControllerId == id) {
            delete m_unkeyedControllers.takeAt(i);
            return;
        }
    }
}

ControllerLinkInfo *QWidgetMain::controllerRecord(int id) const
{
    if (isLinkableId(id))
        return m_panelManager->m_hashLinkInfo.value(uchar(id));
    for (ControllerLinkInfo *info : m_unkeyedControllers) {
        if (info->m_nControllerId == id)
            return info;
    }
    return nullptr;
}

void QWidgetMain::setRowBackground(QTableWidget *table, const QColor &color, int row, int column)
{
    if (row < 0 || !table)
        return;
    const QBrush brush(color, Qt::SolidPattern);
    for (int current = 0; current < table->columnCount(); ++current) {
        if (column >= 0 && current != column)
            continue;
        if (QTableWidgetItem *item = table->item(row, current))
            item->setBackground(brush);
    }
}

void QWidgetMain::refreshControlList()
{
    // Another link's verdict rebuilds the rows at any moment: the operator's
    // chosen controller stays chosen, or the button he presses next would
    // tell him to choose one.
    const ControllerLinkInfo *chosen = tbControlList->selectedItems().isEmpty() ? nullptr : currentControllerRecord();
    const int chosenId = chosen ? chosen->m_nControllerId : -1;
    const bool sorting = tbControlList->isSortingEnabled();
    tbControlList->setSortingEnabled(false);
    tbControlList->clearContents();
    QList<ControllerLinkInfo *> records = m_panelManager->m_hashLinkInfo.values() + m_unkeyedControllers;
    std::sort(records.begin(), records.end(), [](const ControllerLinkInfo *a, const ControllerLinkInfo *b) {
        return a->m_nControllerId < b->m_nControllerId;
    });
    tbControlList->setRowCount(records.size());
    int row = 0;
    for (const ControllerLinkInfo *info : qAsConst(records)) {
        const CPanelManager::LinkState link = isLinkableId(info->m_nControllerId)
                                                  ? m_panelManager->linkState(uchar(info->m_nControllerId))
                                                  : CPanelManager::LinkState::Stopped;
        QString state = stateText(link);
        QString problem = info->m_strProblem;
        if (link == CPanelManager::LinkState::Retrying)
            problem = m_panelManager->startFailureReason(uchar(info->m_nControllerId));
        if (!info->m_strProblem.isEmpty())
            state += QStringLiteral(" (") + info->m_strProblem + QLatin1Char(')');
        const QStringList cells = {QString::number(info->m_nControllerId), info->m_strName, linkText(*info), state};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            item->setToolTip(problem);
            tbControlList->setItem(row, column, item);
        }
        setRowBackground(tbControlList, stateColour(link), row, -1);
        ++row;
    }
    tbControlList->resizeColumnToContents(1);
    tbControlList->resizeColumnToContents(2);
    tbControlList->setSortingEnabled(sorting);
    chooseControllerRow(chosenId);
    m_shownLinkStates.clear();
    for (auto it = m_panelManager->m_hashLinks.cbegin(); it != m_panelManager->m_hashLinks.cend(); ++it)
        m_shownLinkStates.insert(it.key(), int(m_panelManager->linkState(it.key())));
}

// A started link reads 启动 once its controller was heard; until then, or
// when it fell silent, the row says so, and a serial port that would not
// open reads as tried again, not as stopped.
QString QWidgetMain::stateText(CPanelManager::LinkState state)
{
    switch (state) {
    case CPanelManager::LinkState::Stopped:
        return tr("停止");
    case CPanelManager::LinkState::Normal:
        return tr("启动");
    case CPanelManager::LinkState::Unheard:
        return tr("启动") + QStringLiteral(" (") + tr("通讯状态未知") + QLatin1Char(')');
    case CPanelManager::LinkState::Silent:
        return tr("启动") + QStringLiteral(" (") + tr("通讯超时") + QLatin1Char(')');
    case CPanelManager::LinkState::Retrying:
        return tr("重试中");
    }
    return QString();
}

QColor QWidgetMain::stateColour(CPanelManager::LinkState state)
{
    const QColor fault = CServerContext::instance().mode == 2 ? ServerWindowColours::yellow : ServerWindowColours::red;
    switch (state) {
    case CPanelManager::LinkState::Normal:
        return ServerWindowColours::green;
    case CPanelManager::LinkState::Silent:
    case CPanelManager::LinkState::Retrying:
        return fault;
    default:
        return ServerWindowColours::white;
    }
}

void QWidgetMain::chooseControllerRow(int id)
{
    for (int row = 0; id >= 0 && row < tbControlList->rowCount(); ++row) {
        const QTableWidgetItem *item = tbControlList->item(row, 0);
        if (item && item->text() == QString::number(id)) {
            tbControlList->selectRow(row);
            return;
        }
    }
}

ControllerLinkInfo *QWidgetMain::currentControllerRecord() const
{
    const QTableWidgetItem *item = tbControlList->item(tbControlList->currentRow(), 0);
    bool isNumber = false;
    const int id = item ? item->text().toInt(&isNumber) : 0;
    return isNumber ? controllerRecord(id) : nullptr;
}

// A row command pressed with no row chosen would do nothing: the person is
// told, or he takes his controller for started (or changed, or deleted).
ControllerLinkInfo *QWidgetMain::selectedControllerRecord()
{
    ControllerLinkInfo *record = tbControlList->selectedItems().isEmpty() ? nullptr : currentControllerRecord();
    if (!record)
        warn(tr("提示"), tr("请先在列表中选择一个控制器!"), CMessageSink::Information);
    return record;
}

void QWidgetMain::setStateCell(int row, const QString &text)
{
    if (QTableWidgetItem *item = tbControlList->item(row, 3))
        item->setText(text);
}

void QWidgetMain::on_tbControlList_itemSelectionChanged()
{
    const ControllerLinkInfo *record = currentControllerRecord();
    const bool open = record && isLinkableId(record->m_nControllerId)
                      && m_panelManager->isControllerOpen(uchar(record->m_nControllerId));
    btnStartControl->setText(open ? tr("停止") : tr("启动"));
}

bool QWidgetMain::startControllerOf(const ControllerLinkInfo &record)
{
    const int id = record.m_nControllerId;
    QString reason = record.m_strProblem;
    if (reason.isEmpty()) {
        if (m_panelManager->startController(uchar(id)))
            return true;
        reason = m_panelManager->startFailureReason(uchar(id));
    }
    qWarning("Controller %d not started: %s", id, qPrintable(reason));
    warn(tr("提示"), tr("打开失败!") + QLatin1Char('\n') + reason, CMessageSink::Warning);
    return false;
}

void QWidgetMain::on_btnStartControl_clicked()
{
    if (!selectedControllerRecord() || verifyOperatorPassword(QString()) != 1)
        return;
    // Asked again: the password dialog ran the event loop.
    const ControllerLinkInfo *record = currentControllerRecord();
    if (!record)
        return;
    const int id = record->m_nControllerId;
    const int row = tbControlList->currentRow();
    if (isLinkableId(id) && m_panelManager->isControllerOpen(uchar(id))) {
        m_panelManager->stopController(uchar(id));
        setStateCell(row, tr("停止"));
        btnStartControl->setText(tr("启动"));
    } else if (startControllerOf(*record)) {
        setStateCell(row, tr("启动"));
        btnStartControl->setText(tr("停止"));
    } else {
        setStateCell(row, tr("停止"));
        btnStartControl->setText(tr("启动"));
    }
    refreshControlList();
}

// The dialog's values become a link at once, judged as the stored row is at
// start: a row that can give no link is kept in the list with its problem.
static ControllerLinkInfo *linkInfoFromDialog(const QDialogControllerSetting &dialog)
{
    CControllerTable::Row row;
    row.controllerId = dialog.m_idText.toInt();
    row.name = dialog.m_name;
    row.type = dialog.m_typeText.toInt();
    // A "COMn" port comes back as its number alone.
    row.commValue = dialog.m_commValue.isEmpty() ? QString::number(dialog.m_comNumber) : dialog.m_commValue;
    return CControllerTable::linkInfoFor(row);
}

void QWidgetMain::on_btnAddControl_clicked()
{
    if (verifyOperatorPassword(QString()) != 1)
        return;
    QDialogControllerSetting dialog;
    dialog.m_appFolder = m_folder;
    dialog.m_table = tbControlList;
    dialog.m_isAdd = true;
    if (runDialog(&dialog) != QDialog::Accepted)
        return;
    addNewControllerRecord(linkInfoFromDialog(dialog));
    refreshControlList();
    if (CServerContext::instance().mode != 0) {
        btnAddControl->setEnabled(false);
        btnDeleteControl->setEnabled(true);
    }
}

void QWidgetMain::on_btnModifyControl_clicked()
{
    if (!selectedControllerRecord() || verifyOperatorPassword(QString()) != 1)
        return;
    ControllerLinkInfo *record = currentControllerRecord();
    if (!record)
        return;
    const int id = record->m_nControllerId;
    if (isLinkableId(id) && m_panelManager->isControllerOpen(uchar(id))) {
        warn(tr("警告"), tr("请先关闭控制器!"), CMessageSink::Warning);
        return;
    }
    QDialogControllerSetting dialog;
    dialog.m_appFolder = m_folder;
    dialog.m_table = tbControlList;
    dialog.m_isAdd = false;
    dialog.setControllerInfo(record);
    if (runDialog(&dialog) == QDialog::Accepted) {
        removeControllerRecord(id);
        addNewControllerRecord(linkInfoFromDialog(dialog));
        refreshControlList();
    }
    tbControlList->clearSelection();
}

void QWidgetMain::on_btnDeleteControl_clicked()
{
    if (!selectedControllerRecord() || verifyOperatorPassword(QString()) != 1)
        return;
    if (!CMessageSink::question(this, tr("警告"), tr("确定要删除该控制器?"), tr("确定"), tr("取消"))) {
        refreshControlList();
        return;
    }
    if (const ControllerLinkInfo *record = currentControllerRecord()) {
        const int id = record->m_nControllerId;
        if (isLinkableId(id) && m_panelManager->isControllerOpen(uchar(id))) {
            warn(tr("警告"), tr("请先关闭控制器!"), CMessageSink::Warning);
            return;
        }
        // The row goes first: a row the database keeps stays listed and linked.
        QString error;
        if (!CControllerTable().remove(id, &error)) {
            warn(tr("错误"), tr("控制器删除失败: ") + error, CMessageSink::Critical);
            refreshControlList();
            return;
        }
        removeControllerRecord(id);
        if (CServerContext::instance().mode != 0)
            setAddDeleteButtons();
    }
    refreshControlList();
}

void QWidgetMain::on_btnTestControl_clicked()
{
    m_panelManager->refreshLinks(0);
}

void QWidgetMain::slotTimControlState()
{
    m_panelManager->checkCommunication();
    refreshWhenLinksChanged();
}

void QWidgetMain::setControlListItemState(const QVariant &data)
{
    const CEvent event = CEvent::fromVariant(data);
    // The links' own verdicts: the rows show the state the manager holds.
    if (event.eventCode == 17) {
        if (!m_openingAllLinks)
            refreshControlList();
        return;
    }
    // Controllers of mode 0 report their link in events of their own.
    if (CServerContext::instance().mode != 0 || event.eventCode < 100 || event.eventCode > 102)
        return;
    for (int row = 0; row < tbControlList->rowCount(); ++row) {
        const QTableWidgetItem *item = tbControlList->item(row, 0);
        if (item && item->text().toInt() == event.panelId) {
            setRowBackground(tbControlList, event.eventCode == 100 ? ServerWindowColours::green : ServerWindowColours::red,
                             row, -1);
            return;
        }
    }
}

// A serial port tried again opens without a word to the clients: the rows
// follow the manager at each supervision pass when a state changed.
void QWidgetMain::refreshWhenLinksChanged()
{
    QHash<uchar, int> states;
    for (auto it = m_panelManager->m_hashLinks.cbegin(); it != m_panelManager->m_hashLinks.cend(); ++it)
        states.insert(it.key(), int(m_panelManager->linkState(it.key())));
    if (states == m_shownLinkStates)
        return;
    m_shownLinkStates = states;
    refreshControlList();
}
