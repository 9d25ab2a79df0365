/*
 * Splits a server start into phases and sets bare database reads beside those that read rows. A
 * message handler stores the start's timing lines in one static list as they are logged, and the
 * differences between neighbouring lines become the phases. The capture must be on before the
 * start runs, and the measuring comes after it on the same thread, so that the repeated reads add
 * nothing to the start's figures. The phases then travel as tab-separated text from the child
 * process to its parent.
 */
#include "CStartPhases.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>
#include <ctime>

namespace {
const char *const kConnection = "bare read";

// Every column of every row fetched, as the start fetches them.
int fetchAll(QSqlQuery &query)
{
    int rows = 0;
    while (query.next()) {
        for (int column = 0; column < 4; ++column)
            query.value(column).toString();
        ++rows;
    }
    return rows;
}

} // namespace

double CStartPhases::threadCpuMs()
{
    // Seconds and nanoseconds both become milliseconds: 2 s and 500,000 ns give 2000.5.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

template<typename Read>
CStartPhases::Timed CStartPhases::timedRead(const QString &databaseFile, Read read)
{
    // Both times stay at -1 unless the database opens and the read succeeds.
    Timed timed;
    {
        // The inner block destroys the query and the database handle before removeDatabase(),
        // which Qt requires to find the connection no longer in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
        database.setDatabaseName(databaseFile);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (database.open()) {
            QSqlQuery query(database);
            // Forward-only keeps Qt from caching the rows passed, which would add to the cost of a
            // bare read.
            query.setForwardOnly(true);
            QElapsedTimer clock;
            // Opening the connection is left out of the time; preparing the statement is in it.
            clock.start();
            const double cpuFrom = threadCpuMs();
            if (read(query)) {
                timed.ms = clock.nsecsElapsed() / 1e6;
                timed.cpuMs = threadCpuMs() - cpuFrom;
            }
        }
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    return timed;
}

QList<CStartPhases::Line> &CStartPhases::lines()
{
    static QList<Line> kept;
    return kept;
}

void CStartPhases::capture()
{
    QLoggingCategory::setFilterRules(QStringLiteral("zyn.server.timing.debug=true"));
    // A handler is a plain function pointer, so the lambda can capture nothing and reaches the
    // list through the static lines(). The processor time is read as the line is logged, on the
    // thread that logs it. Other debug and info messages are dropped, and warnings go to stderr,
    // clear of the figures on stdout.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        static const QRegularExpression startLine(QStringLiteral("^(\\d+) ms: start: (.*)$"));
        const QRegularExpressionMatch match = startLine.match(message);
        if (match.hasMatch())
            lines().append({match.captured(1).toLongLong(), match.captured(2), threadCpuMs()});
        else if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

int CStartPhases::countIn(const QString &what)
{
    // "8093 rows read" gives 8093; a text that doesn't begin with a number gives 0.
    return what.section(QLatin1Char(' '), 0, 0).toInt();
}

CStartPhases::Timed CStartPhases::bareNewestRows(const QString &databaseFile, int rows)
{
    return timedRead(databaseFile, [rows](QSqlQuery &query) {
        query.prepare(QStringLiteral("Select Action,atime,content,controller From syslog Order By rowid Desc Limit ?"));
        query.addBindValue(rows);
        // A log with fewer rows than asked for fails the read, so a time never stands for a
        // smaller read.
        return query.exec() && fetchAll(query) == rows;
    });
}

CStartPhases::Timed CStartPhases::bareControllerRows(const QString &databaseFile, qint64 before, int controller, int rows)
{
    return timedRead(databaseFile, [=](QSqlQuery &query) {
        // The row at the boundary itself is excluded.
        query.prepare(QStringLiteral("Select Action,atime,content,controller,rowid From syslog "
                                     "Where controller = ? And rowid < ? Order By rowid Desc Limit ?"));
        query.addBindValue(QString::number(controller));
        query.addBindValue(before);
        query.addBindValue(rows);
        return query.exec() && fetchAll(query) == rows;
    });
}

// The rows the start replays are the newest of the log, and it reads the
// newest rows for the order too: the read fetches the newest of as many
// as either asks.
QList<CStartPhases::Phase> CStartPhases::measured(const QString &databaseFile, int orderRows,
                                                  qint64 lapBoundaryRowid, int lapController)
{
    QList<Phase> phases;
    const QList<Line> &kept = lines();
    // The first line is just the starting point: lines at 12 ms and 40 ms make one phase of 28 ms,
    // named by the later line. Fewer than two lines make no phase.
    for (int i = 1; i < kept.size(); ++i) {
        Phase phase;
        phase.what = kept.at(i).what;
        phase.ms = double(kept.at(i).ms - kept.at(i - 1).ms);
        phase.cpuMs = kept.at(i).cpuMs - kept.at(i - 1).cpuMs;
        Timed bare;
        if (phase.what.endsWith(QLatin1String(" rows read"))) {
            // With 8093 rows replayed and 8192 read for the order, 8192 are fetched; with 20,000
            // replayed, 20,000.
            phase.bareRows = qMax(countIn(phase.what), orderRows);
            bare = bareNewestRows(databaseFile, phase.bareRows);
        } else if (phase.what.contains(QLatin1String("last laps read back")) && countIn(phase.what) > 0) {
            phase.bareRows = countIn(phase.what);
            bare = bareControllerRows(databaseFile, lapBoundaryRowid, lapController, phase.bareRows);
        }
        phase.bareMs = bare.ms;
        phase.bareCpuMs = bare.cpuMs;
        phases.append(phase);
    }
    return phases;
}

QStringList CStartPhases::linesOf(const QList<Phase> &phases)
{
    // The text goes in last, so that a percent sign and digit in it can't be taken for a place
    // marker by a later arg().
    QStringList out;
    for (const Phase &phase : phases)
        out << QStringLiteral("phase\t%1\t%2\t%3\t%4\t%5\t%6")
                   .arg(phase.ms, 0, 'f', 1).arg(phase.cpuMs, 0, 'f', 1).arg(phase.bareMs, 0, 'f', 1)
                   .arg(phase.bareCpuMs, 0, 'f', 1).arg(phase.bareRows).arg(phase.what);
    return out;
}

QList<CStartPhases::Phase> CStartPhases::phasesOf(const QStringList &lines)
{
    QList<Phase> phases;
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Skips the child's other output, such as its four-field line on repeats.
        if (fields.size() != 7 || fields.first() != QLatin1String("phase"))
            continue;
        Phase phase;
        phase.ms = fields.at(1).toDouble();
        phase.cpuMs = fields.at(2).toDouble();
        phase.bareMs = fields.at(3).toDouble();
        phase.bareCpuMs = fields.at(4).toDouble();
        phase.bareRows = fields.at(5).toInt();
        phase.what = fields.at(6);
        phases.append(phase);
    }
    return phases;
}
