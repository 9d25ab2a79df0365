// Time to load the 2,000 zones of an Orvx-series project into the zone view's
// model and to save an edit of every zone name, through the zone manager,
// next to reading the same rows and updating them in one transaction with
// bare SQL, in the same run.
// Checked (the bench fails otherwise): the model holds every zone, and after
// each save and each bare update the stored names are those written.
// --quick: one round.  --scale N: N projects of 2,000 zones, one after the
// other (2,000 is as many as an Orvx-series project holds); the figures are
// the sums of the projects' best rounds.  No target is judged at any scale.

#include "BenchChecks.h"
#include "CBenchTemplateProject.h"
#include "CConfig.h"
#include "CManagerZone.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Set by main: the full run or the quick one; the projects by the scale.
int zones = 2000;
int rounds = 9;
int projects = 1;
BenchChecks checks;

struct Figures
{
    double load = 1e300;
    double save = 1e300;
};

QString nameOf(int round, int zone)
{
    return QStringLiteral("R%1 区%2").arg(round).arg(zone);
}

void quietSave(CManagerZone &manager)
{
    for (int i = 0; i < 3; ++i) {
        QTimerEvent tick(manager.quietSaveTimerId());
        QCoreApplication::sendEvent(&manager, &tick);
    }
}

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

Figures throughManager(int round)
{
    Figures figures;
    CManagerZone manager;
    manager.loadTree();
    QElapsedTimer timer;
    timer.start();
    const QAbstractItemModel *model = manager.getModel(10, 0);
    figures.load = elapsedMs(timer);
    checks.expectEqual(model ? model->rowCount() : -1, zones, QStringLiteral("rows of the zone model"));

    // Every name edited the way a fill over the whole column reports it.
    timer.restart();
    for (int row = 0; row < zones; ++row)
        manager.receiveUpdate(nameOf(round, row + 1), -1, row, 1);
    quietSave(manager);
    figures.save = elapsedMs(timer);
    return figures;
}

// Every zone row holds the name the round wrote.
void checkStored(int round, const QString &suffix, const char *what)
{
    QSqlQuery query(QStringLiteral("select Description from ZoneInfo order by id"));
    QStringList differ;
    int rows = 0;
    while (query.next()) {
        ++rows;
        if (query.value(0).toString() != nameOf(round, rows) + suffix)
            differ << QStringLiteral("%1: %2").arg(rows).arg(query.value(0).toString());
    }
    checks.expectEqual(rows, zones, QStringLiteral("%1: zone rows stored").arg(QLatin1String(what)));
    checks.expect(differ.isEmpty(), QStringLiteral("%1: names not as written: %2")
                                        .arg(QLatin1String(what), differ.mid(0, 5).join(QLatin1String(", "))));
}

Figures bare(int round)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    {
        std::vector<QStringList> rows;
        rows.reserve(zones);
        QSqlQuery query(QStringLiteral("select ZoneNo, Description, PAS, SounderMode, ResounderMode, WalkTest "
                                       "from ZoneInfo order by id"));
        while (query.next()) {
            QStringList row;
            for (int c = 0; c < 6; ++c)
                row << query.value(c).toString();
            rows.push_back(row);
        }
        checks.expectEqual(int(rows.size()), zones, QStringLiteral("zone rows read bare"));
    }
    figures.load = elapsedMs(timer);

    timer.restart();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery update;
    update.prepare(QStringLiteral("update ZoneInfo set Description = ? where id = ?"));
    for (int row = 0; row < zones; ++row) {
        update.addBindValue(nameOf(round, row + 1) + QLatin1Char('b'));
        update.addBindValue(row + 1);
        update.exec();
    }
    db.commit();
    figures.save = elapsedMs(timer);
    return figures;
}

void print(const char *what, double measured, double baseline)
{
    std::printf("%-34s %9.2f ms   bare SQLite %9.2f ms   ratio %5.2fx\n", what, measured, baseline,
                measured / baseline);
}

// One project's best rounds, through the manager and bare, added to the
// sums; false when the project cannot be made.
bool benchProject(Figures &best, Figures &baseline)
{
    CBenchTemplateProject bench(QStringLiteral("zones.prj"));
    if (!bench.project())
        return false;
    CConfig *config = CConfig::instance();
    config->m_nControllerType = 240;
    config->m_nMaxZone = zones;
    bench.project()->loadZones(zones);

    Figures managedBest;
    Figures plainBest;
    for (int round = 0; round < rounds; ++round) {
        const Figures managed = throughManager(round);
        checkStored(round, QString(), "save through the manager");
        const Figures plain = bare(round);
        checkStored(round, QStringLiteral("b"), "bare update");
        managedBest.load = std::min(managedBest.load, managed.load);
        managedBest.save = std::min(managedBest.save, managed.save);
        plainBest.load = std::min(plainBest.load, plain.load);
        plainBest.save = std::min(plainBest.save, plain.save);
    }
    best.load += managedBest.load;
    best.save += managedBest.save;
    baseline.load += plainBest.load;
    baseline.save += plainBest.save;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The template database holds 2,000 zones: the quick run keeps them.
    if (BenchChecks::isQuick(argc, argv))
        rounds = 1;
    projects = BenchChecks::scale(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    Figures best{0, 0};
    Figures baseline{0, 0};
    for (int project = 0; project < projects; ++project) {
        if (!benchProject(best, baseline))
            return 1;
    }
    if (projects == 1)
        std::printf("%d zones, best of %d rounds\n", zones, rounds);
    else
        std::printf("%d projects of %d zones, the sum of each one's best of %d rounds\n", projects, zones, rounds);
    print("load into the zone view model", best.load, baseline.load);
    print("save an edit of every zone name", best.save, baseline.save);
    return checks.exitCode();
}
