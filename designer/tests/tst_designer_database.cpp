/*
 * Checks which database file is chosen from a project folder and which rows the queries of
 * QDatabaseLoad return. init() writes a small SQLite project, opens it and sets project kind 3;
 * the tests then run a query through column() and compare one field of its rows with the expected
 * list. The project kind in CGlobal changes how devices are matched, so a test that needs kind 1
 * sets it before it asks for the query. The opened database is the default connection, which
 * cleanup() removes after the loader and before the folder.
 */
#include "CGlobal.h"
#include "CTestFiles.h"
#include "ProjectDatabase.h"
#include "QDatabaseLoad.h"

#include "CRecordingMessageSink.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A project database of the configuration tool, cut to the columns the designer reads.
bool makeProjectDatabase(const QString &path)
{
    // The rows are near misses of one another. d3 and d4 share loop 3 but write the zone as 000012
    // and 012-1, d5 sits on loop 5, whose panel is named 99, and p1 belongs to panel 7 with type
    // 1. Changing a row shifts the lists expected in several tests.
    return executeOnDatabase(path, {
        "create table ControllerInfo (controllerId int, controllertype int, controllerName text, description text)",
        "create table DeviceInfo (ControllerID int, LoopId int, DevOneCode int, DeviceType int, DeviceTypeName text,"
        " DevProperty int, ZoneNo text, Description text, DeviceNumber text, PanelNo int, type int)",
        "create table ZoneInfo (ZoneNo text, Description text, controllerId int)",
        "create table PanelInfo (paneltype text, panelname text, ControllerID int, panelNo int)",
        "create table LoopInfo (ControllerID int, LoopId int)",
        "create table RepeaterInfo (KeyNo int, Description text, Number text, panelNo int, ControllerID int)",
        "insert into ControllerInfo values (1, 240, 'C1', 'first'), (2, 250, 'C2', 'second')",
        "insert into ZoneInfo values ('000012', 'Hall', 1), ('000013', 'Stairs', 2)",
        "insert into PanelInfo values ('6', '1', 1, 1), ('106', '2', 1, 2), ('6', '99', 1, 5), ('11', '3', 1, 7)",
        "insert into DeviceInfo values (1, 1, 1, 7, 'Smoke', 0, '000012', 'd1', '0101001', 0, 0),"
        " (1, 2, 2, 7, 'Smoke', 0, '000012', 'd2', '0102002', 0, 0),"
        " (1, 3, 3, 9, 'Heat', 0, '000012', 'd3', '0103003', 0, 0),"
        " (1, 3, 4, 9, 'Heat', 0, '012-1', 'd4', '0103004', 0, 0),"
        " (1, 5, 5, 7, 'Smoke', 0, '000013', 'd5', '0105005', 0, 0),"
        " (1, 7, 6, 2, 'Button', 0, '000012', 'p1', '0107006', 7, 1)"});
}

// Returns one field of all rows as text, in the order the database gives them. A query that cannot
// run gives an empty list as well, so an empty result does not tell a failure from no match.
QStringList column(const QDatabaseLoad::Query &query, const QString &name)
{
    QSqlQuery rows;
    QStringList values;
    if (QDatabaseLoad::run(query, &rows)) {
        while (rows.next())
            values.append(rows.value(name).toString());
    }
    return values;
}

} // namespace

class TestDesignerDatabase : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void databaseFileChoice();
    void missingDatabaseIsReported();
    void controllersAndZones();
    void deviceQueries_data();
    void deviceQueries();
    void zoneTextCannotChangeTheQuery();
    void panelDevices();
    void accessDatabaseListsNothingButZones();

private:
    QTemporaryDir *m_pProject = nullptr;
    QDatabaseLoad *m_pLoad = nullptr;
};

void TestDesignerDatabase::init()
{
    m_pProject = new QTemporaryDir;
    QVERIFY(makeProjectDatabase(m_pProject->filePath("ZynFireSystem.db")));
    m_pLoad = new QDatabaseLoad;
    // Queries depend on this value, and it lives in a singleton, so it is set again for each row
    // after tests that switch to kind 1.
    CGlobal::instance()->m_nProjectKind = 3;
    QVERIFY(m_pLoad->openDatabase(m_pProject->path()));
    QCOMPARE(m_pLoad->kind(), int(QDatabaseLoad::SQLite));
}

void TestDesignerDatabase::cleanup()
{
    // The loader goes first, then the connection, and the folder last, because some platforms
    // refuse to delete a file that is still open.
    delete m_pLoad;
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    delete m_pProject;
}

// Goes from no file to the .db alone and then to both, where the .mdb wins. Empty files are
// enough, since the choice rests on which names exist.
void TestDesignerDatabase::databaseFileChoice()
{
    QTemporaryDir folder;
    QCOMPARE(QDatabaseLoad::databaseFileName(folder.path()), QString());
    QVERIFY(CTestFiles::write(folder.filePath("ZynFireSystem.db"), ""));
    QCOMPARE(QDatabaseLoad::databaseFileName(folder.path()), QStringLiteral("ZynFireSystem.db"));
    QVERIFY(CTestFiles::write(folder.filePath("ZynFireSystem.mdb"), ""));
    QCOMPARE(QDatabaseLoad::databaseFileName(folder.path()), QStringLiteral("ZynFireSystem.mdb"));
}

void TestDesignerDatabase::missingDatabaseIsReported()
{
    CRecordingMessageSink sink;
    QTemporaryDir empty;
    QVERIFY(!m_pLoad->openDatabase(empty.path()));
    QCOMPARE(sink.texts(), QStringList{QString::fromUtf8("外部数据库导入失败！")});
    QCOMPARE(sink.messages().first().title, QString::fromUtf8("信息提示"));
    // Nothing was created in the folder.
    QVERIFY(QDir(empty.path()).entryList(QDir::Files).isEmpty());
    // init() opened a filled database with this same loader; after the failed open its controllers
    // must no longer be returned.
    QVERIFY(column(m_pLoad->controllerQuery(), "controllerId").isEmpty());
}

void TestDesignerDatabase::controllersAndZones()
{
    QCOMPARE(column(m_pLoad->controllerQuery(), "controllertype"), (QStringList{"240", "250"}));
    // Controller 0 means zones of all controllers; 2 limits the list to its own zone.
    QCOMPARE(column(m_pLoad->zoneQuery(0), "ZoneNo"), (QStringList{"000012", "000013"}));
    QCOMPARE(column(m_pLoad->zoneQuery(2), "ZoneNo"), QStringList{"000013"});
    QVERIFY(!m_pLoad->checkControllerTypes());
    // Loop boards, not the panel named 99.
    QCOMPARE(column(m_pLoad->loopQuery(1), "panelNo"), (QStringList{"1", "2"}));
}

void TestDesignerDatabase::deviceQueries_data()
{
    QTest::addColumn<int>("projectKind");
    QTest::addColumn<int>("loop");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("devices");
    // Kind 3 compares the whole zone text, so d4 with 012-1 is left out although it is on loop 3.
    QTest::newRow("kind 3, loop 3, zone 000012") << 3 << 3 << "000012" << 0 << QStringList{"d3"};
    // The same arguments in kind 1 use the last three digits, 012, as a prefix: 012-1 fits, while
    // 000012 of d3 does not.
    QTest::newRow("kind 1, loop 3, zone prefix 012") << 1 << 3 << "000012" << 0 << QStringList{"d4"};
    // Loop -1 takes the loops that have a board, here 1 and 2, and this zone text sets no zone
    // limit. d5 on loop 5 drops out because panel 5 is the one named 99.
    QTest::newRow("kind 3, loops of the boards") << 3 << -1 << "-00001" << 0 << QStringList{"d1", "d2"};
    // In kind 1 loop -1 does not look at the boards, so d3, d4 and d5 come back too; p1, a panel
    // line, still does not.
    QTest::newRow("kind 1, every loop") << 1 << -1 << "-00001" << 0 << QStringList{"d1", "d2", "d3", "d4", "d5"};
    // Loop 0 and zone -1 set no limit, which leaves the device type to choose d3 and d4.
    QTest::newRow("kind 3, any loop, type 9") << 3 << 0 << "-1" << 9 << QStringList{"d3", "d4"};
    // An empty zone text is not a wildcard: it matches no device.
    QTest::newRow("kind 3, empty zone text") << 3 << 0 << "" << 0 << QStringList();
}

void TestDesignerDatabase::deviceQueries()
{
    QFETCH(int, projectKind);
    QFETCH(int, loop);
    QFETCH(QString, zone);
    QFETCH(int, type);
    QFETCH(QStringList, devices);
    CGlobal::instance()->m_nProjectKind = projectKind;
    QCOMPARE(column(m_pLoad->deviceQuery(1, loop, zone, type), "Description"), devices);
}

// Pasted into the statement, this text would close the quote and make the condition true for all
// rows. It must be absent from query.text and match nothing as a value. Kind 1 builds its prefix
// condition differently, so it is asked as well.
void TestDesignerDatabase::zoneTextCannotChangeTheQuery()
{
    const QDatabaseLoad::Query query = m_pLoad->deviceQuery(1, 0, "0' or '1'='1", 0);
    QVERIFY(!query.text.contains("'1'='1"));
    QVERIFY(column(query, "Description").isEmpty());
    CGlobal::instance()->m_nProjectKind = 1;
    QVERIFY(column(m_pLoad->deviceQuery(1, 0, "0' or '1'='1", 0), "Description").isEmpty());
}

void TestDesignerDatabase::panelDevices()
{
    // p1 is found through panel 7 of controller 1; d1 to d5 have panel number 0 and type 0 and
    // stay out.
    QCOMPARE(column(m_pLoad->panelDeviceQuery(1), "Description"), QStringList{"p1"});
    // A controller without direct-control panels has none of their lines.
    QVERIFY(column(m_pLoad->panelDeviceQuery(2), "Description").isEmpty());
    CGlobal::instance()->m_nProjectKind = 1;
    QCOMPARE(column(m_pLoad->panelDeviceQuery(1), "Description"), QStringList{"p1"});
}

void TestDesignerDatabase::accessDatabaseListsNothingButZones()
{
    CRecordingMessageSink sink;
    QTemporaryDir folder;
    QVERIFY(CTestFiles::write(folder.filePath("ZynFireSystem.mdb"), "not an access file"));
    // The result is not checked, since whether such a file opens depends on the drivers installed.
    // The kind follows from the file name alone.
    m_pLoad->openDatabase(folder.path());
    QCOMPARE(m_pLoad->kind(), int(QDatabaseLoad::Access));
    QVERIFY(m_pLoad->controllerQuery().isEmpty());
    QVERIFY(m_pLoad->deviceQuery(1, 0, "000012", 0).isEmpty());
    QVERIFY(m_pLoad->panelDeviceQuery(1).isEmpty());
    QVERIFY(m_pLoad->repeaterQuery(1).isEmpty());
    // Only the presence of a query is checked here; it is not run.
    QVERIFY(!m_pLoad->zoneQuery(1).isEmpty());
}

QTEST_MAIN(TestDesignerDatabase)
#include "tst_designer_database.moc"
