#include "CPanelImport.h"

#include "CProjectSchema.h"
#include "CTransactionGuard.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>

namespace {

const QStringList kDeviceColumns{"DevOneCode", "ZoneNo", "ZoneLocalNo", "DeviceType", "PASProperty",
                                 "Description", "PanelNo", "IsOnline", "config1", "config2",
                                 "config3", "config4", "loopid", "type"};
const QStringList kKeyColumns{"PanelNo", "keyno", "keyType", "ZoneNo", "KeyEventType", "DeviceNumber",
                              "EndZoneNo", "EndDeviceNumber", "DeviceType", "DeviceTypeName",
                              "Description", "Type", "LightColor"};
const QStringList kFormulaColumns{"id", "Type", "Level", "Description", "CanRestore"};
const QStringList kInItemColumns{"id", "FormulaId", "DevType", "State", "Zone0", "DevNum0",
                                 "Zone1", "DevNum1", "InIndex", "Sequence"};
const QStringList kOutItemColumns{"id", "FormulaId", "DevType", "State", "Zone0", "DevNum0",
                                  "Zone1", "DevNum1", "DelayTime", "Sequence"};

// Statements repeat once per row: each is prepared once per import, and a
// row binds its values straight from what was read.
class CPreparedStatements
{
public:
    CPreparedStatements(CTransactionGuard &guard, const QSqlDatabase &database)
        : m_guard(guard), m_database(database)
    {
    }

    QSqlQuery &prepared(const QString &statement)
    {
        auto it = m_queries.find(statement);
        if (it == m_queries.end()) {
            QSqlQuery query(m_database);
            query.prepare(statement);
            it = m_queries.insert(statement, query);
        }
        return *it;
    }

    bool run(QSqlQuery &query)
    {
        if (query.exec())
            return true;
        m_guard.fail(query.lastQuery() + QStringLiteral(": ") + query.lastError().text());
        return false;
    }

    bool exec(const QString &statement, const QVariantList &values)
    {
        QSqlQuery &query = prepared(statement);
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        return run(query);
    }

    void release() { m_queries.clear(); }

private:
    CTransactionGuard &m_guard;
    QSqlDatabase m_database;
    QHash<QString, QSqlQuery> m_queries;
};

QVariant flag(const QVariant &value)
{
    return value.toBool() ? 1 : 0;
}

} // namespace

CPanelImport::CPanelImport(int controllerId, int projectType)
    : m_nControllerId(controllerId), m_nProjectType(projectType)
{
}

bool CPanelImport::readTable(const QSqlDatabase &panel, const QString &table, const QStringList &columns,
                             QList<QVariantList> *rows, QString *problem) const
{
    const QSqlRecord layout = panel.record(table);
    if (layout.isEmpty()) {
        *problem = QStringLiteral("table %1 is missing").arg(table);
        return false;
    }
    for (const QString &column : columns) {
        if (!layout.contains(column)) {
            *problem = QStringLiteral("table %1 has no column %2").arg(table, column);
            return false;
        }
    }
    QSqlQuery query(panel);
    // Read once front to back: no row cache kept beside the copied records.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select %1 from %2 order by rowid").arg(columns.join(QLatin1Char(',')), table))) {
        *problem = QStringLiteral("table %1 cannot be read: %2").arg(table, query.lastError().text());
        return false;
    }
    // The values only: a record per row would copy every column's name and
    // type along with it.
    while (query.next()) {
        QVariantList values;
        values.reserve(columns.size());
        for (int column = 0; column < columns.size(); ++column)
            values << query.value(column);
        rows->append(values);
    }
    return true;
}

bool CPanelImport::read(const QSqlDatabase &panel, QString *problem)
{
    QSqlQuery probe(panel);
    if (!panel.isOpen() || !probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        *problem = QStringLiteral("not a readable SQLite database: ") + probe.lastError().text();
        return false;
    }
    // The KorSeries' formula items carry a step (and the outputs a
    // neighbour flag); the Orvx series' do not.
    const bool hasStep = panel.record(QStringLiteral("FormulaInItems")).contains(QStringLiteral("Step"));
    if (isOrvx() == hasStep && !panel.record(QStringLiteral("FormulaInItems")).isEmpty()) {
        *problem = QStringLiteral("panel database of the other controller series");
        return false;
    }
    const QStringList inColumns = isOrvx() ? kInItemColumns : kInItemColumns + QStringList{"Step"};
    const QStringList outColumns = isOrvx() ? kOutItemColumns : kOutItemColumns + QStringList{"Step", "Neighbor"};
    QList<QVariantList> panels;
    if (!readTable(panel, QStringLiteral("PanelInfo"), {"PanelNo", "PanelName", "panelType"}, &panels, problem)
        || !readTable(panel, QStringLiteral("DeviceInfo"), kDeviceColumns, &m_listDevices, problem)
        || !readTable(panel, QStringLiteral("KeyInfo"), kKeyColumns, &m_listKeys, problem)
        || !readTable(panel, QStringLiteral("FormulaInfo"), kFormulaColumns, &m_listFormulas, problem)
        || !readTable(panel, QStringLiteral("FormulaInItems"), inColumns, &m_listInItems, problem)
        || !readTable(panel, QStringLiteral("FormulaOutItems"), outColumns, &m_listOutItems, problem))
        return false;
    if (!numbersInRange(panels, m_listDevices, problem))
        return false;
    for (const QVariantList &row : qAsConst(panels))
        m_listPanels << PanelRow{row.value(0).toInt(), row.value(1).toString(), row.value(2).toInt()};
    if (!panelsOnce(problem))
        return false;
    planBoards();
    return true;
}

int CPanelImport::panelKind(int type) const
{
    // The KorSeries has no board of type 6: its rows plan nothing.
    const bool board = QList<int>{7, 8, 9, 10, 99}.contains(type) || (type == 6 && isOrvx());
    if (board)
        return 0;
    if (type == 12 && !isOrvx())
        return 1;
    if (type == (isOrvx() ? 3 : 4))
        return 2;
    return -1;
}

// Each board position, line-key panel and hand-key panel is planned with its
// own rows and copies of its devices: a repeated row would copy them again,
// so a file that repeats one is refused.
bool CPanelImport::panelsOnce(QString *problem) const
{
    QSet<QPair<int, int>> seen;
    for (const PanelRow &row : m_listPanels) {
        const int kind = panelKind(row.type);
        if (kind < 0)
            continue;
        if (seen.contains(qMakePair(kind, row.number))) {
            *problem = QStringLiteral("table PanelInfo, column PanelNo: %1 (panelType %2) is repeated")
                           .arg(row.number)
                           .arg(row.type);
            return false;
        }
        seen.insert(qMakePair(kind, row.number));
    }
    return true;
}

// The file comes from a controller: a board or loop number outside what a
// slot byte can hold would make the slot plan run away (or overflow), so
// every number that places a row is checked before any is used.
bool CPanelImport::numbersInRange(const QList<QVariantList> &panels, const QList<QVariantList> &devices,
                                  QString *problem)
{
    struct Check
    {
        const QList<QVariantList> &rows;
        QString table;
        QString column;
        int index;
        int lowest;
        int highest;
    };
    // Indexes into the columns read: PanelInfo's PanelNo and panelType,
    // DeviceInfo's loopid and type.
    const QList<Check> checks{
        {panels, QStringLiteral("PanelInfo"), QStringLiteral("PanelNo"), 0, 1, kHighestBoardNumber},
        {panels, QStringLiteral("PanelInfo"), QStringLiteral("panelType"), 2, 0, 255},
        {devices, QStringLiteral("DeviceInfo"), QStringLiteral("loopid"), 12, 0, 255},
        {devices, QStringLiteral("DeviceInfo"), QStringLiteral("type"), 13, 0, 255},
    };
    for (const Check &check : checks) {
        for (const QVariantList &row : check.rows) {
            bool isNumber = false;
            const qlonglong value = row.value(check.index).toLongLong(&isNumber);
            if (!isNumber || value < check.lowest || value > check.highest) {
                *problem = QStringLiteral("table %1, column %2: %3 is not a number from %4 to %5")
                               .arg(check.table, check.column, row.value(check.index).toString())
                               .arg(check.lowest)
                               .arg(check.highest);
                return false;
            }
        }
    }
    return true;
}

void CPanelImport::writeSlot(int slot, int kind, int node)
{
    SlotEntry entry;
    entry.m_uchControllerId = quint8(m_nControllerId);
    entry.m_uchKind = quint8(kind);
    entry.m_uchNumber = quint8(kind == SlotEntry::NetworkCard ? node : slot);
    if (slot % 2 != 0)
        entry.m_strText3 = QString::number(++m_nLoopCounter);
    m_mapSlots.insert(slot, entry);
    SlotRow row{slot, 6, 99};
    switch (kind) {
    case SlotEntry::DoubleLoop: row = SlotRow{slot, 6, 0}; break;
    case SlotEntry::SingleLoop: row = SlotRow{slot, 106, 0}; break;
    case SlotEntry::NetworkCard: row = SlotRow{slot, isOrvx() ? 77 : 7, node}; break;
    default: break;
    }
    // Two boards may plan the same slot (a network board fills the slots
    // before it): the later plan replaces the earlier, as in the slot table.
    for (SlotRow &planned : m_listSlotRows) {
        if (planned.slot == slot) {
            planned = row;
            return;
        }
    }
    m_listSlotRows << row;
}

void CPanelImport::copyDevices(int loopId, int type)
{
    // Boards of overlapping slots plan the same loop: its devices are copied once.
    const QPair<int, int> copy(loopId, type);
    if (!m_listDeviceCopies.contains(copy))
        m_listDeviceCopies << copy;
}

void CPanelImport::planBoards()
{
    const int loopBoard = isOrvx() ? 6 : 7;
    const int networkBoard = isOrvx() ? 7 : 8;
    int last = 0;
    for (const PanelRow &row : qAsConst(m_listPanels)) {
        // Board positions only; panels of keys and lines are written apart.
        if (!QList<int>{6, 7, 8, 9, 10, 99}.contains(row.type))
            continue;
        const int p = row.number;
        if (row.type == loopBoard) {
            if (row.name == QLatin1String("0")) {
                writeSlot(2 * p - 1, SlotEntry::SingleLoop);
                copyDevices(2 * p - 1, 0);
                writeSlot(2 * p, SlotEntry::Empty);
                last = 2 * p;
            } else if (isOrvx()) {
                for (int slot : {2 * p - 1, 2 * p}) {
                    writeSlot(slot, SlotEntry::DoubleLoop);
                    copyDevices(slot, 0);
                }
                last = 2 * p;
            } else if (p % 2 != 0) {
                for (int slot : {p, p + 1}) {
                    writeSlot(slot, SlotEntry::DoubleLoop);
                    copyDevices(slot, 0);
                }
                last = p + 1;
            }
        } else if (row.type == networkBoard) {
            if (isOrvx()) {
                const int node = p >= 3 && p <= 5 ? p - 2 : 0;
                writeSlot(2 * p - 1, SlotEntry::NetworkCard, node);
                copyDevices(node, 4);
                last = 2 * p;
            } else {
                while (last < 7) {
                    writeSlot(last + 1, SlotEntry::Empty);
                    writeSlot(last + 2, SlotEntry::Empty);
                    last += 2;
                }
                writeSlot(last + 1, SlotEntry::NetworkCard, p);
                copyDevices(p, 4);
                last += 2;
            }
            writeSlot(last, SlotEntry::Empty);
        } else if (row.type == 99 || (row.type != 6 && row.type != 7)) {
            writeSlot(2 * p - 1, SlotEntry::Empty);
            writeSlot(2 * p, SlotEntry::Empty);
            last = 2 * p;
        }
    }
    if (!isOrvx() && !m_mapSlots.isEmpty()) {
        while (lastSlot() < 12) {
            const int next = lastSlot() + 1;
            writeSlot(next, SlotEntry::Empty);
            writeSlot(next + 1, SlotEntry::Empty);
        }
    }
}

bool CPanelImport::write(const QSqlDatabase &project, QString *problem)
{
    const int n = m_nControllerId;
    const QStringList formulaTables = CProjectSchema::formulaTableNames(n);
    if (formulaTables.size() != 3) {
        *problem = QStringLiteral("%1 is not a controller number").arg(n);
        return false;
    }
    CTransactionGuard guard(project, QStringLiteral("import of controller %1").arg(n));
    CPreparedStatements statements(guard, project);
    for (const QString &statement : CProjectSchema::createFormulaTableStatements(n))
        guard.exec(statement);
    for (const char *table : {"DeviceInfo", "PanelInfo", "KeyInfo"})
        statements.exec(QStringLiteral("delete from %1 where ControllerId = ?").arg(QLatin1String(table)), {n});
    for (const QString &table : formulaTables)
        guard.exec(QStringLiteral("delete from %1").arg(table));

    const QString panelInsert = QStringLiteral(
        "insert into panelinfo(controllerId, panelNo, panelType, PanelName) values(?, ?, ?, ?)");
    for (const SlotRow &row : qAsConst(m_listSlotRows))
        statements.exec(panelInsert, {n, row.slot, row.panelType, row.panelName});
    const QString deviceInsert = QStringLiteral(
        "insert into DeviceInfo(controllerId, Loopid, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, "
        "Description, PanelNo, type, IsOnline, config1, config2, config3, config4) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The rows of each loop and kind, in file order: each copy reads only its own.
    QHash<QPair<int, int>, QVector<int>> devicesOf;
    for (int i = 0; i < m_listDevices.size(); ++i)
        devicesOf[qMakePair(m_listDevices.at(i).value(12).toInt(), m_listDevices.at(i).value(13).toInt())] << i;
    QSqlQuery &deviceQuery = statements.prepared(deviceInsert);
    const auto copy = [&](int loopId, int type) {
        for (int i : devicesOf.value(qMakePair(loopId, type))) {
            const QVariantList &row = m_listDevices.at(i);
            deviceQuery.bindValue(0, n);
            deviceQuery.bindValue(1, loopId);
            for (int column = 0; column < 7; ++column)
                deviceQuery.bindValue(2 + column, row.at(column));
            deviceQuery.bindValue(9, type);
            for (int column = 7; column < 12; ++column)
                deviceQuery.bindValue(3 + column, row.at(column));
            statements.run(deviceQuery);
        }
    };
    for (const auto &devices : qAsConst(m_listDeviceCopies))
        copy(devices.first, devices.second);
    if (!isOrvx()) {
        for (const PanelRow &row : qAsConst(m_listPanels)) {
            if (row.type != 12)
                continue;
            statements.exec(panelInsert, {n, row.number, 11, 0});
            copy(row.number, 1);
        }
    }
    const int handKey = isOrvx() ? 3 : 4;
    for (const PanelRow &row : qAsConst(m_listPanels)) {
        if (row.type == handKey)
            statements.exec(panelInsert, {n, row.number, handKey, 0});
    }

    const QString keyInsert = QStringLiteral("insert into KeyInfo(ControllerID, %1) values(?%2)")
                                  .arg(kKeyColumns.join(QLatin1Char(',')), QStringLiteral(", ?").repeated(kKeyColumns.size()));
    QSqlQuery &keyQuery = statements.prepared(keyInsert);
    for (const QVariantList &row : qAsConst(m_listKeys)) {
        keyQuery.bindValue(0, n);
        for (int column = 0; column < kKeyColumns.size(); ++column)
            keyQuery.bindValue(1 + column, row.at(column).toString());
        statements.run(keyQuery);
    }
    const QString formulaInsert = QStringLiteral(
        "insert or ignore into %1(id, ControllerID, Type, Level, Description, CanRestore) values(?, ?, ?, ?, ?, ?)")
                                      .arg(formulaTables.at(0));
    const QString inItemInsert = QStringLiteral(
        "insert or ignore into %1(id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, InIndex, Sequence, "
        "Step) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(formulaTables.at(1));
    const QString outItemInsert = QStringLiteral(
        "insert or ignore into %1(id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, DelayTime, Sequence, "
        "Step, Neighbor) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(formulaTables.at(2));
    QSqlQuery &formulaQuery = statements.prepared(formulaInsert);
    for (const QVariantList &row : qAsConst(m_listFormulas)) {
        formulaQuery.bindValue(0, row.at(0));
        formulaQuery.bindValue(1, n);
        for (int column = 1; column < 4; ++column)
            formulaQuery.bindValue(1 + column, row.at(column));
        formulaQuery.bindValue(5, flag(row.at(4)));
        statements.run(formulaQuery);
    }
    // The Orvx series' items have no step (nor neighbour flag): 0 is stored.
    const QVariant none(0);
    QSqlQuery &inQuery = statements.prepared(inItemInsert);
    for (const QVariantList &row : qAsConst(m_listInItems)) {
        for (int column = 0; column < kInItemColumns.size(); ++column)
            inQuery.bindValue(column, row.at(column));
        inQuery.bindValue(kInItemColumns.size(), isOrvx() ? none : row.at(kInItemColumns.size()));
        statements.run(inQuery);
    }
    QSqlQuery &outQuery = statements.prepared(outItemInsert);
    for (const QVariantList &row : qAsConst(m_listOutItems)) {
        for (int column = 0; column < kOutItemColumns.size(); ++column)
            outQuery.bindValue(column, row.at(column));
        outQuery.bindValue(kOutItemColumns.size(), isOrvx() ? none : row.at(kOutItemColumns.size()));
        outQuery.bindValue(kOutItemColumns.size() + 1, isOrvx() ? none : flag(row.at(kOutItemColumns.size() + 1)));
        statements.run(outQuery);
    }
    statements.release();
    if (guard.commit())
        return true;
    *problem = QStringLiteral("the project database refused the import");
    return false;
}
