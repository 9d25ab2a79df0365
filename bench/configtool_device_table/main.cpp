// Time to show a loop of 242 devices in the device table and to apply an
// upload of 242 device records (cells, rows and the delayed save), through the
// device manager, next to a bare QSqlQueryModel of the same rows: filled from
// the database for the table, updated with bound statements in one
// transaction and filled again for the upload, in the same run.
// Checked (the bench fails otherwise): the table shows every device of each
// loop, and after each upload and each bare update the stored rows of every
// loop hold what was written, every field an upload stores (description,
// zone, zone-local number, type, both option words, registration, the
// alarm-verification and day-night flags), each varied from device to
// device and from round to round, so a field swapped with another, left out
// or kept from the round before shows.
// --quick: one round.  --scale N: N loops of 242 devices (a loop holds no
// more), each shown in turn and all uploaded at once, up to the 18 loops of
// the KorSeries 2400 model; no target is judged at any scale.

#include "BenchChecks.h"
#include "CBenchTemplateProject.h"
#include "CConfig.h"
#include "CGlobal.h"
#include "CManagerDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int devices = 242;
constexpr int controller = 3;
constexpr int maxLoops = 18;
int loops = 1;   // set by main: the scale
int rounds = 9;  // set by main: the full run or the quick one
BenchChecks checks;

struct Figures
{
    double show = 1e300;
    double upload = 1e300;
};

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The zone and the zone-local number of a device's zone code.
QString zoneCode(int loop, int number)
{
    return QStringLiteral("%1%2").arg((number + loop) % 50 + 1, 6, 10, QLatin1Char('0')).arg(number % 99 + 1, 2, 10, QLatin1Char('0'));
}

// The device's type in its zone code: three digits, never its zone-local number.
int deviceTypeOf(int round, int loop, int number)
{
    return 101 + (number * 7 + loop + round) % 60;
}

// A device record as a controller uploads it; every field it stores varies
// from device to device and from round to round, and no two fields go
// together: the option words never match, the three flags each follow a
// pattern of their own.
CEvent record(int round, int loop, int number)
{
    CEvent event;
    event.m_nCommand = 9;
    event.m_uchKind = BranchLoop;
    event.m_uchControllerId = controller;
    event.m_uchAddress = static_cast<quint8>(loop);
    event.m_uchFirst = static_cast<quint8>(number);
    event.m_strText3 = zoneCode(loop, number) + QString::number(deviceTypeOf(round, loop, number));
    event.m_strText2 = QStringLiteral("R%1 设备%2-%3").arg(round).arg(loop).arg(number);
    event.m_nNumber4 = 1 + (number + loop + round) % 9;
    event.m_nNumber5 = 128 + (number + round) % 64;
    event.m_uchExtra1 = static_cast<quint8>((number + round) % 2);
    event.m_uchExtra2 = static_cast<quint8>((number / 2 + round) % 2);
    event.m_uchExtra3 = static_cast<quint8>((number / 4 + round) % 3);
    return event;
}

// What a view does when it paints the rows: reads every cell once.
void readCells(const QAbstractItemModel &model)
{
    qint64 length = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            length += model.index(row, column).data().toString().size();
    }
    if (length < 0)
        std::printf("unreachable\n");
}

void quietSave(CManagerDevice &manager)
{
    for (int i = 0; i < 3; ++i) {
        QTimerEvent tick(manager.saveTimerId());
        QCoreApplication::sendEvent(&manager, &tick);
    }
}

Figures throughManager(int round)
{
    Figures figures;
    CManagerDevice manager(controller);
    manager.loadTree();
    QElapsedTimer timer;
    timer.start();
    QList<int> shown;
    for (int loop = 1; loop <= loops; ++loop) {
        QAbstractItemModel *table = manager.getModel(loop, controller);
        readCells(*table);
        shown << table->rowCount();
    }
    figures.show = elapsedMs(timer);
    for (int loop = 1; loop <= loops; ++loop)
        checks.expectEqual(shown.at(loop - 1), devices, QStringLiteral("rows the device table shows of loop %1").arg(loop));

    timer.restart();
    for (int loop = 1; loop <= loops; ++loop) {
        for (int number = 1; number <= devices; ++number)
            manager.upLoadDataUpdate(record(round, loop, number));
    }
    quietSave(manager);
    figures.upload = elapsedMs(timer);
    checks.expect(!manager.isSavePending(), QStringLiteral("the upload's save is still pending"));
    return figures;
}

// The fields of a stored device row as the check reads them, in one line.
QString storedFields(const QString &description, const QString &zone, int type, int local, int config3, int config4,
                     int online, int pas, int panel)
{
    return QStringLiteral("description \"%1\" zone %2 type %3 local %4 config3 %5 config4 %6 online %7 pas %8 panel %9")
        .arg(description, zone).arg(type).arg(local).arg(config3).arg(config4).arg(online).arg(pas).arg(panel);
}

// Every device row of every loop holds every field the round wrote.
void checkStored(int round, const QString &suffix, const char *what)
{
    QSqlQuery query(QStringLiteral("select LoopId, DevOneCode, Description, ZoneNo, devicetype, zonelocalNo, config3, "
                                   "config4, isOnline, PASProperty, PanelNo from DeviceInfo where type=0 "
                                   "and ControllerId=%1 order by LoopId, DevOneCode").arg(controller));
    QStringList differ;
    int rows = 0;
    while (query.next()) {
        ++rows;
        const CEvent made = record(round, query.value(0).toInt(), query.value(1).toInt());
        const QString expected =
            storedFields(made.m_strText2 + suffix, made.m_strText3.left(6), made.m_strText3.mid(8).toInt(),
                         made.m_strText3.mid(6, 2).toInt(), made.m_nNumber4, made.m_nNumber5, made.m_uchExtra1,
                         made.m_uchExtra2, made.m_uchExtra3);
        const QString stored =
            storedFields(query.value(2).toString(), query.value(3).toString(), query.value(4).toInt(),
                         query.value(5).toInt(), query.value(6).toInt(), query.value(7).toInt(),
                         query.value(8).toInt(), query.value(9).toInt(), query.value(10).toInt());
        if (stored != expected)
            differ << QStringLiteral("loop %1 device %2 holds %3, expected %4")
                          .arg(query.value(0).toString(), query.value(1).toString(), stored, expected);
    }
    checks.expectEqual(rows, loops * devices, QStringLiteral("%1: device rows stored").arg(QLatin1String(what)));
    checks.expect(differ.isEmpty(), QStringLiteral("%1: rows not as written: %2")
                                        .arg(QLatin1String(what), differ.mid(0, 3).join(QLatin1String("; "))));
}

void fill(QSqlQueryModel &model, int loop)
{
    model.setQuery(QStringLiteral("select * from DeviceInfo where loopid=%1 and type=0 and ControllerId=%2")
                       .arg(loop)
                       .arg(controller));
    while (model.canFetchMore())
        model.fetchMore();
}

Figures bare(int round)
{
    Figures figures;
    QSqlQueryModel model;
    QElapsedTimer timer;
    timer.start();
    for (int loop = 1; loop <= loops; ++loop) {
        fill(model, loop);
        readCells(model);
    }
    figures.show = elapsedMs(timer);

    timer.restart();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery update;
    update.prepare(QStringLiteral("update DeviceInfo set Description=?, zoneno=?, devicetype=?, zonelocalNo=?, "
                                  "config3=?, config4=?, isOnline=?, PASProperty=?, PanelNo=? "
                                  "where ControllerId=? and loopid=? and devonecode=?"));
    for (int loop = 1; loop <= loops; ++loop) {
        for (int number = 1; number <= devices; ++number) {
            const CEvent event = record(round, loop, number);
            for (const QVariant &value :
                 {QVariant(event.m_strText2 + QLatin1Char('b')), QVariant(event.m_strText3.left(6)),
                  QVariant(event.m_strText3.mid(8)), QVariant(event.m_strText3.mid(6, 2)), QVariant(event.m_nNumber4),
                  QVariant(event.m_nNumber5), QVariant(int(event.m_uchExtra1)), QVariant(int(event.m_uchExtra2)),
                  QVariant(int(event.m_uchExtra3)), QVariant(controller), QVariant(loop), QVariant(number)})
                update.addBindValue(value);
            update.exec();
        }
    }
    db.commit();
    for (int loop = 1; loop <= loops; ++loop) {
        fill(model, loop);
        checks.expectEqual(model.rowCount(), devices, QStringLiteral("rows of the bare model of loop %1").arg(loop));
    }
    figures.upload = elapsedMs(timer);
    return figures;
}

void print(const char *what, double measured, double baseline)
{
    std::printf("%-38s %9.2f ms   bare QSqlQueryModel %9.2f ms   ratio %5.2fx\n", what, measured, baseline,
                measured / baseline);
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv))
        rounds = 1;
    loops = BenchChecks::scale(argc, argv);
    if (loops > maxLoops) {
        std::fprintf(stderr, "%d loops asked, the controller holds at most %d\n", loops, maxLoops);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    CBenchTemplateProject bench(QStringLiteral("devices.prj"));
    if (!bench.project())
        return 1;
    CConfig *config = CConfig::instance();
    config->m_nControllerType = 250;
    CGlobal::instance()->setSelectedControllerId(controller);
    QSqlQuery(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) "
                             "values (%1, 'bench', 'bench')").arg(controller));
    for (int loop = 1; loop <= loops; ++loop)
        QSqlQuery(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (%1, %2, 6, '0')")
                      .arg(controller)
                      .arg(loop));
    config->controllerTypeEntry(QStringLiteral("bench")).deviceInLoop = devices;
    QSqlQuery zone;
    zone.prepare(QStringLiteral("insert into ZoneInfo (ZoneNo, Description) values (?, ?)"));
    for (int number = 1; number <= 50; ++number) {
        zone.addBindValue(QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')));
        zone.addBindValue(QStringLiteral("区%1").arg(number));
        zone.exec();
    }
    {
        CManagerDevice maker(controller);
        CEvent add;
        add.m_nIoKey = 1;
        add.m_uchControllerId = controller;
        add.m_uchAddress = 1;
        add.m_uchKind = BranchLoop;
        add.m_nCount = loops;
        maker.addItem(add);
    }

    Figures best;
    Figures baseline;
    for (int round = 0; round < rounds; ++round) {
        const Figures managed = throughManager(round);
        checkStored(round, QString(), "upload through the manager");
        const Figures plain = bare(round);
        checkStored(round, QStringLiteral("b"), "bare update");
        best.show = std::min(best.show, managed.show);
        best.upload = std::min(best.upload, managed.upload);
        baseline.show = std::min(baseline.show, plain.show);
        baseline.upload = std::min(baseline.upload, plain.upload);
    }
    std::printf("%d loop(s) of %d devices, best of %d rounds\n", loops, devices, rounds);
    print(loops == 1 ? "show the loop in the device table" : "show each loop in the device table", best.show,
          baseline.show);
    print("apply an upload of every device", best.upload, baseline.upload);
    return checks.exitCode();
}
