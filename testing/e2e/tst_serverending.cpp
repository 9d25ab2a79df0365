#include "CAlarmSite.h"
#include "CFakeSerialController.h"

#include <QDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr int Patience = 30000;
constexpr int Controller = CAlarmSite::SerialControllerId;
} // namespace

// The real server ended by the system, with a serial controller on a pty:
// SIGTERM and SIGINT end it as its window's close does; after SIGKILL the
// controller's line is free for the next server.
class tst_ServerEnding : public QObject
{
    Q_OBJECT

private:
    static QByteArray dailyLog(const CAlarmSite &site)
    {
        QByteArray text;
        const QDir logs(site.folder().filePath(QStringLiteral("Log")));
        for (const QFileInfo &day : logs.entryInfoList({QStringLiteral("log-*.txt")}, QDir::Files)) {
            QFile log(day.filePath());
            if (log.open(QIODevice::ReadOnly))
                text += log.readAll();
        }
        return text;
    }

    // The server has opened the controller's port and said so.
    static bool linkOpened(const CAlarmSite &site, int times)
    {
        const QByteArray line = "Controller " + QByteArray::number(Controller) + " link: ";
        return dailyLog(site).count(line) >= times;
    }

    // Whether the terminal of the pty stays in exclusive mode, which would
    // shut out every later opener but the system's administrator.
    static int exclusiveMode(const QString &path)
    {
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (descriptor < 0)
            return -1;
        int exclusive = -1;
        if (::ioctl(descriptor, TIOCGEXCL, &exclusive) != 0)
            exclusive = -1;
        ::close(descriptor);
        return exclusive;
    }

    static bool startWithSerialController(CAlarmSite &site, const CFakeSerialController &controller)
    {
        if (!site.prepare() || !site.setServerMode(1))
            return false;
        site.addControllerInWindow(Controller, QStringLiteral("serial"), controller.portPath());
        return site.startServer();
    }

private slots:
    void signalEndsTheServerAsClosingItsWindow_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalEndsTheServerAsClosingItsWindow()
    {
        QFETCH(int, signalNumber);
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY2(startWithSerialController(site, controller), qPrintable(site.diagnostics()));
        QVERIFY2(site.server()->waitUntil([&] { return linkOpened(site, 1); }, Patience),
                 qPrintable(site.diagnostics()));
        // The accounts are written again at the end, from what the server holds.
        QVERIFY(site.folder().writeFile(QStringLiteral("FireServerInfo.cfg"), QByteArray()));

        QCOMPARE(::kill(pid_t(site.server()->processId()), signalNumber), 0);
        QVERIFY2(site.server()->waitForExit(Patience), qPrintable(site.diagnostics()));
        QCOMPARE(site.server()->exitStatus(), QProcess::NormalExit);
        QCOMPARE(site.server()->exitCode(), 0);
        const QByteArray log = dailyLog(site);
        QVERIFY2(log.contains("Server stopped"), log.constData());
        const QByteArray accounts = site.folder().readFile(QStringLiteral("FireServerInfo.cfg"));
        QVERIFY(QByteArray::fromBase64(QByteArray::fromBase64(QByteArray::fromBase64(accounts))).contains("duty"));
        QCOMPARE(exclusiveMode(controller.portPath()), 0);
    }

    // SIGKILL runs nothing of the server: the line must not stay shut.
    void killedServersLineIsTakenByTheNext()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY2(startWithSerialController(site, controller), qPrintable(site.diagnostics()));
        QVERIFY2(site.server()->waitUntil([&] { return linkOpened(site, 1); }, Patience),
                 qPrintable(site.diagnostics()));
        site.killServerHard();
        QCOMPARE(exclusiveMode(controller.portPath()), 0);
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        QVERIFY2(site.server()->waitUntil([&] { return linkOpened(site, 2); }, Patience),
                 qPrintable(site.diagnostics()));
        QVERIFY2(!dailyLog(site).contains("cannot be opened"), dailyLog(site).constData());
    }
};

QTEST_GUILESS_MAIN(tst_ServerEnding)
#include "tst_serverending.moc"
