// The client's run log under load: 1,000,000 rows queued and written in the
// batches the 5 s write timer would see in an event storm, then a one-day
// query loaded into the dialog's table model and a content search.  Each
// figure is printed next to bare SQLite (C interface, same schema and index,
// same statements) in the same run.  Meant for an optimised build.
// Checked (the bench fails otherwise): both tables hold every row, and the
// run log's query and search find the rows bare SQLite finds.
// --quick: 5,000 rows.

#include "BenchChecks.h"
#include "CSysConfig.h"
#include "EventRecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

int RowCount = 1000000;  // set by main: the full run or the quick one
// Rows queued between two ticks of the write timer in a storm of 200 events
// a second.
constexpr int BatchSize = 1000;
constexpr int Days = 365;
const QDateTime FirstDay(QDate(2026, 1, 1), QTime(0, 0));

QString timeOf(int row)
{
    // Rows spread evenly over the year, so one day holds about 2,740.
    return EventRecord::timeText(FirstDay.addSecs(qint64(row) * Days * 86400 / RowCount));
}

QString contentOf(int row)
{
    return QStringLiteral("控制器:%1 设备事件:%2 编码:%3 类型:感烟 备注:东门")
        .arg(row % 16 + 1)
        .arg(row % 7 == 0 ? QStringLiteral("火警") : QStringLiteral("故障"))
        .arg(10000000 + row % 50000);
}

EventRecordStru recordOf(int row)
{
    EventRecordStru record;
    record.m_strAction = QStringLiteral("火警");
    record.m_strTimeText = timeOf(row);
    record.m_strContent = contentOf(row);
    record.m_strController = QString::number(row % 16 + 1);
    record.m_strUser = QStringLiteral("值班员");
    record.m_strSubsystem = QStringLiteral("火灾报警系统");
    return record;
}

const QString DayStart = QStringLiteral("2026-07-01 00:00:00");
const QString DayEnd = QStringLiteral("2026-07-01 23:59:59");
// A code 1 in 50,000 rows carry (20 of a million); the quick run's fewer rows
// are searched for a lower one.
QString SearchedText = QStringLiteral("编码:10012345");

struct Figures
{
    qint64 insertNs = 0;
    qint64 dayNs = 0;
    int dayRows = 0;
    qint64 searchNs = 0;
    int searchRows = 0;
    int stored = 0;
};

int storedRows(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    // The bench's rows only: the run log notes its own start too.
    sqlite3_prepare_v2(db, "select count(*) from EventRecord where user = '值班员'", -1, &statement, nullptr);
    const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return rows;
}

Figures runLog(const QString &folder)
{
    Figures figures;
    EventRecord log(nullptr, QStringLiteral("EventRec.db"), folder);
    log.writeTimer().stop();
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < RowCount; ++row) {
        log.onWriteEventRec(QVariant::fromValue(recordOf(row)));
        if ((row + 1) % BatchSize == 0)
            log.saveAll();
    }
    log.saveAll();
    figures.insertNs = timer.nsecsElapsed();

    timer.restart();
    log.search(log.filter(DayStart, DayEnd));
    figures.dayNs = timer.nsecsElapsed();
    figures.dayRows = log.tableModel()->rowCount();

    timer.restart();
    log.search(QStringLiteral("content like '%%1%'").arg(SearchedText));
    figures.searchNs = timer.nsecsElapsed();
    figures.searchRows = log.tableModel()->rowCount();
    return figures;
}

int selectAll(sqlite3 *db, const QByteArray &sql, const QList<QByteArray> &values)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(statement, i + 1, values.at(i).constData(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < 7; ++column)
            sqlite3_column_text(statement, column);
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

Figures bareSqlite(const QString &path)
{
    Figures figures;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return figures;
    sqlite3_exec(db, EventRecord::CreateStatement.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "create index if not exists EventRecordTime on EventRecord(atime)", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into EventRecord (action,atime,content,controller,user,msystem) values(?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < RowCount; ++row) {
        if (row % BatchSize == 0)
            sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        const EventRecordStru record = recordOf(row);
        const QList<QByteArray> values{record.m_strAction.toUtf8(), record.m_strTimeText.toUtf8(),
                                       record.m_strContent.toUtf8(), record.m_strController.toUtf8(),
                                       record.m_strUser.toUtf8(), record.m_strSubsystem.toUtf8()};
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(insert, i + 1, values.at(i).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if ((row + 1) % BatchSize == 0)
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    figures.insertNs = timer.nsecsElapsed();

    timer.restart();
    figures.dayRows = selectAll(db, "select * from EventRecord where atime between ? and ? order by atime desc",
                                {DayStart.toUtf8(), DayEnd.toUtf8()});
    figures.dayNs = timer.nsecsElapsed();

    timer.restart();
    figures.searchRows = selectAll(db, "select * from EventRecord where content like ? order by atime desc",
                                   {(QLatin1Char('%') + SearchedText + QLatin1Char('%')).toUtf8()});
    figures.searchNs = timer.nsecsElapsed();
    figures.stored = storedRows(db);
    sqlite3_close(db);
    return figures;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        RowCount = 5000;
        SearchedText = QStringLiteral("编码:10001234");
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    CSysConfig::instance().load(folder.path());
#ifdef NDEBUG
    std::printf("optimised build\n");
#else
    std::printf("NOT an optimised build: the run log's share is inflated against bare SQLite\n");
#endif
    const Figures bare = bareSqlite(folder.filePath("bare.db"));
    const Figures log = runLog(folder.path());
    std::printf("%d rows in batches of %d\n", RowCount, BatchSize);
    std::printf("insert:         run log %9.1f ms   bare SQLite %9.1f ms   ratio %.2f (target <= 1.5)\n",
                ms(log.insertNs), ms(bare.insertNs), double(log.insertNs) / double(bare.insertNs));
    std::printf("one-day query:  run log %9.1f ms   bare SQLite %9.1f ms   rows %d / %d (target < 100 ms)\n",
                ms(log.dayNs), ms(bare.dayNs), log.dayRows, bare.dayRows);
    std::printf("content search: run log %9.1f ms   bare SQLite %9.1f ms   rows %d / %d\n", ms(log.searchNs),
                ms(bare.searchNs), log.searchRows, bare.searchRows);
    BenchChecks checks;
    checks.expectEqual(bare.stored, RowCount, QStringLiteral("rows of bare SQLite"));
    sqlite3 *db = nullptr;
    if (sqlite3_open(QDir(folder.path()).filePath(QStringLiteral("EventRec.db")).toUtf8().constData(), &db) == SQLITE_OK)
        checks.expectEqual(storedRows(db), RowCount, QStringLiteral("rows of the run log"));
    else
        checks.expect(false, QStringLiteral("the run log's file cannot be opened"));
    sqlite3_close(db);
    checks.expect(bare.dayRows > 0 && bare.searchRows > 0, QStringLiteral("bare SQLite found nothing"));
    checks.expectEqual(log.dayRows, bare.dayRows, QStringLiteral("rows of the one-day query"));
    checks.expectEqual(log.searchRows, bare.searchRows, QStringLiteral("rows of the content search"));
    return checks.exitCode();
}
