// Downloads, clearing and upload requests of the formula editor, and the
// formulas the controller sends back.
#include "QWidgetFormula.h"

#include "CConfig.h"
#include "CFormula.h"
#include "CFormulaFieldCheck.h"
#include "CGlobal.h"
#include "CLinkageManager.h"
#include "CManager.h"
#include "CMessageSink.h"
#include "QWidgetFormulaForm.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>

#include <memory>

namespace {

// Code characters after which the controller needs a pause of a second.
const int kTokensBeforePause = 149;
const int kPauseAfterTokens = 1000;
const int kRecordsPerLongPause = 50;
const int kLongPause = 5000;
const int kNetworkRecordGap = 500;

void stopReset()
{
    CGlobal::instance()->m_bTransferStopped = false;
}

bool stopped()
{
    return CGlobal::instance()->m_bTransferStopped;
}

// Formulas the download works on: its own copies, since a save notice
// arriving while records are handed over reloads (and frees) the list.
struct FormulaJob
{
    ~FormulaJob() { qDeleteAll(formulas); }
    QList<CFormula *> formulas;
};

} // namespace

CEvent QWidgetFormula::transferRecord(int command, int kind) const
{
    CEvent event;
    event.m_nCommand = command;
    event.m_nIoKey = 4;
    event.m_uchControllerId = CGlobal::instance()->selectedControllerId();
    event.m_uchKind = static_cast<quint8>(kind);
    return event;
}

void QWidgetFormula::sendClear(int wholeJob, int typeCode, int clearButton)
{
    CEvent event = transferRecord(0, BranchClearFormula);
    event.m_nTotal = wholeJob;
    event.m_nNumber1 = typeCode;
    // The manager sends a clear only when it is told it is the last record:
    // a clear that is the whole job (nothing to download after it) is one,
    // or it would wait in the link's queue and go out with the next job.
    event.m_nNumber4 = (clearButton == 1 || wholeJob == 1) ? 1 : 0;
    emit sendEvent(QVariant::fromValue(event));
}

bool QWidgetFormula::sendFormulas(const QList<CFormula *> &job, bool paced, bool waitBetween)
{
    static const QRegularExpression tokens(QStringLiteral("[+x=;]"));
    const QPointer<QWidgetFormula> self(this);
    int counted = 0;
    for (int i = 0; i < job.size(); ++i) {
        if (stopped())
            return false;
        const CFormula &formula = *job.at(i);
        counted += m_pLinkageManager->encodeFormula(formula).count(tokens);
        CEvent event = transferRecord(0, BranchFormula);
        event.m_nCount = job.size();
        event.m_strText2 = m_pLinkageManager->formulaRecord(formula);
        event.m_nNumber1 = formula.Id;
        event.m_uchFirst = formula.Type;
        event.m_nLast = formula.Level;
        event.m_strText3 = QString::number(i + 1);
        if (paced) {
            int pause = 0;
            if (counted > kTokensBeforePause) {
                pause = kPauseAfterTokens;
                counted = 0;
            }
            if (i > 0 && i % kRecordsPerLongPause == 0)
                pause = kLongPause;
            event.m_nWaitMs = pause;
        }
        emit sendEvent(QVariant::fromValue(event));
        // The receivers may run the event loop: the window can be gone.
        if (!self)
            return false;
        if (waitBetween) {
            waitBetweenRecords(kNetworkRecordGap);
            if (!self)
                return false;
        }
    }
    return true;
}

bool QWidgetFormula::sendable(const QList<CFormula *> &job)
{
    // Checked before anything goes out, the clear above all: the link would
    // refuse the record after the controller had already lost its formulas.
    for (const CFormula *formula : job) {
        const QString refused = CFormulaFieldCheck::recordRefusal(formula->Id, formula->Title, formula->Description);
        if (!refused.isEmpty()) {
            refuse(tr("错误"), refused + tr("，未下载。"));
            return false;
        }
    }
    return true;
}

QList<int> QWidgetFormula::selectedRows() const
{
    QList<int> rows;
    const QList<QTableWidgetSelectionRange> ranges = m_pTableFormula->selectedRanges();
    for (const QTableWidgetSelectionRange &range : ranges) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            if (row >= 0 && row < m_lstFormula.size())
                rows.append(row);
        }
    }
    return rows;
}

void QWidgetFormula::on_btn_DownLoad_clicked()
{
    if (m_bLoading || !m_pLinkageManager)
        return;
    const bool clearOnly = m_lstFormula.isEmpty();
    if (clearOnly && !ask(tr("清空控制器内所有联动公式，是否要继续?")))
        return;
    stopReset();
    FormulaJob job;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        for (const CFormula *formula : qAsConst(m_lstFormula))
            job.formulas.append(formula->clone());
    } else {
        for (int row : rows)
            job.formulas.append(m_lstFormula.at(row)->clone());
    }
    if (!sendable(job.formulas))
        return;
    if (job.formulas.size() < m_lstFormula.size()) {
        sendFormulas(job.formulas, true, false);
        return;
    }
    if (!clearOnly && !ask(tr("下载全部联动公式前控制器内联动公式将被清空，是否要继续?")))
        return;
    const QPointer<QWidgetFormula> self(this);
    sendClear(clearOnly ? 1 : 0, m_uchType, 0);
    if (clearOnly || !self)
        return;
    sendFormulas(job.formulas, true, false);
}

void QWidgetFormula::on_btn_DownLoad_all_clicked()
{
    if (!m_pLinkageManager || !ask(tr("下载全部联动公式前控制器内联动公式将被清空，是否要继续?")))
        return;
    stopReset();
    FormulaJob job;
    job.formulas = m_pLinkageManager->readFormulas(0);
    if (!sendable(job.formulas))
        return;
    const QPointer<QWidgetFormula> self(this);
    sendClear(job.formulas.isEmpty() ? 1 : 0, 0, 0);
    if (!self)
        return;
    const bool networkFirst = CConfig::instance()->m_uchMode == 1 && m_nControllerId == 1;
    sendFormulas(job.formulas, false, networkFirst);
}

void QWidgetFormula::on_btn_Clear_clicked()
{
    if (ask(tr("控制器内联动公式将被清空，是否要继续?")))
        sendClear(1, 0, 1);
}

void QWidgetFormula::on_btn_UpLoad_all_clicked()
{
    if (ui->stackedWidget->currentIndex() != 0)
        return;
    if (!ask(tr("上传全部联动公式，当前联动公式将被改写，是否要继续?")))
        return;
    stopReset();
    emit sendEvent(QVariant::fromValue(transferRecord(1, BranchFormula)));
}

void QWidgetFormula::on_btn_UpLoad_clicked()
{
    if (m_bLoading)
        return;
    const QList<int> rows = selectedRows();
    if (ui->stackedWidget->currentIndex() == 0 && rows.isEmpty()) {
        if (!ask(tr("上传全部联动公式，当前联动公式将被改写，是否要继续?")))
            return;
        stopReset();
        CEvent request = transferRecord(1, BranchFormula);
        request.m_nNumber1 = m_uchType;
        emit sendEvent(QVariant::fromValue(request));
        return;
    }
    stopReset();
    // Taken before the first request: the list can be reloaded meanwhile.
    QList<int> ids;
    for (int row : rows)
        ids.append(m_lstFormula.at(row)->Id);
    const QPointer<QWidgetFormula> self(this);
    for (int id : qAsConst(ids)) {
        if (stopped())
            return;
        CEvent request = transferRecord(1, BranchFormula);
        request.m_nLast = 1;
        request.m_nNumber1 = id;
        emit sendEvent(QVariant::fromValue(request));
        if (!self)
            return;
    }
}

void QWidgetFormula::receiveEvent(QVariant value)
{
    if (!value.canConvert<CEvent>() || !m_pLinkageManager)
        return;
    const CEvent event = value.value<CEvent>();
    // Only formula records the controller sent; anything else is dropped.
    if (event.m_nCommand != 9 || event.m_uchKind != BranchFormula)
        return;
    m_pLinkageManager->queueSave(event);
    // The upload is over with its last record; the operator hears of it
    // once the save has shown whether the records are stored.
    if (event.m_strText2.contains(QLatin1Char('=')) && event.m_strText3.toInt() == event.m_nCount)
        m_bUploadEnded = true;
}

void QWidgetFormula::receiveSaveOk(bool ok)
{
    const bool ended = m_bUploadEnded;
    m_bUploadEnded = false;
    if (!ok) {
        refuse(tr("错误"), tr("上传的联动公式未能保存，工程中的联动公式未改变！"));
        return;
    }
    if (ended)
        CMessageSink::show(nullptr, {CMessageSink::Warning, tr("提示"), tr("上传完成 ！"), {QStringLiteral("OK")}, 0});
    updateTypeCounts();
    // A reload now would throw away the formula being edited (a new one
    // included) under the open element editor; it follows the editing.
    if (isEditing()) {
        m_bReloadAfterEdit = true;
        return;
    }
    startLoad();
}
