// Time to load the 2,000 zones of an Orvx-series project into the zone view's
// model and to save an edit of every zone name, through the zone manager,
// next to reading the same rows and updating them in one transaction with
// bare SQL, in the same run.
// Checked (the bench fails otherwise): the model shows every zone the bench
// wrote, row by row in zone order, each column's text worked out by the
// bench from the fields it gave the zone (every field varied from zone to
// zone, so a zone shown one row off or two columns exchanged show); after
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

// The fields the bench gives zone n (1 to zones), as stored and as the
// zone view shows them, in the view's column order: number, name, PAS,
// sounder, resound, walk test.
struct ZoneFields
{
    QString zoneNo;
    int pas;
    int sounder;
    int resound;
    int walkTest;
};

ZoneFields zoneFields(int zone)
{
    return {QStringLiteral("%1").arg(100000 + zone * 7), zone % 3, zone / 3 % 2, zone / 2 % 2, zone % 5};
}

QString firstName(int zone)
{
    return QStringLiteral("楼层 %1").arg(zone);
}

QStringList shownTexts(int zone, const QString &name)
{
    const ZoneFields f = zoneFields(zone);
    static const QStringList pas{QStringLiteral("0-关闭"), QStringLiteral("1-甲类"), QStringLiteral("2-乙类")};
    static const QStringList sounder{QStringLiteral("0-分区火警时鸣响"), QStringLiteral("1-按联动鸣响")};
    static const QStringList resound{QStringLiteral("0-不复响"), QStringLiteral("1-新火警复响")};
    return {f.zoneNo, name, pas.at(f.pas), sounder.at(f.sounder), resound.at(f.resound), QString::number(f.walkTest)};
}

// The zone rows of the project, written by the bench before the zone
// manager first reads them.
bool writeZones()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into ZoneInfo (id, ZoneNo, Description, PAS, SounderMode, ResounderMode, "
                                  "Silence, AutoSilence, WalkTest) values (?, ?, ?, ?, ?, ?, 0, 0, ?)"));
    bool written = true;
    for (int zone = 1; zone <= zones; ++zone) {
        const ZoneFields f = zoneFields(zone);
        for (const QVariant &value : {QVariant(zone), QVariant(f.zoneNo), QVariant(firstName(zone)), QVariant(f.pas),
                                      QVariant(f.sounder), QVariant(f.resound), QVariant(f.walkTest)})
            insert.addBindValue(value);
        written = insert.exec() && written;
    }
    return db.commit() && written;
}

// The zone view's model shows every zone, in zone order, each column as
// the bench worked it out; names are those the round before left stored.
void checkShown(const QAbstractItemModel *model, int round)
{
    checks.expectEqual(model ? model->rowCount() : -1, zones, QStringLiteral("rows of the zone model"));
    if (!model)
        return;
    QStringList differ;
    int nDiffer = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int zone = row + 1;
        const QString name = round == 0 ? firstName(zone) : nameOf(round - 1, zone) + QLatin1Char('b');
        const QStringList expected = shownTexts(zone, name);
        QStringList shown;
        for (int column = 0; column < expected.size(); ++column)
            shown << model->index(row, column).data().toString();
        if (shown != expected && ++nDiffer <= 3)
            differ << QStringLiteral("row %1 shows %2, expected %3")
                          .arg(row).arg(shown.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    }
    checks.expect(nDiffer == 0, QStringLiteral("round %1: %2 zone rows not shown as written: %3")
                                    .arg(round).arg(nDiffer).arg(differ.join(QLatin1String("; "))));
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
    checkShown(model, round);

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
    if (!writeZones())
        return false;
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
