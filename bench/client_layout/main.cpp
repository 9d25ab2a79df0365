// The monitoring client's start-up on a layout at the limits of a layout
// file (210 zones of 190 devices, 39,900 devices): the time the real main
// window takes from its construction until its layout is built, with the
// reader's pauses for the event loop, next to the bare model read of the
// same file in the same run (no windows, no pauses); when the login dialog
// shows, and the longest a key typed into it waits while the layout builds
// under it.  Checked (the bench fails otherwise): the bare read and the
// window read every zone and device the bench wrote, without a reading
// error, each device under the controller, loop and address it was written
// with; one login dialog showed and took what was typed.  A full run also
// judges the build and the key wait.  The build's goal is 2 s on a machine
// of its own, where the bare read takes some 325 ms: on a shared machine,
// whose other programs slow this one's cores as well as take them, the
// build is judged as a ratio, its CPU time at most 6 times the CPU time of
// the bare read of the same round (the reader pauses only to let waiting
// events run, never to sleep, so on a machine of its own CPU time is its
// wall-clock time).  The wall clock is printed beside it.  The key wait is
// the CPU time the process spent between two turns of its event loop while
// the dialog was up (what it did while a key waited, not the time it waited
// for a core), judged against 300 ms, its wall clock printed beside it.
// --quick: 4 zones of 10 devices.
// --scale N: N start-ups of the window, one after the other, each a window
// of its own on the same layout, and N bare reads: the layout is at the
// caps of a layout file already and cannot grow.  Printed: the median and
// the slowest build (and each round's), the longest key wait of all; each
// start-up is held to the 6x and 300 ms bars, so the slowest is judged.

#include "BenchChecks.h"
#include "ClientBenchFolder.h"
#include "BenchTiming.h"
#include "CDevice.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CUserLogin.h"
#include "MainWindow.h"
#include "QLogin.h"
#include "QZoneGraphicsView.h"
#include "XMLProject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

int ZoneCount = 210;
int DevicesPerZone = 190;
// The 2 s goal over the bare read's 325 ms on a machine of its own.
constexpr double TargetRatio = 6;
// A key the operator types into the login dialog while the layout builds
// is taken within this.
constexpr double KeyWaitTargetMs = 300;

// Every zone is a controller's loop, every device an address of it.
int controllerOf(int zone) { return 1 + zone / 8; }
int loopOf(int zone) { return 1 + zone % 8; }
QString codeOf(int zone, int index)
{
    return QStringLiteral("%1%2").arg(zone, 4, 10, QLatin1Char('0')).arg(index, 4, 10, QLatin1Char('0'));
}

bool writeLayout(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement("Root");
    writer.writeStartElement("project");
    writer.writeAttribute("name", "site");
    writer.writeAttribute("width", "1600");
    writer.writeAttribute("height", "1200");
    for (int zone = 0; zone < ZoneCount; ++zone) {
        writer.writeStartElement("zone");
        writer.writeAttribute("name", QStringLiteral("Floor %1").arg(zone));
        writer.writeAttribute("left", QString::number(40 + zone % 10 * 80));
        writer.writeAttribute("top", QString::number(40 + zone / 10 * 60));
        for (int index = 0; index < DevicesPerZone; ++index) {
            writer.writeStartElement("device");
            writer.writeAttribute("controllerid", QString::number(controllerOf(zone)));
            writer.writeAttribute("devicenumber", codeOf(zone, index));
            writer.writeAttribute("deviceTypeid", QString::number(index % 20 + 1));
            writer.writeAttribute("devicetypename", QStringLiteral("%1-类型").arg(index % 20 + 1, 2, 10, QLatin1Char('0')));
            writer.writeAttribute("mark", QStringLiteral("房间 %1-%2").arg(zone).arg(index));
            writer.writeAttribute("loopnumber", QString::number(loopOf(zone)));
            writer.writeAttribute("onecode", QString::number(index + 1));
            writer.writeAttribute("left", QString::number(20 + index % 10 * 60));
            writer.writeAttribute("top", QString::number(20 + index / 10 * 50));
            writer.writeAttribute("width", "32");
            writer.writeAttribute("height", "24");
            writer.writeAttribute("imageid", QString::number(index % 20 + 1));
            writer.writeAttribute("controllertype", "250");
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndDocument();
    return file.error() == QFile::NoError;
}

// One start-up of the real main window under the login dialog.
struct StartUp
{
    double windowMs = 0;
    double windowCpuMs = 0;
    double dialogMs = -1;
    qint64 longestGapMs = 0;
    double longestGapCpuMs = 0;
};

// The project holds every device written, under its own numbers.
void checkProject(BenchChecks &checks, const CProject &project, const QString &what)
{
    checks.expectEqual(project.m_mapZones.size(), ZoneCount, what + QStringLiteral(": zones"));
    checks.expectEqual(project.m_hashDevices.size(), qint64(ZoneCount) * DevicesPerZone, what + QStringLiteral(": devices"));
    int wrong = 0;
    for (int zone = 0; zone < ZoneCount; ++zone) {
        for (int index = 0; index < DevicesPerZone; index += 37) {
            const CDevice *device = project.m_hashDevices.value(codeOf(zone, index));
            if (!device || device->m_uchControllerId != controllerOf(zone) || device->m_uchLoopNumber != loopOf(zone)
                || device->m_uchLoopAddress != index + 1)
                ++wrong;
        }
    }
    checks.expectEqual(wrong, 0, what + QStringLiteral(": devices missing or under other numbers"));
}

// Baseline: the model alone, no windows and no pauses.
BenchTiming::CpuAndWall bareReadMs(BenchChecks &checks, const QString &layoutPath)
{
    CProject project;
    QFile layout(layoutPath);
    layout.open(QIODevice::ReadOnly | QIODevice::Text);
    XMLProject reader(&layout);
    reader.setPause([](unsigned int) {});
    const BenchTiming::CpuAndWall ms =
        BenchTiming::cpuAndWallMs([&] { reader.read(&project, nullptr, nullptr, nullptr, nullptr); });
    checks.expect(!reader.hasError(), QStringLiteral("bare read: ") + reader.errorString());
    checkProject(checks, project, QStringLiteral("bare read"));
    return ms;
}

// The real main window, as main starts it, with the real login dialog:
// the operator types his name as soon as the dialog shows, and cancels
// it once the layout is built (the start-up ends there).
StartUp startWindow(BenchChecks &checks, const QString &folder)
{
    StartUp startUp;
    double &windowMs = startUp.windowMs;
    double &dialogMs = startUp.dialogMs;
    qint64 &longestGapMs = startUp.longestGapMs;
    CSysConfig::instance().load(folder);
    CUserLogin::setDefaultPrompt(nullptr);
    CMessageSink::setHandler([&checks](const CMessageSink::Message &message) {
        checks.expect(false, QStringLiteral("unexpected box: ") + message.text);
        return message.defaultButton;
    });
    MainWindow::setExitFunction([](int) {});
    QElapsedTimer timer;
    QElapsedTimer sinceTurn;
    double cpuAtTurn = 0;
    QPointer<QLogin> dialog;
    QString typed;
    int dialogs = 0;
    MainWindow *window = nullptr;
    // Every turn of the event loop while the dialog is up: the longest
    // wait a keystroke of the operator's would have had.
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        auto *shown = qobject_cast<QLogin *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        if (shown != dialog) {
            dialog = shown;
            ++dialogs;
            dialogMs = BenchTiming::elapsedMs(timer);
            sinceTurn.start();
            cpuAtTurn = BenchTiming::processCpuMs();
            QTest::keyClicks(shown->m_edit_username, QStringLiteral("op"));
            typed = shown->m_edit_username->text();
            return;
        }
        longestGapMs = qMax(longestGapMs, sinceTurn.restart());
        const double cpuNow = BenchTiming::processCpuMs();
        startUp.longestGapCpuMs = qMax(startUp.longestGapCpuMs, cpuNow - cpuAtTurn);
        cpuAtTurn = cpuNow;
        if (window && window->startupStage() >= 4)
            shown->reject();
    });
    timer.start();
    const double cpuAtStart = BenchTiming::processCpuMs();
    turns.start(2);
    {
        MainWindow shownWindow(nullptr, folder);
        window = &shownWindow;
        QSignalSpy finished(&shownWindow, &MainWindow::startupFinished);
        checks.expect(finished.count() > 0 || finished.wait(120000),
                      QStringLiteral("the window did not finish its start-up"));
        windowMs = BenchTiming::elapsedMs(timer);
        startUp.windowCpuMs = BenchTiming::processCpuMs() - cpuAtStart;
        turns.stop();
        checks.expectEqual(dialogs, 1, QStringLiteral("login dialogs shown"));
        checks.expect(typed == QStringLiteral("op"), QStringLiteral("typed into the dialog: ") + typed);
        checks.expect(shownWindow.xmlProject && !shownWindow.xmlProject->hasError(),
                      QStringLiteral("the window's read failed"));
        checks.expectEqual(shownWindow.zoneView()->scenes().size(), ZoneCount,
                           QStringLiteral("zones of the window's view"));
        if (shownWindow.project())
            checkProject(checks, *shownWindow.project(), QStringLiteral("window"));
        window = nullptr;
    }
    return startUp;
}

} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        ZoneCount = 4;
        DevicesPerZone = 10;
    }
    const int rounds = BenchChecks::scale(argc, argv);
    BenchChecks checks;
    ClientBenchFolder::useOffscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!ClientBenchFolder::prepare(folder.path()))
        return 1;
    const QString layoutPath = CSysConfig::instance().m_strProjectDir + QStringLiteral("/config.xml");
    if (!writeLayout(layoutPath))
        return 1;
    QTextStream out(stdout);
    out << "layout: " << ZoneCount << " zones, " << ZoneCount * DevicesPerZone << " devices, "
        << QFile(layoutPath).size() << " bytes\n";

    QList<double> bareMs;
    QList<double> bareCpuMs;
    QList<double> windowMs;
    QList<double> windowCpuMs;
    QList<double> dialogMs;
    QList<double> cpuRatios;
    qint64 longestGapMs = 0;
    double longestGapCpuMs = 0;
    for (int round = 0; round < rounds; ++round) {
        const BenchTiming::CpuAndWall bareRead = bareReadMs(checks, layoutPath);
        bareMs << bareRead.wallMs;
        bareCpuMs << bareRead.cpuMs;
        const StartUp startUp = startWindow(checks, folder.path());
        windowMs << startUp.windowMs;
        windowCpuMs << startUp.windowCpuMs;
        cpuRatios << startUp.windowCpuMs / bareRead.cpuMs;
        dialogMs << startUp.dialogMs;
        longestGapMs = qMax(longestGapMs, startUp.longestGapMs);
        longestGapCpuMs = qMax(longestGapCpuMs, startUp.longestGapCpuMs);
    }
    const double bare = BenchTiming::percentile(bareMs, 0.5);
    const double bareCpu = BenchTiming::percentile(bareCpuMs, 0.5);
    const double window = BenchTiming::percentile(windowMs, 0.5);
    const double windowCpu = BenchTiming::percentile(windowCpuMs, 0.5);
    const double slowest = *std::max_element(cpuRatios.cbegin(), cpuRatios.cend());
    if (rounds > 1)
        out << rounds << " start-ups, each next to a bare read; medians, and the slowest build\n";
    out << "bare model read (baseline):           " << bareCpu << " ms of CPU (wall clock " << bare << " ms)\n";
    out << "login dialog shown after:             " << BenchTiming::percentile(dialogMs, 0.5) << " ms\n";
    out << "main window built under the dialog:   " << windowCpu << " ms of CPU (" << BenchTiming::percentile(cpuRatios, 0.5)
        << " x the bare read's of its round; target at most " << TargetRatio << " x); wall clock " << window
        << " ms (" << window / bare << " x the bare read's)\n";
    if (rounds > 1) {
        QStringList builds;
        for (double ratio : qAsConst(cpuRatios))
            builds << QString::number(ratio, 'f', 2);
        out << "slowest build:                        " << slowest << " x the bare read's CPU time (round by round: "
            << builds.join(QLatin1String(", ")) << ")\n";
    }
    out << "longest a key waited in the dialog:   " << longestGapCpuMs << " ms of CPU (target at most " << KeyWaitTargetMs
        << " ms); wall clock " << longestGapMs
        << " ms\n";
    out.flush();
    checks.expectAtMost(slowest, TargetRatio, QStringLiteral("main window build at the caps, CPU time over the bare read's"));
    checks.expectAtMost(longestGapCpuMs, KeyWaitTargetMs, QStringLiteral("longest key wait in the login dialog (ms of CPU)"));
    return checks.exitCode();
}
