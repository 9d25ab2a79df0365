/*
 * Runs QProject against real SQLite databases and files in a temporary application folder, from
 * opening a project through editing, zone queries and layout sync to publishing, copying and
 * importing. A typical test gets a folder from newFolder(), opens it, shapes the database with
 * run(), calls one operation and reads the result back from the database or the files. Where rows
 * must be present at loading time, the project is opened once to create its database, closed, and
 * opened again after the inserts. CConfig, CGlobal and the application folder are shared by all
 * tests. init() resets only a few settings, so a test must set the others it depends on and remove
 * files that would disturb later ones.
 */
#include "CConfig.h"
#include "CGlobal.h"
#include "CManagerController.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "QProject.h"
#include "XmlEdit.h"
#include "XmlTokens.h"
#include "ZoneItem.h"

#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

class TestProject : public QObject
{
    Q_OBJECT

private:
    // Must stay declared before m_app, which is bound to the folder inside it; members are
    // initialised in the order of declaration.
    CTemplateProjectFixture m_fixture;
    CTempAppFolder &m_app = m_fixture.app();
    // Counts up over the whole run, so each test and each data row works in a folder of its own.
    int m_nFolder = 0;
    QString m_strFolder;

    // A fresh project folder under Projects for each test.
    QString newFolder()
    {
        // m_strFolder is relative to the application folder, as readFile() and writeFile() expect,
        // while the return value is the full path for QProject. A second call in the same test
        // redirects m_strFolder to the newer folder.
        m_strFolder = QStringLiteral("Projects/p%1").arg(++m_nFolder);
        m_app.makeFolder(m_strFolder);
        return m_app.filePath(m_strFolder);
    }

    std::unique_ptr<QProject> openProject(const QString &folder, const QString &name = QStringLiteral("p"))
    {
        // No .prj file is created here: the path just tells QProject its folder and name.
        // Resetting the returned pointer closes the project.
        return std::make_unique<QProject>(folder + QLatin1Char('/') + name + QStringLiteral(".prj"));
    }

    // Pointers to static functions of the fixture, so tests can call run() and text() by their
    // bare names. Default arguments are not available through such a pointer.
    static constexpr auto run = &CTemplateProjectFixture::run;
    static constexpr auto text = &CTemplateProjectFixture::text;

    // Reads through the default connection. A statement that fails or gives no row returns -1,
    // which keeps it apart from a true count of 0.
    static int count(const QString &statement)
    {
        QSqlQuery query(statement);
        return query.next() ? query.value(0).toInt() : -1;
    }

    // Controllers 1 and 3 with slots; the project is reopened to load them.
    std::unique_ptr<QProject> projectWithControllers(int projectType)
    {
        // Set before the project is first opened, because the project type decides which tables
        // the new database has: type 240 has a password table, type 250 has none.
        CConfig::instance()->m_nControllerType = projectType;
        const QString folder = newFolder();
        // The first opening only creates the database. The controllers are inserted afterwards,
        // and the second opening at the end loads them.
        openProject(folder).reset();
        // The network card has panel type 77 in a project of type 240 and 7 in one of type 250.
        const int card = projectType == 240 ? 77 : 7;
        run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerCode) "
                           "values (1, '主机', 'K-2400', 'c1'), (3, '分机', 'K-1200', 'c3')"));
        // Controller 1 has no row for slot 4, a panel named 99 in slot 2 and a panel of type 12 in
        // slot 6; buildsSlotTables() relies on how these three are treated.
        run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                           "(1, 1, 6, '0'), (1, 2, 6, '99'), (1, 3, 106, '0'), (1, 5, %1, '2'), "
                           "(1, 6, 12, '0'), (3, 1, 106, '0')").arg(card));
        return openProject(folder);
    }

private slots:
    void initTestCase()
    {
        // Runs once for the whole class: the templates staged here serve every test.
        QVERIFY(m_fixture.stage());
    }

    void init()
    {
        // Type 250 is the default for each test. One that needs 240 sets it before opening its
        // project.
        CConfig::instance()->m_nControllerType = 250;
        CConfig::instance()->m_mapControllerType.clear();
        CGlobal::instance()->configPassword.clear();
        CGlobal::instance()->passwordMatches = false;
    }

    void fillsANewFolderFromTheTemplates()
    {
        // While this template exists it is preferred to the SysSet.xml of the application folder;
        // its content differs so that the source of the copy can be recognised.
        QVERIFY(m_app.writeFile(QStringLiteral("translations/SysSet_zh_TW.xml"), "<R>tw</R>"));
        const QString folder = newFolder();
        auto project = openProject(folder);
        QCOMPARE(m_app.readFile(m_strFolder + QStringLiteral("/SysSet.xml")), QByteArray("<R>tw</R>"));
        QVERIFY(project->database().isOpen());
        QCOMPARE(project->database().databaseName(), folder + QStringLiteral("/ZynFireSystem.db"));
        QVERIFY(project->database().tables().contains(QStringLiteral("ControllerInfo")));
        QCOMPARE(project->projectPath(), folder);
        QCOMPARE(project->projectName(), QStringLiteral("p.prj"));
        QCOMPARE(project->projectBaseName(), QStringLiteral("p"));
        // Must go before the second project is opened, and before later tests, or they would get
        // this file too.
        QVERIFY(QFile::remove(m_app.filePath(QStringLiteral("translations/SysSet_zh_TW.xml"))));
        project.reset();

        // Without the first template the application folder's file is copied.
        auto second = openProject(newFolder());
        QCOMPARE(m_app.readFile(m_strFolder + QStringLiteral("/SysSet.xml")),
                 m_app.readFile(QStringLiteral("SysSet.xml")));
    }

    void keepsTheFilesOfAnExistingProject()
    {
        const QString folder = newFolder();
        openProject(folder).reset();
        // The row and the changed SysSet.xml are put in place while the project is closed. If
        // reopening copied the templates again, both would be lost.
        run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (9, 'kept')"));
        QVERIFY(m_app.writeFile(m_strFolder + QStringLiteral("/SysSet.xml"), "<R>own</R>"));
        auto project = openProject(folder);
        QCOMPARE(m_app.readFile(m_strFolder + QStringLiteral("/SysSet.xml")), QByteArray("<R>own</R>"));
        QVERIFY(project->sysSetEditor()->isLoaded());
        QCOMPARE(project->sysSetEditor()->document().documentElement().text(), QStringLiteral("own"));
        // The managers are keyed by ControllerID, not by position: the only controller is found
        // under 9.
        QCOMPARE(project->controllerManagers().keys(), QList<int>{9});
        QCOMPARE(project->controllerManager(9)->controllerName(), QStringLiteral("kept"));
        QCOMPARE(project->controllerManager(9)->project(), project.get());
    }

    void addsTheNetworkNodesOnce()
    {
        const QString folder = newFolder();
        openProject(folder).reset();
        QCOMPARE(count(QStringLiteral("select count(*) from DeviceInfo where type = 4")), 250);
        QCOMPARE(count(QStringLiteral("select count(distinct DevOneCode) from DeviceInfo where type = 4 "
                                      "and DevOneCode between 1 and 250")),
                 250);
        // One node is left on purpose. Reopening must not fill up the missing 249, so a deletion
        // of single nodes lasts.
        run(QStringLiteral("delete from DeviceInfo where type = 4 and DevOneCode > 1"));
        openProject(folder).reset();
        QCOMPARE(count(QStringLiteral("select count(*) from DeviceInfo where type = 4")), 1);
    }

    void checksTheProjectPassword_data()
    {
        // "stored" is the password in the project's table, "workstation" the one in CGlobal;
        // "rows" is what the table must hold after the project is opened.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QStringList>("rows");
        // The apostrophe shows that the password reaches the table unchanged instead of ending the
        // SQL text early.
        QTest::newRow("empty stored takes the workstation's") << "" << "ab'c" << true << QStringList{"ab'c"};
        QTest::newRow("both empty") << "" << "" << true << QStringList{};
        QTest::newRow("equal") << "pw" << "pw" << true << QStringList{"pw"};
        // The comparison respects letter case, and a mismatch leaves the stored password as it
        // was.
        QTest::newRow("letter case differs") << "PW" << "pw" << false << QStringList{"PW"};
    }

    void checksTheProjectPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, workstation);
        QFETCH(bool, matches);
        QFETCH(QStringList, rows);
        CConfig::instance()->m_nControllerType = 240;
        const QString folder = newFolder();
        openProject(folder).reset();
        // An empty stored password means no row at all, not a row with an empty text.
        if (!stored.isEmpty())
            run(QStringLiteral("insert into password (password) values ('%1')").arg(stored));
        CGlobal::instance()->configPassword = workstation;
        // Starts from the opposite of the expected value, so the test passes only if opening the
        // project sets the flag.
        CGlobal::instance()->passwordMatches = !matches;
        openProject(folder).reset();
        QCOMPARE(CGlobal::instance()->passwordMatches, matches);
        QStringList found;
        QSqlQuery query(QStringLiteral("select password from password"));
        while (query.next())
            found << query.value(0).toString();
        QCOMPARE(found, rows);
    }

    void keySeriesHasNoPasswordTable()
    {
        // A project of type 250 has nothing to compare this password with, so opening it must
        // leave passwordMatches alone.
        CGlobal::instance()->configPassword = QStringLiteral("x");
        CGlobal::instance()->passwordMatches = false;
        auto project = openProject(newFolder());
        QVERIFY(!project->database().tables().contains(QStringLiteral("password"), Qt::CaseInsensitive));
        QCOMPARE(CGlobal::instance()->passwordMatches, false);
    }

    void writesTheMarkerAndTheLastProject_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("marker");
        // The marker file is Latin-1: the two Chinese characters have no code there and become
        // question marks, while the A stays.
        QTest::newRow("KorSeries") << 250 << "大楼A" << QByteArray("??A,NZynVexCfg_V1.0,1");
        QTest::newRow("Orvx") << 240 << "site" << QByteArray("site,NZynOrvxCfg_V1.0,1");
        QTest::newRow("empty name") << 250 << "" << QStringLiteral("新工程1,NZynVexCfg_V1.0,1").toLatin1();
    }

    void writesTheMarkerAndTheLastProject()
    {
        QFETCH(int, projectType);
        QFETCH(QString, name);
        QFETCH(QByteArray, marker);
        CConfig::instance()->m_nControllerType = projectType;
        auto project = openProject(newFolder());
        project->slotUpdate(name);
        // An empty name is replaced by this default, which then also names the marker file.
        const QString expected = name.isEmpty() ? QStringLiteral("新工程1") : name;
        QCOMPARE(m_app.readFile(m_strFolder + QLatin1Char('/') + expected + QStringLiteral(".prj")), marker);
        // The last project's name is stored as UTF-8, so unlike the marker it keeps the Chinese
        // characters.
        QCOMPARE(m_app.readFile(QStringLiteral("lastProject.prj")), expected.toUtf8());
        QCOMPARE(project->projectBaseName(), expected);
    }

    void refusesNamesThatLeaveTheProjectFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("parent path") << "../x";
        // Names with a separator are refused even when they point below the project folder, not
        // just those that lead out of it.
        QTest::newRow("sub path") << "a/b";
        QTest::newRow("back slash") << "..\\x";
    }

    void refusesNamesThatLeaveTheProjectFolder()
    {
        QFETCH(QString, name);
        // Known content shows that a refused name does not reach lastProject.prj.
        QVERIFY(m_app.writeFile(QStringLiteral("lastProject.prj"), "before"));
        auto project = openProject(newFolder());
        // Taken after the project folder exists, so any new entry must come from the refused name;
        // "../x" would put its file here.
        const QStringList before = QDir(m_app.filePath(QStringLiteral("Projects"))).entryList();
        // Has to precede the call that warns. Qt Test also fails the test when an announced
        // message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("project name refused"));
        project->slotUpdate(name);
        QCOMPARE(m_app.readFile(QStringLiteral("lastProject.prj")), QByteArray("before"));
        QCOMPARE(QDir(m_app.filePath(QStringLiteral("Projects"))).entryList(), before);
        QCOMPARE(QDir(project->projectPath()).entryList({QStringLiteral("*.prj")}, QDir::Files),
                 QStringList());
    }

    void refusesAProjectNamedDotDot()
    {
        const QString folder = newFolder();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("project name refused"));
        // Here the refused name is the last part of the path given to the constructor. The project
        // object still exists, but without a database or controllers.
        QProject project(folder + QStringLiteral("/.."));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/ZynFireSystem.db")));
        QVERIFY(!project.database().isOpen());
        QVERIFY(project.controllerManagers().isEmpty());
    }

    void buildsSlotTables_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::newRow("Orvx network card 77") << 240;
        QTest::newRow("KorSeries network card 7") << 250;
    }

    void buildsSlotTables()
    {
        QFETCH(int, projectType);
        auto project = projectWithControllers(projectType);
        // panelList() runs for both controllers before their slot tables are read; the renumbering
        // test keeps the same order.
        project->panelList(1);
        project->panelList(3);
        const QMap<int, SlotEntry> first = project->slotTable(1);
        // Slot 4 has no panel row, and slot 6 with panel type 12 gets no entry.
        QCOMPARE(first.keys(), (QList<int>{1, 2, 3, 5}));
        QCOMPARE(int(first[1].m_uchKind), 6);
        QCOMPARE(first[1].m_strText3, QStringLiteral("1"));
        // A panel of type 6 named 99 turns into kind 99. It has no running number and uses none
        // up, so slot 3 gets "2" and slot 5 gets "3".
        QCOMPARE(int(first[2].m_uchKind), 99);
        QVERIFY(first[2].m_strText3.isEmpty());
        QCOMPARE(int(first[3].m_uchKind), 106);
        QCOMPARE(first[3].m_strText3, QStringLiteral("2"));
        QCOMPARE(int(first[5].m_uchKind), 7);
        // For the network card the number comes from the panel name, '2' in the inserted row.
        QCOMPARE(int(first[5].m_uchNumber), 2);
        QCOMPARE(first[5].m_strText3, QStringLiteral("3"));
        QCOMPARE(project->slotTable(3).keys(), QList<int>{1});
        QCOMPARE(int(project->slotTable(3)[1].m_uchControllerId), 3);
        // Odd slots that hold a board count as loop slots in use.
        QCOMPARE(CGlobal::instance()->resetControllerMap(1), 2);
        QCOMPARE(CGlobal::instance()->resetControllerMap(2), 0);
        project.reset();
        QCOMPARE(CGlobal::instance()->resetControllerMap(1), 0);
    }

    // A name with an apostrophe is stored; the renumbered controller is
    // found under its new number, with its slot table.
    void renamesAndRenumbersAController()
    {
        auto project = projectWithControllers(250);
        project->panelList(3);
        // An entry under the old name, so that the rename has something to move.
        CConfig::instance()->m_mapControllerType.insert(QStringLiteral("分机"), ControllerTypeInfo());
        // Kept to show that the renumbered controller is the same object under a new key, not a
        // new one built in its place.
        CManagerController *controller = project->controllerManager(3);
        project->slotUpdateControllerInfo(3, 5, QStringLiteral("O'Neil楼"));
        QCOMPARE(project->controllerManager(5), controller);
        QVERIFY(!project->controllerManager(3));
        QCOMPARE(controller->controllerId(), 5);
        QCOMPARE(controller->displayName(), QStringLiteral("O'Neil楼"));
        // controllerName() keeps the old text after the rename; the new one is seen in
        // displayName().
        QCOMPARE(controller->controllerName(), QStringLiteral("分机"));
        QVERIFY(!project->hasSlotTable(3));
        QCOMPARE(int(project->slotTable(5)[1].m_uchControllerId), 5);
        QVERIFY(!CConfig::instance()->m_mapControllerType.contains(QStringLiteral("分机")));
        // Both the key and the name inside the entry change; the entry was inserted with a default
        // value.
        QCOMPARE(CConfig::instance()->m_mapControllerType.value(QStringLiteral("O'Neil楼")).name,
                 QStringLiteral("O'Neil楼"));
        // The network node whose DevOneCode equals the controller number carries its name.
        // Renumbering from 3 to 5 clears node 3 and writes node 5.
        QCOMPARE(text(QStringLiteral("select Description from DeviceInfo where type = 4 and DevOneCode = 3")),
                 QString());
        QCOMPARE(text(QStringLiteral("select Description from DeviceInfo where type = 4 and DevOneCode = 5")),
                 QStringLiteral("O'Neil楼"));
    }

    void unknownControllerChangesNothing()
    {
        auto project = projectWithControllers(250);
        // Gives all 250 nodes the same text, so a change to any of them lowers the count below.
        run(QStringLiteral("update DeviceInfo set Description = 'n' where type = 4"));
        // The helper creates controllers 1 and 3, so number 2 is unknown.
        project->slotUpdateControllerInfo(2, 4, QStringLiteral("x"));
        QCOMPARE(project->controllerManagers().keys(), (QList<int>{1, 3}));
        QCOMPARE(count(QStringLiteral("select count(*) from DeviceInfo where type = 4 and Description = 'n'")), 250);
    }

    void listsTheControllers()
    {
        auto project = projectWithControllers(250);
        // A new number of 0 keeps the old one: the list below still shows the controller as 1,
        // with its new name.
        project->slotUpdateControllerInfo(1, 0, QStringLiteral("新主机"));
        QSortFilterProxyModel *model = project->controllerModel();
        // The project is the model's parent and deletes it with itself, so callers must neither
        // delete the model nor use it after the project is gone.
        QCOMPARE(model->parent(), project.get());
        QCOMPARE(model->columnCount(), 4);
        QStringList headers;
        for (int column = 0; column < 4; ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"类型", "控制器号", "控制器描述", "控制器类型"}));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toInt(), 0);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("1"));
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("新主机"));
        QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("K-1200"));
        project.reset();

        auto empty = openProject(newFolder());
        // Without controllers the model still has its four columns.
        QSortFilterProxyModel *none = empty->controllerModel();
        QCOMPARE(none->columnCount(), 4);
        QCOMPARE(none->rowCount(), 0);
    }

    void answersZoneQueries()
    {
        auto project = openProject(newFolder());
        // Zone numbers are stored both bare and padded to six digits, so the queries must treat
        // '12' and '000012' as the same zone.
        run(QStringLiteral("insert into ZoneInfo (id, ZoneNo, Description) values (1, '12', 'a'), "
                           "(2, '000003', 'b'), (3, '000007', 'c')"));
        run(QStringLiteral("insert into DeviceInfo (ControllerID, ZoneNo, ZoneLocalNo, DeviceType, type, Description) "
                           "values (1, '12', 3, 23, 0, 'd1'), (1, '000003', 0, 61, 0, 'd2'), "
                           "(2, '000000', 4, 31, 0, 'd3'), (1, '000012', 1, 31, 0, 'd4')"));
        // The limit goes by zone record, not by zone number: 2 keeps the records with ids 1 and 2,
        // numbers 12 and 3, and drops id 3 with number 7.
        CConfig::instance()->m_nMaxZone = 2;
        QCOMPARE(project->zoneList().keys(), (QStringList{"000003", "000012"}));
        // The range gives the numbers as they are stored, hence "12", while zoneList() pads its
        // keys to six digits.
        QCOMPARE(project->zoneNumberRange(), (QStringList{"000003", "12"}));
        CConfig::instance()->m_nMaxZone = 0;
        QVERIFY(project->zoneList().isEmpty());
        // With no zones in reach the range still has two entries, both empty, so callers can index
        // it.
        QCOMPARE(project->zoneNumberRange(), (QStringList{QString(), QString()}));

        QCOMPARE(project->zonesWithDeviceType(23).keys(), QStringList{"000012"});
        // No inserted device has type 801 or 800, yet both find zones: 801 gives zone 12 alone,
        // 800 gives zones 3 and 12. Zone 000000 is left out although a device is stored with it.
        QCOMPARE(project->zonesWithDeviceType(801).keys(), QStringList{"000012"});
        QCOMPARE(project->zonesWithDeviceType(800).keys(), (QStringList{"000003", "000012"}));
        // Zone-local numbers come back with two digits: 3 becomes "03".
        QCOMPARE(project->zoneLocalNumbers(23, QStringLiteral("000012")).keys(), QStringList{"03"});
        // The device of type 61 is stored with zone-local number 0, and the result is empty.
        QCOMPARE(project->zoneLocalNumbers(61, QStringLiteral("3")).keys(), QStringList());
        QVERIFY(project->deviceCountInZone(12, 31));
        // A device of type 31 is stored with zone 000000, but zone 0 does not count as a zone.
        QVERIFY(!project->deviceCountInZone(0, 31));
        QCOMPARE(project->deviceTypesInZones(1), (QList<int>{23, 31}));
        run(QStringLiteral("delete from ZoneInfo"));
        CConfig::instance()->m_nMaxZone = 5;
        QCOMPARE(project->zoneNumberRange(), (QStringList{QString(), QString()}));
    }

    void loadsZonesAndNormalisesTheirNumbers()
    {
        auto project = openProject(newFolder());
        // Each row is a case for the padding to six digits: 5 can be rewritten, 06 has a leading
        // zero already, 8 collides with the padded number of zone 9, and 10 lies past the load
        // limit.
        run(QStringLiteral("insert into ZoneInfo (id, ZoneNo, Description, Mode, SounderMode, Pas) values "
                           "(5, '5', 'five', 258, 1, 'p'), (6, '06', 'six', 0, 0, ''), (7, '000007', 's', 0, 0, ''), "
                           "(8, '8', 'taken', 0, 0, ''), (9, '000008', 'holder', 0, 0, ''), (10, '10', 'past limit', 0, 0, '')"));
        // The argument is a number of records, not a highest id: 5 loads ids 5 to 9.
        project->loadZones(5);
        QCOMPARE(project->zoneMap().keys(), (QList<int>{5, 6, 7, 8, 9}));
        ZoneItem *five = project->zoneItem(5);
        // The loaded record keeps the text it read, while the database row is already rewritten to
        // 000005. The next load, at the end of this test, picks up the new form.
        QCOMPARE(five->zoneNo, QStringLiteral("5"));
        // The stored mode is cut to its low byte: 258 - 256 = 2.
        QCOMPARE(int(five->mode), 2);
        QCOMPARE(five->pas, QStringLiteral("p"));
        QCOMPARE(five->project, project.get());
        QCOMPARE(text(QStringLiteral("select ZoneNo from ZoneInfo where id = 5")), QStringLiteral("000005"));
        // Kept although no other zone holds 000006: the leading zero alone excludes it from the
        // rewriting.
        QCOMPARE(text(QStringLiteral("select ZoneNo from ZoneInfo where id = 6")), QStringLiteral("06"));
        // A six-digit form already held by another zone, or a zone past the
        // limit, keeps its stored text.
        QCOMPARE(text(QStringLiteral("select ZoneNo from ZoneInfo where id = 8")), QStringLiteral("8"));
        QCOMPARE(text(QStringLiteral("select ZoneNo from ZoneInfo where id = 10")), QStringLiteral("10"));
        // A record built on its own (a new zone of the zone manager) does the same.
        run(QStringLiteral("update ZoneInfo set ZoneNo = '10' where id = 9"));
        // Building the record is enough to pad the number. Zones 9 and 10 both hold '10' at this
        // point and both become 000010, so the rewriting is not confined to the row with the
        // record's own id.
        ZoneItem single(project.get(), 10);
        QCOMPARE(text(QStringLiteral("select ZoneNo from ZoneInfo where id = 10")), QStringLiteral("000010"));
        QCOMPARE(text(QStringLiteral("select ZoneNo from ZoneInfo where id = 9")), QStringLiteral("000010"));
        // An id without a database row must not create one.
        ZoneItem noRow(project.get(), 77);
        QCOMPARE(count(QStringLiteral("select count(*) from ZoneInfo where ZoneNo = '000077'")), 0);
        // A second load replaces the map instead of adding to it, so zone 6 is no longer found.
        project->loadZones(1);
        QCOMPARE(project->zoneMap().keys(), QList<int>{5});
        QCOMPARE(project->zoneItem(5)->zoneNo, QStringLiteral("000005"));
        QVERIFY(!project->zoneItem(6));
    }

    void syncWithoutALayoutFileFails()
    {
        auto project = openProject(newFolder());
        // A missing layout file is reported as a failure and not created.
        QVERIFY(!project->updateConfigXml(project->projectPath()));
        QVERIFY(!QFileInfo::exists(project->projectPath() + QStringLiteral("/config.xml")));
    }

    // The sync changes the device attributes of the project's zones and
    // nothing else of the layout: its texts and white space, comments,
    // instructions, other projects and the order of attributes stay.
    void syncChangesOnlyTheDeviceAttributes()
    {
        CConfig::instance()->m_nControllerType = 240;
        const QString folder = newFolder();
        // Only the first device may change. The second has no database row, the third has the
        // right numbers but lies outside a zone, and the last belongs to another project. The
        // undeclared prefix in a:b, the CDATA section and the escaped texts must survive as well.
        const QByteArray layout =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- drawn by hand -->\n<root>\n"
            "  <?layout keep=\"this\"?>\n"
            "  <project name=\"p &amp; q\" a:b=\"x\">\n"
            "    <zone id=\"1\" picpath=\"a.png\">\n"
            "      <device controllerid=\"1\" loopnumber=\"2\" onecode=\"7\" devicenumber=\"old\" x=\"10\" "
            "mark=\"old\" deviceTypeid=\"1\"/>\n"
            "      <device controllerid=\"1\" loopnumber=\"2\" onecode=\"8\" mark=\"no row\"/>\n"
            "      <note><![CDATA[a <raw> text]]> and &lt;escaped&gt; text</note>\n"
            "    </zone>\n"
            "    <device controllerid=\"1\" loopnumber=\"2\" onecode=\"7\" mark=\"outside a zone\"/>\n"
            "  </project>\n"
            "  <project name=\"second\">\n"
            "    <zone id=\"9\"><device controllerid=\"1\" loopnumber=\"2\" onecode=\"7\" mark=\"old\"/></zone>\n"
            "  </project>\n"
            "</root>\n";
        QVERIFY(m_app.writeFile(m_strFolder + QStringLiteral("/config.xml"), layout));
        auto project = openProject(folder);
        // The type's name and image become the devicetypename "12-感烟" and the imageid "s12" of the
        // device.
        CConfig::instance()->m_mapDeviceType.insert(12, DeviceTypeInfo(12, QStringLiteral("感烟"), QStringLiteral("s12"), false));
        // The description holds a quote, an ampersand and angle brackets, all of which must be
        // escaped inside an attribute.
        run(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, "
                           "Description, type) values (1, 2, 7, '000123', 7, 12, 'Hall \"A\" & <B>', 0)"));
        QVERIFY(project->updateConfigXml(folder));

        QByteArray expected = layout;
        // devicenumber joins zone 000123, zone-local number 07 and device type 12 into 0001230712.
        // Attributes that exist keep their place, so x stays between devicenumber and mark; the
        // two new ones go to the end.
        expected.replace("devicenumber=\"old\" x=\"10\" mark=\"old\" deviceTypeid=\"1\"/>",
                         "devicenumber=\"0001230712\" x=\"10\" mark=\"Hall &quot;A&quot; &amp; &lt;B&gt;\" "
                         "deviceTypeid=\"12\" devicetypename=\"12-感烟\" imageid=\"s12\"/>");
        QCOMPARE(xmlTokens(m_app.readFile(m_strFolder + QStringLiteral("/config.xml"))), xmlTokens(expected));
    }

    void opensASecondDatabaseFile()
    {
        auto project = openProject(newFolder());
        // SQLite would create a missing file when opening it, so the function must turn a wrong
        // path down itself and return an invalid connection.
        QVERIFY(!project->openDatabaseFile(m_app.filePath(QStringLiteral("none.db")), QStringLiteral("x")).isValid());
        const QString copy = m_app.filePath(QStringLiteral("copy.db"));
        QVERIFY(QFile::copy(m_app.filePath(QStringLiteral("ZynFireSystem.db")), copy));
        QSqlDatabase database = project->openDatabaseFile(copy, QStringLiteral("ZynFireSystem"));
        QVERIFY(database.isOpen());
        QSqlQuery query(database);
        // The device is written through the second connection alone. isLoopEmpty() finds it, so
        // that function reads the second database and not the project's own.
        QVERIFY(query.exec(QStringLiteral("insert into DeviceInfo (type, LoopId, ControllerID) values (0, 2, 1)")));
        QVERIFY(!project->isLoopEmpty(1, 2, 0));
        QVERIFY(project->isLoopEmpty(1, 3, 0));
    }
    void publishesTheProjectFiles()
    {
        CRecordingMessageSink sink;
        auto project = openProject(newFolder());
        // Creates p.prj, which opening a project does not do, so that there is a marker file to
        // publish.
        project->slotUpdate(QStringLiteral("p"));
        QVERIFY(m_app.writeFile(m_strFolder + QStringLiteral("/sub/inner.txt"), "inner"));
        QVERIFY(m_app.writeFile(m_strFolder + QStringLiteral("/.hidden"), "h"));
        // The target starts with a file that must vanish, one that must be replaced and a folder
        // that must stay.
        QVERIFY(m_app.writeFile(QStringLiteral("Project/Server/old.txt"), "old"));
        QVERIFY(m_app.writeFile(QStringLiteral("Project/Server/p.prj"), "stale"));
        QVERIFY(m_app.writeFile(QStringLiteral("Project/Server/keep/x.txt"), "x"));

        sink.queueAnswer(1);  // No
        project->slotRelease();
        // Declining must leave the published files untouched, so the old text is still there.
        QCOMPARE(m_app.readFile(QStringLiteral("Project/Server/p.prj")), QByteArray("stale"));

        sink.queueAnswer(0);  // Yes
        project->slotRelease();
        // One question for the declined attempt, then question and success for the accepted one.
        QCOMPARE(sink.texts(), (QStringList{"此操作会覆盖以前发布的工程，是否继续?", "此操作会覆盖以前发布的工程，是否继续?", "发布成功"}));
        const QString server = m_app.filePath(QStringLiteral("Project/Server"));
        // Hidden files are published too and old.txt is gone, so the target's own files are
        // cleared before or during copying.
        QCOMPARE(QDir(server).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{".hidden", "SysSet.xml", "ZynFireSystem.db", "p.prj"}));
        QCOMPARE(m_app.readFile(QStringLiteral("Project/Server/p.prj")),
                 m_app.readFile(m_strFolder + QStringLiteral("/p.prj")));
        QVERIFY(QFileInfo::exists(server + QStringLiteral("/keep/x.txt")));
        // Subfolders of the project are not published, whereas saveProjectAs() copies them.
        QVERIFY(!QFileInfo::exists(server + QStringLiteral("/sub")));
    }

    // The published folder opened as a project is never emptied onto itself,
    // whatever path names it.
    void publishingThePublishedFolderChangesNothing()
    {
        CRecordingMessageSink sink;
        QVERIFY(m_app.makeFolder(QStringLiteral("Project/Server")));
        // The link gives the target folder a second path, so comparing the two paths as text would
        // not reveal that source and target are the same.
        QVERIFY(QFile::link(m_app.filePath(QStringLiteral("Project/Server")), m_app.filePath(QStringLiteral("linked"))));
        auto project = openProject(m_app.filePath(QStringLiteral("linked")), QStringLiteral("s"));
        const QStringList before = QDir(m_app.filePath(QStringLiteral("Project/Server"))).entryList(QDir::Files);
        project->slotRelease();
        // The success message comes without a question, since nothing is overwritten.
        QCOMPARE(sink.texts(), QStringList{"发布成功"});
        QCOMPARE(QDir(m_app.filePath(QStringLiteral("Project/Server"))).entryList(QDir::Files), before);
        // Two empty lists would be equal as well, so this makes sure that there were files to
        // lose.
        QVERIFY(!before.isEmpty());
    }

    // A fresh application folder has no Project folder yet: publishing makes
    // it and its Server folder.
    void publishingIntoAFreshApplicationFolder()
    {
        CRecordingMessageSink sink;
        auto project = openProject(newFolder());
        CTempAppFolder bare;
        // Switched after the project is open, because the templates that fill a new project lie in
        // the other folder.
        CConfig::instance()->setApplicationFolder(bare.path());
        project->slotRelease();
        // Restored before the first check: a failing QCOMPARE leaves the function at once and
        // would hand the bare folder on to the following tests.
        CConfig::instance()->setApplicationFolder(m_app.path());
        QCOMPARE(sink.texts(), QStringList{"发布成功"});
        QCOMPARE(QDir(bare.filePath(QStringLiteral("Project/Server"))).entryList(QDir::Files, QDir::Name),
                 QDir(m_app.filePath(m_strFolder)).entryList(QDir::Files, QDir::Name));
    }

    void savesAsACopyWithItsPassword()
    {
        CRecordingMessageSink sink;
        // Type 240, because the password of the copy needs a password table.
        CConfig::instance()->m_nControllerType = 240;
        auto project = openProject(newFolder());
        QVERIFY(m_app.writeFile(m_strFolder + QStringLiteral("/sub/inner.txt"), "inner"));
        // The apostrophe must arrive in the copy's table unchanged.
        CGlobal::instance()->saveAsPassword = QStringLiteral("new'pw");
        QVERIFY(m_app.makeFolder(QStringLiteral("copies")));
        // Stands in for the folder dialog. The returned folder is the parent of the copy, which
        // gets the project's base name: copies/p.
        project->setFolderChooser([this](const QString &, const QString &) {
            return m_app.filePath(QStringLiteral("copies"));
        });
        project->saveProjectAs();
        QCOMPARE(sink.texts(), QStringList{"另存成功"});
        const QString copy = m_app.filePath(QStringLiteral("copies/p"));
        QCOMPARE(m_app.readFile(QStringLiteral("copies/p/sub/inner.txt")), QByteArray("inner"));
        QVERIFY(QFileInfo::exists(copy + QStringLiteral("/SysSet.xml")));
        // After saving, the copy's database can be reached through the connection of this name.
        QSqlDatabase database = QSqlDatabase::database(QStringLiteral("ZynFireSystem"));
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("select password from password")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("new'pw"));
        QVERIFY(!query.next());
        // Finishing the query and closing the connection releases the copy's database before the
        // second attempt to save.
        query.finish();
        database.close();
        // The open project keeps its own database and password.
        QCOMPARE(project->database().databaseName(), project->projectPath() + QStringLiteral("/ZynFireSystem.db"));
        QCOMPARE(count(QStringLiteral("select count(*) from password")), 0);

        // An existing copy answered with No is left as it was.
        sink.clear();
        // A changed file in the existing copy shows whether the declined replacement still
        // overwrote something.
        QVERIFY(m_app.writeFile(QStringLiteral("copies/p/SysSet.xml"), "mine"));
        sink.queueAnswer(1);
        project->saveProjectAs();
        QCOMPARE(sink.texts(), QStringList{"工程已经存在，是否替换?"});
        QCOMPARE(m_app.readFile(QStringLiteral("copies/p/SysSet.xml")), QByteArray("mine"));
    }

    void refusesSavingAsIntoTheProject_data()
    {
        // The text is appended to the project folder's path, except for "link", which stands for a
        // symbolic link created in the test.
        QTest::addColumn<QString>("chosen");
        QTest::newRow("the project folder") << "";
        QTest::newRow("a folder inside it") << "/sub";
        QTest::newRow("the folder that holds it") << "/..";
        QTest::newRow("the project folder through a link") << "link";
    }

    void refusesSavingAsIntoTheProject()
    {
        QFETCH(QString, chosen);
        CRecordingMessageSink sink;
        const QString folder = newFolder();
        // The project is named like its folder. For the choice "/.." the copy would therefore land
        // exactly on the project: the parent folder plus p7 is p7 itself.
        auto project = openProject(folder, QStringLiteral("p%1").arg(m_nFolder));
        QVERIFY(m_app.makeFolder(m_strFolder + QStringLiteral("/sub")));
        QString answer = folder + chosen;
        if (chosen == QLatin1String("link")) {
            answer = m_app.filePath(QStringLiteral("link%1").arg(m_nFolder));
            QVERIFY(QFile::link(folder, answer));
        }
        // Comparing the listing afterwards shows that a refused copy leaves no partly made folder
        // behind.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        project->setFolderChooser([answer](const QString &, const QString &) { return answer; });
        project->saveProjectAs();
        QCOMPARE(sink.texts(), QStringList{"不能另存到当前文件夹内，请更换文件夹！"});
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void cancelledFolderChoiceSavesNothing()
    {
        CRecordingMessageSink sink;
        auto project = openProject(newFolder());
        // The empty answer that means "cancelled" comes back only for the expected caption and
        // start folder. With other arguments the saving would go on with "/" instead of ending
        // quietly.
        project->setFolderChooser([](const QString &caption, const QString &start) {
            return caption == QStringLiteral("请选择工程文件夹所在路径") && start.endsWith(QStringLiteral("/Projects"))
                ? QString() : QStringLiteral("/");
        });
        project->saveProjectAs();
        QVERIFY(sink.messages().isEmpty());
    }
    void pastesALoopsDevices()
    {
        auto project = openProject(newFolder());
        // Loop 1 of controller 2 is the source. The target, loop 3 of controller 5, holds one
        // device of type 0 that must be replaced and one of type 1 that must stay.
        run(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, "
                           "DevProperty, type, KeyNo, PanelNo, Description, Config3, Config4) values "
                           "(2, 1, 1, '000012', 3, 23, '1,2', 0, 7, '9', 'O''Brien hall', 2, 135), "
                           "(2, 1, 2, '000013', 4, 31, '', 0, 0, '0', 'b', 0, 0), "
                           "(5, 3, 9, '000001', 1, 23, '', 0, 0, '0', 'old', 0, 0), "
                           "(5, 3, 1, '000001', 1, 12, '', 1, 0, '0', 'other type', 0, 0)"));
        CGlobal::instance()->copiedItem = QStringLiteral("2,1");
        QVERIFY(project->pasteNetworkDevices(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("5"),
                                             QStringLiteral("3"), QStringLiteral("0")));
        // A successful paste empties the clipboard entry.
        QVERIFY(CGlobal::instance()->copiedItem.isEmpty());
        QSqlQuery query(QStringLiteral("select DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, DevProperty, KeyNo, PanelNo, "
                                       "Description, Config3, Config4 from DeviceInfo where ControllerID = 5 and LoopId = 3 "
                                       "and type = 0 order by DevOneCode"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QCOMPARE(query.value(1).toString(), QStringLiteral("000012"));
        QCOMPARE(query.value(2).toInt(), 3);
        QCOMPARE(query.value(3).toInt(), 23);
        QCOMPARE(query.value(4).toString(), QStringLiteral("1,2"));
        // KeyNo 7 and PanelNo 9 of the source are not taken over: both are reset to 0 in the copy,
        // unlike the other fields.
        QCOMPARE(query.value(5).toInt(), 0);
        QCOMPARE(query.value(6).toString(), QStringLiteral("0"));
        QCOMPARE(query.value(7).toString(), QStringLiteral("O'Brien hall"));
        QCOMPARE(query.value(8).toInt(), 2);
        QCOMPARE(query.value(9).toInt(), 135);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 2);
        // Exactly the two pasted devices remain; the old one with code 9 is gone.
        QVERIFY(!query.next());
        QCOMPARE(text(QStringLiteral("select Description from DeviceInfo where ControllerID = 5 and type = 1")),
                 QStringLiteral("other type"));
        // The source loop keeps its devices, so this is a copy and not a move.
        QCOMPARE(count(QStringLiteral("select count(*) from DeviceInfo where ControllerID = 2")), 2);
    }

    void pasteOntoItselfKeepsTheDevices_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("loop") << "0";
        QTest::newRow("network nodes") << "4";
    }

    void pasteOntoItselfKeepsTheDevices()
    {
        QFETCH(QString, type);
        auto project = openProject(newFolder());
        // Removes the network nodes that opening the project added, so the table holds just the
        // two rows inserted next.
        run(QStringLiteral("delete from DeviceInfo"));
        run(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, type, Description) values "
                           "(1, 2, 1, %1, 'a'), (1, 2, 2, %1, 'b')").arg(type));
        // Source and target are the same loop. Clearing the target before reading the source would
        // leave nothing to copy.
        QVERIFY(project->pasteNetworkDevices(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"),
                                             QStringLiteral("2"), type));
        QCOMPARE(count(QStringLiteral("select count(*) from DeviceInfo where ControllerID = 1 and LoopId = 2")), 2);
    }

    void importsThePanelRecords()
    {
        auto project = openProject(newFolder());
        run(QStringLiteral("insert into RecordInfo (OperateType, ControllerID, Content) values (1, 1, 'old')"));
        // Without a panel database the import fails before it touches the existing records.
        QVERIFY(!project->importPanelRecords());  // no panel database
        QCOMPARE(text(QStringLiteral("select Content from RecordInfo")), QStringLiteral("old"));
        {
            // The block ends the life of the connection object and its query before
            // removeDatabase(), which Qt requires for a connection to be removed properly.
            QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            panel.setDatabaseName(m_app.filePath(QStringLiteral("KorPanelData.db")));
            QVERIFY(panel.open());
            QSqlQuery query(panel);
            QVERIFY(query.exec(QStringLiteral("create table RecordInfo (OperateType integer, RecordType integer, "
                                              "RecordName text, OccurTime text, ControllerId integer, DeviceNumber text, "
                                              "DeviceType integer, Content text, ShowTime text)")));
            QVERIFY(query.exec(QStringLiteral("insert into RecordInfo values (2, 3, 'n', '2026-01-01', 4, '0101', 23, "
                                              "'Pat''s alarm', 't'), (2, 3, 'n', '2026-01-02', 7, '0102', 23, 'b', 't')")));
            panel.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        // The second round must replace the records of the first, and the first the 'old' one: the
        // check expects two rows, not four or five.
        for (int round = 0; round < 2; ++round)
            QVERIFY(project->importPanelRecords());
        QStringList rows;
        QSqlQuery query(QStringLiteral("select ControllerID, Content from RecordInfo order by OccurTime"));
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
        QCOMPARE(rows, (QStringList{"4:Pat's alarm", "7:b"}));

        // A panel database without records leaves the project's records alone.
        QVERIFY(QFile::remove(m_app.filePath(QStringLiteral("KorPanelData.db"))));
        // SQLite opens an empty file as a database without tables. Opening therefore succeeds, and
        // the import fails only when it reads the records, after which the two imported rows must
        // still be there.
        QVERIFY(m_app.writeFile(QStringLiteral("KorPanelData.db"), QByteArray()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("panel database records cannot be read"));
        QVERIFY(!project->importPanelRecords());
        QCOMPARE(count(QStringLiteral("select count(*) from RecordInfo")), 2);
        // The application folder is shared, so the file is removed to leave no panel database
        // behind.
        QVERIFY(QFile::remove(m_app.filePath(QStringLiteral("KorPanelData.db"))));
    }
};

QTEST_MAIN(TestProject)
#include "tst_project.moc"
