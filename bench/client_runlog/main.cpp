// The client's run log under load: 1,000,000 rows queued and written in the
// batches the 5 s write timer would see in an event storm, then a one-day
// query loaded into the dialog's table model and a content search.  Each
// figure is printed next to bare SQLite (C interface, same schema and index,
// same statements) in the same run.  Meant for an optimised build.  Both
// sides write to the disk and read it back: the inserts go batch by batch in
// turns, and the query and search run in interleaved rounds whose median is
// printed, so a change of load on a shared disk hits both sides alike.
// Checked (the bench fails otherwise): both tables hold every row, the run
// log's rows field by field as the bench made each record (kind, time,
// content, controller, user, subsystem, each varied from row to row so that
// a swap of two columns or a restoration filed as its occurrence shows), and
// the run log's query and search show the rows bare SQLite finds, and in the
// dialog's table, row by row, exactly the records the bench made whose time
// falls in the day or whose content holds the code, newest first, each field
// in its column (worked out here from the bench's own records, never read
// back from either database): a query that sorts otherwise, drops or repeats
// a row, or shows a column in another's place fails; a full run also fails
// when a figure misses its target.
// --quick: 5,000 rows, 2 rounds.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CRunLogTableModel.h"
#include "CSysConfig.h"
#include "EventRecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

int RowCount = 1000000;  // set by main: the full run or the quick one
int Rounds = 7;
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

// The kinds a storm files: occurrences and their restorations.
const QStringList &actions()
{
    static const QStringList kinds{QStringLiteral("火警"), QStringLiteral("故障"), QStringLiteral("设备恢复正常"),
                                   QStringLiteral("屏蔽"), QStringLiteral("屏蔽解除")};
    return kinds;
}

EventRecordStru recordOf(int row)
{
    EventRecordStru record;
    record.m_strAction = actions().at(row % actions().size());
    record.m_strTimeText = timeOf(row);
    record.m_strContent = contentOf(row);
    record.m_strController = QString::number(row % 16 + 1);
    record.m_strUser = QStringLiteral("值班员");
    // Never the controller's number: a swap of the two columns shows.
    record.m_strSubsystem = QStringLiteral("子系统%1").arg(row % 3 + 20);
    return record;
}

// The run log's rows of the bench, in the order filed, against the records
// the bench made; the first few that differ are named.
void compareStoredRows(BenchChecks &checks, sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "select action, atime, content, controller, user, msystem from EventRecord "
                           "where user = '值班员' order by id", -1, &statement, nullptr);
    const auto text = [statement](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
    };
    int row = 0;
    int wrong = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const EventRecordStru expected = recordOf(row);
        const QStringList stored{text(0), text(1), text(2), text(3), text(4), text(5)};
        const QStringList made{expected.m_strAction, expected.m_strTimeText, expected.m_strContent,
                               expected.m_strController, expected.m_strUser, expected.m_strSubsystem};
        if (stored != made && ++wrong <= 3)
            checks.expect(false, QStringLiteral("run-log row %1 holds %2, the bench filed %3")
                                     .arg(row).arg(stored.join(QLatin1Char('|')), made.join(QLatin1Char('|'))));
        ++row;
    }
    sqlite3_finalize(statement);
    checks.expectEqual(wrong, 0, QStringLiteral("run-log rows otherwise than the bench filed them"));
}

const QString DayStart = QStringLiteral("2026-07-01 00:00:00");
const QString DayEnd = QStringLiteral("2026-07-01 23:59:59");
// A code 1 in 50,000 rows carry (20 of a million); the quick run's fewer rows
// are searched for a lower one.
QString SearchedText = QStringLiteral("编码:10012345");

// One side's figures: the insert's total, the median of the query and
// search rounds.
struct Figures
{
    qint64 insertNs = 0;
    QList<double> dayMs;
    int dayRows = 0;
    QList<double> searchMs;
    int searchRows = 0;
    int stored = 0;
};

// The records the bench made that a filter must find, newest first: their
// times differ from row to row, so the order is the records'.
QList<int> madeRowsWhere(const std::function<bool(int row)> &found)
{
    QList<int> rows;
    for (int row = 0; row < RowCount; ++row) {
        if (found(row))
            rows.prepend(row);
    }
    return rows;
}

// The first record whose time is past the given one (RowCount for none):
// the records' times grow with their number, so a binary search finds it.
int firstRowAfter(const std::function<bool(const QString &time)> &past)
{
    int low = 0;
    int high = RowCount;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (past(timeOf(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

QList<int> madeRowsOfTheDay()
{
    const int first = firstRowAfter([](const QString &time) { return time >= DayStart; });
    const int end = firstRowAfter([](const QString &time) { return time > DayEnd; });
    QList<int> rows;
    for (int row = end - 1; row >= first; --row)
        rows << row;
    return rows;
}

QList<int> madeRowsOfTheSearch()
{
    return madeRowsWhere([](int row) { return contentOf(row).contains(SearchedText); });
}

// Rows of one time may come in any order (past --scale 31 two records can
// share a second): each run of one time is sorted, the runs stay in order.
void sortWithinEqualTimes(QList<QStringList> &rows)
{
    for (int from = 0; from < rows.size();) {
        int to = from + 1;
        while (to < rows.size() && rows.at(to).value(1) == rows.at(from).value(1))
            ++to;
        std::sort(rows.begin() + from, rows.begin() + to);
        from = to;
    }
}

// The run log's table as the dialog shows it, row by row and column by
// column, against the records the bench made; the first few that differ
// are named.
void compareShownRows(BenchChecks &checks, const char *what, const QAbstractItemModel &model, const QList<int> &made)
{
    checks.expectEqual(model.rowCount(), made.size(), QStringLiteral("%1: rows shown").arg(QLatin1String(what)));
    const QList<int> columns{CRunLogTableModel::ActionColumn, CRunLogTableModel::TimeColumn,
                             CRunLogTableModel::ContentColumn, CRunLogTableModel::ControllerColumn,
                             CRunLogTableModel::UserColumn, CRunLogTableModel::SubsystemColumn};
    QList<QStringList> shownRows;
    QList<QStringList> madeRows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList shown;
        for (int column : columns)
            shown << model.index(row, column).data().toString();
        shownRows << shown;
    }
    for (int row : made) {
        const EventRecordStru record = recordOf(row);
        madeRows << QStringList{record.m_strAction, record.m_strTimeText, record.m_strContent,
                                record.m_strController, record.m_strUser, record.m_strSubsystem};
    }
    sortWithinEqualTimes(shownRows);
    sortWithinEqualTimes(madeRows);
    int wrong = 0;
    for (int i = 0; i < qMin(shownRows.size(), madeRows.size()); ++i) {
        if (shownRows.at(i) != madeRows.at(i) && ++wrong <= 3)
            checks.expect(false, QStringLiteral("%1: row %2 shows %3, the bench filed %4")
                                     .arg(QLatin1String(what)).arg(i)
                                     .arg(shownRows.at(i).join(QLatin1Char('|')), madeRows.at(i).join(QLatin1Char('|'))));
    }
    checks.expectEqual(wrong, 0, QStringLiteral("%1: rows shown otherwise than the bench filed them").arg(QLatin1String(what)));
}

int storedRows(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    // The bench's rows only: the run log notes its own start too.
    sqlite3_prepare_v2(db, "select count(*) from EventRecord where user = '值班员'", -1, &statement, nullptr);
    const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return rows;
}

void insertLogBatch(EventRecord &log, int first, int count)
{
    for (int row = first; row < first + count; ++row)
        log.onWriteEventRec(QVariant::fromValue(recordOf(row)));
    log.saveAll();
}

void queryLog(EventRecord &log, Figures &figures)
{
    QElapsedTimer timer;
    timer.start();
    log.search(log.filter(DayStart, DayEnd));
    figures.dayMs << double(timer.nsecsElapsed()) / 1e6;
    figures.dayRows = log.tableModel()->rowCount();
}

void searchLog(EventRecord &log, Figures &figures)
{
    QElapsedTimer timer;
    timer.start();
    log.search(QStringLiteral("content like '%%1%'").arg(SearchedText));
    figures.searchMs << double(timer.nsecsElapsed()) / 1e6;
    figures.searchRows = log.tableModel()->rowCount();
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

// Bare SQLite on its own file: the run log's table and index, the same
// statements through the C interface.
class BareSqlite
{
public:
    explicit BareSqlite(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            return;
        sqlite3_exec(m_db, EventRecord::CreateStatement.toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "create index if not exists EventRecordTime on EventRecord(atime)", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db,
                           "insert into EventRecord (action,atime,content,controller,user,msystem) values(?,?,?,?,?,?)",
                           -1, &m_insert, nullptr);
    }
    ~BareSqlite()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    void insertBatch(int first, int count)
    {
        sqlite3_exec(m_db, "begin", nullptr, nullptr, nullptr);
        for (int row = first; row < first + count; ++row) {
            const EventRecordStru record = recordOf(row);
            const QList<QByteArray> values{record.m_strAction.toUtf8(), record.m_strTimeText.toUtf8(),
                                           record.m_strContent.toUtf8(), record.m_strController.toUtf8(),
                                           record.m_strUser.toUtf8(), record.m_strSubsystem.toUtf8()};
            for (int i = 0; i < values.size(); ++i)
                sqlite3_bind_text(m_insert, i + 1, values.at(i).constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
    }

    void query(Figures &figures)
    {
        QElapsedTimer timer;
        timer.start();
        figures.dayRows = selectAll(m_db, "select * from EventRecord where atime between ? and ? order by atime desc",
                                    {DayStart.toUtf8(), DayEnd.toUtf8()});
        figures.dayMs << double(timer.nsecsElapsed()) / 1e6;
    }

    void search(Figures &figures)
    {
        QElapsedTimer timer;
        timer.start();
        figures.searchRows = selectAll(m_db, "select * from EventRecord where content like ? order by atime desc",
                                       {(QLatin1Char('%') + SearchedText + QLatin1Char('%')).toUtf8()});
        figures.searchMs << double(timer.nsecsElapsed()) / 1e6;
    }

    int stored() const { return storedRows(m_db); }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        RowCount = 5000;
        Rounds = 2;
        SearchedText = QStringLiteral("编码:10001234");
    }
    RowCount *= BenchChecks::scale(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    CSysConfig::instance().load(folder.path());
#ifdef NDEBUG
    std::printf("optimised build\n");
#else
    std::printf("NOT an optimised build: the run log's share is inflated against bare SQLite\n");
#endif
    BenchChecks checks;
    Figures bare;
    Figures log;
    {
        BareSqlite bareDb(folder.filePath("bare.db"));
        EventRecord runLog(nullptr, QStringLiteral("EventRec.db"), folder.path());
        runLog.writeTimer().stop();
        for (int first = 0; first < RowCount; first += BatchSize) {
            const int count = std::min(BatchSize, RowCount - first);
            bare.insertNs += qint64(BenchTiming::timedMs([&] { bareDb.insertBatch(first, count); }) * 1e6);
            log.insertNs += qint64(BenchTiming::timedMs([&] { insertLogBatch(runLog, first, count); }) * 1e6);
        }
        for (int round = 0; round < Rounds; ++round) {
            bareDb.query(bare);
            queryLog(runLog, log);
            bareDb.search(bare);
            searchLog(runLog, log);
        }
        bare.stored = bareDb.stored();
        // Untimed: what the dialog's table shows of each, row by row.
        Figures shown;
        queryLog(runLog, shown);
        compareShownRows(checks, "one-day query", *runLog.tableModel(), madeRowsOfTheDay());
        searchLog(runLog, shown);
        compareShownRows(checks, "content search", *runLog.tableModel(), madeRowsOfTheSearch());
    }
    const double logDay = BenchTiming::percentile(log.dayMs, 0.5);
    const double bareDay = BenchTiming::percentile(bare.dayMs, 0.5);
    const double logSearch = BenchTiming::percentile(log.searchMs, 0.5);
    const double bareSearch = BenchTiming::percentile(bare.searchMs, 0.5);
    std::printf("%d rows in batches of %d, the two sides' batches in turns\n", RowCount, BatchSize);
    std::printf("insert:         run log %9.1f ms   bare SQLite %9.1f ms   ratio %.2f (target <= 1.5)\n",
                ms(log.insertNs), ms(bare.insertNs), double(log.insertNs) / double(bare.insertNs));
    std::printf("one-day query:  run log %9.1f ms   bare SQLite %9.1f ms   rows %d / %d (target < 100 ms)\n", logDay,
                bareDay, log.dayRows, bare.dayRows);
    std::printf("content search: run log %9.1f ms   bare SQLite %9.1f ms   rows %d / %d   ratio %.2f\n", logSearch,
                bareSearch, log.searchRows, bare.searchRows, logSearch / bareSearch);
    std::printf("query and search: median of %d interleaved rounds\n", Rounds);
    std::fflush(stdout);
    checks.expectEqual(bare.stored, RowCount, QStringLiteral("rows of bare SQLite"));
    sqlite3 *db = nullptr;
    if (sqlite3_open(QDir(folder.path()).filePath(QStringLiteral("EventRec.db")).toUtf8().constData(), &db) == SQLITE_OK)
    {
        checks.expectEqual(storedRows(db), RowCount, QStringLiteral("rows of the run log"));
        compareStoredRows(checks, db);
    } else
        checks.expect(false, QStringLiteral("the run log's file cannot be opened"));
    sqlite3_close(db);
    checks.expect(bare.dayRows > 0 && bare.searchRows > 0, QStringLiteral("bare SQLite found nothing"));
    checks.expectEqual(log.dayRows, bare.dayRows, QStringLiteral("rows of the one-day query"));
    checks.expectEqual(log.searchRows, bare.searchRows, QStringLiteral("rows of the content search"));
    checks.expectAtMost(double(log.insertNs) / double(bare.insertNs), 1.5, QStringLiteral("insert: run log / bare SQLite"));
    checks.expectTarget(logDay < 100, QStringLiteral("one-day query %1 ms, target under 100 ms").arg(logDay, 0, 'f', 1));
    return checks.exitCode();
}
