/*
 * Keeps the DeviceInfo rows of one controller's loops, with one manually submitted table model per
 * loop in m_hashModels. loadTree() fills that table and announces each loop to the project tree,
 * while addItem() writes default rows for new loops. Edits gather in the models and, for type
 * changes, as SQL text in m_listPendingSql; scheduleSave() starts the delay after which saveNow()
 * writes both in one transaction. A second set of models is registered in CGlobal by loop id, and
 * the destructor and deleteItem() take those entries out again.
 */
#include "CManagerDevice.h"

#include "CLoopRowsModel.h"

#include "CConfig.h"
#include "CDeviceAddress.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CTransactionGuard.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

namespace {

// A model name whose controller type leaves the loop size open.
constexpr int kDefaultDevicesPerLoop = 242;

struct OptionWords
{
    int config3;
    int config4;
};

// Type codes mean different things per family: type 1 gives 1/0 for family 240 but 0/0 elsewhere,
// and type 23 gives 2/1 only outside 240. A type not listed gets 0/0.
OptionWords defaultOptionWords(int family, int deviceType)
{
    if (family == 240) {
        switch (deviceType) {
        case 1:
        case 3:
        case 51:
        case 52:
            return {1, 0};
        case 2:
            return {8, 0};
        default:
            return {0, 0};
        }
    }
    switch (deviceType) {
    case 23:
    case 50:
        return {2, 1};
    case 31:
    case 32:
        return {0, 1};
    case 235:
        return {1, 0};
    default:
        return {0, 0};
    }
}

// The controller comes first in the arguments but last in the text: loopFilter(3, 5) gives
// "loopid=5 and type=0 and ControllerId=3".
QString loopFilter(int controllerId, int loopId)
{
    return QStringLiteral("loopid=%1 and type=0 and ControllerId=%2").arg(loopId).arg(controllerId);
}

// Keeps the low eight bits, so 300 becomes 44. A null or non-numeric value becomes 0.
quint8 lowByte(const QVariant &value)
{
    return static_cast<quint8>(value.toInt() & 0xff);
}

} // namespace

// The controller type is read once here and decides the defaults, option words and texts for as
// long as this manager lives.
CManagerDevice::CManagerDevice(int controllerId)
    : CManager(nullptr)
    , m_nControllerType(CConfig::instance()->controllerType())
    , m_nControllerId(controllerId)
{
}

CManagerDevice::~CManagerDevice()
{
    // The project-wide loop table must not keep models that die with us.
    QHash<int, QSqlTableModel *> &shared = CGlobal::instance()->m_hashLoopModels;
    // The shared table is keyed by loop id alone, so another manager may have put its own model
    // under the same id since. Only entries that still point to our model are removed.
    for (auto it = m_hashLoopModels.cbegin(); it != m_hashLoopModels.cend(); ++it) {
        if (shared.value(it.key()) == it.value())
            shared.remove(it.key());
    }
}

// The model belongs to this manager and comes back unselected: the caller has to call select()
// before it holds rows.
CLoopRowsModel *CManagerDevice::newLoopModel(const QString &filter, bool manualSubmit)
{
    auto *model = new CLoopRowsModel(this);
    if (manualSubmit)
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    // setTable() clears the model, its filter included, so the filter has to be set after it.
    model->setTable(QStringLiteral("DeviceInfo"));
    model->setFilter(filter);
    return model;
}

void CManagerDevice::loadTree()
{
    QSqlQuery name;
    name.prepare(QStringLiteral("select ControllerName,ControllerId,Description from ControllerInfo "
                                "where ControllerId=?"));
    name.addBindValue(m_nControllerId);
    // A failed name lookup only leaves the node's second text empty; the loops are loaded all the
    // same.
    const QString modelName = name.exec() && name.next() ? name.value(0).toString() : QString();

    QSqlQuery loops;
    loops.prepare(QStringLiteral("select panelNo,ControllerId from PanelInfo where ControllerId =? "
                                 "and (panelType='106' or panelType='6') and panelname <>99 order by panelNo "));
    loops.addBindValue(m_nControllerId);
    if (!loops.exec())
        return;
    while (loops.next()) {
        const int loopId = loops.value(0).toInt();
        const int controllerId = loops.value(1).toInt();
        // Manual submit keeps edits in the model until saveNow() writes them inside its
        // transaction.
        QSqlTableModel *model = newLoopModel(loopFilter(controllerId, loopId), true);
        model->select();
        m_hashModels.insert(loopId, model);

        CEvent node;
        node.m_nCommand = 2;
        node.m_nIoKey = 0;
        node.m_uchControllerId = static_cast<quint8>(m_nControllerId);
        node.m_uchAddress = static_cast<quint8>(loopId);
        node.m_uchKind = BranchLoop;
        node.m_nCount = 1;
        node.m_strText1 = tr("回路");
        node.m_strText2 = modelName;
        // Sent after the model is stored, so a receiver that reacts at once finds the loop in
        // m_hashModels.
        emit sendEvent(QVariant::fromValue(node));
    }
}

// Only loop events with key 1 create loops; the nodes loadTree() sends carry key 0. An event with
// address 5 and count 3 adds loops 5, 6 and 7.
void CManagerDevice::addItem(CEvent event)
{
    if (event.m_uchKind != m_nBranchType || event.m_nIoKey != 1)
        return;
    for (int i = 0; i < event.m_nCount; ++i)
        addLoop(event.m_uchControllerId, event.m_uchAddress + i);
}

void CManagerDevice::addLoop(int controllerId, int loopId)
{
    // The name has to be read before the defaults are written, because writeDefaultRows() looks up
    // the loop size by m_strControllerName.
    QSqlQuery name;
    name.prepare(QStringLiteral("select ControllerName,ControllerId,Description from ControllerInfo "
                                "where ControllerID=?"));
    name.addBindValue(controllerId);
    if (name.exec() && name.next())
        m_strControllerName = name.value(0).toString();

    QSqlTableModel *rows = newLoopModel(loopFilter(controllerId, loopId), true);
    rows->setSort(rows->fieldIndex(QStringLiteral("DevOneCode")), Qt::AscendingOrder);
    rows->select();
    // Defaults go only into a loop without rows, so adding an existing loop leaves its devices
    // alone. If this model is not kept, getModel() makes one when the loop is first shown and none
    // is stored.
    if (rows->rowCount() == 0 && writeDefaultRows(rows, controllerId, loopId))
        m_hashModels.insert(loopId, rows);
    else
        delete rows;

    // This second model is selected after the defaults were written, so it reads them too. It goes
    // into the shared table and into our own one, which the destructor uses to find its entries.
    QSqlTableModel *shared = newLoopModel(loopFilter(controllerId, loopId), false);
    shared->select();
    CGlobal::instance()->m_hashLoopModels.insert(loopId, shared);
    m_hashLoopModels.insert(loopId, shared);
}

// The default rows go in through the model of the loop's own (still empty)
// rows, so that a new loop never reads the whole device table.
bool CManagerDevice::writeDefaultRows(QSqlTableModel *model, int controllerId, int loopId)
{
    m_nDevicesPerLoop = CConfig::instance()->controllerTypeEntry(m_strControllerName).deviceInLoop;
    if (m_nDevicesPerLoop == 0)
        m_nDevicesPerLoop = kDefaultDevicesPerLoop;
    // Device codes count from 1 while model rows count from 0, hence the n - 1 at the insert. A
    // loop of 242 devices gets codes 1 to 242 in rows 0 to 241.
    for (int n = 1; n <= m_nDevicesPerLoop; ++n) {
        QSqlRecord record = model->record();
        record.setValue(QStringLiteral("DevOneCode"), n);
        record.setValue(QStringLiteral("loopId"), loopId);
        record.setValue(QStringLiteral("controllerId"), QString::number(controllerId));
        record.setValue(QStringLiteral("zoneno"), tr("000000"));
        // Type 240 starts every device at local number 0, type 250 numbers them like the device
        // code, and other types leave the field unset.
        if (m_nControllerType == 240)
            record.setValue(QStringLiteral("zonelocalNo"), QStringLiteral("0"));
        else if (m_nControllerType == 250)
            record.setValue(QStringLiteral("zonelocalNo"), n);
        record.setValue(QStringLiteral("DeviceType"), QStringLiteral("0"));
        record.setValue(QStringLiteral("DevProperty"), tr("00-未定义"));
        record.setValue(QStringLiteral("type"), QStringLiteral("0"));
        record.setValue(QStringLiteral("keyno"), QStringLiteral("0"));
        record.setValue(QStringLiteral("panelno"), QStringLiteral("0"));
        record.setValue(QStringLiteral("PASProperty"), QStringLiteral("0"));
        // The key is the database's to give.
        record.setGenerated(QStringLiteral("id"), false);
        model->insertRecord(n - 1, record);
    }
    // All rows are submitted together, and the result tells addLoop() whether to keep the model.
    return CGlobal::instance()->submitModel(model);
}

// Only the two registrations go. The database rows and the entry in m_hashModels are not touched
// here, and the model object stays a child of this manager.
void CManagerDevice::deleteItem(int loopId)
{
    m_hashLoopModels.remove(loopId);
    CGlobal::instance()->m_hashLoopModels.remove(loopId);
}

bool CManagerDevice::acceptRecord(uchar)
{
    return true;
}

QString CManagerDevice::zoneCode(const QVariant &zoneNo, const QVariant &zoneLocalNo)
{
    return CDeviceAddress::downloadCode(zoneNo.toString(), zoneLocalNo.toString());
}

// QSqlRecord finds fields without regard to case, so "devonecode" matches DevOneCode. A field the
// record lacks reads as 0 or as empty text.
CDevice CManagerDevice::toDevice(QSqlRecord record)
{
    CDevice device;
    device.m_nControllerId = record.value(QStringLiteral("controllerId")).toInt();
    device.m_uchLoopId = lowByte(record.value(QStringLiteral("loopId")));
    device.m_uchOneCode = lowByte(record.value(QStringLiteral("devonecode")));
    device.m_uchDevType = lowByte(record.value(QStringLiteral("DeviceType")));
    // Each option word is passed on twice, as its low byte and in full: a stored 258 gives 2 in
    // m_uchConfig3 and 258 in m_nConfig3.
    device.m_uchConfig3 = lowByte(record.value(QStringLiteral("config3")));
    device.m_nConfig3 = record.value(QStringLiteral("config3")).toInt();
    device.m_uchConfig4 = lowByte(record.value(QStringLiteral("config4")));
    device.m_nConfig4 = record.value(QStringLiteral("config4")).toInt();
    device.m_uchPASProperty = lowByte(record.value(QStringLiteral("PASProperty")));
    device.m_uchPanelNo = lowByte(record.value(QStringLiteral("PanelNo")));
    device.m_strCode = zoneCode(record.value(QStringLiteral("ZoneNo")), record.value(QStringLiteral("ZoneLocalNo")));
    device.m_strDescription = record.value(QStringLiteral("description")).toString();
    device.m_nOnline = record.value(QStringLiteral("isonline")).toInt();
    device.m_uchRecordKind = 13;
    return device;
}

QSqlRecord CManagerDevice::toRecord(CDevice)
{
    return QSqlRecord();
}

// Uses the same table as updateConfig(), so the row in memory and the queued statement agree on
// the words.
void CManagerDevice::setTypeDefaultWords(QSqlRecord *record, int deviceType) const
{
    const OptionWords words = defaultOptionWords(m_nControllerType, deviceType);
    record->setValue(QStringLiteral("config3"), words.config3);
    record->setValue(QStringLiteral("config4"), words.config4);
}

// dropQueuedReset() finds a queued statement by its ending " where id = N", so that wording must
// stay the same in both places. For type 23 on a 250 controller and id 17 this queues config3='2',
// config4='1'.
void CManagerDevice::updateConfig(const QSqlRecord &record, int, int deviceType)
{
    const OptionWords words = defaultOptionWords(m_nControllerType, deviceType);
    m_listPendingSql.append(QStringLiteral("update DeviceInfo set config3='%1',config4='%2' where id = %3")
                                .arg(words.config3)
                                .arg(words.config4)
                                .arg(record.value(QStringLiteral("id")).toLongLong()));
}

void CManagerDevice::scheduleSave()
{
    startQuietSave();
    CGlobal::instance()->setModified(true);
}

// An unknown loop leaves m_pModel null; saveNow() then writes only uploaded models and queued
// statements.
void CManagerDevice::selectLoop(int loopId)
{
    m_nLoopId = loopId;
    m_pModel = m_hashModels.value(loopId);
}

// The edited rows and the queued option-word resets land together or not at
// all; a failed save keeps the unsaved flag and the queue, and says so.
void CManagerDevice::saveNow()
{
    bool saved = false;
    bool rowsSubmitted = false;
    {
        CTransactionGuard transaction(QSqlDatabase::database(), QStringLiteral("device edits"));
        // A set, so a loop that is both shown and uploaded is submitted once.
        QSet<QSqlTableModel *> models = m_setUploadModels;
        if (m_pModel)
            models.insert(m_pModel);
        rowsSubmitted = true;
        for (QSqlTableModel *model : qAsConst(models)) {
            // After the first failure the remaining models are not submitted and keep their edits
            // for the next save.
            if (rowsSubmitted && !CLoopRowsModel::submitRows(model)) {
                rowsSubmitted = false;
                transaction.fail(QStringLiteral("device rows: ") + model->lastError().text());
            }
        }
        // Runs after the rows, so a queued reset has the last word on config3 and config4.
        for (const QString &statement : qAsConst(m_listPendingSql))
            transaction.exec(statement);
        saved = transaction.commit();
        // The resets ran after the models had read their rows back: read them
        // again, or a download would send the words the resets replaced.
        if (saved && !m_listPendingSql.isEmpty()) {
            for (QSqlTableModel *model : qAsConst(models))
                model->select();
        }
    }
    if (!saved) {
        // Edits the model still holds wait for the next save; edits it had
        // already handed over were rolled back, so show what the database holds.
        if (m_pModel && rowsSubmitted)
            m_pModel->select();
        CGlobal::instance()->setModified(true);
        warnSaveFailed();
        return;
    }
    // Reached only after a commit; the failure path returns earlier and leaves both lists for the
    // next attempt.
    m_listPendingSql.clear();
    m_setUploadModels.clear();
    CGlobal::instance()->setModified(false);
}

void CManagerDevice::receiveEvent(QVariant value)
{
    CEvent event;
    // Decoded into a local before the base call, so the check below needs no member until self has
    // proved that the manager still exists.
    const bool known = takeEvent(value, &event);
    // The base may wait with the event loop running; the project can close meanwhile.
    const QPointer<CManagerDevice> self(this);
    CManager::receiveEvent(value);
    if (!self || !known)
        return;
    if (event.m_nCommand == 6 && event.m_nJobPart == 8 && event.m_strText2 == QLatin1String("LoopIdError")
        && !CGlobal::instance()->m_bLoopIdError)
        showLoopIdError();
}

void CManagerDevice::showLoopIdError()
{
    // Set before the box: a second reply arriving while it is open must not
    // open another one.
    CGlobal::instance()->m_bLoopIdError = true;
    CMessageSink::show(nullptr, {CMessageSink::Warning, tr("提示"), tr("回路号错误！"), {QStringLiteral("Yes")}, 0});
}

void CManagerDevice::DataSubmit()
{
    submitModel();
}

void CManagerDevice::receiveData(QVariant device)
{
    CManager::receiveData(device);
}
