// Time to open a large project (database, one controller object per
// controller, the slot table of every controller, the zones) next to a bare
// SQLite read of the same rows on a connection of its own, in the same run.
// The project holds 32 controllers x 8 loops x 242 devices, but neither side
// reads device rows: the project reads a loop's devices when it is shown.
// Checked (the bench fails otherwise): the project holds as many
// controllers, boards and zones as the bare read finds rows.
// --quick: 2 controllers, 20 zones, one round.

#include "BenchChecks.h"
#include "CConfig.h"
#include "QProject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Set by main: the full run or the quick one.
int controllers = 32;
constexpr int loops = 8;
constexpr int devicesPerLoop = 242;
int zones = 500;
int rounds = 5;

// What was read: controllers, boards (board rows) and zones.
struct Counts
{
    int controllers = 0;
    int boards = 0;
    int zones = 0;
};

void fill(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery query(db);
    for (int c = 1; c <= controllers; ++c) {
        query.prepare(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description, "
                                     "ControllerCode) values (?, ?, 'K-2400', ?)"));
        query.addBindValue(c);
        query.addBindValue(QStringLiteral("控制器%1").arg(c));
        query.addBindValue(QString::number(c));
        query.exec();
        for (int slot = 1; slot <= loops; ++slot) {
            query.prepare(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                                         "values (?, ?, 6, '0')"));
            query.addBindValue(c);
            query.addBindValue(slot);
            query.exec();
            query.prepare(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, "
                                         "ZoneLocalNo, DeviceType, type, Description) values (?, ?, ?, ?, ?, 23, 0, ?)"));
            for (int d = 1; d <= devicesPerLoop; ++d) {
                query.addBindValue(c);
                query.addBindValue(slot);
                query.addBindValue(d);
                query.addBindValue(QStringLiteral("%1").arg(d % zones + 1, 6, 10, QLatin1Char('0')));
                query.addBindValue(d % 60);
                query.addBindValue(QStringLiteral("设备%1").arg(d));
                query.exec();
            }
        }
    }
    for (int z = 1; z <= zones; ++z)
        query.exec(QStringLiteral("insert into ZoneInfo (id, ZoneNo, Description) values (%1, '%2', 'zone')")
                       .arg(z)
                       .arg(z, 6, 10, QLatin1Char('0')));
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

double openProjectMs(const QString &folder, Counts &counts)
{
    QElapsedTimer timer;
    timer.start();
    {
        QProject project(folder + QStringLiteral("/big.prj"));
        for (int c = 1; c <= controllers; ++c)
            project.panelList(quint8(c));
        project.loadZones(zones);
        counts.controllers = int(project.controllerManagers().size());
        counts.boards = 0;
        for (int c = 1; c <= controllers; ++c)
            counts.boards += int(project.slotTable(quint8(c)).size());
        counts.zones = int(project.zoneMap().size());
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double bareReadMs(const QString &path, Counts &counts)
{
    QElapsedTimer timer;
    timer.start();
    int rows = 0;
    counts = Counts();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("select * from ControllerInfo order by ControllerId"));
        while (query.next())
            ++counts.controllers;
        query.exec(QStringLiteral("select 1 from DeviceInfo where type = 4 limit 1"));
        while (query.next())
            ++rows;
        for (int c = 1; c <= controllers; ++c) {
            query.exec(QStringLiteral("select PanelNo, PanelName, PanelType from PanelInfo where controllerId = %1 "
                                      "and (panelType = 6 or panelType = 106 or panelType = 7) order by panelNo")
                           .arg(c));
            while (query.next())
                ++counts.boards;
        }
        query.exec(QStringLiteral("select * from ZoneInfo order by id limit %1").arg(zones));
        while (query.next())
            ++counts.zones;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    (void)rows;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        controllers = 2;
        zones = 20;
        rounds = 1;
    }
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    CConfig::instance()->setApplicationFolder(QStringLiteral(ZYN_APP_DIR));
    CConfig::instance()->m_nControllerType = 250;
    const QString db = dir.filePath(QStringLiteral("ZynFireSystem.db"));
    if (!QFile::copy(QStringLiteral(ZYN_APP_DIR "/ZynFireSystem.db"), db)) {
        std::printf("no template database in %s\n", ZYN_APP_DIR);
        return 1;
    }
    fill(db);
    Counts opened, read;
    openProjectMs(dir.path(), opened);  // first open adds the network-node rows
    double project = 1e300;
    double bare = 1e300;
    for (int round = 0; round < rounds; ++round) {
        project = qMin(project, openProjectMs(dir.path(), opened));
        bare = qMin(bare, bareReadMs(db, read));
    }
#ifdef NDEBUG
    const char *build = "optimised";
#else
    const char *build = "NOT optimised (figures inflated)";
#endif
    std::printf("project open: %d controllers, their slot tables, %d zones; the database holds %d loops x %d "
                "devices per controller, read by neither side (%s build, best of %d)\n",
                controllers, zones, loops, devicesPerLoop, build, rounds);
    std::printf("  QProject open + slot tables + zones: %8.2f ms\n", project);
    std::printf("  bare SQLite read of the same rows:   %8.2f ms\n", bare);
    std::printf("  ratio: %.2fx (target within 3x)\n", project / bare);
    BenchChecks checks;
    checks.expectEqual(read.controllers, controllers, QStringLiteral("controller rows read bare"));
    checks.expectEqual(opened.controllers, read.controllers, QStringLiteral("controllers of the project"));
    checks.expectEqual(read.boards, controllers * loops, QStringLiteral("board rows read bare"));
    checks.expectEqual(opened.boards, read.boards, QStringLiteral("boards of the project's slot tables"));
    checks.expectEqual(read.zones, zones, QStringLiteral("zone rows read bare"));
    checks.expectEqual(opened.zones, read.zones, QStringLiteral("zones of the project"));
    std::fflush(stdout);
    checks.expectAtMost(project / bare, 3, QStringLiteral("project open / bare SQLite read"));
    return checks.exitCode();
}
