// Time to import one controller from a panel database of 8 loops x 242
// devices with 500 formulas, a line-key panel with its devices, a hand-key
// panel with its keys and a few devices on no board (checks, deletes, board
// rows, devices, keys and formula tables in one transaction) next to two
// baselines in the same run,
// rounds interleaved: the same rows read and inserted through prepared
// statements in one transaction (the equivalent work), and a bare SQLite
// `insert ... select` copy between the same two files (the floor).  Every
// connection runs with synchronous=off: the commit's disk sync, the same on
// each side, swamped the figures on a busy disk, so they compare code.
// Checked (the bench fails otherwise): every table the import writes
// (PanelInfo, DeviceInfo, KeyInfo and the three formula tables) holds, row
// for row, what both baselines leave there, and as many rows as the panel
// file's boards, panels and keys call for; a full run also fails when a
// ratio misses its target.
// --quick: 2 loops x 20 devices, 20 formulas, one round.  --scale N: the
// panel database imported into N controllers of the project, one after the
// other (one file is one controller's: its loops, panels and formulas are at
// a controller's bounds already); each baseline does the same N times, one
// transaction a controller.  The targets are ratios, the same at every scale.

#include "BenchChecks.h"
#include "BenchRun.h"
#include "CConfig.h"
#include "QProject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The inputs: the full run's, then the quick run's.
struct Sizes
{
    BenchRun run;
    // The project's controllers the file is imported into, one after the other.
    int controllers = run.scaled(1, 1);
    int loops = run.fixed(8, 2);
    int devicesPerLoop = run.fixed(242, 20);
    int formulas = run.fixed(500, 20);
    int rounds = run.fixed(7, 1);
};
// Set by main from its command line.
Sizes size;

// The panels beside the loop boards: a line-key panel (its devices are the
// loop of its number, type 1) and a hand-key panel (its keys).
const int kLineKeyPanel = 1;
const int kLineKeyDevices = 16;
const int kHandKeyPanel = 2;
const int kKeys = 64;
// Devices on a loop no board holds: the import leaves them in the file.
const int kStrayDevices = 10;
// A KorSeries controller's board positions fill twelve slots.
const int kSlots = 12;

// One row the import must write into PanelInfo.
struct PanelRow
{
    int number;
    int type;
    int name;
};

// The board rows of the file's plan: a double loop board at every odd board
// position takes two slots (type 6, name 0), the slots after them up to the
// twelfth stay empty (name 99); the line-key panel is stored as type 11 and
// the hand-key panel as itself.
QList<PanelRow> plannedPanelRows()
{
    QList<PanelRow> rows;
    for (int slot = 1; slot <= kSlots; ++slot)
        rows.append({slot, 6, slot <= size.loops ? 0 : 99});
    rows.append({kLineKeyPanel, 11, 0});
    rows.append({kHandKeyPanel, 4, 0});
    return rows;
}

// The devices the plan copies: every loop of a board, and the line-key
// panel's.
const QString kCopiedDevices = QStringLiteral("(type = 0 and LoopId between 1 and %1) or (type = 1 and LoopId = %2)");

// The tables the import and the baselines write, and the columns compared
// (%1: the controller).
const QStringList kTables{"PanelInfo", "DeviceInfo", "KeyInfo", "FormulaInfo", "FormulaInItems", "FormulaOutItems"};
const QStringList kCompared{
    QStringLiteral("select PanelNo, PanelType, PanelName from PanelInfo where ControllerID = %1 order by PanelNo, PanelType"),
    QStringLiteral("select LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, Description, PanelNo, type, "
                   "IsOnline, Config1, Config2, Config3, Config4 from DeviceInfo where ControllerID = %1 "
                   "order by LoopId, type, DevOneCode"),
    QStringLiteral("select PanelNo, KeyNo, KeyType, ZoneNo, KeyEventType, DeviceNumber, EndZoneNo, EndDeviceNumber, DeviceType, "
                   "DeviceTypeName, Description, Type, LightColor from KeyInfo where ControllerID = %1 order by PanelNo, KeyNo"),
    QStringLiteral("select Id, ControllerId, Type, Level, Description, CanRestore from FormulaInfo_%1 order by Id"),
    QStringLiteral("select Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, InIndex, Sequence, Step "
                   "from FormulaInItems_%1 order by Id"),
    QStringLiteral("select Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, DelayTime, Sequence, Step, Neighbor "
                   "from FormulaOutItems_%1 order by Id"),
};

void exec(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        std::printf("fixture statement failed: %s\n", qPrintable(statement));
}

void writePanelDatabase(const QString &path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        exec(query, QStringLiteral("create table PanelInfo (id integer primary key, PanelNo integer, PanelType integer, PanelName text)"));
        exec(query, QStringLiteral("create table DeviceInfo (DevOneCode integer, LoopId integer, ZoneNo text, ZoneLocalNo integer, "
                                   "DeviceType integer, type integer, PanelNo text, IsOnline integer, Description text, "
                                   "PASProperty integer, Config1 integer, Config2 integer, Config3 integer, Config4 integer)"));
        exec(query, QStringLiteral("create table KeyInfo (PanelNo integer, KeyNo integer, KeyType integer, ZoneNo text, "
                                   "KeyEventType integer, DeviceNumber text, EndZoneNo text, EndDeviceNumber text, "
                                   "DeviceType integer, DeviceTypeName text, Description text, Type integer, LightColor integer)"));
        exec(query, QStringLiteral("create table FormulaInfo (id integer, Type integer, Level integer, Description text, CanRestore boolean)"));
        exec(query, QStringLiteral("create table FormulaInItems (id integer, FormulaId integer, DevType integer, State integer, Zone0 text, "
                                   "DevNum0 text, Zone1 text, DevNum1 text, InIndex integer, Sequence integer, Step integer)"));
        exec(query, QStringLiteral("create table FormulaOutItems (id integer, FormulaId integer, DevType integer, State integer, Zone0 text, "
                                   "DevNum0 text, Zone1 text, DevNum1 text, DelayTime integer, Sequence integer, Step integer, Neighbor boolean)"));
        db.transaction();
        for (int board = 1; board <= size.loops; board += 2)
            exec(query, QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (%1, 7, '1')").arg(board));
        exec(query, QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (%1, 12, 'lines')").arg(kLineKeyPanel));
        exec(query, QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (%1, 4, 'keys')").arg(kHandKeyPanel));
        query.prepare(QStringLiteral("insert into DeviceInfo values (?, ?, '000001', ?, ?, ?, '0', 1, ?, 0, 0, 0, 1, 135)"));
        const auto addDevice = [&query](int loop, int device, int type) {
            query.addBindValue(device);
            query.addBindValue(loop);
            query.addBindValue(device % 60);
            query.addBindValue(type == 1 ? 61 : 23);
            query.addBindValue(type);
            query.addBindValue(QStringLiteral("设备%1-%2").arg(loop).arg(device));
            query.exec();
        };
        for (int loop = 1; loop <= size.loops; ++loop) {
            for (int device = 1; device <= size.devicesPerLoop; ++device)
                addDevice(loop, device, 0);
        }
        for (int device = 1; device <= kLineKeyDevices; ++device)
            addDevice(kLineKeyPanel, device, 1);
        for (int device = 1; device <= kStrayDevices; ++device)
            addDevice(size.loops + 3, device, 0);
        query.prepare(QStringLiteral("insert into KeyInfo values (?, ?, ?, '000002', ?, ?, '000003', ?, 31, '31-Sounder', ?, 0, ?)"));
        for (int key = 1; key <= kKeys; ++key) {
            query.addBindValue(kHandKeyPanel);
            query.addBindValue(key);
            query.addBindValue(key % 3);
            query.addBindValue(key % 5);
            query.addBindValue(QStringLiteral("%1").arg(key, 3, 10, QLatin1Char('0')));
            query.addBindValue(QStringLiteral("%1").arg(key + 100, 3, 10, QLatin1Char('0')));
            query.addBindValue(QStringLiteral("键%1").arg(key));
            query.addBindValue(key % 4);
            query.exec();
        }
        for (int f = 1; f <= size.formulas; ++f) {
            exec(query, QStringLiteral("insert into FormulaInfo values (%1, 1, 1, 'formula', 1)").arg(f));
            exec(query, QStringLiteral("insert into FormulaInItems values (%1, %1, 23, 1, '000001', '01', '000001', '02', 0, 1, 0)").arg(f));
            exec(query, QStringLiteral("insert into FormulaOutItems values (%1, %1, 31, 1, '000002', '01', '', '', 5, 1, 0, 0)").arg(f));
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// The rows the compared statements give, one text per table, each row after
// its controller.
QStringList projectRows(const QSqlDatabase &db)
{
    QStringList tables;
    QSqlQuery query(db);
    for (const QString &statement : kCompared) {
        QStringList rows;
        for (int controller = 1; controller <= size.controllers; ++controller) {
            query.setForwardOnly(true);
            if (!query.exec(statement.arg(controller)))
                rows << QStringLiteral("cannot read: ") + statement.arg(controller);
            while (query.next()) {
                QStringList fields{QString::number(controller)};
                for (int i = 0; i < query.record().count(); ++i)
                    fields << query.value(i).toString();
                rows << fields.join(QLatin1Char('|'));
            }
        }
        tables << rows.join(QLatin1Char('\n'));
    }
    return tables;
}

// The project opened for a bare copy, its writes not waited for on disk.
QSqlDatabase openBare(const QString &project)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(project);
    db.open();
    QSqlQuery query(db);
    exec(query, QStringLiteral("pragma synchronous=off"));
    return db;
}

// The controller's rows gone from the project before a bare copy refills them.
void clearController(QSqlQuery &query, int controller)
{
    for (const char *statement : {"delete from DeviceInfo where ControllerID = %1", "delete from PanelInfo where ControllerID = %1",
                                  "delete from KeyInfo where ControllerID = %1", "delete from FormulaInfo_%1",
                                  "delete from FormulaInItems_%1", "delete from FormulaOutItems_%1"})
        exec(query, QString::fromLatin1(statement).arg(controller));
}

// The project's rows after a bare copy; its connection closed and removed.
QStringList closeBare()
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bare"));
        rows = projectRows(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return rows;
}

// The same rows copied by plain SQL between the two files, one transaction a
// controller: the floor any import of them stands on.
void bareCopy(QSqlDatabase &db, QSqlQuery &query, int controller)
{
    const QString c = QString::number(controller);
    db.transaction();
    clearController(query, controller);
    QStringList planned;
    for (const PanelRow &row : plannedPanelRows())
        planned << QStringLiteral("(%1, %2, %3, %4)").arg(c).arg(row.number).arg(row.type).arg(row.name);
    exec(query, QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values ")
                    + planned.join(QLatin1Char(',')));
    exec(query, QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, "
                               "PASProperty, Description, PanelNo, type, IsOnline, Config1, Config2, Config3, Config4) "
                               "select %1, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, Description, "
                               "PanelNo, type, IsOnline, Config1, Config2, Config3, Config4 from panel.DeviceInfo where ")
                    .arg(c)
                    + kCopiedDevices.arg(size.loops).arg(kLineKeyPanel));
    exec(query, QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, KeyNo, KeyType, ZoneNo, KeyEventType, "
                               "DeviceNumber, EndZoneNo, EndDeviceNumber, DeviceType, DeviceTypeName, Description, Type, "
                               "LightColor) select %1, PanelNo, KeyNo, KeyType, ZoneNo, KeyEventType, DeviceNumber, "
                               "EndZoneNo, EndDeviceNumber, DeviceType, DeviceTypeName, Description, Type, LightColor "
                               "from panel.KeyInfo").arg(c));
    exec(query, QStringLiteral("insert or ignore into FormulaInfo_%1 (Id, ControllerId, Type, Level, Description, CanRestore) "
                               "select id, %1, Type, Level, Description, CanRestore from panel.FormulaInfo").arg(c));
    exec(query, QStringLiteral("insert or ignore into FormulaInItems_%1 (Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, "
                               "DevNum1, InIndex, Sequence, Step) select * from panel.FormulaInItems").arg(c));
    exec(query, QStringLiteral("insert or ignore into FormulaOutItems_%1 (Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, "
                               "DevNum1, DelayTime, Sequence, Step, Neighbor) select * from panel.FormulaOutItems").arg(c));
    db.commit();
}

double bareCopyMs(const QString &panel, const QString &project, QStringList *rows)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = openBare(project);
        QSqlQuery query(db);
        exec(query, QStringLiteral("attach database '%1' as panel").arg(panel));
        for (int controller = 1; controller <= size.controllers; ++controller)
            bareCopy(db, query, controller);
        exec(query, QStringLiteral("detach database panel"));
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *rows = closeBare();
    return ms;
}

// Copies a table's rows through a prepared insert: every value read and bound.
void copyRows(const QSqlDatabase &panel, const QString &select, QSqlQuery &insert, int leading)
{
    QSqlQuery read(panel);
    read.setForwardOnly(true);
    if (!read.exec(select))
        std::printf("bare read failed: %s\n", qPrintable(select));
    const int columns = read.record().count();
    while (read.next()) {
        for (int i = 0; i < columns; ++i)
            insert.bindValue(leading + i, read.value(i));
        if (!insert.exec())
            std::printf("bare insert failed: %s\n", qPrintable(insert.lastQuery()));
    }
}

// The controller's rows read from the panel database and inserted through
// prepared statements in one transaction: the import's work without its
// checks and plan.
void barePrepared(const QSqlDatabase &source, QSqlDatabase &db, int controller)
{
    const QString c = QString::number(controller);
    QSqlQuery query(db);
    db.transaction();
    clearController(query, controller);
    QSqlQuery insert(db);
    // The board rows are the bench's own plan of the file's boards.
    insert.prepare(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (%1, ?, ?, ?)").arg(c));
    for (const PanelRow &row : plannedPanelRows()) {
        insert.bindValue(0, row.number);
        insert.bindValue(1, row.type);
        insert.bindValue(2, row.name);
        if (!insert.exec())
            std::printf("bare insert failed: %s\n", qPrintable(insert.lastQuery()));
    }
    insert.prepare(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, "
                                  "PASProperty, Description, PanelNo, type, IsOnline, Config1, Config2, Config3, Config4) "
                                  "values (%1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(c));
    copyRows(source, QStringLiteral("select LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, Description, "
                                    "PanelNo, type, IsOnline, Config1, Config2, Config3, Config4 from DeviceInfo where ")
                         + kCopiedDevices.arg(size.loops).arg(kLineKeyPanel),
             insert, 0);
    insert.prepare(QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, KeyNo, KeyType, ZoneNo, KeyEventType, "
                                  "DeviceNumber, EndZoneNo, EndDeviceNumber, DeviceType, DeviceTypeName, Description, Type, "
                                  "LightColor) values (%1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(c));
    copyRows(source, QStringLiteral("select PanelNo, KeyNo, KeyType, ZoneNo, KeyEventType, DeviceNumber, EndZoneNo, "
                                    "EndDeviceNumber, DeviceType, DeviceTypeName, Description, Type, LightColor from KeyInfo"),
             insert, 0);
    insert.prepare(QStringLiteral("insert or ignore into FormulaInfo_%1 (Id, ControllerId, Type, Level, Description, CanRestore) "
                                  "values (?, %1, ?, ?, ?, ?)").arg(c));
    copyRows(source, QStringLiteral("select id, Type, Level, Description, CanRestore from FormulaInfo"), insert, 0);
    insert.prepare(QStringLiteral("insert or ignore into FormulaInItems_%1 (Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, "
                                  "DevNum1, InIndex, Sequence, Step) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(c));
    copyRows(source, QStringLiteral("select * from FormulaInItems"), insert, 0);
    insert.prepare(QStringLiteral("insert or ignore into FormulaOutItems_%1 (Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, "
                                  "DevNum1, DelayTime, Sequence, Step, Neighbor) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(c));
    copyRows(source, QStringLiteral("select * from FormulaOutItems"), insert, 0);
    insert.finish();
    db.commit();
}

double barePreparedMs(const QString &panel, const QString &project, QStringList *rows)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare-panel"));
        source.setDatabaseName(panel);
        source.open();
        QSqlDatabase db = openBare(project);
        for (int controller = 1; controller <= size.controllers; ++controller)
            barePrepared(source, db, controller);
        source.close();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *rows = closeBare();
    QSqlDatabase::removeDatabase(QStringLiteral("bare-panel"));
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    size = Sizes{BenchRun(argc, argv)};
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    CConfig::instance()->setApplicationFolder(dir.path());
    CConfig::instance()->m_nControllerType = 250;
    if (!QFile::copy(QStringLiteral(ZYN_APP_DIR "/ZynFireSystem.db"), dir.filePath(QStringLiteral("project/ZynFireSystem.db")))
        && !(QDir().mkpath(dir.filePath(QStringLiteral("project")))
             && QFile::copy(QStringLiteral(ZYN_APP_DIR "/ZynFireSystem.db"), dir.filePath(QStringLiteral("project/ZynFireSystem.db"))))) {
        std::printf("no template database in %s\n", ZYN_APP_DIR);
        return 1;
    }
    QFile::copy(QStringLiteral(ZYN_APP_DIR "/SysSet.xml"), dir.filePath(QStringLiteral("project/SysSet.xml")));
    const QString panel = dir.filePath(QStringLiteral("KorPanelData.db"));
    writePanelDatabase(panel);

    double import = 1e300;
    double bare = 1e300;
    double prepared = 1e300;
    bool imported = true;
    QStringList importedRows, bareRows, preparedRows;
    const QString projectDatabase = dir.filePath(QStringLiteral("project/ZynFireSystem.db"));
    // The project stays open on the default connection; the baselines open
    // the same file on connections of their own, in turns with the import.
    QProject project(dir.filePath(QStringLiteral("project/project.prj")));
    {
        QSqlQuery query;
        for (int controller = 1; controller <= size.controllers; ++controller)
            query.exec(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (%1, 'a%1')")
                           .arg(controller));
        query.exec(QStringLiteral("pragma synchronous=off"));
    }
    for (int round = 0; round < size.rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int controller = 1; controller <= size.controllers; ++controller)
            imported = project.importPanelController(controller) && imported;
        import = qMin(import, double(timer.nsecsElapsed()) / 1e6);
        if (round == 0)
            importedRows = projectRows(QSqlDatabase::database());
        prepared = qMin(prepared, barePreparedMs(panel, projectDatabase, &preparedRows));
        bare = qMin(bare, bareCopyMs(panel, projectDatabase, &bareRows));
    }
#ifdef NDEBUG
    const char *build = "optimised";
#else
    const char *build = "NOT optimised (figures inflated)";
#endif
    std::printf("panel database import, %d loops x %d devices, %d formulas, into %d controller(s) (%s build, best of %d)%s\n",
                size.loops, size.devicesPerLoop, size.formulas, size.controllers, build, size.rounds, imported ? "" : " - IMPORT FAILED");
    std::printf("  QProject::importPanelController:             %8.2f ms\n", import);
    std::printf("  bare prepared inserts, one transaction:      %8.2f ms   ratio %.2fx (target within 1.5x)\n",
                prepared, import / prepared);
    std::printf("  bare SQLite insert ... select of the rows:   %8.2f ms   ratio %.2fx (target within 3x)\n", bare,
                import / bare);
    std::fflush(stdout);
    BenchChecks checks;
    checks.expect(imported, QStringLiteral("the import failed"));
    const QStringList &names = kTables;
    const QList<int> expectedRows{int(plannedPanelRows().size()), size.loops * size.devicesPerLoop + kLineKeyDevices, kKeys,
                                  size.formulas, size.formulas, size.formulas};
    for (int table = 0; table < names.size(); ++table) {
        checks.expectEqual(importedRows.value(table).count(QLatin1Char('\n')) + 1, size.controllers * expectedRows.at(table),
                           QStringLiteral("%1 rows imported").arg(names.at(table)));
        checks.expect(importedRows.value(table) == preparedRows.value(table),
                      QStringLiteral("%1: the import's rows differ from the prepared baseline's").arg(names.at(table)));
        checks.expect(importedRows.value(table) == bareRows.value(table),
                      QStringLiteral("%1: the import's rows differ from the insert ... select's").arg(names.at(table)));
    }
    checks.expectAtMost(import / prepared, 1.5, QStringLiteral("import / bare prepared inserts"));
    checks.expectAtMost(import / bare, 3, QStringLiteral("import / bare insert ... select"));
    return checks.exitCode();
}
