// The server's start on system logs of 10,000 and 1,000,000 rows that end
// with the same current states: 400 faults, 40 fire alarms and 8 isolations
// of four controllers behind one link, after each controller's reset.  The
// rows before hold what a site's log holds: fire alarms, faults and their
// ends, copies of messages sent again, the links' verdicts and resets.
// Each start runs in a process of its own (this program, with --start), so
// that its time and its peak memory are its own.
// Printed: the time from the router's construction until the state is
// rebuilt, and the process's peak resident memory, of each log; the short
// log's start is the baseline.
// Checked (the bench fails otherwise): each start holds exactly the current
// states the bench wrote last, worked out here from what it wrote.  A full
// run also fails when the long log's start takes more than 1.5 times the
// short one's time or memory; a quick run, when the long log's start takes
// more than 1.5 times the short one's memory.
// --quick: logs of 1,000 and 30,000 rows.  --scale N: the long log N times.

#include "BenchChecks.h"
#include "BenchTiming.h"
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

struct StartFigures
{
    double ms = -1;
    double peakMb = -1;
    int current = -1;
    QString digest;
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

// The child: the server's router started on the folder, as the server
// starts it; one line of figures.
int startOnly(const QString &folder)
{
    CEventCatalog catalog(folder);
    eventCatalog = &catalog;
    CServerContext &context = CServerContext::instance();
    context.mode = 2;
    if (!context.openDatabase(folder))
        return 2;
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
    std::printf("%.3f %.3f %d %s\n", ms, peakResidentMb(), int(labels.size()), qPrintable(digestOf(labels)));
    return 0;
}

StartFigures startIn(const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), folder});
    StartFigures figures;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return figures;
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (fields.size() != 4)
        return figures;
    figures.ms = fields.at(0).toDouble();
    figures.peakMb = fields.at(1).toDouble();
    figures.current = fields.at(2).toInt();
    figures.digest = fields.at(3);
    return figures;
}

// A fresh database of the given length; the fixture keeps the folder.
CServerFixture *makeLog(int rows, BenchChecks &checks)
{
    auto *fixture = new CServerFixture;
    checks.expect(fixture->isValid(), QStringLiteral("a folder with the server database"));
    LogWriter writer(fixture->folder());
    writeHistory(writer, rows - (kControllers + kFaults + kFires + kIsolations));
    writeCurrent(writer);
    checks.expect(writer.finish(), QStringLiteral("every row of the %1-row log written").arg(rows));
    checks.expectEqual(writer.rows(), rows, QStringLiteral("rows written"));
    return fixture;
}

// The best of rounds: a start is short and the machine is shared.
StartFigures bestStart(const QString &folder, int rounds)
{
    StartFigures best;
    for (int i = 0; i < rounds; ++i) {
        const StartFigures round = startIn(folder);
        if (best.ms < 0 || (round.ms >= 0 && round.ms < best.ms)) {
            const double peak = best.peakMb < 0 ? round.peakMb : qMin(best.peakMb, round.peakMb);
            best = round;
            best.peakMb = peak;
        }
    }
    return best;
}
} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--start") == 0) {
            QCoreApplication app(argc, argv);
            return startOnly(QString::fromLocal8Bit(argv[i + 1]));
        }
    }
    QCoreApplication app(argc, argv);
    BenchChecks::printWarningsExcept(QStringLiteral("\x01"));
    const bool quick = BenchChecks::isQuick(argc, argv);
    const int shortRows = quick ? 1000 : 10000;
    const int longRows = (quick ? 30000 : 1000000) * BenchChecks::scale(argc, argv);
    // A first start makes the index of the codes: the best of two is the
    // start itself even in a quick run.
    const int rounds = quick ? 2 : 5;
    BenchChecks checks;
    QElapsedTimer writing;
    writing.start();
    QScopedPointer<CServerFixture> shortLog(makeLog(shortRows, checks));
    QScopedPointer<CServerFixture> longLog(makeLog(longRows, checks));
    const double writtenMs = writing.elapsed();
    const StartFigures small = bestStart(shortLog->folder(), rounds);
    const StartFigures large = bestStart(longLog->folder(), rounds);
    const QStringList expected = expectedCurrent();
    for (const StartFigures *figures : {&small, &large}) {
        const QString which = figures == &small ? QStringLiteral("short log") : QStringLiteral("long log");
        checks.expect(figures->ms >= 0, which + QStringLiteral(": the start ran and reported its figures"));
        checks.expectEqual(figures->current, expected.size(), which + QStringLiteral(": current states after the start"));
        checks.expect(figures->digest == digestOf(expected),
                      which + QStringLiteral(": the current states are the ones the log ends with"));
    }
    std::printf("%s; current states %d (%d faults, %d fire alarms, %d isolations) of %d controllers; logs written "
                "in %.0f ms; best of %d starts\n",
                BenchTiming::buildKind(), int(expected.size()), kFaults,
                kFires, kIsolations, kControllers, writtenMs, rounds);
    const double timeRatio = small.ms > 0 ? large.ms / small.ms : -1;
    const double memoryRatio = small.peakMb > 0 ? large.peakMb / small.peakMb : -1;
    std::printf("start on %7d rows: %8.1f ms, peak memory %6.1f MB   baseline the start on %d rows: %8.1f ms, %6.1f "
                "MB\n",
                longRows, large.ms, large.peakMb, shortRows, small.ms, small.peakMb);
    std::printf("long over short: time %.2fx, memory %.2fx (target at most %.1fx each)\n", timeRatio, memoryRatio,
                kTarget);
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
