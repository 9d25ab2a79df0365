/*
 * Moves definition rows and texts to and from the device link and runs the delayed save of edits.
 * Commands enter through receiveEvent(). A download emits device records with sendData, sends the
 * event itself and, for many kinds, a start event; a query opens the progress dialog and forwards
 * its event. Uploaded records come back through receiveData() or upLoadDataUpdate(), while command
 * 9 moves the progress on and finally stores and reports the upload. These paths share the dialog
 * pointer, the progress timer, the queued queries and the global m_bTransferStopped flag. Pauses
 * go through wait(), where other events may be handled, so state read before a pause has to be
 * tested again after it.
 */
#include "CManager.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CLoopRowsModel.h"
#include "CMessageSink.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QSqlTableModel>
#include <QTimer>
#include <QTimerEvent>

namespace {

// The pause function is one for the whole process. Being a static inside the function, it is built
// on first use and does not depend on the order in which globals are set up.
CManager::Waiter &waiter()
{
    static CManager::Waiter instance = [](int ms) { CGlobal::waitMs(static_cast<unsigned int>(ms)); };
    return instance;
}

bool isConnectionMode1()
{
    return CConfig::instance()->m_uchMode == 1;
}

// Row i of a lazily fetched model, fetching as far as needed; false when the
// model has no such row.
bool fetchRow(QSqlTableModel *model, int row)
{
    // A null model counts as a model without rows, so the download loops, which may get null from
    // jobModel(), need no check of their own.
    if (!model || row < 0)
        return false;
    // rowCount() tells only the rows fetched so far. With 200 rows fetched, row 250 is missing
    // only if canFetchMore() turns false before the count passes 250.
    while (row >= model->rowCount() && model->canFetchMore())
        model->fetchMore();
    return row < model->rowCount();
}

// The row of the device with that one-code; -1 when the model has none.
int rowOfOneCode(QSqlTableModel *model, int oneCode)
{
    // The loop fetches as it goes, so a device beyond the rows fetched so far is still found.
    // Should a one-code occur twice, the first row wins.
    for (int row = 0; fetchRow(model, row); ++row) {
        if (model->record(row).value(QStringLiteral("DevOneCode")).toInt() == oneCode)
            return row;
    }
    return -1;
}

} // namespace

CManager::CManager(QObject *parent)
    : QObject(parent)
{
    m_pProgressTimer = new QTimer(this);
    // The slot is virtual, so a subclass's override of updateProgressDialog() runs on the timer
    // without a connection of its own.
    connect(m_pProgressTimer, SIGNAL(timeout()), this, SLOT(updateProgressDialog()));
}

CManager::~CManager()
{
    // The dialog is created without a parent, so nothing else would delete it with the manager.
    // The guarded pointer is null if the dialog has already gone.
    if (m_pProgressDialog)
        m_pProgressDialog->deleteLater();
}

// These hooks do nothing in the base, yet receiveEvent() calls them for any manager: a subclass
// overrides just those whose commands it handles.
void CManager::loadTree() {}
void CManager::addItem(CEvent) {}
void CManager::deleteItem(int) {}
void CManager::deleteItems(int, int) {}

// The save function is handed over because edits kept inside a loop-rows model are invisible to
// the table model's own submitAll(); submitRows() picks the right way for either sort of model.
bool CManager::submitModel()
{
    if (!m_pModel)
        return false;
    // The unsaved flag goes only with a save that reached the database.
    if (!CGlobal::instance()->submitModel(m_pModel, CLoopRowsModel::submitRows)) {
        warnSaveFailed();
        return false;
    }
    CGlobal::instance()->setModified(false);
    return true;
}

bool CManager::undo()
{
    if (!m_pModel)
        return false;
    return CGlobal::instance()->revertModel(m_pModel);
}

// receiveData() calls this before it looks up the loop's model and does not use the result, so
// whatever an override does here is done by the time of the lookup.
bool CManager::acceptRecord(uchar)
{
    return true;
}

void CManager::checkRange(QString, int, int) {}
void CManager::upLoadDataUpdate(CEvent) {}

QAbstractItemModel *CManager::getModel(int, int)
{
    return nullptr;
}

CDevice CManager::toDevice(QSqlRecord)
{
    return CDevice();
}

QSqlRecord CManager::toRecord(CDevice)
{
    return QSqlRecord();
}

QSqlTableModel *CManager::deviceModel(int controllerId, int loopId, const QString &typeCode, int kind)
{
    auto *model = new QSqlTableModel(nullptr, QSqlDatabase::database());
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    // For loop 3 of controller 1 with type code 0 the filter asks for loopid=3, type='0' and
    // ControllerId=1. The alarm display kind adds DeviceType='10'; other kinds get the neutral 1=1
    // in its place.
    QString filter = QStringLiteral("loopid=") + QString::number(loopId);
    filter += kind == BranchAlarmDisplay ? QStringLiteral(" and DeviceType='") + QString::number(10)
                                               + QStringLiteral("'")
                                         : QStringLiteral(" and 1=1 ");
    filter += QStringLiteral(" and type='") + typeCode + QStringLiteral("' and ControllerId=")
              + QString::number(controllerId);
    // setTable() clears the model, its filter included, so the filter has to be set after it. The
    // rows are read by select(), with both in place.
    model->setTable(QStringLiteral("DeviceInfo"));
    model->setFilter(filter);
    model->select();
    return model;
}

// The replacement applies to all managers until resetWaiter(). It must be callable: an empty
// function would throw at the next wait().
void CManager::setWaiter(Waiter waiterFunction)
{
    waiter() = std::move(waiterFunction);
}

void CManager::resetWaiter()
{
    waiter() = [](int ms) { CGlobal::waitMs(static_cast<unsigned int>(ms)); };
}

bool CManager::isProgressTimerActive() const
{
    return m_pProgressTimer->isActive();
}

void CManager::startQuietSave()
{
    // A running timer is left alone and only the tick count starts again. The save therefore comes
    // between two and three ticks after the last edit, 600 to 900 ms at the default 300 ms.
    if (!m_quietSaveTimer.isActive())
        m_quietSaveTimer.start(m_nQuietTickMs, this);
    m_nQuietTicks = 0;
}

bool CManager::saveEdits()
{
    if (!m_quietSaveTimer.isActive())
        return true;
    // The timer is stopped before the save so that a tick cannot run the same save again.
    m_quietSaveTimer.stop();
    quietSave();
    // quietSave() returns nothing, so the outcome is read from the unsaved flag, which
    // submitModel() clears only after a save that succeeded.
    return !CGlobal::instance()->isModified();
}

bool CManager::storeDelayedUpload(const QTimer *delay, const std::function<bool()> &save)
{
    if (!delay->isActive())
        return saveEdits();
    // The given save replaces the pending quiet save, which would otherwise run once more after
    // it. The delay timer is const here, so stopping it is up to the given save.
    stopQuietSave();
    return save();
}

void CManager::timerEvent(QTimerEvent *event)
{
    // Other timers of the object have to reach the base class; only the quiet timer's own ticks
    // are counted.
    if (!m_quietSaveTimer.isActive() || event->timerId() != m_quietSaveTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    const int quietTicks = 3;
    // Ticks one and two return here and the third goes on to save, unless startQuietSave() has set
    // the count back to 0 in between.
    if (++m_nQuietTicks < quietTicks)
        return;
    // Stopped before the save, so that an edit made while it runs can start a new quiet period.
    m_quietSaveTimer.stop();
    quietSave();
}

void CManager::wait(int milliseconds)
{
    waiter()(milliseconds);
}

void CManager::warnSaveFailed()
{
    warn(tr("保存失败，修改尚未存入项目数据库！"));
}

bool CManager::takeEvent(const QVariant &value, CEvent *event)
{
    // value<CEvent>() on another type gives a default event and no error, so the type is tested
    // first. On false the caller's event is left untouched.
    if (value.userType() != qMetaTypeId<CEvent>())
        return false;
    *event = value.value<CEvent>();
    return true;
}

// ---------------------------------------------------------------- slots

void CManager::receiveEvent(QVariant value)
{
    CEvent event;
    if (!takeEvent(value, &event)) {
        qWarning() << "manager: event without a command record ignored";
        return;
    }
    switch (event.m_nCommand) {
    case 0: {
        // Tells whether the model was built for this job and has to be deleted after it, or is one
        // of m_hashModels and must live on.
        bool ownsModel = false;
        QSqlTableModel *model = jobModel(event, &ownsModel);
        download(event, model);
        if (ownsModel)
            delete model;
        break;
    }
    case 1:
        query(event);
        break;
    case 2:
        addItem(event);
        break;
    // A zone event names a range, its first number in m_strText3 and its length in m_nNumber1;
    // other kinds name one item by its address.
    case 3:
        if (event.m_uchKind == BranchZone)
            deleteItems(event.m_strText3.toInt(), event.m_nNumber1);
        else
            deleteItem(event.m_uchAddress);
        break;
    case 4:
        submitModel();
        break;
    case 7:
        if (m_pProgressTimer->isActive())
            m_pProgressTimer->stop();
        // Queries left in the list would be asked after the next answer that ends, although their
        // upload is over.
        m_queuedQueries.clear();
        closeProgressDialog();
        break;
    case 6:
    case 8:
        m_queuedQueries.clear();
        closeProgressDialog();
        break;
    case 9:
        // The record is in the table and stored before the progress, which
        // may end the upload with its notice: "上传完成" over a row still
        // showing the old value would tell the person the controller holds it.
        if (takesUpload(event))
            upLoadDataUpdate(event);
        uploadProgress(event);
        break;
    default:
        break;
    }
}

void CManager::DataSubmit() {}
void CManager::updateProgressValue() {}

void CManager::receiveData(QVariant value)
{
    if (value.userType() != qMetaTypeId<CDevice>()) {
        qWarning() << "manager: upload without a device record dropped";
        return;
    }
    const CDevice device = value.value<CDevice>();
    acceptRecord(device.m_uchLoopId);
    QSqlTableModel *model = m_hashModels.value(device.m_uchLoopId);
    if (!model) {
        qWarning() << "manager: upload for loop" << device.m_uchLoopId << "without a model dropped";
        return;
    }
    // One-codes count from 1 and rows from 0, so this relies on the model holding its devices in
    // one-code order without gaps. One-code 0 gives row -1, which fetchRow() refuses.
    const int row = device.m_uchOneCode - 1;
    if (!fetchRow(model, row)) {
        qWarning() << "manager: upload for device" << device.m_uchOneCode << "of loop" << device.m_uchLoopId
                   << "has no row; dropped";
        return;
    }
    CLoopRowsModel::setRow(model, row, toRecord(device));
}

void CManager::beforeUpdate(int, int, int) {}

void CManager::ProgressDialogCancel()
{
    if (m_pProgressTimer->isActive())
        m_pProgressTimer->stop();
    if (m_pProgressDialog) {
        closeProgressDialog();
        // Keeps frames still under way from opening a new dialog in uploadProgress().
        CGlobal::instance()->m_bTransferStopped = true;
    }
    m_bCanceled = true;
    m_queuedQueries.clear();
    // The cancel event goes to the link even when no dialog was open.
    CEvent cancel;
    cancel.m_nCommand = 0;
    cancel.m_nIoKey = 4;
    cancel.m_uchJobMode = 8;
    emit sendEventToIoDevice(QVariant::fromValue(cancel));
}

void CManager::updateProgressDialog()
{
    ++m_nProgressValue;
    // The value goes from 99 back to 0 and leaves out 100, because a progress dialog resets and
    // hides itself on reaching its maximum.
    if (m_nProgressValue >= 100)
        m_nProgressValue = 0;
    if (m_pProgressDialog)
        m_pProgressDialog->setValue(m_nProgressValue);
    QCoreApplication::processEvents();
}

void CManager::receiveUpdate(QString, int, int, int) {}

// ---------------------------------------------------------------- jobs

QString CManager::typeCodeOfKind(int kind)
{
    switch (kind) {
    case BranchLoop:
        return QStringLiteral("0");
    case BranchMultiLine:
        return QStringLiteral("1");
    case BranchDisplay:
        return QStringLiteral("3");
    case BranchNetNode:
        return QStringLiteral("4");
    // The empty code tells jobModel() that it has no DeviceInfo rows to select for this kind.
    default:
        return QString();
    }
}

QSqlTableModel *CManager::jobModel(const CEvent &event, bool *ownsModel)
{
    *ownsModel = true;
    const QString code = typeCodeOfKind(event.m_uchKind);
    // A display job's address is its loop number, so this test must come before the lookup below,
    // which would return the model of the whole loop.
    if (event.m_nJobPart == 0 && event.m_uchKind == BranchAlarmDisplay)
        return deviceModel(event.m_uchControllerId, event.m_uchAddress, QStringLiteral("0"), BranchAlarmDisplay);
    // Only job part 0 may use the manager's own model. Other parts, and addresses without a model,
    // read their rows anew from the database.
    if (event.m_nJobPart == 0) {
        if (QSqlTableModel *own = m_hashModels.value(event.m_uchAddress)) {
            *ownsModel = false;
            return own;
        }
    }
    if (code.isEmpty()) {
        *ownsModel = false;
        return nullptr;
    }
    return deviceModel(event.m_uchControllerId, event.m_uchAddress, code, 0);
}

void CManager::download(const CEvent &event, QSqlTableModel *model)
{
    // Both ends belong to the range: 5 to 12 is 8 rows.
    int count = event.m_nLast - event.m_uchFirst + 1;
    switch (event.m_uchKind) {
    case BranchHandKey:
    case BranchFormula:
    case BranchZone:
    case BranchBoardInfo:
    case BranchAlarmDisplay:
        count = 0;
        break;
    default:
        if (CGlobal::instance()->m_bTransferStopped)
            count = 0;
    }
    // With any other key the kind makes no difference: the rows of the model go out, then the
    // event. A null model leaves the event alone.
    if (event.m_nIoKey != 4) {
        downloadRows(event, model, count);
        return;
    }
    switch (event.m_uchKind) {
    case BranchFormula:
        downloadFormula(event);
        break;
    case BranchZone:
        downloadZone(event);
        break;
    case BranchBare: {
        CDevice record;
        record.m_nControllerId = event.m_uchControllerId;
        record.m_uchRecordKind = 10;
        emitRecord(record);
        forward(event);
        wait(800);
        break;
    }
    case BranchClearFormula: {
        CDevice record;
        record.m_nControllerId = event.m_uchControllerId;
        record.m_uchRecordKind = 11;
        // Only the low byte fits the field: 258 goes out as 2.
        record.m_uchClearOption = static_cast<quint8>(event.m_nNumber1 & 0xff);
        record.m_nItemsMade = 0;  // a clear is no formula of the engineer's
        emitRecord(record);
        forward(event);
        if (event.m_nNumber4 == 1)
            emitStart(event);
        break;
    }
    case BranchText: {
        CDevice record = textRecord(event, 8);
        // Replaces the id textRecord() took from the event, so this text goes out under controller
        // 1 whichever controller the event names.
        record.m_nControllerId = 1;
        emitRecord(record);
        forward(event);
        wait(800);
        emitStart(event);
        break;
    }
    case BranchHandKey:
        downloadHandKeyText(event);
        break;
    case BranchBoardInfo: {
        emitRecord(textRecord(event, 9));
        forward(event);
        wait(800);
        // The start works on a copy because only it carries part 2; the event forwarded above
        // keeps its own part.
        CEvent start = event;
        start.m_nJobPart = 2;
        emitStart(start);
        break;
    }
    default:
        downloadRowJob(event, model, count);
        break;
    }
}

// The serial link takes the whole range at once and paces itself.
void CManager::downloadRows(const CEvent &event, QSqlTableModel *model, int)
{
    for (int i = event.m_uchFirst; i <= event.m_nLast; ++i) {
        // Rows have no gaps, so the first one missing means the model has ended and the rest of
        // the range is not tried.
        if (!fetchRow(model, i - 1))
            break;
        emitRecord(toDevice(model->record(i - 1)));
    }
    forward(event);
}

void CManager::downloadRowJob(const CEvent &event, QSqlTableModel *model, int count)
{
    // The link's own window shows the download; a box of ours would cover it.
    const bool mode1 = isConnectionMode1();
    const int groupSize = mode1 ? 5 : 50;
    // A fire display is named by its loop and one-code while its model holds
    // only the loop's displays: the one record is found by its one-code.
    const bool display = event.m_nJobPart == 0 && event.m_uchKind == BranchAlarmDisplay;
    // The count passed in may be 0 here: download() sets it so for displays and for a stopped
    // transfer. Parts other than 0 count their range again, and a display is always one record.
    if (event.m_nJobPart != 0)
        count = event.m_nLast - event.m_uchFirst + 1;
    else if (display)
        count = 1;
    // Full groups come first, then one with the remainder. 120 rows in groups of 50 give two full
    // groups and a last one of 20; 100 rows give a last group without records, whose event is
    // still sent.
    const int groups = count > 0 ? count / groupSize : 0;
    const bool skipPanels = event.m_uchKind == BranchLoop && CConfig::instance()->controllerType() == 250;
    CEvent groupEvent = event;
    groupEvent.m_nWaitMs = 3000;
    for (int g = 0; g <= groups; ++g) {
        if (CGlobal::instance()->m_bLoopIdError)
            break;
        const int rows = g == groups ? (count > 0 ? count % groupSize : 0) : groupSize;
        const int start = event.m_uchFirst + g * groupSize;
        for (int i = start; i < start + rows; ++i) {
            // For a display, i is a one-code and not a position; a display not found gives -1 and
            // is skipped like any missing row.
            const int index = display ? rowOfOneCode(model, i) : i - 1;
            if (!fetchRow(model, index))
                continue;
            const QSqlRecord row = model->record(index);
            // Fire display panels on a KorSeries loop go out with their own job.
            if (skipPanels && row.value(QStringLiteral("DeviceType")).toString() == QLatin1String("10"))
                continue;
            CDevice device = toDevice(row);
            device.m_nSpare1 = mode1 ? 3000 : 2000;
            emitRecord(device);
        }
        emit sendEventToIoDevice(QVariant::fromValue(groupEvent));
    }
    CEvent start = event;
    start.m_nWaitMs = 3000;
    emitStart(start);
}

void CManager::downloadFormula(const CEvent &event)
{
    CDevice record = textRecord(event, 6);
    record.m_uchLoopId = 0;
    record.m_uchOneCode = event.m_uchFirst;
    record.m_uchConfig3 = static_cast<quint8>(event.m_nLast & 0xff);
    record.m_uchConfig4 = 0;
    record.m_nOnline = event.m_nNumber1;
    record.m_nRecordCount = event.m_nCount;
    record.m_nSpare1 = 0;
    record.m_nConfig3 = 0;
    record.m_nConfig4 = 0;
    record.m_strPosition = event.m_strText3;
    emitRecord(record);
    forward(event);
    // Formulas come one per event, numbered in m_strText3. Of three, the first two send just
    // record and event, and the third, equal to the count, adds the start.
    if (event.m_strText3.toInt() == event.m_nCount)
        emitStart(event);
}

void CManager::downloadZone(const CEvent &event)
{
    emitRecord(textRecord(event, 7));
    forward(event);
    wait(200);
    // A single zone is started whatever number its text holds.
    if (event.m_strText3.toInt() == event.m_nCount || event.m_nCount == 1)
        emitStart(event);
    wait(400);
}

void CManager::downloadHandKeyText(const CEvent &event)
{
    CDevice record = textRecord(event, 2);
    record.m_uchLoopId = event.m_uchAddress;
    record.m_uchOneCode = event.m_uchFirst;
    emitRecord(record);
    CEvent paced = event;
    paced.m_nWaitMs = 3000;
    emit sendEventToIoDevice(QVariant::fromValue(paced));
    // Here the start goes with the first text, not with the last as for formulas; later texts send
    // their record and event alone.
    if (event.m_uchFirst == 1) {
        CEvent start = event;
        start.m_nWaitMs = isConnectionMode1() ? 3000 : 50;
        emitStart(start);
    }
}

CDevice CManager::textRecord(const CEvent &event, int recordKind) const
{
    CDevice record;
    record.m_nControllerId = event.m_uchControllerId;
    record.m_uchRecordKind = static_cast<quint8>(recordKind);
    record.m_strDescription = event.m_strText2;
    return record;
}

// Takes the event by value, so the command and job mode set here do not reach the caller's copy.
// Kind, range and wait time go out as given.
void CManager::emitStart(CEvent event)
{
    event.m_nCommand = 0;
    event.m_uchJobMode = 5;
    emit sendEventToIoDevice(QVariant::fromValue(event));
}

void CManager::forward(const CEvent &event)
{
    emit sendEventToIoDevice(QVariant::fromValue(event));
}

void CManager::emitRecord(const CDevice &device)
{
    emit sendData(QVariant::fromValue(device));
}

void CManager::query(const CEvent &event)
{
    m_bPanelKeysIn = false;
    // The wait for the controller's answer is on screen from the start, with
    // a way out; it ends with the first records or the link's time-out.
    if (!m_pProgressDialog)
        openBusyDialog(QString(), false);
    // openBusyDialog() removes the cancel button, and setting its text creates a new one.
    m_pProgressDialog->setCancelButtonText(tr("取消"));
    // The dialog may be open from an earlier query and already connected; a second connection
    // would run the cancel twice.
    connect(m_pProgressDialog.data(), SIGNAL(canceled()), this, SLOT(ProgressDialogCancel()), Qt::UniqueConnection);
    m_pProgressDialog->setWindowModality(Qt::ApplicationModal);
    m_pProgressDialog->setLabelText(tr("正在等待控制器处理数据!请稍候..."));
    m_pProgressDialog->setMaximum(100);
    m_pProgressDialog->show();
    m_nProgressValue = 1;
    m_pProgressDialog->setValue(1);
    // The running timer also marks that no answer has come yet: uploadProgress() looks for it to
    // recognise the first one.
    m_pProgressTimer->start(1000);
    forward(event);
}

void CManager::uploadProgress(const CEvent &event)
{
    // The first answer ends the waiting dialog. A new one for the upload itself is opened further
    // down, unless the transfer was stopped.
    if (m_pProgressDialog && m_pProgressTimer->isActive()) {
        m_pProgressTimer->stop();
        m_nProgressValue = 100;
        m_pProgressDialog->setValue(100);
        closeProgressDialog();
    }
    if (event.m_uchKind == BranchFormula) {
        if (event.m_strText2.isEmpty() && event.m_strText3 == QLatin1String("0")) {
            m_nProgressValue = 0;
            closeProgressDialog();
            warn(tr("控制器没有联动公式 ！"));
            return;
        }
        emit sendFormulaEvent(QVariant::fromValue(event));
    }
    if (!m_pProgressDialog && !CGlobal::instance()->m_bTransferStopped)
        openCancelableDialog();
    if (event.m_uchKind == BranchBoardInfo)
        return;
    if (m_pProgressDialog && !m_pProgressDialog->isActiveWindow()) {
        m_pProgressDialog->setLabelText(tr("上传中...!请稍候..."));
        m_pProgressDialog->show();
        QCoreApplication::processEvents();
    }
    // processEvents() above may have run the cancel slot, which clears the pointer, so the dialog
    // is tested again here and once more before the progress is set.
    if (m_pProgressDialog && m_pProgressDialog->wasCanceled()) {
        closeProgressDialog();
        CGlobal::instance()->m_bTransferStopped = true;
        return;
    }
    if (!m_pProgressDialog)
        return;
    if (!uploadProgressOfKind(event))
        uploadGenericProgress(event);
}

// The kinds with a progress of their own; false for the generic progress.
bool CManager::uploadProgressOfKind(const CEvent &event)
{
    const int family = CConfig::instance()->controllerType();
    if (event.m_uchKind == BranchHandKey && family == 240) {
        m_pProgressDialog->setMaximum(2);
        m_pProgressDialog->setValue(event.m_uchFirst);
        // The panel's keys are its second part; the upload ends with the
        // frame that brought them, whichever of its queries that answered.
        // A frame read by a link that counts none ends with each record.
        m_bPanelKeysIn = m_bPanelKeysIn || event.m_uchFirst == 2;
        if (m_bPanelKeysIn && event.m_strText1.toInt() >= event.m_nLast) {
            m_nProgressValue = 0;
            finishUpload(tr("上传手动盘完成 ！"));
        }
        return true;
    }
    // A KorSeries panel's keys come a frame each.
    if (event.m_uchKind == BranchHandKey && family == 250) {
        uploadGenericProgress(event, tr("上传手动盘完成 ！"));
        return true;
    }
    if (event.m_uchKind == BranchFormula) {
        m_pProgressDialog->setMaximum(event.m_nCount);
        m_pProgressDialog->setValue(event.m_strText3.toInt());
        // The formulas are stored only after the burst has gone quiet: the
        // formula window reports the end once it knows they were saved.
        if (event.m_strText3.toInt() == event.m_nCount)
            closeProgressDialog();
        return true;
    }
    if (event.m_uchKind == BranchZone) {
        // The smaller number is the end to reach: with a total of 40 and a count of 32, zone 32
        // finishes the upload.
        const int maximum = qMin(event.m_nTotal, event.m_nCount);
        m_pProgressDialog->setMaximum(maximum);
        m_pProgressDialog->setValue(event.m_nLast);
        // The last zone answered: the zones are stored, then the person is
        // told, as every other upload tells its end.
        if (event.m_nLast >= maximum)
            finishUpload(tr("上传完成！"));
        return true;
    }
    return false;
}

void CManager::uploadGenericProgress(const CEvent &event, const QString &end)
{
    const int inFrame = event.m_nLast;
    // m_strText1 is the record's place in its frame and m_nLast the frame's size. In a frame of 5,
    // records 1 to 4 only pause here and the fifth goes on; sizes 0 and 1 go on at once.
    if (inFrame > 1 && event.m_strText1.toInt() != inFrame) {
        wait(30);
        return;
    }
    // A frame carries its own record count, never whether another frame of
    // the same answer follows: the upload ends only once its last frame has
    // gone quiet.  A frame arriving meanwhile is handled inside the pause and
    // takes the report over.
    const quint64 frame = ++m_nUploadFrameEnds;
    m_nProgressValue = 0;
    const QPointer<CManager> self(this);
    wait(kAnswerQuietMs);
    // If this frame took number 7 and another ended during the pause, the counter is at 8: this
    // call gives up and the later one reports. The manager itself may be gone by now, so self is
    // tested before any member is read. A missing dialog means the upload was cancelled or closed
    // meanwhile.
    if (!self || frame != m_nUploadFrameEnds || !m_pProgressDialog)
        return;
    // The next query leaves the list before it is asked, and its answer comes back through here,
    // so the end is told once the list is empty.
    if (!m_queuedQueries.isEmpty()) {
        query(m_queuedQueries.takeFirst());
        return;
    }
    if (!end.isEmpty())
        finishUpload(end);
    else
        finishUpload(inFrame == 1 ? tr("上传完成！") : tr("上传完成 ！"));
}

void CManager::finishUpload(const QString &message)
{
    closeProgressDialog();
    // Over before it is told: the answers of the upload's other queries
    // that come while the notice is up store their records and nothing more.
    CGlobal::instance()->m_bTransferStopped = true;
    reportStored(message);
}

void CManager::reportStored(const QString &message)
{
    // The notice appears only after a successful store; on failure the warning has already been
    // given.
    if (storeUpload())
        CMessageSink::show(nullptr, {CMessageSink::Information, tr("提示"), message, {QStringLiteral("OK")}, 0});
}

void CManager::openBusyDialog(const QString &label, bool show)
{
    // A range of 0 to 0 shows a busy bar without a percentage. With no parent, the dialog has to
    // be released through closeProgressDialog() or the destructor.
    auto *dialog = new QProgressDialog(QString(), tr("取消"), 0, 0, nullptr, Qt::WindowFlags());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setCancelButton(nullptr);
    dialog->setLabelText(label);
    m_pProgressDialog = dialog;
    if (show)
        dialog->show();
}

void CManager::openCancelableDialog()
{
    // The bar stays a busy one until uploadProgressOfKind() sets a maximum; the generic progress
    // sets none.
    auto *dialog = new QProgressDialog(QString(), tr("取消"), 0, 0, nullptr, Qt::WindowFlags());
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, SIGNAL(canceled()), this, SLOT(ProgressDialogCancel()));
    m_pProgressDialog = dialog;
}

void CManager::closeProgressDialog()
{
    if (!m_pProgressDialog)
        return;
    QProgressDialog *dialog = m_pProgressDialog;
    // Cleared before the dialog is touched, so that code running meanwhile sees no dialog and does
    // not close this one twice.
    m_pProgressDialog = nullptr;
    // cancel() hides the dialog without emitting canceled(), so closing it from here does not run
    // ProgressDialogCancel().
    dialog->cancel();
    // Deletion waits for the event loop because this may be running inside the dialog's own
    // canceled() signal.
    dialog->deleteLater();
}

void CManager::warn(const QString &text)
{
    CMessageSink::show(nullptr, {CMessageSink::Warning, tr("提示"), text, {QStringLiteral("OK")}, 0});
}
