// The server's start on system logs of 10,000 and 1,000,000 rows that end
// with the same current states: 400 faults, 40 fire alarms and 8 isolations
// of four controllers behind one link, after each controller's reset.  The
// rows before hold what a site's log holds: fire alarms, faults and their
// ends, copies of messages sent again, the links' verdicts and resets.
// Each start runs in a process of its own (this program, with --start), so
// that its time and its peak memory are its own.  A second link, quiet while
// the first wrote thousands of rows, has its last lap far behind the newest
// rows (CQuietLink).
// Printed: the time from the router's construction until the state is
// rebuilt, and the process's peak resident memory, of each log; the short
// log's start is the baseline; the start's phases as the server's timing
// lines tell them, each read of rows beside a bare read of as many of the
// same rows (CStartPhases).
// Checked (the bench fails otherwise): each start holds exactly the current
// states the bench wrote last, worked out here from what it wrote; each
// start read back the quiet link's rows the newest rows do not hold, from
// a lap and a window behind its count (or before), one at every place, and
// handed them over oldest first, as its timing line tells (CQuietLink works
// out what it must be from the rows it wrote); after a further start of
// each log, once the timed ones are done (the router writes rows), the
// quiet link's network delivers its messages of the lap again
// (CQuietLink::repeats: faults older than their ends, ends a lap behind the
// window ahead of the count), none of which the router may take as news,
// then a fresh one, which it must.  A full
// run also fails when the long log's start takes more than 1.5 times the
// short one's time (the median of the rounds' ratios, the two logs' starts
// in turns) or memory; a quick run, when the long log's start takes
// more than 1.5 times the short one's memory.
// --quick: logs of 10,000 and 30,000 rows (the short log, as in a full run,
// longer than the newest rows every start reads for the order, so the two
// starts' memory differs by what grows with the log alone).  --scale N: the long log N times.
// --replay N: the rows every start replays (since the controllers' last
// resets; 8,093 without the option), as a restart in a storm does; the
// quiet link's rows all lie behind the newest rows once N passes 8,192.
// The machine's load is printed beside the figures.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CQuietLink.h"
#include "CStartPhases.h"
#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CSysLog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopedPointer>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

namespace {
const int kControllers = 4;
const int kFaults = 400;
const int kFires = 40;
const int kIsolations = 8;
const double kTarget = 1.5;
// The fixture's catalogue.
const qint32 kFire = 1;
const qint32 kFault = 7;
const qint32 kFaultEnd = 913;
const qint32 kIsolation = 8;
const qint32 kReset = 11;
const qint32 kLinkVerdict = CEventCatalog::LinkEventCode;
const quint8 kLink = 1;
// The rows the start reads for the order, newest first: the quiet link's
// rows lie behind them.
const int kOrderRows = 8192;

struct StartFigures
{
    double ms = -1;
    double peakMb = -1;
    int current = -1;
    QString digest;
    QList<CStartPhases::Phase> phases;
    // The quiet link's messages sent again after the start, and how many
    // of them the router took as news; whether the fresh message after
    // them was (CQuietLink::repeats, fresh).
    int repeats = -1;
    int repeatsTakenAsNews = -1;
    int freshTakenAsNews = -1;
};

double peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

// The load averages over 1, 5 and 15 minutes: a start's time on a shared
// machine is read beside them.
QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

QString labelOf(qint32 code, int controller, const QString &device)
{
    return QStringLiteral("%1/%2/%3").arg(code).arg(controller).arg(device);
}

QString digestOf(QStringList labels)
{
    labels.sort();
    return QString::fromLatin1(
        QCryptographicHash::hash(labels.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The current states the logs end with, as the bench wrote them.
QStringList expectedCurrent()
{
    QStringList labels;
    for (int i = 0; i < kFaults; ++i)
        labels << labelOf(kFault, i % kControllers + 1, QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
    for (int i = 0; i < kFires; ++i)
        labels << labelOf(kFire, i % kControllers + 1, QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')));
    for (int i = 0; i < kIsolations; ++i)
        labels << labelOf(kIsolation, i % kControllers + 1, QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0')));
    return labels;
}

class LogWriter
{
public:
    explicit LogWriter(const QString &folder)
        : m_log(folder)
    {
    }
    bool add(qint32 code, qint32 property, int controller, const QString &device, int com = kLink)
    {
        CEvent event = CServerFixture::event(code, property, device, quint8(controller));
        event.com = quint8(com);
        event.sequence = m_sequence++ & 0xFF;
        event.place = 65536 + m_sequence;
        return write(event);
    }
    bool addCopyOfLast()
    {
        CEvent copy = m_last;
        copy.copy = true;
        copy.late = true;
        return write(copy);
    }
    bool addQuietLink()
    {
        if (!CQuietLink::write(m_log))
            ++m_failures;
        m_rows += CQuietLink::rows();
        return m_failures == 0;
    }
    bool finish() { return m_log.flushPending() && m_failures == 0; }
    int rows() const { return m_rows; }

private:
    bool write(const CEvent &event)
    {
        m_last = event;
        if (!m_log.writeEvent(event))
            ++m_failures;
        ++m_rows;
        if (m_log.pendingCount() >= 10000 && !m_log.flushPending())
            ++m_failures;
        return m_failures == 0;
    }

    CSysLog m_log;
    CEvent m_last;
    int m_sequence = 0;
    int m_rows = 0;
    int m_failures = 0;
};

// The history: cycles of a controller's fire alarm or fault, its end, a
// copy sent again, a link's verdict, and the controller's reset.
void writeHistory(LogWriter &writer, int rows)
{
    for (int i = 0; writer.rows() < rows; ++i) {
        const int controller = i % kControllers + 1;
        const QString device = QStringLiteral("H%1").arg(i % 5000, 5, 10, QLatin1Char('0'));
        switch (i % 6) {
        case 0:
            writer.add(kFire, 1, controller, device);
            break;
        case 1:
            writer.add(kFault, 1, controller, device);
            break;
        case 2:
            writer.add(kFaultEnd, 2, controller, device);
            if (writer.rows() < rows)
                writer.addCopyOfLast();
            break;
        case 3:
            writer.add(kLinkVerdict, i % 2, controller, QString(), 0);
            break;
        default:
            writer.add(kReset, 1, controller, QString());
            break;
        }
    }
}

void writeCurrent(LogWriter &writer)
{
    for (int controller = 1; controller <= kControllers; ++controller)
        writer.add(kReset, 1, controller, QString());
    for (int i = 0; i < kFaults; ++i)
        writer.add(kFault, 1, i % kControllers + 1, QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
    for (int i = 0; i < kFires; ++i)
        writer.add(kFire, 1, i % kControllers + 1, QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')));
    for (int i = 0; i < kIsolations; ++i)
        writer.add(kIsolation, 1, i % kControllers + 1, QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0')));
}

// The rowid of the count-th newest row: the quiet link's lap is read back
// from behind it.
qint64 rowidOfNewest(int count)
{
    QSqlQuery query(CServerContext::instance().database);
    query.prepare(QStringLiteral("Select rowid From syslog Order By rowid Desc Limit 1 Offset ?"));
    query.addBindValue(count - 1);
    return query.exec() && query.next() ? query.value(0).toLongLong() : 0;
}

// The start's line of what it read back of quiet links' last laps.
QString lapPhaseOf(const StartFigures &figures)
{
    for (const CStartPhases::Phase &phase : figures.phases) {
        if (phase.what.contains(QLatin1String("last laps read back")))
            return phase.what;
    }
    return QString();
}

void printPhases(const char *which, const StartFigures &figures)
{
    std::printf("  phases of the start on the %s (ms of wall time / of the starting thread's processor time; a "
                "read of rows beside a bare read of as many of the same rows):", which);
    for (const CStartPhases::Phase &phase : figures.phases) {
        if (phase.bareMs >= 0)
            std::printf(" %s %.0f/%.0f (bare %.1f/%.1f, %d rows);", qPrintable(phase.what), phase.ms, phase.cpuMs,
                        phase.bareMs, phase.bareCpuMs, phase.bareRows);
        else
            std::printf(" %s %.0f/%.0f;", qPrintable(phase.what), phase.ms, phase.cpuMs);
    }
    std::printf("\n");
}

// After the start, the quiet link's network delivers its messages of the
// last lap again, then a fresh one: what the router takes as news, as it
// tells the remote centre, on one line.
void sendQuietLinkAgain(CEventProcess &router)
{
    int news = 0;
    QObject::connect(&router, &CEventProcess::eventTakenAsNews, [&news] { ++news; });
    const QList<CEvent> repeats = CQuietLink::repeats();
    for (const CEvent &event : repeats)
        router.handleEvent(event.toVariant());
    const int repeatsTakenAsNews = news;
    router.handleEvent(CQuietLink::fresh().toVariant());
    std::printf("repeats\t%d\t%d\t%d\n", int(repeats.size()), repeatsTakenAsNews, news - repeatsTakenAsNews);
}

// The child: the server's router started on the folder, as the server
// starts it; one line of figures.  sendAgain: then the quiet link's messages
// sent again, whose rows the log keeps (so the folder's last start).
int startOnly(const QString &folder, bool sendAgain)
{
    CEventCatalog catalog(folder);
    eventCatalog = &catalog;
    CServerContext &context = CServerContext::instance();
    context.mode = 2;
    if (!context.openDatabase(folder))
        return 2;
    CStartPhases::capture();
    CEventProcessTiming timing;
    timing.folder = folder;
    timing.pacingMs = CServerFixture::kManualMs;
    timing.clientResetMs = CServerFixture::kManualMs;
    timing.logFlushMs = CServerFixture::kManualMs;
    QElapsedTimer clock;
    clock.start();
    CEventProcess router(timing);
    const double ms = clock.nsecsElapsed() / 1e6;
    QStringList labels;
    for (const CEvent &event : router.currentEvents())
        labels << labelOf(event.eventCode, event.panelId, event.code);
    const QList<CStartPhases::Phase> phases = CStartPhases::measured(
        context.database.databaseName(), kOrderRows, rowidOfNewest(kOrderRows), CQuietLink::kController);
    std::printf("%.3f %.3f %d %s\n", ms, peakResidentMb(), int(labels.size()), qPrintable(digestOf(labels)));
    for (const QString &line : CStartPhases::linesOf(phases))
        std::printf("%s\n", qPrintable(line));
    if (sendAgain)
        sendQuietLinkAgain(router);
    return 0;
}

StartFigures startIn(const QString &folder, bool sendAgain = false)
{
    QProcess child;
    // The start's warnings reach the terminal as the server's do.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {sendAgain ? QStringLiteral("--start-and-send-again") : QStringLiteral("--start"), folder});
    StartFigures figures;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return figures;
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    const QStringList fields = lines.first().split(QLatin1Char(' '));
    if (fields.size() != 4)
        return figures;
    figures.ms = fields.at(0).toDouble();
    figures.peakMb = fields.at(1).toDouble();
    figures.current = fields.at(2).toInt();
    figures.digest = fields.at(3);
    figures.phases = CStartPhases::phasesOf(lines.mid(1));
    for (const QString &line : lines) {
        const QStringList repeats = line.split(QLatin1Char('\t'));
        if (repeats.size() == 4 && repeats.first() == QLatin1String("repeats")) {
            figures.repeats = repeats.at(1).toInt();
            figures.repeatsTakenAsNews = repeats.at(2).toInt();
            figures.freshTakenAsNews = repeats.at(3).toInt();
        }
    }
    return figures;
}

// A fresh database of the given length; the fixture keeps the folder.  The
// quiet link's rows come before the newest tail rows.
CServerFixture *makeLog(int rows, int tail, BenchChecks &checks)
{
    auto *fixture = new CServerFixture;
    checks.expect(fixture->isValid(), QStringLiteral("a folder with the server database"));
    LogWriter writer(fixture->folder());
    const int history = rows - (kControllers + kFaults + kFires + kIsolations);
    writeHistory(writer, history - tail - CQuietLink::rows());
    checks.expect(writer.addQuietLink(), QStringLiteral("the quiet link's rows written"));
    writeHistory(writer, history);
    writeCurrent(writer);
    checks.expect(writer.finish(), QStringLiteral("every row of the %1-row log written").arg(rows));
    checks.expectEqual(writer.rows(), rows, QStringLiteral("rows written"));
    return fixture;
}

// A start is short and the machine is shared: the short and the long log's
// starts take turns, round by round; the figures of each log are those of
// its best start, and the time is judged by the median of the rounds' own
// ratios, the long log's start over the short one's of the same round, so
// a burst of other work moves one round's ratio, not the verdict.
struct Starts
{
    StartFigures small;
    StartFigures large;
    double timeRatio = -1;
};

void keepBest(StartFigures &best, const StartFigures &round)
{
    if (best.ms < 0 || (round.ms >= 0 && round.ms < best.ms)) {
        const double peak = best.peakMb < 0 ? round.peakMb : qMin(best.peakMb, round.peakMb);
        best = round;
        best.peakMb = peak;
    }
}

Starts startsInTurn(const QString &shortFolder, const QString &longFolder, int rounds)
{
    Starts starts;
    QList<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        const StartFigures small = startIn(shortFolder);
        const StartFigures large = startIn(longFolder);
        keepBest(starts.small, small);
        keepBest(starts.large, large);
        if (small.ms > 0 && large.ms >= 0)
            ratios << large.ms / small.ms;
    }
    starts.timeRatio = BenchTiming::percentile(ratios, 0.5);
    return starts;
}
} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const bool sendAgain = qstrcmp(argv[i], "--start-and-send-again") == 0;
        if (sendAgain || qstrcmp(argv[i], "--start") == 0) {
            QCoreApplication app(argc, argv);
            return startOnly(QString::fromLocal8Bit(argv[i + 1]), sendAgain);
        }
    }
    QCoreApplication app(argc, argv);
    BenchChecks::printWarningsExcept(QStringLiteral("\x01"));
    const bool quick = BenchChecks::isQuick(argc, argv);
    // The rows every start replays: those since the quiet link's reset, the
    // oldest of the controllers' newest resets.  A restart in a storm
    // replays tens of thousands.
    const int currentRows = kControllers + kFaults + kFires + kIsolations;
    const int replayRows = BenchChecks::intOption(argc, argv, "--replay", kOrderRows - 99, currentRows + 1 + 100,
                                                  1000000);
    // The quiet link's newest rows are among the newest rows the start reads
    // for the order (unless the replay is longer), the rest of its lap
    // behind them.
    const int tail = replayRows - 1 - currentRows;
    const int quietAmongNewest = qBound(0, kOrderRows - tail - currentRows, CQuietLink::rows());
    // Both logs hold the quiet link's rows and history before them.
    const int shortRows = qMax(10000, replayRows + CQuietLink::rows() + 1000);
    const int longRows = qMax((quick ? 30000 : 1000000) * BenchChecks::scale(argc, argv), 3 * shortRows);
    // A first start makes the index of the codes: the best of two is the
    // start itself even in a quick run.
    const int rounds = quick ? 2 : 7;
    BenchChecks checks;
    QElapsedTimer writing;
    writing.start();
    QScopedPointer<CServerFixture> shortLog(makeLog(shortRows, tail, checks));
    QScopedPointer<CServerFixture> longLog(makeLog(longRows, tail, checks));
    const double writtenMs = writing.elapsed();
    const Starts starts = startsInTurn(shortLog->folder(), longLog->folder(), rounds);
    // Last, as the rows the router writes change the logs.
    const StartFigures shortAgain = startIn(shortLog->folder(), true);
    const StartFigures longAgain = startIn(longLog->folder(), true);
    const StartFigures &small = starts.small;
    const StartFigures &large = starts.large;
    const QStringList expected = expectedCurrent();
    for (const StartFigures *figures : {&small, &large}) {
        const QString which = figures == &small ? QStringLiteral("short log") : QStringLiteral("long log");
        checks.expect(figures->ms >= 0, which + QStringLiteral(": the start ran and reported its figures"));
        checks.expectEqual(figures->current, expected.size(), which + QStringLiteral(": current states after the start"));
        checks.expect(figures->digest == digestOf(expected),
                      which + QStringLiteral(": the current states are the ones the log ends with"));
        const QString misses = CQuietLink::readBackMisses(quietAmongNewest, lapPhaseOf(*figures));
        checks.expect(misses.isEmpty(), which + QStringLiteral(": the quiet link's last lap read back: ") + misses);
        const StartFigures &again = figures == &small ? shortAgain : longAgain;
        checks.expectEqual(again.repeats, CQuietLink::repeats().size(),
                           which + QStringLiteral(": the quiet link's messages sent again after the start"));
        checks.expectEqual(again.repeatsTakenAsNews, 0,
                           which + QStringLiteral(": of the quiet link's last lap sent again, messages taken as news "
                                                  "(each the copy of one the log holds, or older than its end)"));
        checks.expectEqual(again.freshTakenAsNews, 1,
                           which + QStringLiteral(": the quiet link's fresh message after them taken as news"));
    }
    std::printf("%s; current states %d (%d faults, %d fire alarms, %d isolations) of %d controllers, %d rows "
                "replayed; logs written in %.0f ms; best of %d starts of each, the two logs' in turns; load %s\n",
                BenchTiming::buildKind(), int(expected.size()), kFaults, kFires, kIsolations, kControllers,
                replayRows, writtenMs, rounds, qPrintable(machineLoad()));
    const double timeRatio = starts.timeRatio;
    const double memoryRatio = small.peakMb > 0 ? large.peakMb / small.peakMb : -1;
    std::printf("start on %7d rows: %8.1f ms, peak memory %6.1f MB   baseline the start on %d rows: %8.1f ms, %6.1f "
                "MB\n",
                longRows, large.ms, large.peakMb, shortRows, small.ms, small.peakMb);
    printPhases("long log", large);
    printPhases("short log", small);
    std::printf("after a further start of each log, of the quiet link's %d messages of its last lap sent again "
                "taken as news: %d and %d (long and short log); its fresh message after them: %d and %d\n",
                longAgain.repeats, longAgain.repeatsTakenAsNews, shortAgain.repeatsTakenAsNews,
                longAgain.freshTakenAsNews, shortAgain.freshTakenAsNews);
    std::printf("long over short: time %.2fx (the median of the rounds' own ratios; of the best starts %.2fx), memory "
                "%.2fx (target at most %.1fx each)\n",
                timeRatio, small.ms > 0 ? large.ms / small.ms : -1, memoryRatio, kTarget);
    checks.expectAtMost(timeRatio, kTarget, QStringLiteral("start time, long log over short log"));
    checks.expectAtMost(memoryRatio, kTarget, QStringLiteral("peak memory, long log over short log"));
    // A start's memory does not wait on a busy machine as its time does: a
    // start that grows with the log shows in it at the quick size too.
    if (quick)
        checks.expect(memoryRatio > 0 && memoryRatio <= kTarget,
                      QStringLiteral("peak memory of the start on the long log over the short log's: %1, at most %2")
                          .arg(memoryRatio, 0, 'f', 2).arg(kTarget, 0, 'f', 1));
    return checks.exitCode();
}
