// Time to open a large project (database, one controller object per
// controller, the slot table of every controller, the zones) next to a bare
// SQLite read of the same rows on a connection of its own, in the same run.
// The project holds 32 controllers x 8 loops x 242 devices, but neither side
// reads device rows: the project reads a loop's devices when it is shown.
// Checked (the bench fails otherwise): the project holds as many
// controllers, boards and zones as the bare read finds rows, and each
// controller, board and zone as the bench wrote it: every controller's
// number, code, name, shown name and description (each its own), every
// slot's kind (double and single loop boards alternate) and number, every
// zone's number and description (each its own), so a swapped or shifted
// field shows.
// --quick: 2 controllers, 20 zones, one round.  --scale N: N times the
// controllers with their boards and devices, up to the 250 a project can
// number (so at most 7); the zones are the project's, not a controller's, and
// stay 500 (a KorSeries project holds at most 1,000).  The target is a ratio,
// the same at every scale, judged by the median of each round's own.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "SlotEntry.h"
#include "ZoneItem.h"
#include "CConfig.h"
#include "CManagerController.h"
#include "QProject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QScopedPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Set by main: the full run or the quick one, the controllers times the scale.
int controllers = 32;
constexpr int maxControllers = 250;
constexpr int loops = 8;
constexpr int devicesPerLoop = 242;
int zones = 500;
int rounds = 15;

// What was read: controllers, boards (board rows) and zones; and of the
// project, the fields of each board and zone that differ from the bench's.
struct Counts
{
    int controllers = 0;
    int boards = 0;
    int zones = 0;
    QStringList differences;
};

// The bench's own plan: slot kinds alternate, every zone its own text.
int slotKind(int controller, int slot)
{
    return (controller + slot) % 2 == 0 ? 6 : 106;
}

QString controllerName(int controller)
{
    return QStringLiteral("控制器%1").arg(controller);
}

QString controllerDescription(int controller)
{
    return QStringLiteral("K-2400 楼%1").arg(controller * 3);
}

QString controllerCode(int controller)
{
    return QString::number(1000 + controller * 7);
}

QString zoneDescription(int zone)
{
    return QStringLiteral("分区%1的说明").arg(zone * 7);
}

void fill(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery query(db);
    for (int c = 1; c <= controllers; ++c) {
        query.prepare(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description, "
                                     "ControllerCode) values (?, ?, ?, ?)"));
        query.addBindValue(c);
        query.addBindValue(controllerName(c));
        query.addBindValue(controllerDescription(c));
        query.addBindValue(controllerCode(c));
        query.exec();
        for (int slot = 1; slot <= loops; ++slot) {
            query.prepare(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                                         "values (?, ?, ?, '0')"));
            query.addBindValue(c);
            query.addBindValue(slot);
            query.addBindValue(slotKind(c, slot));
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
    query.prepare(QStringLiteral("insert into ZoneInfo (id, ZoneNo, Description) values (?, ?, ?)"));
    for (int z = 1; z <= zones; ++z) {
        query.addBindValue(z);
        query.addBindValue(QStringLiteral("%1").arg(z, 6, 10, QLatin1Char('0')));
        query.addBindValue(zoneDescription(z));
        query.exec();
    }
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}

// Each board and zone of the open project against the bench's plan; the
// first few that differ are named.
QStringList differencesFromPlan(const QProject &project)
{
    QStringList differences;
    const auto note = [&differences](const QString &what) {
        if (differences.size() < 5)
            differences << what;
    };
    const QMap<int, CManagerController *> managers = project.controllerManagers();
    int c = 0;
    for (auto it = managers.cbegin(); it != managers.cend(); ++it) {
        ++c;
        const CManagerController *manager = it.value();
        const QStringList held = manager ? QStringList{QString::number(it.key()), QString::number(manager->controllerId()),
                                                       manager->controllerCode(), manager->controllerName(),
                                                       manager->displayName(), manager->description()}
                                         : QStringList{QString::number(it.key()), QStringLiteral("(none)")};
        const QStringList expected{QString::number(c), QString::number(c), controllerCode(c), controllerName(c),
                                   controllerName(c), controllerDescription(c)};
        if (held != expected)
            note(QStringLiteral("controller %1: %2, expected %3")
                     .arg(c).arg(held.join(QLatin1Char('|')), expected.join(QLatin1Char('|'))));
    }
    for (int c = 1; c <= controllers; ++c) {
        const QMap<int, SlotEntry> table = project.slotTable(quint8(c));
        for (int slot = 1; slot <= loops; ++slot) {
            const SlotEntry entry = table.value(slot);
            if (entry.m_uchKind != slotKind(c, slot) || entry.m_uchNumber != slot || entry.m_uchControllerId != c)
                note(QStringLiteral("controller %1 slot %2: kind %3 number %4 of controller %5, expected kind %6")
                         .arg(c).arg(slot).arg(entry.m_uchKind).arg(entry.m_uchNumber).arg(entry.m_uchControllerId)
                         .arg(slotKind(c, slot)));
        }
    }
    for (auto it = project.zoneMap().cbegin(); it != project.zoneMap().cend(); ++it) {
        const ZoneItem *zone = it.value();
        const QString number = QStringLiteral("%1").arg(it.key(), 6, 10, QLatin1Char('0'));
        if (zone->id != it.key() || zone->zoneNo != number || zone->description != zoneDescription(it.key()))
            note(QStringLiteral("zone %1: id %2, number %3, \"%4\"; expected number %5, \"%6\"")
                     .arg(it.key()).arg(zone->id).arg(zone->zoneNo, zone->description, number,
                                                     zoneDescription(it.key())));
    }
    return differences;
}

// The open is timed on this thread less its waits for a core; the bench's
// own comparison with its plan is not timed.
double openProjectMs(const QString &folder, Counts &counts)
{
    QScopedPointer<QProject> project;
    const double ms = BenchTiming::ownCoreMs([&] {
        project.reset(new QProject(folder + QStringLiteral("/big.prj")));
        for (int c = 1; c <= controllers; ++c)
            project->panelList(quint8(c));
        project->loadZones(zones);
        counts.controllers = int(project->controllerManagers().size());
        counts.boards = 0;
        for (int c = 1; c <= controllers; ++c)
            counts.boards += int(project->slotTable(quint8(c)).size());
        counts.zones = int(project->zoneMap().size());
    });
    counts.differences = differencesFromPlan(*project);
    return ms + BenchTiming::ownCoreMs([&] { project.reset(); });
}

double bareReadMs(const QString &path, Counts &counts)
{
    QElapsedTimer timer;
    timer.start();
    const BenchTiming::ThreadCoreTimes before = BenchTiming::threadCoreTimes();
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
    return BenchTiming::elapsedMs(timer) - std::max(0.0, BenchTiming::threadCoreTimes().since(before).waitingMs);
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        controllers = 2;
        zones = 20;
        rounds = 1;
    }
    controllers *= BenchChecks::scale(argc, argv);
    if (controllers > maxControllers) {
        std::fprintf(stderr, "%d controllers asked, a project numbers at most %d\n", controllers, maxControllers);
        return 1;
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
    // Judged by the median of each round's own ratio: a burst of other work
    // on the shared machine falls on one round's two sides alike, where the
    // best of each side could pair a slow open with a quick read (3.00x once
    // beside four busy loops at load 15, 1.5x at load 11).
    double project = 1e300;
    double bare = 1e300;
    QList<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double projectMs = openProjectMs(dir.path(), opened);
        const double bareMs = bareReadMs(db, read);
        project = qMin(project, projectMs);
        bare = qMin(bare, bareMs);
        ratios << projectMs / bareMs;
    }
    const double ratio = BenchTiming::percentile(ratios, 0.5);
#ifdef NDEBUG
    const char *build = "optimised";
#else
    const char *build = "NOT optimised (figures inflated)";
#endif
    std::printf("project open: %d controllers, their slot tables, %d zones; the database holds %d loops x %d "
                "devices per controller, read by neither side (%s build, %d interleaved rounds, each side less its "
                "waits for a core)\n",
                controllers, zones, loops, devicesPerLoop, build, rounds);
    std::printf("  QProject open + slot tables + zones: %8.2f ms\n", project);
    std::printf("  bare SQLite read of the same rows:   %8.2f ms\n", bare);
    std::printf("  ratio: %.2fx, the median of the rounds' own (target within 3x); of the best rounds %.2fx\n", ratio,
                project / bare);
    BenchChecks checks;
    checks.expectEqual(read.controllers, controllers, QStringLiteral("controller rows read bare"));
    checks.expectEqual(opened.controllers, read.controllers, QStringLiteral("controllers of the project"));
    checks.expectEqual(read.boards, controllers * loops, QStringLiteral("board rows read bare"));
    checks.expectEqual(opened.boards, read.boards, QStringLiteral("boards of the project's slot tables"));
    checks.expectEqual(read.zones, zones, QStringLiteral("zone rows read bare"));
    checks.expectEqual(opened.zones, read.zones, QStringLiteral("zones of the project"));
    for (const QString &difference : qAsConst(opened.differences))
        checks.expect(false, QStringLiteral("project: ") + difference);
    checks.expect(opened.differences.isEmpty(), QStringLiteral("boards and zones of the project as the bench wrote them"));
    std::fflush(stdout);
    checks.expectAtMost(ratio, 3, QStringLiteral("project open / bare SQLite read"));
    return checks.exitCode();
}
