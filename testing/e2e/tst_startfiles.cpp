#include "CAlarmSite.h"
#include "CFakeMonitorClient.h"
#include "SystemPorts.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
constexpr int AnsweredWithinMs = 2000;
} // namespace

// Whoever may write the server's folder puts a named pipe or a directory
// where a file the server reads at its start belongs: the server starts all
// the same, without waiting for a writer of the pipe, and answers an
// operator's login within two seconds.
class tst_StartFiles : public QObject
{
    Q_OBJECT

private slots:
    void serverStartsWithSomethingElseInAFilesPlace_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<QString>("answer");
        const QList<QPair<QString, QString>> files{{QStringLiteral("TrustedStations.dat"), QStringLiteral("LogOK")},
                                                   {QStringLiteral("FireServerInfo.cfg"), QStringLiteral("LogFailed")},
                                                   {QStringLiteral("config.ini"), QStringLiteral("LogOK")},
                                                   {QStringLiteral("ServerConfig.cfg"), QStringLiteral("LogOK")},
                                                   {QStringLiteral("EventConfig.xml"), QStringLiteral("LogOK")}};
        for (const auto &file : files) {
            QTest::addRow("named pipe as %s", qPrintable(file.first)) << file.first << true << file.second;
            QTest::addRow("directory as %s", qPrintable(file.first)) << file.first << false << file.second;
        }
    }

    // Without its accounts the server refuses the login, but answers it.
    void serverStartsWithSomethingElseInAFilesPlace()
    {
        QFETCH(QString, file);
        QFETCH(bool, pipe);
        QFETCH(QString, answer);
        CAlarmSite site;
        QVERIFY(site.prepare());
        const QString path = site.folder().filePath(file);
        QFile::remove(path);
        QVERIFY(pipe ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 : QDir().mkdir(path));
        QVERIFY2(site.startServer(), qPrintable(site.diagnostics()));
        CFakeMonitorClient station;
        QVERIFY(station.connectTo(SystemPorts::clientProtocol));
        QElapsedTimer waited;
        waited.start();
        station.login(QString::fromLatin1(CAlarmSite::DutyOperator), QString::fromLatin1(CAlarmSite::OperatorsPassword));
        const bool answered = QTest::qWaitFor([&] { return !station.commands().filter(QStringLiteral("Log")).isEmpty(); },
                                              Patience);
        QVERIFY2(answered && waited.elapsed() <= AnsweredWithinMs,
                 qPrintable(QStringLiteral("answered %1 after %2 ms\n").arg(answered).arg(waited.elapsed())
                            + site.diagnostics().right(3000)));
        QVERIFY2(station.commands().contains(answer), qPrintable(station.commands().join(QLatin1Char(','))));
        QVERIFY(site.server()->isRunning());
        QVERIFY2(site.diagnostics().contains(file), qPrintable(site.diagnostics().right(3000)));
    }
};

QTEST_GUILESS_MAIN(tst_StartFiles)
#include "tst_startfiles.moc"
