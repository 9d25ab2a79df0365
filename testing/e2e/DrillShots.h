#pragma once

// Pictures of the whole screen taken while a drill walks a site, so that a
// person can look at what each step showed. Only with ZYN_DRILL_SHOTS naming
// a folder; otherwise nothing is taken and nothing waits. On a real display
// (xcb) the root window is grabbed: the windows of the programs the drill
// started are in the picture too.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <functional>

namespace DrillShots {

inline QString folder() { return qEnvironmentVariable("ZYN_DRILL_SHOTS"); }

inline bool wanted() { return !folder().isEmpty(); }

// Saves the screen as <folder>/<name>.png once the condition holds (the
// step's result is on screen), letting this process paint meanwhile.
// Returns false when the condition never held or the picture was not saved.
// A passing state of this process's own window (a progress dialog) is kept
// with few settling rounds, before it is gone.
inline bool take(const QString &name, const std::function<bool()> &onScreen = {}, int timeoutMs = 30000,
                 int settleRounds = 10)
{
    if (!wanted())
        return true;
    QElapsedTimer timer;
    timer.start();
    while (onScreen && !onScreen()) {
        if (timer.elapsed() > timeoutMs) {
            qWarning("screen picture %s: its step never showed", qPrintable(name));
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    // This process's own windows paint what the condition saw; the other
    // programs repaint on their own timers within a moment.
    for (int round = 0; round < settleRounds; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const QString path = QDir(folder()).filePath(name + QStringLiteral(".png"));
    if (!screen || !QDir().mkpath(folder()) || !screen->grabWindow(0).save(path)) {
        qWarning("screen picture %s was not saved", qPrintable(path));
        return false;
    }
    return true;
}

// A person's mouse and keyboard on the windows of other programs, through
// xdotool: its arguments, run only when pictures are wanted.
inline bool xdotool(const QStringList &arguments)
{
    if (!wanted())
        return true;
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
        qWarning("xdotool %s: %s", qPrintable(arguments.join(QLatin1Char(' '))), tool.readAll().constData());
        tool.kill();
        return false;
    }
    return true;
}

// Raises the shown window of another program (found by its program name)
// and clicks at the point of that window, as a person brings it forward or
// picks one of its tabs.
inline bool click(const QString &program, const QPoint &at)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--classname"), program, QStringLiteral("windowraise"), QStringLiteral("%1"),
                    QStringLiteral("mousemove"), QStringLiteral("--window"), QStringLiteral("%1"),
                    QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Types the text into the prompt of that title once it shows and presses
// Enter. The keys go to the focused window alone: chained to the search
// they would be sent to every window it found.
inline bool answer(const QString &title, const QString &text)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), title, QStringLiteral("windowfocus"), QStringLiteral("%1")})
           && xdotool({QStringLiteral("type"), text}) && xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

} // namespace DrillShots
