// Download and upload: the confirmation questions, the duplicate-code gate,
// the whole-project and whole-controller jobs, and the records of a tree
// selection.
#include "MainWindow.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CFormulaTableSource.h"
#include "CFormulaTables.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CLinkageManager.h"
#include "CFormula.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "CRowUndo.h"
#include "QProject.h"
#ifdef ZYN_HAVE_ZONES
#include "CManagerZone.h"
#endif

#include <QAbstractItemView>
#include <QDebug>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

#include <algorithm>
#include <memory>

namespace {

// The steps of one 下载 are one job of the link, sent once the last step is
// prepared: its window counts all of them, and its end is told once.
class OperatorDownload
{
public:
    explicit OperatorDownload(QObject *transport)
        : m_udp(qobject_cast<CIOUDP *>(transport))
    {
        if (m_udp)
            m_udp->beginOperatorJob();
    }
    ~OperatorDownload()
    {
        if (m_udp)
            m_udp->endOperatorFiling();
    }
    OperatorDownload(const OperatorDownload &) = delete;
    OperatorDownload &operator=(const OperatorDownload &) = delete;

private:
    QPointer<CIOUDP> m_udp;
};

} // namespace

namespace {

// Column 0 is the branch (loop, panel, node) of a row and column 1 its
// number, as the definition views lay their tables out.  A raw DeviceInfo
// table has them elsewhere; its fields are taken by name so that a table
// shown as it is still gives the right records.
int cellNumber(const QAbstractItemModel *model, int row, int column)
{
    if (!model || row < 0 || row >= model->rowCount())
        return 0;
    if (const auto *table = qobject_cast<const QSqlTableModel *>(model)) {
        const int loop = table->fieldIndex(QStringLiteral("LoopId"));
        const int device = table->fieldIndex(QStringLiteral("DevOneCode"));
        if (loop >= 0 && device >= 0 && column <= 1)
            column = column == 0 ? loop : device;
    }
    return model->data(model->index(row, column), Qt::DisplayRole).toInt();
}

CManagerZone *zoneManagerOf(CManager *manager)
{
#ifdef ZYN_HAVE_ZONES
    return dynamic_cast<CManagerZone *>(manager);
#else
    Q_UNUSED(manager)
    return nullptr;
#endif
}

// Selected rows that one request of the controller names by the number of
// the first and a count: rows next to each other in the table, on the same
// branch, their numbers following each other.
struct RowRun
{
    int first = 0;
    int count = 0;
};

QList<RowRun> runsOf(const QAbstractItemModel *model, const QList<int> &rows)
{
    QList<RowRun> runs;
    for (int row : rows) {
        if (!runs.isEmpty()) {
            RowRun &run = runs.last();
            const int end = run.first + run.count - 1;
            if (row == end + 1 && cellNumber(model, row, 0) == cellNumber(model, end, 0)
                && cellNumber(model, row, 1) == cellNumber(model, end, 1) + 1) {
                ++run.count;
                continue;
            }
        }
        runs.append({row, 1});
    }
    return runs;
}

// Runs of rows next to each other in the table, whatever they hold.
QList<RowRun> adjacentRuns(const QList<int> &rows)
{
    QList<RowRun> runs;
    for (int row : rows) {
        if (!runs.isEmpty() && row == runs.last().first + runs.last().count)
            ++runs.last().count;
        else
            runs.append({row, 1});
    }
    return runs;
}

QList<int> allRows(const QAbstractItemModel *model)
{
    QList<int> rows;
    for (int row = 0; model && row < model->rowCount(); ++row)
        rows.append(row);
    return rows;
}

} // namespace

void MainWindow::pause(int milliseconds)
{
    if (m_waiter)
        m_waiter(milliseconds);
    else
        CGlobal::waitMs(unsigned(milliseconds));
}

// The rows of the view's selection, each once and in the table's order,
// whatever the shape of the selection; and the row of its last cell.
void MainWindow::selectionOf(QWidget *view, QList<int> *rows, int *lastRow) const
{
    rows->clear();
    *lastRow = -1;
    auto *table = qobject_cast<QAbstractItemView *>(view);
    if (!table || !table->selectionModel())
        return;
    for (const QModelIndex &cell : table->selectionModel()->selectedIndexes()) {
        if (!rows->contains(cell.row()))
            rows->append(cell.row());
        *lastRow = cell.row();
    }
    std::sort(rows->begin(), rows->end());
}

void MainWindow::slotDownLoad()
{
    m_listFailures.clear();
    if (!checkDuplicateCodes()
        && !CMessageSink::question(this, tr("提示"), tr("存在重码，是否确定下载"), tr("Yes"), tr("No")))
        return;
    CGlobal *global = CGlobal::instance();
    global->m_bTransferStopped = false;
    global->m_bLoopIdError = false;
    if (m_bProjectView) {
        if (CMessageSink::question(this, tr("提示"), tr("是否下载所有控制器信息？"), tr("Yes"), tr("No")))
            downloadController(1);
        return;
    }
    if (m_bControllerView) {
        if (CConfig::instance()->m_uchMode == 1)
            return;
        if (CMessageSink::question(this, tr("提示"), tr("是否要下载本控制器下全部节点?"), tr("Yes"), tr("No"), false))
            downloadController(0);
        return;
    }
    if (CMessageSink::question(this, tr("提示"), tr("是否下载信息？"), tr("Yes"), tr("No")))
        downloadSelection();
}

void MainWindow::downloadController(int whole)
{
    if (!m_pProject)
        return;
    const int formulas = m_pLinkageManager ? m_pLinkageManager->formulaCount() : 0;
    // The formulas go out as the formula store encodes them, read from each
    // controller's own tables.
    CLinkageManager *store = m_pLinkageManager.get();
    CFormulaTableSource source([store](int controllerId, int formulaId) {
        std::unique_ptr<CFormula> formula(CFormulaTables::ofController(controllerId).load(formulaId));
        return formula && store ? store->encodeFormula(*formula) : QString();
    });
    if (whole == 1) {
        const int master = CConfig::instance()->m_uchMasterController;
        CManagerController *controller = m_pProject->controllerManager(master);
        if (!controller)
            return;
        if (!controllerAnswers(master))
            return;
        const OperatorDownload job(m_hashTransports.value(4));
        startUndoAfresh();
        m_pCurrentController = controller;
        // Each step runs the event loop: a project closed meanwhile deletes
        // the controller, and the steps after it are left out.
        const QPointer<CManagerController> guarded(controller);
        const QPointer<CManager> zones(m_pZoneManager);
        controller->panelCounts(formulas, master, 1);
        if (!controller->downloadEveryBoardInfo() || !guarded || !controller->downloadPanels(master, 1) || !guarded)
            return;
        controller->forEachController([zones](int controllerId) {
            if (CManagerZone *manager = zoneManagerOf(zones))
                manager->downloadControllerZones(controllerId);
        });
        if (guarded)
            controller->downloadFormulas(&source, 1);
        return;
    }
    CManagerController *controller = m_pCurrentController;
    if (!controller)
        return;
    if (!controllerAnswers(m_nSelectedController))
        return;
    const OperatorDownload job(m_hashTransports.value(4));
    startUndoAfresh();
    const QPointer<CManagerController> guarded(controller);
    controller->panelCounts(formulas, m_nSelectedController, 0);
    if (!controller->boardInfoDownload(m_nSelectedController) || !guarded)
        return;
    if (!controller->downloadFormulas(&source, 0) || !guarded)
        return;
    controller->downloadPanels(m_nSelectedController, 0);
}

void MainWindow::downloadSelection()
{
    if (!controllerAnswers(m_nSelectedController))
        return;
    const OperatorDownload job(m_hashTransports.value(4));
    startUndoAfresh();
    QWidget *view = m_mapViews.value(m_nCurrentKind).data();
    if (m_nProjectType == 240 && m_nCurrentKind == BranchHandKey) {
        if (m_pCurrentController)
            m_pCurrentController->keyLedTexts(m_nSelectedController, m_nCurrentBranch, 8);
        return;
    }
    if (!view)
        return;
    m_pCurrentView = view;
    QAbstractItemModel *model = qobject_cast<QAbstractItemView *>(view)->model();
    QList<int> rows;
    int lastRow = -1;
    selectionOf(view, &rows, &lastRow);
    const int first = rows.isEmpty() ? 0 : *std::min_element(rows.cbegin(), rows.cend());

    CEvent event;
    event.m_nCommand = 0;
    event.m_nIoKey = 4;
    event.m_uchControllerId = quint8(m_nSelectedController);
    switch (m_nCurrentKind) {
    case BranchHandKey: {
        const int panel = cellNumber(model, rows.isEmpty() ? 0 : first, 0);
        event.m_uchAddress = quint8(panel);
        event.m_uchFirst = 1;
        event.m_strText2 = busPanelText(model, m_nSelectedController, panel, rows);
        qDebug().noquote() << "strUpload----" << event.m_strText2;
        break;
    }
    case BranchZone: {
        CManagerZone *zones = zoneManagerOf(m_pZoneManager);
        if (!zones)
            return;
        const bool network = CConfig::instance()->m_uchMode == 1 && controllerCount() > 0;
        if (rows.isEmpty())
            zones->downloadZones(0, 0, 0);
        // Each run of adjacent zone rows is a step of the one job.
        for (const RowRun &run : adjacentRuns(rows))
            zones->downloadZones(run.first, run.count, 0);
        if (network)
            pause(2000);
        return;
    }
    case BranchAlarmDisplay:
        sendRowEvents(model, rows.isEmpty() ? allRows(model) : rows, QStringLiteral("down"));
        return;
    default:
        if (!rows.isEmpty()) {
            // Each run of the selection is a step of the one job: the
            // controller takes the selected rows and no other.
            event.m_uchKind = quint8(m_nCurrentKind);
            QList<CEvent> steps;
            for (const RowRun &run : runsOf(model, rows))
                steps.append(rangeEvent(event, model, run.first, run.count));
            for (const CEvent &step : qAsConst(steps))
                emit sendEvent(QVariant::fromValue(step));
            return;
        }
        event.m_uchAddress = quint8(cellNumber(model, 0, 0));
        event.m_uchFirst = 1;
        event.m_nLast = model ? model->rowCount() : 0;
        break;
    }
    event.m_uchKind = quint8(m_nCurrentKind);
    qDebug() << "create slot---";
    emit sendEvent(QVariant::fromValue(event));
}

CEvent MainWindow::rangeEvent(CEvent event, const QAbstractItemModel *model, int firstRow, int count) const
{
    event.m_uchAddress = quint8(cellNumber(model, firstRow, 0));
    event.m_uchFirst = quint8(cellNumber(model, firstRow, 1));
    event.m_nLast = event.m_uchFirst + count - 1;
    return event;
}

QString MainWindow::busPanelText(QAbstractItemModel *model, int controllerId, int panelNo,
                                 const QList<int> &rows) const
{
    QList<QSqlRecord> keys;
    QSqlQuery query;
    query.prepare(QStringLiteral("select * from KeyInfo where ControllerId = ? and PanelNo = ? order by keyno"));
    query.addBindValue(controllerId);
    query.addBindValue(panelNo);
    if (query.exec()) {
        while (query.next())
            keys.append(query.record());
    }
    QList<int> walk = rows;
    if (walk.isEmpty()) {
        for (int row = 0; row < keys.size(); ++row)
            walk.append(row);
    }
    QString text;
    for (int row : qAsConst(walk)) {
        const int keyNo = cellNumber(model, row, 1);
        QString part = QStringLiteral("%1 ").arg(model ? model->data(model->index(row, 1)).toString() : QString());
        const QSqlRecord key = keys.value(keyNo - 1);
        const auto field = [&key](const char *name) { return key.value(QLatin1String(name)); };
        if (key.isEmpty() || field("KeyType").toInt() == 0) {
            part += QStringLiteral("un");
        } else if (field("zoneno").toInt() == 0) {
            part += QStringLiteral("all ") + field("DeviceType").toString();
        } else {
            const auto number = [](const QVariant &value) {
                return value.toInt() == 0 ? QStringLiteral("*") : value.toString();
            };
            part += field("zoneno").toString() + QLatin1Char(' ') + number(field("DeviceNumber"));
            if (!field("endzoneno").toString().isEmpty())
                part += QLatin1Char(' ') + field("endzoneno").toString() + QLatin1Char(' ')
                        + number(field("EndDeviceNumber"));
            part += QLatin1Char(' ') + field("DeviceType").toString();
        }
        text += part + QLatin1Char('+');
    }
    text.chop(1);
    return text;
}

// A fire display is named by its loop and number alone: a download sends
// each row on its own, paced; an upload asks for each in turn.
void MainWindow::sendRowEvents(QAbstractItemModel *model, const QList<int> &rows, const QString &mode)
{
    const bool upload = mode == QLatin1String("upload");
    CEvent event;
    event.m_nCommand = upload ? 1 : 0;
    event.m_nIoKey = 4;
    event.m_uchControllerId = quint8(m_nSelectedController);
    event.m_uchKind = quint8(m_nCurrentKind);
    QList<CEvent> events;
    for (int row : rows) {
        CEvent one = rangeEvent(event, model, row, 1);
        one.m_nCount = rows.size();
        if (upload)
            one.m_strText2 = QString::number(one.m_nLast);
        events.append(one);
    }
    if (upload) {
        sendQueries(events);
        return;
    }
    const QPointer<QAbstractItemModel> guarded(model);
    for (const CEvent &one : qAsConst(events)) {
        // A pause runs the event loop: a table closed meanwhile ends the run.
        if (!guarded)
            return;
        qDebug() << "create slot---";
        emit sendEvent(QVariant::fromValue(one));
        pause(800);
    }
}

// The queries of an upload go out one after another, each once the answer
// to the one before has ended: the manager of the table in front asks the
// rest itself, and the upload ends once, with the last.
void MainWindow::sendQueries(const QList<CEvent> &queries)
{
    if (queries.isEmpty())
        return;
    if (m_pCurrentManager)
        m_pCurrentManager->queueQueries(queries.mid(1));
    emit sendEvent(QVariant::fromValue(queries.first()));
}

void MainWindow::slotUpLoad()
{
    CGlobal::instance()->m_bTransferStopped = false;
    if (!CMessageSink::question(this, tr("提示"), tr("是否上传信息？"), tr("Yes"), tr("No")))
        return;
    // No controller to ask is told at once, not after the query's time-out.
    if (!queryReachesController(tr("上传失败")))
        return;
    const bool orvxPanel = m_nProjectType == 240 && m_nCurrentKind == BranchHandKey;
    if (!orvxPanel && !m_mapViews.value(m_nCurrentKind))
        return;
    if (orvxPanel) {
        m_uchCurrentBranch = quint8(m_nCurrentBranch);
        if (m_pCurrentController)
            m_pCurrentController->uploadHandKeyPanel(m_nSelectedController, m_nCurrentBranch);
        return;
    }
    uploadSelection();
}

void MainWindow::uploadSelection()
{
    QWidget *view = m_mapViews.value(m_nCurrentKind);
    m_pCurrentView = view;
    QAbstractItemModel *model = qobject_cast<QAbstractItemView *>(view)->model();
    QList<int> rows;
    int lastRow = -1;
    selectionOf(view, &rows, &lastRow);
    CEvent event;
    event.m_uchControllerId = quint8(m_nSelectedController);
    ControllerTypeInfo limits;
    if (m_nSelectedController > 0 && m_pCurrentController)
        limits = CConfig::instance()->m_mapControllerType.value(m_pCurrentController->controllerName());

    if (m_bZoneView) {
        CGlobal::instance()->m_nLastZoneRecord = 0;
        if (CManagerZone *zones = zoneManagerOf(m_pZoneManager))
            zones->uploadZoneRows(rows);
        return;
    }
    if (m_nCurrentKind == BranchAlarmDisplay) {
        sendRowEvents(model, rows.isEmpty() ? allRows(model) : rows, QStringLiteral("upload"));
        return;
    }
    event.m_uchKind = quint8(m_nCurrentKind);
    event.m_nCommand = 1;
    event.m_nIoKey = 4;
    event.m_nCount = 52;
    if (!rows.isEmpty()) {
        // A query names a first number and a count: a selection of rows
        // apart is asked for run by run.
        QList<CEvent> queries;
        for (const RowRun &run : runsOf(model, rows)) {
            CEvent query = rangeEvent(event, model, run.first, run.count);
            query.m_strText2 = QString::number(run.count);
            queries.append(query);
        }
        sendQueries(queries);
        return;
    }
    switch (m_nCurrentKind) {
    case BranchHandKey:
        m_nCurrentBranch = cellNumber(model, 0, 0);
        event.m_nLast = 16;
        break;
    case BranchLoop: event.m_nLast = limits.deviceInLoop; break;
    case BranchMultiLine: event.m_nLast = limits.mulDeviceInPanel; break;
    case BranchDisplay: event.m_nLast = limits.displayInPanel; break;
    case BranchNetNode: event.m_nLast = limits.netnodeInPanel; break;
    default: event.m_nLast = 0; break;
    }
    event.m_strText2 = QString::number(event.m_nLast);
    event.m_uchFirst = 1;
    event.m_uchAddress = quint8(m_nCurrentBranch);
    sendQueries({event});
}
