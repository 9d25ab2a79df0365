/*
 * Keeps one controller's fire display rows in a manual-submit SQL table and mirrors them as text
 * in a grid for the view. Before an edit, beforeUpdate captures the old values; receiveUpdate then
 * checks the zone range, writes the table and starts a quiet save. Uploaded devices go into the
 * same table and ask for a refresh after saving. Grid row n stands for table row n, and edits,
 * undo and the restoring of refused cells rely on that match.
 */
#include "CManagerAlarmDisPlay.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "CUploadedDevice.h"
#include "modeDevice.h"

#include <QDebug>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

namespace {

// Pads but does not shorten: "5" at width 2 becomes "05", while "123" stays as it is.
QString padded(const QVariant &value, int width)
{
    return value.toString().rightJustified(width, QLatin1Char('0'));
}

} // namespace

CManagerAlarmDisPlay::CManagerAlarmDisPlay(int controllerNumber)
    : CManager(nullptr)
    , m_nControllerId(controllerNumber)
{
}

CManagerAlarmDisPlay::~CManagerAlarmDisPlay()
{
    // The table is created without a parent, so it has to be deleted here.
    delete m_pTable;
}

void CManagerAlarmDisPlay::registerWithControllers()
{
    // A manager made by this factory knows just its controller number; its table is loaded later,
    // by getModel or by the first upload.
    CManagerController::setChildFactory(CManagerController::AlarmDisplayChild,
                                        [](int controllerId) -> CManager * {
                                            return new CManagerAlarmDisPlay(controllerId);
                                        });
}

// The table shows the zone the download sends: a display without its range
// reads "000000", not a zone it is not given.
QString CManagerAlarmDisPlay::zoneText(const QString &stored)
{
    // Going through a number turns empty or non-numeric text into 0, and "1203" into "001203".
    return QString::number(stored.toInt()).rightJustified(6, QLatin1Char('0'));
}

void CManagerAlarmDisPlay::loadDisplayPanels(int controllerNumber)
{
    QSqlQuery loops;
    loops.prepare(QStringLiteral("select panelNo from panelinfo where ControllerId = ? and panelType = 6 "
                                 "and panelName <> 99"));
    loops.addBindValue(controllerNumber);
    loops.exec();
    // Loop numbers go into the filter as numbers, never as stored text.
    QStringList parts;
    while (loops.next())
        parts << QStringLiteral("loopid='%1'").arg(loops.value(0).toInt());
    // Loops 1 and 2 give " and( loopid='1' or loopid='2')"; the brackets keep the "or" from
    // loosening the type and controller conditions around it. With no loops found the text is
    // empty and the filter does not restrict the loop.
    const QString loopCondition = parts.isEmpty() ? QString()
                                                  : QStringLiteral(" and( %1)").arg(parts.join(QStringLiteral(" or ")));
    delete m_pTable;
    m_pTable = new QSqlTableModel(nullptr, QSqlDatabase::database());
    // Edits stay cached in the model until they are submitted, which is what makes the isDirty
    // test in saveTable meaningful.
    m_pTable->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_pTable->setTable(QStringLiteral("DeviceInfo"));
    m_pTable->setFilter(QStringLiteral("DeviceType='%1'%2 and type=0 and ControllerId=%3")
                            .arg(int(DisplayDeviceType))
                            .arg(loopCondition)
                            .arg(controllerNumber));
    m_pTable->select();
    // With drivers that cannot report the result size, the model fetches rows in batches; without
    // this loop rowCount would miss the later ones.
    while (m_pTable->canFetchMore())
        m_pTable->fetchMore();
    m_nRowCount = m_pTable->rowCount();
}

QAbstractItemModel *CManagerAlarmDisPlay::getModel(int branchValue, int controllerNumber)
{
    m_nBranchValue = branchValue;
    m_pGrid = new modeDevice(BranchAlarmDisplay, this, 0);
    loadDisplayPanels(controllerNumber);
    m_pGrid->setColumnCount(ColumnCount);
    auto *proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(m_pGrid);
    m_nControllerId = controllerNumber;
    const QStringList captions{tr("回路"), tr("一次码"), tr("区内码"), tr("设备类型"),
                               tr("起始分区"), tr("结束分区"), tr("描述")};
    for (int c = 0; c < ColumnCount; ++c)
        m_pGrid->setHeaderData(c, Qt::Horizontal, captions.at(c), Qt::EditRole);
    // saveTable and undo submit m_pModel, so it must point at the SQL table and not at the grid or
    // the proxy handed to the view.
    m_pModel = m_pTable;
    for (int row = 0; row < m_nRowCount; ++row) {
        const QStringList cells = rowTexts(m_pTable->record(row));
        m_pGrid->insertRow(row);
        for (int c = 0; c < ColumnCount; ++c)
            m_pGrid->setData(m_pGrid->index(row, c), cells.at(c), Qt::EditRole);
    }
    return proxy;
}

QStringList CManagerAlarmDisPlay::rowTexts(const QSqlRecord &r) const
{
    const auto &types = CConfig::instance()->m_mapDeviceType;
    const int type = r.value(QStringLiteral("DeviceType")).toInt();
    const auto known = types.constFind(type);
    return {r.value(QStringLiteral("loopid")).toString(),
            r.value(QStringLiteral("DevOneCode")).toString(),
            padded(r.value(QStringLiteral("ZoneLocalNo")), 2),
            known == types.cend() ? QString() : QStringLiteral("%1-%2").arg(type, 3, 10, QLatin1Char('0')).arg(known->name),
            zoneText(r.value(QStringLiteral("config3")).toString()),
            zoneText(r.value(QStringLiteral("config4")).toString()),
            r.value(QStringLiteral("Description")).toString()};
}

QString CManagerAlarmDisPlay::undoScope() const
{
    // Captures are filed under controller and branch, so capture, undo and upload must all use
    // this same scope.
    return CRowUndo::scopeOf(m_nControllerId, m_nBranchValue);
}

void CManagerAlarmDisPlay::beforeUpdate(int firstRow, int column, int count)
{
    capture(firstRow, column, count);
}

// Must run before the edit is applied, since it reads the old values from the table. Besides the
// undo capture, it keeps each row's old zone text so that checkZoneRange can put it back into the
// grid. For a controller that is not the selected one it does nothing and returns false.
bool CManagerAlarmDisPlay::capture(int firstRow, int column, int count)
{
    if (m_nControllerId != CGlobal::instance()->selectedControllerId())
        return false;
    m_undo.capture(undoScope(), m_pTable, firstRow, count);
    for (int row = firstRow; row < firstRow + count; ++row) {
        const QSqlRecord r = m_pTable ? m_pTable->record(row) : QSqlRecord();
        const QString stored = column == ColStartZone ? r.value(QStringLiteral("config3")).toString()
                             : column == ColEndZone   ? r.value(QStringLiteral("config4")).toString()
                                                      : QString();
        m_previous.insert(row, zoneText(stored));
    }
    // Undo is announced as available only if something was really captured.
    if (m_undo.isEmpty())
        return false;
    emit sendUnDoEvent(true);
    return true;
}

void CManagerAlarmDisPlay::receiveUpdate(QString text, int firstRow, int count, int column)
{
    if (m_nControllerId != CGlobal::instance()->selectedControllerId() || !m_pTable)
        return;
    // A first row of -1 marks a single-cell edit whose row number travels in count: (-1, 5)
    // changes row 5, whereas (2, 3) changes rows 2, 3 and 4.
    if (firstRow == -1) {
        if (count >= 0)
            applyEdit(text, count, column);
    } else {
        for (int row = firstRow; row < firstRow + count; ++row)
            applyEdit(text, row, column);
    }
    startQuietSave();
}

void CManagerAlarmDisPlay::applyEdit(const QString &text, int row, int column)
{
    // Rows outside the table are skipped, so a range running past the end changes just the rows
    // that exist.
    if (row < 0 || row >= m_pTable->rowCount())
        return;
    QSqlRecord record = m_pTable->record(row);
    const QString field = column == ColStartZone ? QStringLiteral("config3")
                        : column == ColEndZone   ? QStringLiteral("config4")
                                                 : QString();
    // Only the two zone columns map to a field; text for another column is dropped before the
    // range check.
    if (field.isEmpty() || !checkZoneRange(text, record, row, column))
        return;
    record.setValue(field, text);
    // setRecord copies just the fields marked as generated, so the changed field must carry the
    // mark to reach the table.
    record.setGenerated(field, true);
    m_pTable->setRecord(row, record);
}

// Compares the new text with the other end of the range as stored in the record. With a stored end
// of 10, a start of "000012" is refused and "000010" accepted; with an end of 0 any start passes.
// An end below the stored start is refused, and that includes 0 once a start is set. On refusal
// the grid cell gets its captured text back, the operator is warned and the record stays
// unchanged.
bool CManagerAlarmDisPlay::checkZoneRange(const QString &text, const QSqlRecord &record, int row, int column)
{
    const QString previous = m_previous.value(row);
    bool refused = false;
    if (column == ColStartZone) {
        // An end not yet set is no zone the start could lie after: a
        // person fills the start first.
        const int end = record.value(QStringLiteral("config4")).toString().toInt();
        refused = end > 0 && end < text.toInt();
    } else if (column == ColEndZone) {
        refused = text.toInt() < record.value(QStringLiteral("config3")).toString().toInt();
    }
    if (!refused)
        return true;
    if (m_pGrid && m_pGrid->item(row, column))
        m_pGrid->item(row, column)->setText(previous);
    warn(tr("开始分区不能大于结束分区！"));
    // Lets others see that a range was refused; the view's fill clears it before it starts.
    CGlobal::instance()->m_bZoneWarningShown = true;
    return false;
}

void CManagerAlarmDisPlay::warn(const QString &text)
{
    CMessageSink::Message message;
    message.icon = CMessageSink::Warning;
    message.title = tr("提示");
    message.text = text;
    message.buttons = QStringList{QStringLiteral("Yes")};
    CMessageSink::show(nullptr, message);
}

bool CManagerAlarmDisPlay::saveTable()
{
    // A missing or unchanged model counts as saved, so callers can ask for a save without checking
    // first.
    if (!m_pModel || !m_pModel->isDirty()) {
        CGlobal::instance()->setModified(false);
        return true;
    }
    if (!CGlobal::instance()->submitModel(m_pModel)) {
        // The edits stay in the table, unsaved, and the operator knows.
        CGlobal::instance()->setModified(true);
        warnSaveFailed();
        return false;
    }
    CGlobal::instance()->setModified(false);
    return true;
}

void CManagerAlarmDisPlay::quietSave()
{
    if (!saveTable())
        return;
    // Only uploads set this flag, so ordinary edits do not reload the branch. After a failed save
    // the method has already returned with the flag still set, and the next successful save does
    // the refresh.
    if (m_bRefreshAfterSave) {
        m_bRefreshAfterSave = false;
        // The branch shown again is this manager's own controller's.
        emit sendrefresh(BranchAlarmDisplay, 0, m_nControllerId);
    }
}

void CManagerAlarmDisPlay::DataSubmit()
{
    saveTable();
}

bool CManagerAlarmDisPlay::undo()
{
    if (!m_pTable)
        return false;
    // restore puts the captured values into the table and returns the rows it touched; their grid
    // cells are then rebuilt from the table. The grid can be absent when an upload loaded the
    // table before the branch was opened.
    for (int row : m_undo.restore(undoScope(), m_pTable)) {
        if (!m_pGrid || row >= m_pGrid->rowCount())
            continue;
        const QStringList cells = rowTexts(m_pTable->record(row));
        for (int c = 0; c < ColumnCount; ++c)
            m_pGrid->setData(m_pGrid->index(row, c), cells.at(c), Qt::EditRole);
    }
    // A failed submit returns before the captures are forgotten, so they remain available, and no
    // signal announces undo as spent.
    if (!CGlobal::instance()->submitModel(m_pModel)) {
        CGlobal::instance()->setModified(true);
        warnSaveFailed();
        return false;
    }
    CGlobal::instance()->setModified(false);
    emit sendUnDoEvent(false);
    // Every capture of this step is spent: a later undo must not put these
    // values back over what was edited or uploaded since.
    m_undo.forget(undoScope());
    return false;
}

void CManagerAlarmDisPlay::receiveEvent(QVariant value)
{
    CManager::receiveEvent(value);
    CEvent event;
    if (!takeEvent(value, &event))
        return;
    if (event.m_nJobPart == 8 && event.m_nCommand == 6 && event.m_strText2 == QLatin1String("LoopIdError")
        && !CGlobal::instance()->m_bLoopIdError) {
        // Set before the box: a second reply arriving while it is open must
        // not open another one.
        CGlobal::instance()->m_bLoopIdError = true;
        warn(tr("回路号错误！"));
    }
}

// Stores one uploaded device in the table row with the same controller, loop and primary number.
// The upload is logged and dropped, with the table left untouched, if no row matches or the zone
// code is malformed.
void CManagerAlarmDisPlay::upLoadDataUpdate(CEvent event)
{
    // An upload before the branch was opened still has a table to land in.
    if (!m_pTable)
        loadDisplayPanels(m_nControllerId);
    m_pModel = m_pTable;
    int found = -1;
    for (int row = 0; row < m_pTable->rowCount() && found < 0; ++row) {
        const QSqlRecord r = m_pTable->record(row);
        if (r.value(QStringLiteral("ControllerId")).toInt() == event.m_uchControllerId
            && r.value(QStringLiteral("LoopId")).toInt() == event.m_uchAddress
            && r.value(QStringLiteral("DevOneCode")).toInt() == event.m_uchFirst)
            found = row;
    }
    if (found < 0) {
        qWarning().noquote() << "fire display upload: no panel" << event.m_uchControllerId << event.m_uchAddress
                             << event.m_uchFirst << "- dropped";
        return;
    }
    const CUploadedDevice uploaded(CConfig::instance()->controllerType(), event);
    if (!uploaded.isValid()) {
        qWarning().noquote() << "fire display upload: panel" << event.m_uchControllerId << event.m_uchAddress
                             << event.m_uchFirst << "skipped, malformed zone code" << event.m_strText3;
        return;
    }
    // The controller's values are newer than any capture of the row.
    m_undo.forgetRow(undoScope(), m_pTable, found);
    // The row holds what the controller holds at the address, as a loop's
    // upload stores it: no display there leaves the address empty, and the
    // display table shows it no more.
    uploaded.store(m_pTable, found, event.m_nNumber4, event.m_nNumber5);
    // Has quietSave announce the branch once the data is saved, because this path writes the table
    // and not the grid.
    m_bRefreshAfterSave = true;
    startQuietSave();
}

CDevice CManagerAlarmDisPlay::toDevice(QSqlRecord record)
{
    CDevice device;
    qDebug() << "id" << record.value(QStringLiteral("id"));
    // A field missing from the record yields an invalid variant, which reads as 0 or as empty text
    // below.
    const auto value = [&](const char *name) { return record.value(QLatin1String(name)); };
    device.m_nControllerId = value("controllerId").toInt();
    device.m_uchLoopId = static_cast<quint8>(value("loopId").toInt());
    device.m_uchOneCode = static_cast<quint8>(value("devonecode").toInt());
    device.m_uchDevType = static_cast<quint8>(value("DeviceType").toInt());
    device.m_uchPASProperty = static_cast<quint8>(value("PASProperty").toInt());
    device.m_uchPanelNo = static_cast<quint8>(value("PanelNo").toInt());
    // Six zone digits followed by the local number: zone "1203" and local number "5" give
    // "00120305". A zone longer than six characters is cut to its first six, so the local number
    // still starts at the seventh.
    device.m_strCode = padded(value("ZoneNo"), 6).left(6) + padded(value("ZoneLocalNo"), 2);
    device.m_strDescription = value("description").toString();
    device.m_nOnline = value("isonline").toInt();
    device.m_nConfig3 = value("config3").toInt();
    device.m_nConfig4 = value("config4").toInt();
    device.m_uchRecordKind = RecordKind;
    return device;
}
