// Time of the project export (8 loops x 242 devices, 100 zones) and of the
// record export (10,000 records) through the workbook writer, next to
// libxlsxwriter writing the same cells, already read into memory, bare.
// Checked (the bench fails otherwise): every workbook is written and read
// back (with the unzip tool), each sheet holding the rows of the bare one
// cell by cell in their columns (the type shown by its name; the property
// columns, whose texts the type tables give, are left to the tool's tests).
// --quick: one loop, 200 records.

#include "BenchChecks.h"
#include "CConfig.h"
#include "CXlsxSheets.h"
#include "CGlobal.h"
#include "QWriteToExcel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QWidget>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// Set by main: the full run or the quick one.
int loops = 8;
constexpr int devicesPerLoop = 242;
constexpr int zones = 100;
int records = 10000;

// The names the bench gives its two device types, as the export shows them.
QString typeName(const QString &type)
{
    return type == QLatin1String("5") ? QStringLiteral("烟感") : QStringLiteral("温感");
}

// A cell the bench cannot work out on its own: the property columns, whose
// texts come from the type's property tables (the tool's own tests compare
// them with the table).
const QString kAnyCell = QStringLiteral("\x01any");

// What each exported row must hold, cell by cell, worked out from the row of
// the bare sheet (the bench's own inputs, read before the export): the loop
// sheet shows the type as "005-烟感", the record sheet its name.
QStringList expectedRow(const QString &sheet, const QStringList &bare)
{
    if (sheet == QStringLiteral("回路信息表") && bare.size() == 12) {
        QStringList row = bare.mid(0, 5);
        row << QStringLiteral("%1-%2").arg(bare.at(5).toInt(), 3, 10, QLatin1Char('0')).arg(typeName(bare.at(5)));
        for (int property = 6; property <= 10; ++property)
            row << kAnyCell;
        row << bare.at(11);
        return row;
    }
    if (sheet == QLatin1String("RecordInfo") && bare.size() == 6) {
        QStringList row = bare;
        row[4] = typeName(bare.at(4));
        return row;
    }
    return bare;
}

bool sameCells(const QStringList &written, const QStringList &expected)
{
    if (written.size() < expected.size())
        return false;
    for (int column = 0; column < expected.size(); ++column) {
        if (expected.at(column) != kAnyCell && written.at(column) != expected.at(column))
            return false;
    }
    // Cells past the expected ones must be empty.
    for (int column = expected.size(); column < written.size(); ++column) {
        if (!written.at(column).isEmpty())
            return false;
    }
    return true;
}

// The exported sheet holds a header row and then, row by row and cell by
// cell in their columns, what the bench expects of the bare sheet's row.
// Caught: a swapped or shifted column, a wrong type or record name, a row
// left out, repeated or out of order.
void compareSheets(BenchChecks &checks, const QString &exported, const QString &bare, const QString &sheet)
{
    const CXlsxSheets ours(exported);
    const CXlsxSheets theirs(bare);
    if (!checks.expect(ours.isValid() && theirs.isValid(), QStringLiteral("%1 or %2 cannot be read back").arg(exported, bare)))
        return;
    const QList<QStringList> rows = ours.rows(sheet);
    const QList<QStringList> bareRows = theirs.rows(sheet);
    if (!checks.expectEqual(rows.size(), bareRows.size() + 1,
                            QStringLiteral("rows of sheet %1 (sheets: %2)").arg(sheet, ours.sheetNames().join(QLatin1Char(',')))))
        return;
    for (int r = 0; r < bareRows.size(); ++r) {
        const QStringList expected = expectedRow(sheet, bareRows.at(r));
        if (!checks.expect(sameCells(rows.at(r + 1), expected),
                           QStringLiteral("sheet %1, row %2 holds %3, expected %4")
                               .arg(sheet).arg(r + 2)
                               .arg(rows.at(r + 1).join(QLatin1Char('|')),
                                    expected.join(QLatin1Char('|')).replace(kAnyCell, QStringLiteral("*")))))
            return;
    }
}

void fillProject()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery query;
    for (int slot = 1; slot <= loops; ++slot) {
        query.prepare(QStringLiteral("insert into PanelInfo(ControllerID, PanelNo, PanelType, PanelName) values(1, ?, 6, 0)"));
        query.addBindValue(slot);
        query.exec();
    }
    query.prepare(QStringLiteral("insert into DeviceInfo(ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, "
                                 "DeviceType, type, Config3, Config4, PASProperty, PanelNo, Description) "
                                 "values(1, ?, ?, ?, ?, ?, 0, ?, 1, 0, 0, ?)"));
    for (int loop = 1; loop <= loops; ++loop) {
        for (int code = 1; code <= devicesPerLoop; ++code) {
            query.addBindValue(loop);
            query.addBindValue(code);
            query.addBindValue(QStringLiteral("%1").arg(code % zones + 1, 6, 10, QLatin1Char('0')));
            query.addBindValue(code);
            query.addBindValue(code % 2 ? 5 : 50);
            query.addBindValue(code % 3);
            query.addBindValue(QStringLiteral("回路%1 设备%2 一楼大厅").arg(loop).arg(code));
            query.exec();
        }
    }
    query.prepare(QStringLiteral("insert into ZoneInfo(ZoneNo, Description) values(?, ?)"));
    for (int zone = 1; zone <= zones; ++zone) {
        query.addBindValue(QStringLiteral("%1").arg(zone, 6, 10, QLatin1Char('0')));
        query.addBindValue(QStringLiteral("分区%1").arg(zone));
        query.exec();
    }
    query.prepare(QStringLiteral("insert into RecordInfo(OperateType, RecordType, RecordName, OccurTime, ControllerID, "
                                 "DeviceNumber, DeviceType, Content, ShowTime) values(0, ?, '火警', ?, 1, ?, ?, ?, ?)"));
    for (int i = 0; i < records; ++i) {
        const QString time = QStringLiteral("2016-%1-%2 %3:00:00")
                                 .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                 .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                 .arg(i % 24, 2, 10, QLatin1Char('0'));
        query.addBindValue(i % 18 + 1);
        query.addBindValue(time);
        query.addBindValue(QStringLiteral("0%1").arg(i % 8 + 1) + QStringLiteral("%1").arg(i % 242 + 1, 3, 10, QLatin1Char('0')));
        query.addBindValue(i % 2 ? 5 : 50);
        query.addBindValue(QStringLiteral("回路%1 设备%2 火警").arg(i % 8 + 1).arg(i % 242 + 1));
        query.addBindValue(time);
        query.exec();
    }
    db.commit();
}

QList<QStringList> readCells(const QString &sql)
{
    QList<QStringList> rows;
    QSqlQuery query(sql);
    const int columns = query.record().count();
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << query.value(i).toString();
        rows << row;
    }
    return rows;
}

double bareMs(const QString &path, const QList<QPair<QString, QList<QStringList>>> &sheets)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    for (const auto &sheet : sheets) {
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheet.first.toUtf8().constData());
        for (int r = 0; r < sheet.second.size(); ++r) {
            const QStringList &row = sheet.second.at(r);
            for (int c = 0; c < row.size(); ++c) {
                if (!row.at(c).isEmpty())
                    worksheet_write_string(worksheet, lxw_row_t(r), lxw_col_t(c), row.at(c).toUtf8().constData(), nullptr);
            }
        }
    }
    workbook_close(workbook);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchChecks::isQuick(argc, argv)) {
        loops = 1;
        records = 200;
    }
    // The records grow; the loops stay those one controller can hold.
    records *= BenchChecks::scale(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("ZynFireSystem.db"));
    if (!QFile::copy(QStringLiteral(ZYN_APP_DIR "/ZynFireSystem.db"), project)) {
        std::fprintf(stderr, "the template ZynFireSystem.db is not staged\n");
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(project);
    db.open();
    QWidget window;
    CGlobal::instance()->setSelectedControllerId(1);
    // Warm-up: the first progress dialog pays for the widget style and fonts.
    QWriteToExcel(&window, db).exportRecords(dir.filePath(QStringLiteral("warm.xlsx")), 250);
    // What an export costs with nothing to write: progress dialog, table walk.
    QElapsedTimer fixed;
    fixed.start();
    QWriteToExcel(&window, db).exportRecords(dir.filePath(QStringLiteral("empty.xlsx")), 250);
    const double fixedMs = fixed.nsecsElapsed() / 1e6;
    fillProject();
    CConfig *config = CConfig::instance();
    config->m_nControllerType = 250;
    config->m_nMaxZone = zones;
    config->m_mapDeviceType.insert(5, DeviceTypeInfo(5, QStringLiteral("烟感"), QString(), true));
    config->m_mapDeviceType.insert(50, DeviceTypeInfo(50, QStringLiteral("温感"), QString(), true));

    QElapsedTimer timer;
    timer.start();
    QWriteToExcel projectWriter(&window, db);
    const bool projectOk = projectWriter.exportProject(dir.filePath(QStringLiteral("project.xlsx")));
    const double projectMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    QWriteToExcel recordWriter(&window, db);
    const bool recordsOk = recordWriter.exportRecords(dir.filePath(QStringLiteral("records.xlsx")), 250);
    const double recordsMs = timer.nsecsElapsed() / 1e6;

    // The same cells, read beforehand: 12 loop columns (with the five
    // property columns' texts), the zones, the six record columns.
    QList<QStringList> loopCells = readCells(QStringLiteral(
        "select ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, Config3, Config4, Config3, "
        "PASProperty, PanelNo, Description from DeviceInfo where type = 0 order by rowid"));
    const QList<QStringList> zoneCells = readCells(QStringLiteral("select ZoneNo, Description from ZoneInfo limit 100"));
    const QList<QStringList> recordCells = readCells(QStringLiteral(
        "select ControllerID, ShowTime, RecordName, DeviceNumber, DeviceType, Content from RecordInfo order by OccurTime desc"));
    const double bareProjectMs = bareMs(dir.filePath(QStringLiteral("bare-project.xlsx")),
                                        {{QStringLiteral("回路信息表"), loopCells}, {QStringLiteral("分区信息表"), zoneCells}});
    const double bareRecordsMs = bareMs(dir.filePath(QStringLiteral("bare-records.xlsx")),
                                        {{QStringLiteral("RecordInfo"), recordCells}});

    std::printf("project export (%d devices, %d zones): %.1f ms%s; bare libxlsxwriter %.1f ms; ratio %.2f\n",
                loops * devicesPerLoop, zones, projectMs, projectOk ? "" : " (FAILED)", bareProjectMs,
                projectMs / bareProjectMs);
    std::printf("record export (%d records): %.1f ms%s; bare libxlsxwriter %.1f ms; ratio %.2f\n", records,
                recordsMs, recordsOk ? "" : " (FAILED)", bareRecordsMs, recordsMs / bareRecordsMs);
    std::printf("fixed cost of an export with nothing to write: %.1f ms\n", fixedMs);
    BenchChecks checks;
    checks.expect(projectOk, QStringLiteral("the project export failed"));
    checks.expect(recordsOk, QStringLiteral("the record export failed"));
    compareSheets(checks, dir.filePath(QStringLiteral("project.xlsx")), dir.filePath(QStringLiteral("bare-project.xlsx")),
                  QStringLiteral("回路信息表"));
    compareSheets(checks, dir.filePath(QStringLiteral("project.xlsx")), dir.filePath(QStringLiteral("bare-project.xlsx")),
                  QStringLiteral("分区信息表"));
    compareSheets(checks, dir.filePath(QStringLiteral("records.xlsx")), dir.filePath(QStringLiteral("bare-records.xlsx")),
                  QStringLiteral("RecordInfo"));
    return checks.exitCode();
}
