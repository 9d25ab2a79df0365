/*
 * Runs a fixed series of SQL statements on the copied database: convert() first deletes what
 * belongs to other controllers, then turns each odd slot into board rows and placeholder devices,
 * and last adjusts the remaining panel rows to the project type. The helpers share one transaction
 * guard. A failed statement is recorded there and not handled by the caller, so the outcome is
 * known when convert() commits.
 */
#include "CPanelExport.h"

#include "CProjectSchema.h"
#include "CTransactionGuard.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

CPanelExport::CPanelExport(const QSqlDatabase &copy, int controllerId, int projectType, int deviceInLoop)
    : m_db(copy), m_nControllerId(controllerId), m_nProjectType(projectType),
      m_nDeviceInLoop(deviceInLoop > 0 ? deviceInLoop : 242)
{
}

// Values are bound by position, so their order must be that of the question marks. Callers may
// ignore the result, since the guard keeps the failure.
bool CPanelExport::exec(CTransactionGuard &guard, const QString &statement, const QVariantList &values)
{
    QSqlQuery query(m_db);
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    guard.fail(statement + QStringLiteral(": ") + query.lastError().text());
    return false;
}

// A query that fails counts as an empty loop too.
bool CPanelExport::isLoopEmpty(int loopId, int type) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("select 1 from DeviceInfo where type = ? and loopid = ? and ControllerId = ? limit 1"));
    query.addBindValue(type);
    query.addBindValue(loopId);
    query.addBindValue(m_nControllerId);
    return !(query.exec() && query.next());
}

// Numbers the devices from 1 up to the count, 200 for a node list (type 4) and the model's loop
// size otherwise, and does not look for rows already there.
void CPanelExport::fillPlaceholders(CTransactionGuard &guard, int loopId, int type)
{
    const int count = type == 4 ? 200 : m_nDeviceInLoop;
    const QString insert = QStringLiteral(
        "insert into DeviceInfo(DevOneCode, loopId, controllerId, zoneno, zonelocalNo, DeviceType, DevProperty, "
        "type, keyno, panelno, PASProperty) values (?, ?, ?, 0, 0, 3, 0, ?, 0, 0, 0)");
    for (int code = 1; code <= count; ++code)
        exec(guard, insert, {code, loopId, m_nControllerId, type});
}

void CPanelExport::insertPanel(CTransactionGuard &guard, int panelNo, int panelType, const QVariant &panelName)
{
    exec(guard, QStringLiteral("insert into panelinfo(controllerId, panelNo, panelType, panelName) values(?, ?, ?, ?)"),
         {m_nControllerId, panelNo, panelType, panelName});
}

// Expects the odd first slot of a board. The first switch fills in devices, the rest writes the
// panel rows, whose codes depend on the project type.
void CPanelExport::writeBoardRows(CTransactionGuard &guard, int slot, const SlotEntry &entry)
{
    const int position = entry.m_strText3.toInt();
    switch (entry.m_uchKind) {
    case SlotEntry::NetworkCard:
        if (m_nProjectType == 250 && isLoopEmpty(entry.m_uchNumber, 4))
            fillPlaceholders(guard, entry.m_uchNumber, 4);
        break;
    case SlotEntry::Empty:
        fillPlaceholders(guard, slot, 0);
        fillPlaceholders(guard, slot + 1, 0);
        break;
    case SlotEntry::SingleLoop:
        if (isLoopEmpty(slot, 0))
            fillPlaceholders(guard, slot + 1, 0);
        break;
    default:
        break;
    }
    // The class has no translation context of its own; the board names are looked up under
    // QProject.
    const auto tr = [](const char *text) { return QCoreApplication::translate("QProject", text); };
    if (m_nProjectType == 240) {
        switch (entry.m_uchKind) {
        // Single and double loop boards share type 6 and differ by name: the import's planBoards()
        // takes a loop board named "0" for a single loop.
        case SlotEntry::DoubleLoop: insertPanel(guard, position, 6, QStringLiteral("1")); break;
        case SlotEntry::SingleLoop: insertPanel(guard, position, 6, QStringLiteral("0")); break;
        case SlotEntry::Empty: insertPanel(guard, position, 99, QStringLiteral("0")); break;
        case SlotEntry::NetworkCard: insertPanel(guard, position, 7, QStringLiteral("0")); break;
        default: break;
        }
        return;
    }
    switch (entry.m_uchKind) {
    case SlotEntry::DoubleLoop:
        // One double board becomes two panel rows: position 2 gives panels 3 and 4. An empty board
        // gets no row in this branch.
        insertPanel(guard, 2 * position - 1, 7, tr("回路板"));
        insertPanel(guard, 2 * position, 7, tr("回路板"));
        break;
    case SlotEntry::SingleLoop:
        // Written as the import reads a single-loop board back: a loop
        // board named "0" at the position whose first slot it is.
        insertPanel(guard, (slot + 1) / 2, 7, QStringLiteral("0"));
        break;
    case SlotEntry::NetworkCard:
        insertPanel(guard, entry.m_uchNumber, 8, tr("联网板"));
        break;
    default:
        break;
    }
}

bool CPanelExport::convert(const QMap<int, SlotEntry> &slotTable)
{
    const int n = m_nControllerId;
    // Refused before the transaction starts, so nothing has been touched.
    if (!CProjectSchema::isControllerId(n) || !m_db.isOpen())
        return false;
    CTransactionGuard guard(m_db, QStringLiteral("panel database of controller %1").arg(n));
    exec(guard, QStringLiteral("delete from DeviceInfo where ControllerId <> ?"), {n});
    if (!CProjectSchema::keepOnlyFormulaTablesOf(m_db, n))
        guard.fail(QStringLiteral("formula tables not renamed"));
    exec(guard, QStringLiteral("delete from KeyInfo where ControllerId <> ?"), {n});
    // These board rows must go before the slots are written below, because the new rows use types
    // 6 and 7 again and would be deleted with them.
    exec(guard, QStringLiteral("delete from PanelInfo where paneltype in (6, 106, 7, 77) or ControllerId <> ?"), {n});
    // Groups of other controllers go, except those sharing an id with one of
    // this controller's; a controller without groups keeps the table whole.
    exec(guard, QStringLiteral("delete from GroupInfo where GroupId not in "
                               "(select GroupId from GroupInfo where ControllerId = ?) "
                               "and exists (select 1 from GroupInfo where ControllerId = ?)"),
         {n, n});
    for (auto it = slotTable.cbegin(); it != slotTable.cend(); ++it) {
        // A board takes two slots and is written from the odd one: slots 1 and 2 give a single
        // call, for slot 1.
        if (it.key() % 2 != 0)
            writeBoardRows(guard, it.key(), it.value());
    }
    if (m_nProjectType == 240) {
        for (int panelType : {1, 4, 5})
            exec(guard, QStringLiteral("insert into panelinfo(controllerId, panelNo, panelType) values(?, 1, ?)"),
                 {n, panelType});
    } else {
        // The import does the reverse and stores panels of type 12 as 11. No controller condition
        // is needed, as the other controllers' panels are already deleted.
        exec(guard, QStringLiteral("update panelinfo set panelType = 12 where panelType = 11"));
    }
    return guard.commit();
}
