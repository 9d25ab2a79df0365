// The duplicate-code check, the commands handed straight to the UDP link,
// and the dialogs and small commands of the tool bar.
#include "MainWindow.h"

#include "Addcntdialog.h"
#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "ChangeXML.h"
#include "DialogComSet.h"
#include "DialogGroupSet.h"
#include "DialogHandKeySet.h"
#include "QWidgetHandKeySetOrvx.h"
#include "QProject.h"
#include "QWidgetFormula.h"
#include "QWidgetQuery.h"
#include "QWidgetQueryOrvx.h"
#include "QWriteToExcel.h"
#include "TreeView.h"

#include <QAction>
#include <QDebug>
#include <QDockWidget>
#include <QFileDialog>
#include <QProgressDialog>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextEdit>

namespace {

// "(loopid=<panelno> and controllerId=<id> and type=<t>)" for every board
// row of the query, joined with " or ", in parentheses; "''" when none.
QString boardCondition(const QString &select, const QString &typeCode, bool firstOnly)
{
    // Each row needs all three tests, because a board number alone can repeat under another
    // controller. A board with panelno 3 under controller 1 and type code 0 gives "(loopid=3 and
    // controllerId=1 and type=0)". The type code goes in as text, and the callers pass only fixed
    // literals.
    QSqlQuery query;
    QStringList parts;
    if (query.exec(select)) {
        while (query.next()) {
            parts << QStringLiteral("(loopid=%1 and controllerId=%2 and type=%3)")
                         .arg(query.value(QStringLiteral("panelno")).toInt())
                         .arg(query.value(QStringLiteral("controllerId")).toInt())
                         .arg(typeCode);
            // With firstOnly the query's "order by" decides which board counts, so changing the
            // sort order changes the result.
            if (firstOnly)
                break;
        }
    }
    // Something has to come back even without boards, since the caller joins three of these
    // results with " or " and a missing operand would break the statement.
    return parts.isEmpty() ? QStringLiteral("''") : QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

} // namespace

void MainWindow::warning(const QString &text, const QString &button)
{
    CMessageSink::Message message;
    message.icon = CMessageSink::Warning;
    message.title = tr("提示");
    message.text = text;
    message.buttons = QStringList{button};
    CMessageSink::show(this, message);
}

// ---------------------------------------------------------------- duplicates

bool MainWindow::checkDuplicateCodes()
{
    // Finds devices that share ZoneNo and ZoneLocalNo: the inner select groups by the pair and
    // keeps groups of more than one, and the outer select lists each device in them. The callers
    // clear m_listFailures first, because the result is judged by the length of that list.
    const QString loop = tr("Loop");
    const QString multi = tr("MulDevice");
    const QString repeater = tr("Repeater");
    const QString net = m_nProjectType == 240 ? tr("NetNode") : tr("NetWork");
    // Only board numbers and controller numbers read from the database go
    // into the conditions, as integers; the labels are bound values.
    const QString a = boardCondition(QStringLiteral("select * from panelinfo where (panelType=6 or panelType=106) "
                                                    "and ifnull(panelName, '') <> '99' order by panelno"),
                                     QStringLiteral("0"), false);
    // Only the first panelType 7 row, the one with the lowest controllerId, enters the check; the
    // other two groups take each board found.
    const QString b = boardCondition(QStringLiteral("select * from panelinfo where panelType=7 order by controllerId"),
                                     QStringLiteral("4"), true);
    const QString c = boardCondition(QStringLiteral("select * from panelinfo where panelType=12 order by panelno"),
                                     m_nProjectType == 240 ? QStringLiteral("3") : QStringLiteral("1"), false);
    // The column names carry no table alias on purpose: the same text stands in both selects,
    // where it binds to DeviceInfo a outside and to DeviceInfo b inside. Both sides therefore look
    // at the same set of devices.
    const QString groups = QLatin1Char('(') + a + QStringLiteral(" or ") + b + QStringLiteral(" or ") + c
                           + QLatin1Char(')');
    // The three placeholders are filled by position, for type 0, then 4, then 3 or 1. The
    // addBindValue calls below must keep that order, and the type codes must match those given to
    // boardCondition.
    const QString label = m_nProjectType == 240 ? QStringLiteral("CASE type WHEN 0 THEN ? WHEN 4 THEN ? WHEN 3 THEN ? END")
                                                : QStringLiteral("CASE type WHEN 0 THEN ? WHEN 4 THEN ? WHEN 1 THEN ? END");
    const QString select = QStringLiteral("SELECT ZoneNo,ZoneLocalNo,devonecode,loopid,") + label
                           + QStringLiteral(" as panelName,ControllerID FROM DeviceInfo a");
    const QString where = QStringLiteral(" WHERE ") + groups
                          + QStringLiteral(" and a.ZoneNo != '000000' AND (a.ZoneNo||a.ZoneLocalNo)");
    const QString inner = QStringLiteral(" in (select b.ZoneNo||b.ZoneLocalNo FROM DeviceInfo b where ") + groups;
    const QString tail = QStringLiteral(" GROUP BY b.ZoneNo,b.ZoneLocalNo HAVING count(*) > 1) "
                                        "ORDER BY (a.ZoneNo||a.ZoneLocalNo)");
    qDebug().noquote() << "checkDevice query:" << select << where << inner << tail;

    // The heading is the first entry, so a list longer than one means that at least one duplicate
    // was found.
    m_listFailures.append(tr("控制器,重码     , 位置"));
    QSqlQuery query;
    query.prepare(select + where + inner + tail);
    query.addBindValue(loop);
    query.addBindValue(net);
    query.addBindValue(m_nProjectType == 240 ? repeater : multi);
    if (query.exec()) {
        while (query.next()) {
            // Value indexes follow the select list: 0 ZoneNo, 1 ZoneLocalNo, 2 devonecode, 3
            // loopid, 4 the label, 5 ControllerID. Controller 1, zone 000012, local number 5, loop
            // 3 and code 17 give "1,   00001205,  ", then the loop label and "3--17". The local
            // number is padded to two digits.
            m_listFailures.append(query.value(5).toString() + QStringLiteral(",   ") + query.value(0).toString()
                                  + QStringLiteral("%1").arg(query.value(1).toString(), 2, QLatin1Char('0'))
                                  + QStringLiteral(",  ") + query.value(4).toString() + query.value(3).toString()
                                  + QStringLiteral("--") + query.value(2).toString());
        }
    } else {
        qWarning() << "duplicate-code check failed";
    }
    if (m_listFailures.size() > 1) {
        slotFailInfo(m_listFailures.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

void MainWindow::slotFailInfo(QString text)
{
    if (m_pInfoDock) {
        if (m_pVSplitter && m_pVSplitter->count() > 0)
            m_pVSplitter->widget(0)->hide();
        // The text editor is a child of the dock and goes with it, and a QSplitter drops a deleted
        // child by itself, so the old report needs no further removal.
        delete m_pInfoDock;
    }
    m_pInfoDock = new QDockWidget(tr("重码信息提示窗口"));
    m_pInfoDock->setObjectName(QStringLiteral("info"));
    m_pInfoDock->setFeatures(QDockWidget::DockWidgetClosable);
    auto *editor = new QTextEdit(m_pInfoDock);
    editor->setPlainText(text);
    m_pInfoDock->setWidget(editor);
    // Either branch gives the new dock its owner, as it was created without a parent. setParent()
    // also hides a widget, so show() has to come afterwards.
    if (m_pVSplitter)
        m_pVSplitter->addWidget(m_pInfoDock);
    else
        m_pInfoDock->setParent(this);
    m_pInfoDock->show();
    // The joined report is added to the list it was built from, so the list no longer holds one
    // entry per line. The next check has to start from a cleared list.
    m_listFailures.append(text);
}

void MainWindow::slotCheckDevice()
{
    m_listFailures.clear();
    if (checkDuplicateCodes())
        CMessageSink::information(this, tr("提示"), tr("不存在重码！"), tr("OK"));
    else
        warning(tr("存在重码，请检查！"), tr("OK"));
}

// ---------------------------------------------------------------- direct commands

bool MainWindow::sendDirect(const CEvent &event)
{
    // A missing entry or a transport of another class makes the cast give null, and the send then
    // reports false instead of failing.
    auto *udp = qobject_cast<CIOUDP *>(m_hashTransports.value(4));
    return udp && udp->sendCommand(QVariant::fromValue(event));
}

// Builds one text that lists the project's controllers once per owner: for the selected controller
// alone, or for each controller in turn. The number in the head is the count of controllers, not
// of records, so three controllers sent to the whole network give 3 in the head and nine records.
void MainWindow::controllerListCommand(bool wholeNetwork)
{
    if (!m_pProject)
        return;
    if (!CMessageSink::question(this, tr("提示"), tr("是否确定下载网络节点"), tr("Yes"), tr("No")))
        return;
    const QMap<int, CManagerController *> &controllers = m_pProject->controllerManagers();
    QList<int> owners;
    if (wholeNetwork)
        owners = controllers.keys();
    else
        owners << m_nSelectedController;
    QString text = QStringLiteral("@Download$%1$").arg(controllers.size());
    for (int owner : qAsConst(owners)) {
        // With controllers 1 "A" and 2 "B" and owner 1 the finished text is
        // "@Download$2$115&5&1&1&1&1&A&0&0&115&5&1&1&2&1&B&0&0@". The name is filled in last, so a
        // percent sign in it is not taken for a placeholder by a later arg().
        for (auto it = controllers.cbegin(); it != controllers.cend(); ++it)
            text += QStringLiteral("115&5&%1&1&%2&1&%3&0&0&").arg(owner).arg(it.key()).arg(it.value()->controllerName());
    }
    // Each record ends in "&"; the last one gives way to the closing "@".
    text.chop(1);
    text += QLatin1Char('@');
    qDebug().noquote() << "str-----------------------------------------" << text;
    CEvent event;
    event.m_uchKind = BranchNetNode;
    event.m_strText2 = text;
    sendDirect(event);
}

void MainWindow::slotDownLoadControllerInfo()
{
    controllerListCommand(false);
}

void MainWindow::slotDownLoadNetControllerInfo()
{
    controllerListCommand(true);
}

// Gate for a download: passes only if the UDP link exists and finds the controller. Otherwise it
// logs and shows the reason itself, so the caller just returns.
bool MainWindow::controllerAnswers(int controllerId)
{
    auto *udp = qobject_cast<CIOUDP *>(m_hashTransports.value(4));
    if (udp && udp->findController(controllerId))
        return true;
    const QString text = udp ? udp->controllerNotFoundText(controllerId) : CIOUDP::noControllerText();
    // A download that never started keeps its line in the daily log as every other one.
    qWarning().noquote() << "download of controller" << controllerId
                         << "not started:" << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    warning(text, tr("Yes"));
    return false;
}

// Gate for a query to the selected controller. Unlike controllerAnswers, it stops only when a link
// exists and cannot find the controller; without a UDP link it returns true.
bool MainWindow::queryReachesController(const QString &failure)
{
    auto *udp = qobject_cast<CIOUDP *>(m_hashTransports.value(4));
    if (!udp || udp->findController(m_nSelectedController))
        return true;
    qWarning().noquote() << failure << "- controller" << m_nSelectedController << "not asked: no controller answers";
    warning(tr("%1：没有找到控制器%2。\n请检查控制器已上电并接入本机所在的网络。").arg(failure).arg(m_nSelectedController),
            tr("Yes"));
    return false;
}

void MainWindow::receivePjrInfo()
{
    // Asked as every other download is, before anything leaves the machine.
    if (!CMessageSink::question(this, tr("提示"), tr("是否下载工程信息？"), tr("Yes"), tr("No")))
        return;
    // The project information goes to the configured master controller, not to the one selected in
    // the tree, so that is the one that has to answer.
    if (!controllerAnswers(CConfig::instance()->m_uchMasterController))
        return;
    CEvent event;
    event.m_uchKind = BranchProjectInfo;
    event.m_uchControllerId = CConfig::instance()->m_uchMasterController;
    // A text the link refused has been reported by the link itself.
    if (sendDirect(event))
        warning(tr("下载工程信息完成！"), tr("Yes"));
}

void MainWindow::slotDetectorDirty()
{
    if (!queryReachesController(tr("脏度值获取失败")))
        return;
    // Goes with the window, should the window go first.
    auto *dialog = new QProgressDialog(this);
    // Equal minimum and maximum turn the bar into a busy indicator, as there is no known number of
    // steps.
    dialog->setRange(0, 0);
    dialog->setCancelButtonText(tr("取消"));
    dialog->setLabelText(tr("脏度值获取中..."));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Cancelling only hides a QProgressDialog; close() is what lets WA_DeleteOnClose free it.
    connect(dialog, &QProgressDialog::canceled, dialog, &QWidget::close);
    // 取消 before any answer ends the wait without a notice; the column
    // still takes values that come late.
    if (auto *udp = qobject_cast<CIOUDP *>(m_hashTransports.value(4)))
        connect(dialog, &QProgressDialog::canceled, udp, &CIOUDP::abandonQuery);
    // show() returns at once, so the command below is sent while the application-modal dialog
    // keeps the other windows from taking input.
    dialog->show();
    // Stored before the command goes out, so the pointer is already set when an answer arrives.
    m_pDirtyDialog = dialog;
    CEvent event;
    // The casts keep the low eight bits, so the controller and branch numbers must lie within 0 to
    // 255 to arrive unchanged.
    event.m_uchControllerId = quint8(m_nSelectedController);
    event.m_uchAddress = quint8(m_nCurrentBranch);
    event.m_uchKind = BranchDirtiness;
    sendDirect(event);
}

bool MainWindow::slotDevType(QVariant event)
{
    if (!event.canConvert<CEvent>())
        return false;
    // The result is taken before the pause, which runs whether or not the send succeeded.
    const bool sent = sendDirect(event.value<CEvent>());
    pause(800);
    return sent;
}

// ---------------------------------------------------------------- dialogs and small commands

void MainWindow::slotCurControllerRecord()
{
    // Both dialog classes are handled through their common base. Requests leave through
    // slotDevType, and answers come back through the transport's sendRecordInfo signal.
    QWidgetQueryBase *dialog = nullptr;
    if (m_nProjectType == 240) {
        dialog = new QWidgetQueryOrvx(this);
        qDebug() << "mainWin width-------------" << width();
    } else {
        dialog = new QWidgetQuery(this);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QWidgetQueryBase::sendEvent, this, &MainWindow::slotDevType);
    connect(m_hashTransports.value(4), &CIODevice::sendRecordInfo, dialog, &QWidgetQueryBase::getRecordInfo);
    dialog->setWindowTitle(tr("控制器记录"));
    dialog->setGeometry(50, 50, width() - 100, height() - 120);
    dialog->exec();
}

void MainWindow::slotDevTypeSet()
{
    if (m_strProjectFolder.isEmpty()) {
        warning(tr("没有找到配置文件！"), tr("Yes"));
        return;
    }
    ChangeXML dialog(this, m_strProjectFolder);
    connect(&dialog, &ChangeXML::sendEvent, this, &MainWindow::slotDevType);
    // A window lower than 300 would give a negative height; qMax turns that into 0.
    dialog.setFixedSize(520, qMax(0, height() - 300));
    dialog.exec();
}

void MainWindow::slotHandKeySet()
{
    DialogHandKeySet dialog(m_pProject, this);
    dialog.exec();
}

void MainWindow::slotGroupSet()
{
    DialogGroupSet dialog(this, m_nControllerNode);
    // These events go to the current controller's manager, not straight to the UDP link as those
    // of the other dialogs do. Without a current controller the dialog opens unconnected.
    if (m_pCurrentController)
        connect(&dialog, &DialogGroupSet::sendEvent, m_pCurrentController.data(), &CManager::receiveEvent);
    dialog.setFixedSize(qMax(0, width() - 50), qMax(0, height() - 50));
    dialog.exec();
}

void MainWindow::slotFormula()
{
    if (!m_pLinkageManager)
        return;
    QWidgetFormula *dialog = QWidgetFormula::create(this, m_pLinkageManager.get(), m_pFormulaRelay.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->exec();
    // The window's own keys (Ctrl+S) work again at once, without a click first.
    activateWindow();
    if (m_pTreeView)
        m_pTreeView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::slotComSet()
{
    DialogComSet dialog(m_nComPort, this, m_bComOpen);
    dialog.exec();
}

void MainWindow::slotExport2Excel()
{
    if (!m_pProject)
        return;
    const QString file = QWriteToExcel::workbookFileName(
        QFileDialog::getSaveFileName(this, tr("保存文件"), QStringLiteral("."), tr("Microsoft Office  (*.xlsx)")));
    // A cancelled file dialog returns an empty name, and nothing is written then.
    if (file.isEmpty())
        return;
    QWriteToExcel writer(this, QSqlDatabase::database());
    const bool written = writer.exportProject(file);
    CMessageSink::information(this, tr("信息提示"), written ? tr("导出成功！") : tr("导出失败！"), tr("确定"));
}

void MainWindow::slotSync()
{
    if (!m_pProject)
        return;
    if (!CMessageSink::question(this, tr("提示"), tr("是否确定同步组态信息,如有设备删除,请到图形组态中手动删除"),
                                tr("Yes"), tr("No"), false))
        return;
    m_listFailures.clear();
    // The duplicate check comes before the reload and the write, so a project with repeated codes
    // leaves the configuration file untouched.
    if (!checkDuplicateCodes()) {
        warning(tr("存在重码，请检查！"), tr("OK"));
        return;
    }
    const QString folder = CConfig::instance()->reload(m_strProjectFolder);
    // An empty result from reload() falls back to the folder the project was opened from.
    const bool synced = m_pProject->updateConfigXml(folder.isEmpty() ? m_strProjectFolder : folder);
    CMessageSink::information(this, tr("信息提示"), synced ? tr("同步图形组态成功！") : tr("同步图形组态失败！"),
                              tr("确定"));
}

void MainWindow::receiveUnDoEvent(bool enabled)
{
    QAction *undo = action(tr("&撤销"));
    if (!undo)
        return;
    // Remembers which manager and tree node the pending edit belongs to, so that undo still finds
    // them after the selection has moved. A manager that signals the edit itself becomes the
    // owner; a call from elsewhere takes the current manager, but only if no owner is recorded
    // yet. Passing false forgets both.
    m_bUndoPending = enabled;
    if (!enabled) {
        m_pEditedManager = nullptr;
        m_editedNode = TreeNodeKey();
    } else if (auto *manager = qobject_cast<CManager *>(sender())) {
        m_pEditedManager = manager;
        m_editedNode = {m_nCurrentKind, m_nCurrentBranch, m_nSelectedController};
    } else if (!m_pEditedManager) {
        m_pEditedManager = m_pCurrentManager;
        m_editedNode = {m_nCurrentKind, m_nCurrentBranch, m_nSelectedController};
    }
    offerUndo();
    // This slot runs again for further edits. The unique connection keeps one press of the action
    // from calling slotUndo several times.
    if (enabled)
        connect(undo, &QAction::triggered, this, &MainWindow::slotUndo, Qt::UniqueConnection);
    else
        disconnect(undo, &QAction::triggered, this, &MainWindow::slotUndo);
}

// The Orvx hand-key panel stores each definition at once and keeps no
// earlier state to go back to: 撤销 is not offered while it is shown, and
// comes back for the edits of the other views when it is left.
void MainWindow::offerUndo()
{
    // Both conditions count: a pending edit stays recorded while the panel is shown, and calling
    // this again after the panel is hidden offers it once more. isHidden() asks for the panel's
    // own state, so it does not depend on whether its parent is on screen.
    if (QAction *undo = action(tr("&撤销")))
        undo->setEnabled(m_bUndoPending && !(m_pHandKeyWidget && !m_pHandKeyWidget->isHidden()));
}

void MainWindow::sendWarning(QString text)
{
    warning(text, tr("Yes"));
}

void MainWindow::receiveEvent(QVariant event)
{
    if (!event.canConvert<CEvent>())
        return;
    const CEvent record = event.value<CEvent>();
    // Commands 0, 1 and 3 are passed on unchanged as the original QVariant, 2 opens the add
    // dialog, and other values are dropped.
    switch (record.m_nCommand) {
    case 0:
    case 1:
    case 3:
        emit sendEvent(event);
        break;
    case 2: {
        auto *dialog = new Addcntdialog(this, record.m_uchKind, QString(), QString(), m_pProject);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog stays tied to the manager that is current now, even if another view is chosen
        // while it is open.
        if (m_pCurrentManager)
            connect(dialog, SIGNAL(sendEvent(QVariant)), m_pCurrentManager, SLOT(receiveEvent(QVariant)));
        // Shown without blocking, so the dialog outlives this call; that is why it is on the heap
        // and deletes itself on close.
        dialog->show();
        break;
    }
    default:
        break;
    }
}
