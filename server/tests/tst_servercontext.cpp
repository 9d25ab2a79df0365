/*
 * Checks CServerContext, the process-wide object that holds the server's shared state and its
 * database connection, along with its static helpers. The database tests lay out files in a
 * temporary folder, call openDatabase() on it and look at the driver and file that were chosen.
 * Since all tests share one instance, cleanup() closes the connection after each of them. The
 * helpers for model names, XML attributes, network addresses, time zone and waiting are tested
 * without a database.
 */
#include "CServerContext.h"
#include "CTempAppFolder.h"

#include <QDir>
#include <QDomDocument>
#include <QNetworkInterface>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class tst_ServerContext : public QObject
{
    Q_OBJECT

private:
    static CServerContext &context() { return CServerContext::instance(); }

private slots:
    // Needed between tests: openDatabase() keeps a connection that is already open, so a leftover
    // one would make the next test look at the previous folder's database.
    void cleanup() { context().closeDatabase(); }

    // Reads the shared instance as it stands, so a test that changes one of these fields has to
    // run later or put it back.
    void defaults()
    {
        const CServerContext &instance = context();
        QCOMPARE(&instance, &CServerContext::instance());
        QCOMPARE(instance.mode, quint8(2));
        QVERIFY(!instance.remoteLinkUp);
        QVERIFY(!instance.remoteServicesEnabled);
        QVERIFY(!instance.remoteQueueMutex);
        QVERIFY(!instance.showHeartbeat);
        QVERIFY(instance.remoteQueue.isEmpty());
    }

    // Code 230 shares the name of 50. Codes without a name, such as 0 and 151, give an empty
    // string and no error.
    void controllerModelName_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("10") << 10 << "ZYNE14";
        QTest::newRow("50") << 50 << "ZYNR2400";
        QTest::newRow("230 as 50") << 230 << "ZYNR2400";
        QTest::newRow("234") << 234 << "ZYNPKS730CH";
        QTest::newRow("240") << 240 << "ZYNOrvx";
        QTest::newRow("250") << 250 << "Malvo";
        QTest::newRow("0") << 0 << "";
        QTest::newRow("unknown") << 151 << "";
    }

    void controllerModelName()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        // The column is an int and the function takes a quint8, so codes in the table must stay
        // within 0 to 255.
        QCOMPARE(CServerContext::controllerModelName(quint8(code)), name);
    }

    void elementAttributes()
    {
        QDomDocument document;
        QVERIFY(document.setContent(QByteArray("<r a=\"1\" name=\"火警\"><!-- c --><e/></r>")));
        const QDomElement root = document.documentElement();
        const QMap<QString, QString> attributes = CServerContext::elementAttributes(root);
        QCOMPARE(attributes.size(), 2);
        QCOMPARE(attributes.value("a"), QStringLiteral("1"));
        QCOMPARE(attributes.value("name"), QStringLiteral("火警"));
        // The first child is a comment node, which has no attributes at all; the last child is an
        // element with none. Both must give an empty map.
        QVERIFY(CServerContext::elementAttributes(root.firstChild()).isEmpty());
        QVERIFY(CServerContext::elementAttributes(root.lastChild()).isEmpty());
    }

    void databaseFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        // With both files present the .mdb file wins.
        QTest::newRow("both") << QStringList{"ZynFireSystem.mdb", "ZynServerSet.db"} << "ZynFireSystem.mdb";
        QTest::newRow("sqlite only") << QStringList{"ZynServerSet.db"} << "ZynServerSet.db";
        // The search covers the folder itself and not its Project subfolder, so the .mdb file
        // there does not count and the SQLite file is taken.
        QTest::newRow("access only in Project")
            << QStringList{"Project/ZynFireSystem.mdb", "ZynServerSet.db"} << "ZynServerSet.db";
        QTest::newRow("other case is another file") << QStringList{"zynserverset.db"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }

    void databaseFile()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        CTempAppFolder folder;
        // Empty files are enough, since the choice depends on names and not on content.
        for (const QString &file : files)
            QVERIFY(folder.writeFile(file, QByteArray()));
        QCOMPARE(CServerContext::databaseFile(folder.path()), expected);
    }

    void opensTheSqliteDatabase()
    {
        CTempAppFolder folder;
        QVERIFY(folder.copyFromStaged("ZynServerSet.db"));
        // A decoy: the .mdb file under Project must not draw the choice away from SQLite.
        QVERIFY(folder.writeFile("Project/ZynFireSystem.mdb", QByteArray()));
        QVERIFY(context().openDatabase(folder.path()));
        QVERIFY(context().databaseOpen);
        QCOMPARE(context().database.driverName(), QStringLiteral("QSQLITE"));
        QCOMPARE(context().database.databaseName(), folder.filePath("ZynServerSet.db"));
        QVERIFY(!context().databaseReadOnly());
        // Built without a connection, the query uses Qt's default one, so it must come after
        // openDatabase(). It also shows that the context opens the default connection.
        QSqlQuery query;
        // Naming the columns makes exec() fail if the staged database lacks one of them, even when
        // the tables hold no rows.
        QVERIFY(query.exec("Select ControllerID, ControllerName, ControllerType, number, description, "
                           "CommValue, IsOpenBefore From ServerControllerInfo"));
        QVERIFY(query.exec("Select Action, atime, content, controller, user From syslog"));
    }

    void secondOpenKeepsTheConnection()
    {
        CTempAppFolder folder;
        QVERIFY(folder.copyFromStaged("ZynServerSet.db"));
        QVERIFY(context().openDatabase(folder.path()));
        // This folder is empty, and opening it alone would fail, as noDatabaseFileCreatesNothing()
        // shows. The call still returns true because the first connection is open, and the
        // database name stays that of the first folder.
        CTempAppFolder other;
        QVERIFY(context().openDatabase(other.path()));
        QCOMPARE(context().database.databaseName(), folder.filePath("ZynServerSet.db"));
    }

    void accessFileChoosesReadOnlyOdbc()
    {
        CTempAppFolder folder;
        for (const char *file : {"ZynFireSystem.mdb", "ZynServerSet.db"})
            QVERIFY(folder.writeFile(file, QByteArray()));
        // The result is not checked: the file is empty and the ODBC driver may not be installed.
        // The driver name and connection string can be compared either way.
        context().openDatabase(folder.path());
        QCOMPARE(context().database.driverName(), QStringLiteral("QODBC"));
        // The file that decides the driver lies directly in the folder, while the connection
        // string names the one under Project.
        QCOMPARE(context().database.databaseName(),
                 "DRIVER={MDBTools};DBQ=" + folder.path() + "/Project/ZynFireSystem.mdb;UID=;PWD=");
        QVERIFY(context().databaseReadOnly());
    }

    // Only the file found chooses the driver, never letters of the folder path.
    void folderNamedLikeAccessKeepsTheSqliteDatabase()
    {
        QTemporaryDir base;
        // The path contains "mdb" twice, once as a suffix, so a test on the whole path instead of
        // the file name would pick ODBC here.
        const QString folder = base.path() + "/cmdb.mdb";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(CTempAppFolder::stagedFolder() + "/ZynServerSet.db", folder + "/ZynServerSet.db"));
        QVERIFY(context().openDatabase(folder));
        QCOMPARE(context().database.driverName(), QStringLiteral("QSQLITE"));
        QVERIFY(!context().databaseReadOnly());
        QVERIFY(QSqlQuery().exec("Select Action, atime, content, controller, user From syslog"));
    }

    void noDatabaseFileCreatesNothing()
    {
        CTempAppFolder folder;
        QVERIFY(!context().openDatabase(folder.path()));
        QVERIFY(!context().databaseOpen);
        QVERIFY(!context().databaseUsableHere());
        // SQLite creates a missing file when it opens one, so the folder must still be empty after
        // the failed call.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void networkAddressFallsBackToLocalHost_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("no such interface") << QStringLiteral("no-such-interface-9");
    }

    void networkAddressFallsBackToLocalHost()
    {
        QFETCH(QString, name);
        // An empty name and an unknown one both give the loopback address, so the caller gets a
        // usable address in either case.
        QCOMPARE(CServerContext::networkAddress(name), QHostAddress(QHostAddress::LocalHost));
    }

    void networkAddressOfLoopbackInterface()
    {
        // Interface names differ between machines, so the loopback interface is found by its flag
        // and then looked up by its readable name.
        for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces()) {
            if (!(networkInterface.flags() & QNetworkInterface::IsLoopBack))
                continue;
            QCOMPARE(CServerContext::networkAddress(networkInterface.humanReadableName()),
                     QHostAddress(QHostAddress::LocalHost));
            // One loopback interface is enough; the skip below is reached when the machine has
            // none.
            return;
        }
        QSKIP("no loopback interface");
    }

    // The zone named once gives the very local times the machine's default
    // gives, in winter and in summer; a zone set already stays.
    void keepTimeZoneKeepsTheLocalTime()
    {
        const QByteArray before = qgetenv("TZ");
        // An unset TZ and an empty one both read as an empty array, so this flag is needed to
        // restore the right one at the end.
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        qunsetenv("TZ");
        // The two fixed instants are noon UTC on 15 January and 15 July 2024, one on each side of
        // a daylight saving change; 0 is the start of 1970.
        const QList<qint64> instants{0, 1705320000000LL, 1721044800000LL, QDateTime::currentMSecsSinceEpoch()};
        // Taken while TZ is unset, so these are the machine's own local times. They must be
        // recorded before keepTimeZone() runs.
        QStringList byDefault;
        for (qint64 instant : instants)
            byDefault << QDateTime::fromMSecsSinceEpoch(instant).toString(Qt::ISODate);
        CServerContext::keepTimeZone();
        QStringList kept;
        for (qint64 instant : instants)
            kept << QDateTime::fromMSecsSinceEpoch(instant).toString(Qt::ISODate);
        QCOMPARE(kept, byDefault);
        // Second half of the rule: a zone that is already set must survive the call unchanged.
        qputenv("TZ", "Asia/Shanghai");
        CServerContext::keepTimeZone();
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
        // TZ belongs to the whole process, so the later tests get back the value they started
        // with.
        if (wasSet)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
    }

    void waitMsRunsTheEventLoop()
    {
        bool ran = false;
        // A zero timer fires only when events are processed, so the flag tells whether waitMs()
        // ran the event loop: a wait of 0 returns without doing so, a wait of 5 does.
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        CServerContext::waitMs(0);
        QVERIFY(!ran);
        CServerContext::waitMs(5);
        QVERIFY(ran);
    }
};

// Runs the tests under a QCoreApplication, which supplies the event handling the timer test needs
// without a display.
QTEST_GUILESS_MAIN(tst_ServerContext)
#include "tst_servercontext.moc"
