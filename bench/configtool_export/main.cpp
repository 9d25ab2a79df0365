// Time of the project export (8 loops x 242 devices, 100 zones) and of the
// record export (10,000 records) through the workbook writer, next to
// libxlsxwriter writing the same cells, already read into memory, bare.
// Checked (the bench fails otherwise): every workbook is written and read
// back (with the unzip tool), each sheet holding, row by row and cell by
// cell in their columns, what the bench worked out from the fields it gave
// each row (the type shown by its number and name, the five property
// columns by the texts the controller family gives the bench's option
// values: a detector's sensitivity, output and flash, PAS and day/night
// as on or off), which is also what the bare side writes.
// --quick: one loop, 200 records.

#include "BenchChecks.h"
#include "CConfig.h"
#include "CXlsxSheets.h"
#include "CGlobal.h"
#include "QWriteToExcel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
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

// The names the bench gives its device types, as the export shows them.
QString typeName(const QString &type)
{
    static const QHash<QString, QString> names{{QStringLiteral("5"), QStringLiteral("烟感")},
                                               {QStringLiteral("50"), QStringLiteral("温感")},
                                               {QStringLiteral("51"), QStringLiteral("光电")}};
    return names.value(type);
}

// The fields the bench gives the device at a loop's one-code, each varied
// from device to device: a type without options (5), a KorSeries detector
// (50: sensitivity from Config3, output and flash from Config4) and a type
// with a day/night mode (51: from PanelNo); every type a PAS type.
struct DeviceFields
{
    int type;
    int config3;
    int config4;
    int pas;
    int panelNo;
};

DeviceFields deviceFields(int loop, int code)
{
    const int type = code % 3 == 0 ? 5 : code % 3 == 1 ? 50 : 51;
    return {type, type == 50 ? 1 + (code + loop) % 2 : code % 4, (code / 2 % 2) * 128 + code % 5, code / 4 % 2,
            code / 3 % 2};
}

// The five property cells of the device as the export must show them,
// worked out from the bench's own fields: the detector's option texts, the
// PAS and day/night switches; empty where a type has none.
QStringList propertyCells(const DeviceFields &f)
{
    const QString on = QStringLiteral("   开");
    const QString off = QStringLiteral("   关");
    QStringList cells{QString(), QString(), QString(), f.pas ? on : off, QString()};
    if (f.type == 50) {
        static const QStringList sensitivity{QStringLiteral("灵敏度1级"), QStringLiteral("灵敏度2级")};
        static const QStringList output{QStringLiteral("禁止输出"), QStringLiteral("使能输出")};
        static const QStringList flash{QStringLiteral("不闪"), QStringLiteral("正常"), QStringLiteral("2T"),
                                       QStringLiteral("3T"), QStringLiteral("4T")};
        cells[0] = sensitivity.at(f.config3 - 1);
        cells[1] = output.at(f.config4 / 128);
        cells[2] = flash.at(f.config4 % 128);
    }
    if (f.type == 51)
        cells[4] = f.panelNo ? on : off;
    return cells;
}

QString zoneOf(int code)
{
    return QStringLiteral("%1").arg(code % zones + 1, 6, 10, QLatin1Char('0'));
}

QString descriptionOf(int loop, int code)
{
    return QStringLiteral("回路%1 设备%2 一楼大厅").arg(loop).arg(code);
}

// The loop sheet's rows, in the order the devices were written, cell by
// cell as the export must show them: what the bare side writes too.
QList<QStringList> loopSheetRows()
{
    QList<QStringList> rows;
    for (int loop = 1; loop <= loops; ++loop) {
        for (int code = 1; code <= devicesPerLoop; ++code) {
            const DeviceFields f = deviceFields(loop, code);
            rows << (QStringList{QStringLiteral("1"), QString::number(loop), QString::number(code), zoneOf(code),
                                 QString::number(code),
                                 QStringLiteral("%1-%2").arg(f.type, 3, 10, QLatin1Char('0')).arg(typeName(QString::number(f.type)))}
                     + propertyCells(f) + QStringList{descriptionOf(loop, code)});
        }
    }
    return rows;
}

// What each exported row must hold, cell by cell: the loop sheet's rows
// are the bench's own already; the record sheet shows the type's name.
QStringList expectedRow(const QString &sheet, const QStringList &bare)
{
    if (sheet == QLatin1String("RecordInfo") && bare.size() == 6) {
        QStringList row = bare;
        row[4] = typeName(bare.at(4));
        return row;
    }
    return bare;
}

bool sameCells(const QStringList &written, const QStringList &expected)
{
    if (written.size() < expected.size() || written.mid(0, expected.size()) != expected)
        return false;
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
                               .arg(rows.at(r + 1).join(QLatin1Char('|')), expected.join(QLatin1Char('|')))))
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
                                 "values(1, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)"));
    for (int loop = 1; loop <= loops; ++loop) {
        for (int code = 1; code <= devicesPerLoop; ++code) {
            const DeviceFields f = deviceFields(loop, code);
            for (const QVariant &value : {QVariant(loop), QVariant(code), QVariant(zoneOf(code)), QVariant(code),
                                          QVariant(f.type), QVariant(f.config3), QVariant(f.config4), QVariant(f.pas),
                                          QVariant(f.panelNo), QVariant(descriptionOf(loop, code))})
                query.addBindValue(value);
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
    for (int type : {5, 50, 51}) {
        DeviceTypeInfo info(type, typeName(QString::number(type)), QString(), true);
        info.isPASProperty = true;
        config->m_mapDeviceType.insert(type, info);
    }

    QElapsedTimer timer;
    timer.start();
    QWriteToExcel projectWriter(&window, db);
    const bool projectOk = projectWriter.exportProject(dir.filePath(QStringLiteral("project.xlsx")));
    const double projectMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    QWriteToExcel recordWriter(&window, db);
    const bool recordsOk = recordWriter.exportRecords(dir.filePath(QStringLiteral("records.xlsx")), 250);
    const double recordsMs = timer.nsecsElapsed() / 1e6;

    // The same cells, in memory beforehand: 12 loop columns (with the five
    // property columns' texts), the zones, the six record columns.
    const QList<QStringList> loopCells = loopSheetRows();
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
