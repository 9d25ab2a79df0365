#include "CPanelImport.h"

#include "CAttachedPanel.h"
#include "CImportBound.h"
#include "CPreparedStatements.h"
#include "CProjectSchema.h"
#include "CTransactionGuard.h"

#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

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

// A loop or type cell as the device copy reads it in SQL: a real rounds half
// up, as Qt reads it; any other value is read as a leading integer.  The
// check refuses a cell that Qt reads otherwise.
QString numberOf(const QString &column)
{
    return QStringLiteral("(case typeof(%1) when 'real' then cast(%1 + 0.5 as integer) else cast(%1 as integer) end)")
        .arg(column);
}

// A flag as QVariant::toBool reads the cell: 0 for null, zero, an empty
// text, "0" and "false" in any case; 1 otherwise.
QString flagOf(const QString &column)
{
    return QStringLiteral("(case typeof(%1) when 'null' then 0 when 'integer' then %1 <> 0 when 'real' then %1 <> 0 "
                          "else lower(cast(%1 as text)) not in ('', '0', 'false') end)")
        .arg(column);
}

} // namespace

CPanelImport::CPanelImport(int controllerId, int projectType)
    : m_nControllerId(controllerId), m_nProjectType(projectType), m_nStepBudget(CImportBound::kDefaultBudget)
{
}

const QStringList &CPanelImport::panelTableNames()
{
    static const QStringList names{"PanelInfo",   "DeviceInfo",     "KeyInfo",
                                   "FormulaInfo", "FormulaInItems", "FormulaOutItems"};
    return names;
}

bool CPanelImport::plainTables(const QSqlDatabase &database, const QString &schema, QString *problem)
{
    // The schema name is this class's own ("main" or "panel"), never the
    // file's.  SQLite's own list of the schema's tables says what each is,
    // whatever the text of its statement looks like.
    QSqlQuery query(database);
    query.setForwardOnly(true);
    const bool prepared = query.prepare(
        QStringLiteral("select type from pragma_table_list where schema = '%1' and name = ? collate nocase").arg(schema));
    for (const QString &table : panelTableNames()) {
        query.addBindValue(table);
        if (!prepared || !query.exec()) {
            qWarning().noquote() << "panel database schema cannot be read:" << query.lastError().text();
            *problem = tr("不是可读的 SQLite 数据库");
            return false;
        }
        int objects = 0;
        bool plain = true;
        while (query.next()) {
            ++objects;
            plain = plain && query.value(0).toString() == QLatin1String("table");
        }
        // A missing table is named by the column check that follows.
        if (objects > 1 || !plain) {
            *problem = tr("表 %1 不是普通的表").arg(table);
            return false;
        }
    }
    return true;
}

bool CPanelImport::noComputedColumns(const QSqlDatabase &database, const QString &schema, QString *problem)
{
    // Hidden 2 and 3 are the generated columns of an ordinary table.
    QSqlQuery query(database);
    query.setForwardOnly(true);
    const bool prepared = query.prepare(
        QStringLiteral("select count(*) from pragma_table_xinfo(?, '%1') where hidden in (2, 3)").arg(schema));
    for (const QString &table : panelTableNames()) {
        query.addBindValue(table);
        if (!prepared || !query.exec() || !query.next()) {
            qWarning().noquote() << "panel table" << table << "cannot be read:" << query.lastError().text();
            *problem = tr("表 %1 无法读取").arg(table);
            return false;
        }
        if (query.value(0).toInt() > 0) {
            *problem = tr("表 %1 含有计算列").arg(table);
            return false;
        }
    }
    return true;
}

bool CPanelImport::withinSize(const QSqlDatabase &database, const QString &schema, QString *problem)
{
    qint64 bytes = 1;
    for (const char *pragma : {"page_count", "page_size"}) {
        QSqlQuery query(database);
        if (!query.exec(QStringLiteral("pragma %1.%2").arg(schema, QLatin1String(pragma))) || !query.next()) {
            qWarning().noquote() << "panel database size cannot be read:" << query.lastError().text();
            *problem = tr("不是可读的 SQLite 数据库");
            return false;
        }
        bytes *= query.value(0).toLongLong();
    }
    if (bytes > kMostFileBytes) {
        *problem = tr("控制器数据库大于 %1 MB").arg(kMostFileBytes / (1024 * 1024));
        return false;
    }
    return true;
}

bool CPanelImport::boundedTables(const QSqlDatabase &database, const QString &schema, QMap<QString, qint64> *counts,
                                 QString *problem) const
{
    return withinSize(database, schema, problem) && plainTables(database, schema, problem)
           && noComputedColumns(database, schema, problem) && countRows(database, schema, counts, problem);
}

bool CPanelImport::countRows(const QSqlDatabase &database, const QString &schema, QMap<QString, qint64> *counts,
                             QString *problem) const
{
    QSqlQuery present(database);
    present.prepare(QStringLiteral("select 1 from pragma_table_list where schema = '%1' and name = ? collate nocase")
                        .arg(schema));
    for (const QString &table : panelTableNames()) {
        // A missing table is named by the column check that follows.
        present.addBindValue(table);
        if (present.exec() && !present.next()) {
            counts->insert(table, 0);
            continue;
        }
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select count(*) from %1.%2").arg(schema, table)) || !query.next()) {
            qWarning().noquote() << "panel table" << table << "cannot be read:" << query.lastError().text();
            *problem = tr("表 %1 无法读取").arg(table);
            return false;
        }
        const qint64 rows = query.value(0).toLongLong();
        if (rows > kMostRows) {
            *problem = tr("表 %1 的行数超过 %2").arg(table).arg(kMostRows);
            return false;
        }
        counts->insert(table, rows);
    }
    return true;
}

bool CPanelImport::readTable(const QSqlDatabase &panel, const QString &table, const QStringList &columns,
                             QList<QVariantList> *rows, QString *problem, const QString &select)
{
    const QSqlRecord layout = panel.record(table);
    if (layout.isEmpty()) {
        *problem = tr("缺少表 %1").arg(table);
        return false;
    }
    for (const QString &column : columns) {
        if (!layout.contains(column)) {
            *problem = tr("表 %1 缺少列 %2").arg(table, column);
            return false;
        }
    }
    QSqlQuery query(panel);
    // Read once front to back: no row cache kept beside the copied records.
    query.setForwardOnly(true);
    const QString statement = select.isEmpty()
        ? QStringLiteral("select %1 from %2 order by rowid").arg(columns.join(QLatin1Char(',')), table)
        : select;
    bool read = query.exec(statement);
    // The values only: a record per row would copy every column's name and
    // type along with it.
    while (read && query.next()) {
        QVariantList values;
        values.reserve(query.record().count());
        for (int column = 0; column < query.record().count(); ++column)
            values << query.value(column);
        rows->append(values);
    }
    // A damaged page ends the rows early: that is an error, not the end.
    read = read && !query.lastError().isValid();
    if (!read) {
        qWarning().noquote() << "panel table" << table << "cannot be read:" << query.lastError().text();
        *problem = tr("表 %1 无法读取").arg(table);
    }
    return read;
}

bool CPanelImport::read(const QSqlDatabase &panel, QString *problem)
{
    QSqlQuery probe(panel);
    if (!panel.isOpen() || !probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        qWarning().noquote() << "panel database cannot be read:" << probe.lastError().text();
        *problem = tr("不是可读的 SQLite 数据库");
        return false;
    }
    m_strPanelPath = panel.databaseName();
    // Nothing of the file's schema may call a function with side effects.
    probe.exec(QStringLiteral("pragma trusted_schema = off"));
    probe.finish();
    const CImportBound bound(panel, m_nStepBudget, m_pDialogParent, m_bWithDialog);
    if (readChecked(panel, problem))
        return true;
    if (bound.stop() != CImportBound::NotStopped)
        *problem = bound.problem();
    return false;
}

bool CPanelImport::readChecked(const QSqlDatabase &panel, QString *problem)
{
    // The cheap checks first: nothing is read row by row before the file's
    // size, its tables' kinds and their row counts are known to be bounded.
    m_mapRowCounts.clear();
    if (!boundedTables(panel, QStringLiteral("main"), &m_mapRowCounts, problem))
        return false;
    // The KorSeries' formula items carry a step (and the outputs a
    // neighbour flag); the Orvx series' do not.
    const bool hasStep = panel.record(QStringLiteral("FormulaInItems")).contains(QStringLiteral("Step"));
    if (isOrvx() == hasStep && !panel.record(QStringLiteral("FormulaInItems")).isEmpty()) {
        *problem = tr("这是另一系列控制器的数据库");
        return false;
    }
    const QStringList inColumns = isOrvx() ? kInItemColumns : kInItemColumns + QStringList{"Step"};
    const QStringList outColumns = isOrvx() ? kOutItemColumns : kOutItemColumns + QStringList{"Step", "Neighbor"};
    // Only the panels are read whole: write() copies the other tables inside
    // SQLite.  Their selects are still prepared here, so a table that
    // cannot be read is named before anything is written.
    const auto layoutOnly = [](const QStringList &columns, const char *table) {
        return QStringLiteral("select %1 from %2 order by rowid limit 0")
            .arg(columns.join(QLatin1Char(',')), QLatin1String(table));
    };
    // The device cells that are not plain numbers of a byte, with what the
    // copy's SQL reads of them, for the range check.
    const QString oddDevices = QStringLiteral(
        "select loopid, type, %1, %2 from DeviceInfo where not (typeof(loopid) = 'integer' and loopid between 0 "
        "and 255 and typeof(type) = 'integer' and type between 0 and 255) order by rowid")
                                   .arg(numberOf(QStringLiteral("loopid")), numberOf(QStringLiteral("type")));
    // Every key row when any key cell is a real or a blob, else none.
    QStringList oddKey;
    for (const QString &column : kKeyColumns)
        oddKey << QStringLiteral("typeof(%1) in ('real', 'blob')").arg(column);
    const QString keysAsText = QStringLiteral("select %1 from KeyInfo where exists (select 1 from KeyInfo where %2) "
                                              "order by rowid")
                                   .arg(kKeyColumns.join(QLatin1Char(',')), oddKey.join(QStringLiteral(" or ")));
    QList<QVariantList> panels;
    QList<QVariantList> devices;
    QList<QVariantList> none;
    if (!readTable(panel, QStringLiteral("PanelInfo"), {"PanelNo", "PanelName", "panelType"}, &panels, problem)
        || !readTable(panel, QStringLiteral("DeviceInfo"), kDeviceColumns, &devices, problem, oddDevices)
        || !readTable(panel, QStringLiteral("KeyInfo"), kKeyColumns, &m_listKeys, problem, keysAsText)
        || !readTable(panel, QStringLiteral("FormulaInfo"), kFormulaColumns, &none, problem,
                      layoutOnly(kFormulaColumns, "FormulaInfo"))
        || !readTable(panel, QStringLiteral("FormulaInItems"), inColumns, &none, problem,
                      layoutOnly(inColumns, "FormulaInItems"))
        || !readTable(panel, QStringLiteral("FormulaOutItems"), outColumns, &none, problem,
                      layoutOnly(outColumns, "FormulaOutItems")))
        return false;
    m_bPlainDeviceNumbers = devices.isEmpty();
    if (!numbersInRange(panels, devices, problem))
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
            *problem = tr("表 PanelInfo 列 PanelNo: %1 (panelType %2) 重复")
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
// every number that places a row is checked before any is used.  The device
// rows given are the ones whose loop or type cell is not a plain number of a
// byte, each followed by what the copy's SQL reads of the two cells: a cell
// that SQL reads otherwise than Qt (a number padded with a non-ASCII space,
// say) is refused too, so the copy places every row where the check did.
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
        int sqlIndex;
    };
    // Indexes into the columns read: PanelInfo's PanelNo and panelType,
    // DeviceInfo's loopid and type.
    const QList<Check> checks{
        {panels, QStringLiteral("PanelInfo"), QStringLiteral("PanelNo"), 0, 1, kHighestBoardNumber, -1},
        {panels, QStringLiteral("PanelInfo"), QStringLiteral("panelType"), 2, 0, 255, -1},
        {devices, QStringLiteral("DeviceInfo"), QStringLiteral("loopid"), 0, 0, 255, 2},
        {devices, QStringLiteral("DeviceInfo"), QStringLiteral("type"), 1, 0, 255, 3},
    };
    for (const Check &check : checks) {
        for (const QVariantList &row : check.rows) {
            bool isNumber = false;
            const qlonglong value = row.value(check.index).toLongLong(&isNumber);
            const bool readAlike = check.sqlIndex < 0 || row.value(check.sqlIndex).toLongLong() == value;
            if (!isNumber || !readAlike || value < check.lowest || value > check.highest) {
                *problem = tr("表 %1 列 %2: %3 不是 %4 到 %5 之间的数")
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
    const QStringList formulaTables = CProjectSchema::formulaTableNames(m_nControllerId);
    if (formulaTables.size() != 3) {
        *problem = tr("%1 不是控制器号").arg(m_nControllerId);
        return false;
    }
    // Attached before the transaction begins and detached after it ends, on
    // every way out: the objects below go in the reverse order.
    const CAttachedPanel panel(project, m_strPanelPath);
    if (!panel.isAttached()) {
        *problem = panel.problem();
        return false;
    }
    // The file may have changed since read(): what is copied must still be
    // the plain tables that were checked, with the rows counted then.
    const CImportBound bound(project, m_nStepBudget);
    if (writeChecked(project, formulaTables, problem))
        return true;
    if (bound.stop() != CImportBound::NotStopped)
        *problem = bound.problem();
    return false;
}

bool CPanelImport::writeChecked(const QSqlDatabase &project, const QStringList &formulaTables, QString *problem)
{
    const int n = m_nControllerId;
    QMap<QString, qint64> counts;
    if (!boundedTables(project, QStringLiteral("panel"), &counts, problem))
        return false;
    if (counts != m_mapRowCounts) {
        *problem = tr("控制器数据库在读取之后已改变");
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

    writePanelRows(statements);
    writeDevices(statements);
    writeKeys(statements);
    writeFormulas(statements, formulaTables);
    statements.release();
    if (guard.commit())
        return true;
    if (!statements.failure().isEmpty())
        qWarning().noquote() << "import of controller" << n << "stopped:" << statements.failure();
    *problem = tr("工程数据库未能写入导入的数据");
    return false;
}

void CPanelImport::writePanelRows(CPreparedStatements &statements) const
{
    const int n = m_nControllerId;
    const QString panelInsert = QStringLiteral(
        "insert into panelinfo(controllerId, panelNo, panelType, PanelName) values(?, ?, ?, ?)");
    for (const SlotRow &row : qAsConst(m_listSlotRows))
        statements.exec(panelInsert, {n, row.slot, row.panelType, row.panelName});
    if (!isOrvx()) {
        for (const PanelRow &row : qAsConst(m_listPanels)) {
            if (row.type == 12)
                statements.exec(panelInsert, {n, row.number, 11, 0});
        }
    }
    const int handKey = isOrvx() ? 3 : 4;
    for (const PanelRow &row : qAsConst(m_listPanels)) {
        if (row.type == handKey)
            statements.exec(panelInsert, {n, row.number, handKey, 0});
    }
}

// Each planned loop is one insert ... select of its devices in file order;
// the loops in plan order.  When every loop and type cell is a plain number
// the cells are compared as they are, else as numberOf() reads them.
void CPanelImport::writeDevices(CPreparedStatements &statements) const
{
    QList<QPair<int, int>> copies = m_listDeviceCopies;
    if (!isOrvx()) {
        for (const PanelRow &row : qAsConst(m_listPanels)) {
            if (row.type == 12)
                copies << qMakePair(row.number, 1);
        }
    }
    const QString loop = QStringLiteral("d.loopid");
    const QString type = QStringLiteral("d.type");
    const QString copy = QStringLiteral(
        "insert into DeviceInfo(controllerId, Loopid, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, "
        "Description, PanelNo, type, IsOnline, config1, config2, config3, config4) "
        "select ?, ?, d.DevOneCode, d.ZoneNo, d.ZoneLocalNo, d.DeviceType, d.PASProperty, d.Description, "
        "d.PanelNo, ?, d.IsOnline, d.config1, d.config2, d.config3, d.config4 "
        "from panel.DeviceInfo d where %1 = ? and %2 = ? order by d.rowid limit ?")
                             .arg(m_bPlainDeviceNumbers ? loop : numberOf(loop),
                                  m_bPlainDeviceNumbers ? type : numberOf(type));
    for (const auto &devices : qAsConst(copies))
        statements.exec(copy, {m_nControllerId, devices.first, devices.second, devices.first, devices.second,
                               plannedRows("DeviceInfo")});
}

void CPanelImport::writeKeys(CPreparedStatements &statements) const
{
    const int n = m_nControllerId;
    const QString columns = kKeyColumns.join(QLatin1Char(','));
    // No key row was read: every key cell is plain, so SQL copies them as
    // Qt would read them.
    if (m_listKeys.isEmpty()) {
        statements.exec(QStringLiteral("insert into KeyInfo(ControllerID, %1) select ?, %1 from panel.KeyInfo "
                                       "order by rowid limit ?").arg(columns),
                        {n, plannedRows("KeyInfo")});
        return;
    }
    QSqlQuery &keyQuery = statements.prepared(QStringLiteral("insert into KeyInfo(ControllerID, %1) values(?%2)")
                                                  .arg(columns, QStringLiteral(", ?").repeated(kKeyColumns.size())));
    for (const QVariantList &row : qAsConst(m_listKeys)) {
        keyQuery.bindValue(0, n);
        for (int column = 0; column < kKeyColumns.size(); ++column)
            keyQuery.bindValue(1 + column, row.at(column).toString());
        statements.run(keyQuery);
    }
}

// The formula and item numbers are kept as the file gives them, so that the
// items still point to their formulas; a repeated number keeps its first row.
void CPanelImport::writeFormulas(CPreparedStatements &statements, const QStringList &tables) const
{
    // The Orvx series' items have no step (nor neighbour flag): 0 is stored.
    const QString step = isOrvx() ? QStringLiteral("0") : QStringLiteral("Step");
    const QString neighbour = isOrvx() ? QStringLiteral("0") : flagOf(QStringLiteral("Neighbor"));
    statements.exec(QStringLiteral("insert or ignore into %1(id, ControllerID, Type, Level, Description, CanRestore) "
                                   "select id, ?, Type, Level, Description, %2 from panel.FormulaInfo order by rowid "
                                   "limit ?")
                        .arg(tables.at(0), flagOf(QStringLiteral("CanRestore"))),
                    {m_nControllerId, plannedRows("FormulaInfo")});
    statements.exec(QStringLiteral("insert or ignore into %1(id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, "
                                   "DevNum1, InIndex, Sequence, Step) select %2, %3 from panel.FormulaInItems "
                                   "order by rowid limit ?")
                        .arg(tables.at(1), kInItemColumns.join(QLatin1Char(',')), step),
                    {plannedRows("FormulaInItems")});
    statements.exec(QStringLiteral("insert or ignore into %1(id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, "
                                   "DevNum1, DelayTime, Sequence, Step, Neighbor) select %2, %3, %4 "
                                   "from panel.FormulaOutItems order by rowid limit ?")
                        .arg(tables.at(2), kOutItemColumns.join(QLatin1Char(',')), step, neighbour),
                    {plannedRows("FormulaOutItems")});
}
