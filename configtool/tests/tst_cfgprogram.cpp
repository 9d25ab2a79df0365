/*
 * Runs the configuration tool as a separate process in a throwaway folder and judges it from
 * outside, by the files it writes and whether it keeps running. Each test first fills the folder
 * with the program, its database and its settings, then starts the process and polls until the
 * expected trace appears. One test supplies a remembered project, the other leaves it out.
 */
#include "CProgramRun.h"
#include "CTempAppFolder.h"
#include "QProject.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// The real NZynCfg started from a temporary application folder.
class tst_CfgProgram : public QObject
{
    Q_OBJECT

private:
    static void prepare(CTempAppFolder &folder)
    {
        QVERIFY(folder.isValid());
        for (const char *name : {"NZynCfg", "ZynFireSystem.db", "SysSet.xml"})
            QVERIFY2(folder.copyFromStaged(name), name);
        QVERIFY(folder.makeFolder("log"));
    }

    // No date is checked: the first file by name is taken, which works because each test begins
    // with a newly made log folder. Before a log exists the result is empty, so callers can poll
    // it.
    static QByteArray todaysLog(const CTempAppFolder &folder)
    {
        const QStringList logs = QDir(folder.filePath("log")).entryList(QDir::Files);
        return logs.isEmpty() ? QByteArray() : folder.readFile("log/" + logs.first());
    }

private slots:
    void reopensTheLastProjectAndLogsCrlfLines_data()
    {
        QTest::addColumn<bool>("absolute");
        QTest::newRow("bare name") << false;
        QTest::newRow("folder path") << true;
    }

    void reopensTheLastProjectAndLogsCrlfLines()
    {
        QFETCH(bool, absolute);
        CTempAppFolder folder;
        prepare(folder);
        QVERIFY(folder.makeFolder("Projects/站点"));
        QVERIFY(QFile::copy(folder.filePath("ZynFireSystem.db"), folder.filePath("Projects/站点/ZynFireSystem.db")));
        QVERIFY(folder.writeFile("Projects/站点/站点.prj", QProject::markerLine("站点", 250).toLatin1()));
        {
            // The inner block destroys this handle before removeDatabase, since Qt warns about a
            // connection still in use otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
            db.setDatabaseName(folder.filePath("Projects/站点/ZynFireSystem.db"));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("insert into ControllerInfo (ControllerID, ControllerName, Description, "
                                       "ControllerCode) values (1, 'JB-QB-ZYNR2400火灾报警控制器', 'K', 'c1')"));
            db.close();
        }
        QSqlDatabase::removeDatabase("setup");
        // Both forms must lead to the same folder, so one expected log line serves both data rows.
        QVERIFY(folder.writeFile("lastProject.prj",
                                 absolute ? folder.filePath("Projects/站点").toUtf8() : QByteArray("站点")));

        CProgramRun run(folder, "NZynCfg");
        QVERIFY(run.start());
        const QByteArray opened = "current project: " + folder.filePath("Projects/站点").toUtf8();
        QVERIFY2(run.waitUntil([&] { return todaysLog(folder).contains(opened); }), run.output().constData());
        QVERIFY(run.isRunning());
        QVERIFY(run.messages().isEmpty());
        const QByteArray log = todaysLog(folder);
        QVERIFY(log.endsWith("\r\n"));
        // Equal counts mean no bare line feed: "a\r\nb\n" would give 2 against 1.
        QCOMPARE(log.count('\n'), log.count("\r\n"));
        run.stop();
    }

    void withoutLastProjectMakesTheServerFolder()
    {
        CTempAppFolder folder;
        prepare(folder);
        CProgramRun run(folder, "NZynCfg");
        QVERIFY(run.start());
        QVERIFY2(run.waitUntil([&] {
            return folder.readFile("crt.lock") == "2" && QFileInfo(folder.filePath("Project/Server")).isDir();
        }),
                 run.output().constData());
        QVERIFY(run.isRunning());
        QVERIFY(run.messages().isEmpty());
        // Checked only after the wait above, because an absent line proves nothing while the
        // program is still starting.
        QVERIFY(!todaysLog(folder).contains("current project:"));
        run.stop();
    }
};

QTEST_MAIN(tst_CfgProgram)
#include "tst_cfgprogram.moc"
