/*
 * Imports panel databases built by the tests into controller 1 of a project, checking what a good
 * file produces and that a refused one leaves the project as it was. The usual path is
 * openProject(), then writePanelDatabase(), then importPanelController(1), which expectRefused()
 * wraps for files that must be turned down. Some tests drive CPanelImport directly, read() before
 * write(), to lower its step budget, change the file between the two calls or use another file
 * name. Results are judged by rows, by a hash of the project file, by the attached schemas and by
 * the messages the sink records.
 */
#include "CConfig.h"
#include "CImportBound.h"
#include "CPanelImport.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "QProject.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Tables of a panel database as a controller of the series writes it; the
// KorSeries' formula items carry Step (and the outputs Neighbor).
QStringList panelTables(bool korSeries)
{
    // The extra columns come last, and some tests insert without naming columns, so the number of
    // values depends on the series: an input item takes 10 values or, for the KorSeries, 11; an
    // output item takes 10 or 12. These columns are also the sole difference between the files of
    // the two series, so the "other series" rows below rest on them.
    const QString step = korSeries ? QStringLiteral(", Step integer") : QString();
    const QString neighbour = korSeries ? QStringLiteral(", Neighbor boolean") : QString();
    // In FormulaInfo the key is rowkey and id is a plain column, which lets a test store two
    // formulas with the same id.
    return {
        QStringLiteral("create table PanelInfo (id integer primary key, ControllerID integer, PanelNo integer, "
                       "PanelType integer, PanelName text)"),
        QStringLiteral("create table DeviceInfo (DevOneCode integer, LoopId integer, ControllerID integer, ZoneNo text, "
                       "ZoneLocalNo integer, DeviceType integer, type integer, PanelNo text, IsOnline integer, "
                       "Description text, PASProperty integer, Config1 integer, Config2 integer, Config3 integer, "
                       "Config4 integer)"),
        QStringLiteral("create table KeyInfo (id integer primary key, Type integer, ControllerID integer, PanelNo integer, "
                       "KeyNo integer, KeyType integer, KeyEventType integer, DeviceType integer, LightColor integer, "
                       "ZoneNo text, DeviceNumber text, EndZoneNo text, EndDeviceNumber text, DeviceTypeName text, "
                       "Description text)"),
        QStringLiteral("create table FormulaInfo (rowkey integer primary key, id integer, Type integer, Level integer, "
                       "Description text, CanRestore boolean)"),
        QStringLiteral("create table FormulaInItems (id integer, FormulaId integer, DevType integer, State integer, "
                       "Zone0 text, DevNum0 text, Zone1 text, DevNum1 text, InIndex integer, Sequence integer%1)").arg(step),
        QStringLiteral("create table FormulaOutItems (id integer, FormulaId integer, DevType integer, State integer, "
                       "Zone0 text, DevNum0 text, Zone1 text, DevNum1 text, DelayTime integer, Sequence integer%1%2)")
            .arg(step, neighbour),
    };
}

} // namespace

class TestPanelImport : public QObject
{
    Q_OBJECT

private:
    CTemplateProjectFixture m_fixture;
    std::unique_ptr<QProject> m_project;
    int m_nFolder = 0;
    // Page size of the damaged file as SQLite reports it, so that the damage covers exactly one
    // page.
    int m_nPageSize = 0;

    // importPanelController() is given no path, so a test controls what it finds by writing,
    // replacing or removing the file of this name.
    QString panelPath() const { return m_fixture.app().filePath(QStringLiteral("KorPanelData.db")); }

    // Runs statements on a fresh KorPanelData.db of the series.
    void writePanelDatabase(bool korSeries, const QStringList &rows, const QStringList &skipTables = {})
    {
        // The create statements would fail on tables left by an earlier test, so the file is built
        // from nothing.
        QFile::remove(panelPath());
        {
            // The handle and its query live in this block so that both are gone when
            // removeDatabase() runs; Qt warns about a connection still in use.
            QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            panel.setDatabaseName(panelPath());
            QVERIFY(panel.open());
            QSqlQuery query(panel);
            QStringList statements;
            for (const QString &statement : panelTables(korSeries)) {
                bool skipped = false;
                for (const QString &table : skipTables)
                    skipped = skipped || statement.contains(QStringLiteral("table %1 ").arg(table));
                if (!skipped)
                    statements << statement;
            }
            // The rows run after the tables, in the given order. A caller can therefore skip a
            // table and create its own version of it as the first of its rows.
            for (const QString &statement : statements + rows)
                QVERIFY2(query.exec(statement), qPrintable(statement + query.lastError().text()));
            panel.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }

    void openProject(int projectType)
    {
        // The old project goes first. The queries below use the default connection, and without
        // the reset the new project would be built while the old one still existed.
        m_project.reset();
        CConfig::instance()->m_nControllerType = projectType;
        const QString folder = QStringLiteral("Projects/p%1").arg(++m_nFolder);
        QVERIFY(m_fixture.app().makeFolder(folder));
        m_project = std::make_unique<QProject>(m_fixture.app().filePath(folder + QStringLiteral("/p.prj")));
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (1, 'a'), (2, 'b')")));
        // Rows the import replaces (controller 1) and rows it keeps (controller 2).
        QVERIFY(query.exec(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                                          "(1, 1, 6, '0'), (2, 1, 6, '0')")));
        QVERIFY(query.exec(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, type, Description) "
                                          "values (1, 1, 1, 0, 'old'), (2, 1, 1, 0, 'other')")));
        QVERIFY(query.exec(QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, KeyNo) values (1, 1, 1), (2, 1, 1)")));
    }

    // A pointer to a static function of the fixture, so tests can write rows(...) without the
    // class name. A parameter or local variable called rows hides it within its own scope.
    static constexpr auto rows = &CTemplateProjectFixture::rows;

    // Compares the file byte for byte, which suits refusals that come before the first write.
    // Tests that let the import start writing compare projectContent() instead.
    QByteArray projectDatabaseHash() const
    {
        QFile file(m_project->database().databaseName());
        file.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // The schemas the project connection has attached: "main" alone when no
    // panel database was left attached.
    static QStringList attachedSchemas()
    {
        // SQLite lists a temp schema once the connection has used one, so it is filtered out; what
        // remains is "main" plus whatever is attached.
        return rows(QStringLiteral("select name from pragma_database_list where name <> 'temp' order by seq"));
    }

    // What the import may change, every controller's rows and the tables: a
    // rolled-back write still moves the file's change counter.
    static QStringList projectContent()
    {
        QStringList content;
        for (const char *table : {"PanelInfo", "DeviceInfo", "KeyInfo"})
            content << rows(QStringLiteral("select * from %1 order by id").arg(QLatin1String(table)));
        // The names in sqlite_master cover tables the import creates, such as FormulaInfo_1, and
        // also triggers a test has added.
        return content + rows(QStringLiteral("select name from sqlite_master order by name"));
    }

    // Appends rows to a table of the panel database, then zeroes the file's
    // last page: one of those rows' pages, as a damaged upload would leave it.
    void damageRowsOf(const QString &table, const QString &insert)
    {
        {
            QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            panel.setDatabaseName(panelPath());
            QVERIFY(panel.open());
            QSqlQuery query(panel);
            // The prefix defines n as the numbers 1 to 400, and insert selects from it. With
            // descriptions of 100 characters the rows take some 40,000 bytes, so they fill many
            // pages up to the end of the file. The call to arg() binds to insert alone, not to the
            // joined text.
            QVERIFY(query.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) ")
                               + insert.arg(table)));
            QVERIFY(query.exec(QStringLiteral("pragma page_size")) && query.next());
            m_nPageSize = query.value(0).toInt();
            query.finish();
            panel.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        QFile file(panelPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // With more than four pages in the file, the last one belongs to the appended rows and not
        // to the schema or a small table at the front.
        QVERIFY(file.size() > 4 * m_nPageSize);
        QVERIFY(file.seek(file.size() - m_nPageSize));
        // A page of zeros has no valid b-tree page type, so SQLite reports the database as
        // malformed once a read reaches it. The file still opens and its schema can still be read.
        QCOMPARE(file.write(QByteArray(m_nPageSize, '\0')), qint64(m_nPageSize));
    }

    // Runs statements on the panel database as it is.
    void changePanelDatabase(const QStringList &statements)
    {
        {
            QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("change"));
            panel.setDatabaseName(panelPath());
            QVERIFY(panel.open());
            QSqlQuery query(panel);
            for (const QString &statement : statements)
                QVERIFY2(query.exec(statement), qPrintable(statement + query.lastError().text()));
            panel.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("change"));
    }

    // The import of controller 1 is refused: a warning names the problem, the
    // one message shown holds that text, the project database is untouched.
    void expectRefused(const QString &problem, const QString &shown)
    {
        // Taken before the import so that the comparison below covers the whole call.
        const QByteArray before = projectDatabaseHash();
        CRecordingMessageSink sink;
        // ignoreMessage() also fails the test if the warning does not come, so this is a check as
        // well. The problem is escaped because texts such as "PanelNo: 1 (panelType 7)" contain
        // parentheses.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not imported: .*" + QRegularExpression::escape(problem)));
        QVERIFY(!m_project->importPanelController(1));
        QCOMPARE(projectDatabaseHash(), before);
        QCOMPARE(sink.messages().size(), 1);
        QVERIFY2(sink.texts().value(0).contains(shown), qPrintable(sink.texts().value(0)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.stage());
    }

    void cleanupTestCase() { m_project.reset(); }

    void importsAnOrvxController()
    {
        openProject(240);
        // The file calls its controller 9; its rows must arrive under controller 1, the number
        // passed to the import. The texts O'Hara and f'4 show that a quote inside a value is kept.
        writePanelDatabase(false, {
            QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                           "(9, 1, 6, '1'), (9, 2, 99, '0'), (9, 3, 6, '0'), (9, 4, 7, '0'), (9, 1, 3, '0')"),
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, DeviceType, type, "
                           "PanelNo, IsOnline, Description, PASProperty, Config3) values "
                           "(1, 1, 9, '000001', 1, 1, 0, '0', 1, 'O''Hara', 1, 2), (2, 2, 9, '000001', 2, 1, 0, '0', 1, 'l2', 0, 0), "
                           "(1, 5, 9, '000002', 1, 2, 0, '0', 1, 'l5', 0, 0), (1, 6, 9, '000002', 1, 2, 0, '0', 1, 'l6', 0, 0), "
                           "(3, 2, 9, '', 0, 0, 4, '0', 1, 'node', 0, 0)"),
            QStringLiteral("insert into KeyInfo (PanelNo, KeyNo, KeyType, ZoneNo, Description) values (1, 1, 2, '000001', 'k1')"),
            QStringLiteral("insert into FormulaInfo (id, Type, Level, Description, CanRestore) values "
                           "(4, 1, 2, 'f''4', 1), (4, 9, 9, 'duplicate', 0)"),
            QStringLiteral("insert into FormulaInItems values (1, 4, 23, 1, '000001', '01', '000001', '02', 0, 1)"),
            QStringLiteral("insert into FormulaOutItems values (1, 4, 31, 1, '000002', '01', '', '', 5, 1)"),
        });
        // Whoever keeps state over the controller's rows hears of the import.
        QSignalSpy imported(m_project.get(), &QProject::controllerImported);
        QVERIFY(m_project->importPanelController(1));
        QCOMPARE(imported.count(), 1);
        QCOMPARE(imported.first().first().toInt(), 1);
        // Board n fills slots 2n - 1 and 2n. Board 1 of type 6 named '1' gives slots 1 and 2;
        // board 2 of type 99 gives two '99' slots; board 3 named '0' gives slot 5 as type 106 and
        // a '99' slot 6; board 4 of type 7 gives slot 7 as type 77 and a '99' slot 8. The panel of
        // type 3 is no board and keeps its number and type.
        QCOMPARE(rows(QStringLiteral("select PanelNo, PanelType, PanelName from PanelInfo where ControllerID = 1 order by id")),
                 (QStringList{"1,6,0", "2,6,0", "3,6,99", "4,6,99", "5,106,0", "6,6,99", "7,77,2", "8,6,99", "1,3,0"}));
        // The device 'l6' on loop 6 is not copied, because board 3 gives loop 5 alone. The row
        // 'old' from openProject() is gone too, as the import replaces the controller's devices.
        QCOMPARE(rows(QStringLiteral("select LoopId, DevOneCode, type, Description, PASProperty, Config3 from DeviceInfo "
                                     "where ControllerID = 1 order by type, LoopId")),
                 (QStringList{"1,1,0,O'Hara,1,2", "2,2,0,l2,0,0", "5,1,0,l5,0,0", "2,3,4,node,0,0"}));
        QCOMPARE(rows(QStringLiteral("select PanelNo, KeyNo, KeyType, Description from KeyInfo where ControllerID = 1")),
                 QStringList{"1,1,2,k1"});
        // The file has two formulas with id 4, and the first one is kept.
        QCOMPARE(rows(QStringLiteral("select Id, ControllerId, Type, Description, CanRestore from FormulaInfo_1")),
                 QStringList{"4,1,1,f'4,1"});
        // Files of this series have no Step or Neighbor column, so both are stored as 0.
        QCOMPARE(rows(QStringLiteral("select FormulaId, Zone1, DevNum1, Step from FormulaInItems_1")),
                 QStringList{"4,000001,02,0"});
        QCOMPARE(rows(QStringLiteral("select FormulaId, DelayTime, Step, Neighbor from FormulaOutItems_1")),
                 QStringList{"4,5,0,0"});
        // Controller 2 keeps everything.
        QCOMPARE(rows(QStringLiteral("select Description from DeviceInfo where ControllerID = 2 and type = 0")),
                 QStringList{"other"});
        QCOMPARE(rows(QStringLiteral("select count(*) from KeyInfo where ControllerID = 2")), QStringList{"1"});

        // The slot table has to follow the import. Slot 7, stored as type 77, is shown as kind 7
        // with number 2, while slot 5 keeps 106. Their m_strText3 is the board number in the file:
        // 3 for slot 5 and 4 for slot 7.
        const QMap<int, SlotEntry> slotTable = m_project->slotTable(1);
        QCOMPARE(slotTable.keys(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(int(slotTable[5].m_uchKind), 106);
        QCOMPARE(slotTable[5].m_strText3, QStringLiteral("3"));
        QCOMPARE(int(slotTable[7].m_uchKind), 7);
        QCOMPARE(int(slotTable[7].m_uchNumber), 2);
        QCOMPARE(slotTable[7].m_strText3, QStringLiteral("4"));
    }

    void importsAKorSeriesController()
    {
        openProject(250);
        writePanelDatabase(true, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values "
                           "(3, 8, '0'), (2, 7, '1'), (2, 12, '0'), (1, 4, '0')"),
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type, Description) values "
                           "(1, 3, 4, 'node'), (1, 2, 1, 'line'), (1, 2, 0, 'even loop')"),
            QStringLiteral("insert into FormulaInItems values (1, 4, 23, 1, '', '', '', '', 0, 1, 3)"),
            QStringLiteral("insert into FormulaOutItems values (1, 4, 31, 1, '', '', '', '', 5, 1, 2, 1)"),
        });
        QVERIFY(m_project->importPanelController(1));
        // Board 3 of type 8 lands in slot 9 as type 7, with its number as the name. Board 2 of
        // type 7 named '1' plans no slot, so slots 1 to 8 stay at '99'.
        QCOMPARE(rows(QStringLiteral("select PanelNo, PanelType, PanelName from PanelInfo where ControllerID = 1 "
                                     "and PanelType in (6, 7) order by PanelNo")),
                 (QStringList{"1,6,99", "2,6,99", "3,6,99", "4,6,99", "5,6,99", "6,6,99", "7,6,99", "8,6,99",
                              "9,7,3", "10,6,99", "11,6,99", "12,6,99"}));
        // A panel of type 12 in the file is stored as type 11, while type 4 keeps its type.
        QCOMPARE(rows(QStringLiteral("select PanelNo, PanelType from PanelInfo where ControllerID = 1 "
                                     "and PanelType in (4, 11) order by PanelType")),
                 (QStringList{"1,4", "2,11"}));
        // 'line' arrives with panel 2 of type 12 and 'node' with board 3 of type 8. 'even loop' is
        // dropped, since no board planned loop 2 for devices of type 0.
        QCOMPARE(rows(QStringLiteral("select LoopId, type, Description from DeviceInfo where ControllerID = 1 order by type")),
                 (QStringList{"2,1,line", "3,4,node"}));
        QCOMPARE(rows(QStringLiteral("select Step from FormulaInItems_1")), QStringList{"3"});
        QCOMPARE(rows(QStringLiteral("select Step, Neighbor from FormulaOutItems_1")), QStringList{"2,1"});
        QCOMPARE(int(m_project->slotTable(1)[9].m_uchNumber), 3);
        QCOMPARE(m_project->slotTable(1).lastKey(), 12);
    }

    // An empty bytes column means that a real database is written from skippedTable and korSeries;
    // otherwise the bytes themselves become the file.
    void badPanelDatabaseChangesNothing_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("skippedTable");
        QTest::addColumn<bool>("korSeries");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not SQLite") << 250 << QByteArray("this is not a database, just text") << "" << true
                                    << "不是可读的 SQLite 数据库";
        // The first 15 bytes of a SQLite header: the start is right, but the rest of the 100-byte
        // header is absent.
        QTest::newRow("truncated") << 250 << QByteArray("SQLite format 3") << "" << true << "不是可读的 SQLite 数据库";
        QTest::newRow("without a table") << 250 << QByteArray() << "KeyInfo" << true << "缺少表 KeyInfo";
        QTest::newRow("other series, Orvx file") << 250 << QByteArray() << "" << false << "另一系列控制器";
        QTest::newRow("other series, KorSeries file") << 240 << QByteArray() << "" << true << "另一系列控制器";
    }

    void badPanelDatabaseChangesNothing()
    {
        QFETCH(int, projectType);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, skippedTable);
        QFETCH(bool, korSeries);
        QFETCH(QString, problem);
        openProject(projectType);
        // Loads the controller's panels first, so that slotsBefore is a table in use and a refused
        // import can be seen to leave its keys as they were.
        m_project->panelList(1);
        const QMap<int, SlotEntry> slotsBefore = m_project->slotTable(1);
        if (bytes.isEmpty()) {
            writePanelDatabase(korSeries, {QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) "
                                                          "values (1, 7, '1'), (1, 6, '1')")},
                               skippedTable.isEmpty() ? QStringList() : QStringList{skippedTable});
        } else {
            QFile::remove(panelPath());
            QVERIFY(m_fixture.app().writeFile(QStringLiteral("KorPanelData.db"), bytes));
        }
        const QByteArray before = projectDatabaseHash();
        CRecordingMessageSink sink;
        QSignalSpy imported(m_project.get(), &QProject::controllerImported);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not imported: .*" + problem));
        QVERIFY(!m_project->importPanelController(1));
        // Listeners react to the signal by dropping what they hold about the controller's rows, so
        // a refused import must not send it.
        QCOMPARE(imported.count(), 0);
        QCOMPARE(projectDatabaseHash(), before);
        QCOMPARE(sink.messages().size(), 1);
        QVERIFY(sink.texts().value(0).contains(problem));
        QCOMPARE(m_project->slotTable(1).keys(), slotsBefore.keys());
    }

    // Numbers that place rows come from the controller's file: out of range
    // they once made the board plan run without end.
    void numbersOutOfRangeAreRefused_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("problem");
        const QString panel = QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (%1, %2, '1')");
        QTest::newRow("negative board, KorSeries") << 250 << panel.arg(-5).arg(7) << "PanelNo: -5";
        QTest::newRow("negative board, Orvx") << 240 << panel.arg(-5).arg(6) << "PanelNo: -5";
        // Board 128 would fill slots 255 and 256, and 256 does not fit in a byte.
        QTest::newRow("board past a slot byte") << 240 << panel.arg(128).arg(6) << "PanelNo: 128";
        QTest::newRow("minus a billion") << 250 << panel.arg(-1000000000).arg(8) << "PanelNo: -1000000000";
        // 4294967297 is 2^32 + 1, which would turn into a plausible board 1 if it were cut to 32
        // bits before the check.
        QTest::newRow("past 32 bits") << 250 << panel.arg(4294967297LL).arg(7) << "PanelNo: 4294967297";
        // The column is declared integer, but SQLite keeps text that is not a number as text, so a
        // cell like this can occur.
        QTest::newRow("text board number") << 250 << panel.arg("'x'").arg(7) << "PanelNo: x";
        // 263 is 256 + 7 and would pass for type 7 if it were cut to a byte before the check.
        QTest::newRow("panel type past a byte") << 250 << panel.arg(1).arg(263) << "panelType: 263";
        QTest::newRow("negative loop") << 250
                                       << QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type) values (1, -1, 0)")
                                       << "loopid: -1";
    }
    void numbersOutOfRangeAreRefused()
    {
        QFETCH(int, projectType);
        QFETCH(QString, statement);
        QFETCH(QString, problem);
        openProject(projectType);
        writePanelDatabase(projectType == 250, {statement});
        expectRefused(problem, problem);
    }

    // Every board and key panel copies its devices: a row repeated in the
    // file once multiplied the devices it copies (N rows x M devices).
    void repeatedPanelIsRefused_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QString>("panels");
        QTest::addColumn<QString>("problem");
        QTest::newRow("loop board, KorSeries") << 250 << "(1, 7, '1'), (1, 7, '1'), (1, 7, '1')" << "PanelNo: 1 (panelType 7)";
        QTest::newRow("line-key panel") << 250 << "(1, 7, '1'), (2, 12, '0'), (2, 12, '0')" << "PanelNo: 2 (panelType 12)";
        QTest::newRow("hand-key panel") << 250 << "(1, 4, '0'), (1, 4, '0')" << "PanelNo: 1 (panelType 4)";
        // In an Orvx file types 6 and 7 share one numbering, so board 1 under both counts as
        // repeated, and the later row is the one named. Panels of a KorSeries file may share a
        // number across types: importsAKorSeriesController() has types 7 and 12 both on number 2.
        QTest::newRow("loop and network board, Orvx") << 240 << "(1, 6, '1'), (1, 7, '0')" << "PanelNo: 1 (panelType 7)";
    }
    void repeatedPanelIsRefused()
    {
        QFETCH(int, projectType);
        QFETCH(QString, panels);
        QFETCH(QString, problem);
        openProject(projectType);
        writePanelDatabase(projectType == 250, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values ") + panels,
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type) values (1, 1, 0), (2, 1, 0), (1, 2, 1)"),
        });
        // The warning in the log must name the repeated row, while the message shown has to name
        // at least the table.
        expectRefused(problem, QStringLiteral("表 PanelInfo"));
    }

    // Distinct boards may still plan the same loop or slot: its devices are
    // copied and its slot written once.
    void overlappingBoardsWriteEachRowOnce_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QString>("panels");
        QTest::addColumn<QString>("devices");
        // Both boards carry the name '0' and so plan the same nodes, those with LoopId 0.
        QTest::newRow("two network boards of node 0, Orvx")
            << 240 << "(1, 7, '0'), (2, 7, '0')" << "(5, 0, 4, 'node'), (6, 0, 4, 'node')";
        // Board 2 named '0' is a single loop at 2 * 2 - 1 = 3. Board 3 named '1' is a double one
        // for loops 3 and 4, so loop 3 is planned twice.
        QTest::newRow("single and double loop on slot 3, KorSeries")
            << 250 << "(2, 7, '0'), (3, 7, '1')" << "(1, 3, 0, 'a'), (2, 3, 0, 'b'), (1, 4, 0, 'c')";
    }
    void overlappingBoardsWriteEachRowOnce()
    {
        QFETCH(int, projectType);
        QFETCH(QString, panels);
        QFETCH(QString, devices);
        openProject(projectType);
        writePanelDatabase(projectType == 250, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values ") + panels,
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type, Description) values ") + devices,
        });
        QVERIFY(m_project->importPanelController(1));
        // There is one opening parenthesis per device tuple, so this is the number of devices in
        // the file: 2 for the first case and 3 for the second. A loop copied twice would raise
        // count(*) above it, and a lost device would lower both counts.
        const int read = devices.count(QLatin1Char('('));
        QCOMPARE(rows(QStringLiteral("select count(*), count(distinct LoopId || ',' || DevOneCode) from DeviceInfo "
                                     "where ControllerID = 1")),
                 QStringList{QStringLiteral("%1,%1").arg(read)});
        // Limited to the types that stand for slots, because other panels have a numbering of
        // their own and may repeat a slot's number.
        QCOMPARE(rows(QStringLiteral("select count(*) - count(distinct PanelNo) from PanelInfo where ControllerID = 1 "
                                     "and PanelType in (6, 7, 77, 106)")),
                 QStringList{"0"});
    }

    // A panel file's tables are read as tables: a view may run without end,
    // or give other rows once attached to the project than the checks read.
    void viewsAreRefused_data()
    {
        // The views select from Rows0, the name the test body gives to the real table. Their
        // columns are therefore right, and being a view is the one reason to refuse them. In the
        // first case the inner limit is 1 + 999 * count: 1 with no schema named 'panel' attached,
        // 1000 with it.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("view");
        // One device when the file is read alone, a thousand once attached.
        QTest::newRow("devices that multiply once attached")
            << "DeviceInfo"
            << "select d.* from Rows0 d, (with recursive n(i) as (select 1 union all select i + 1 from n where i < "
               "(select 1 + 999 * count(*) from pragma_database_list where name = 'panel')) select i from n)";
        QTest::newRow("keys of another table") << "KeyInfo" << "select * from Rows0";
        QTest::newRow("panels from a recursive view")
            << "PanelInfo"
            << "select p.* from Rows0 p, (with recursive n(i) as (select 1 union all select i + 1 from n "
               "where i < 20000) select i from n) limit 1";
        QTest::newRow("formula items") << "FormulaInItems" << "select * from Rows0";
    }
    void viewsAreRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, view);
        openProject(240);
        // The order matters: the stock table is filled, then renamed to Rows0, and the view then
        // takes over the name that has become free.
        writePanelDatabase(false, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 6, '0')"),
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type, Description) values (1, 1, 0, 'a')"),
            QStringLiteral("insert into KeyInfo (PanelNo, KeyNo, KeyType) values (1, 1, 2)"),
            QStringLiteral("alter table %1 rename to Rows0").arg(table),
            QStringLiteral("create view %1 as %2").arg(table, view),
        });
        expectRefused(QStringLiteral("表 %1 不是普通的表").arg(table), QStringLiteral("表 %1").arg(table));
        QCOMPARE(attachedSchemas(), QStringList{"main"});
    }

    // SQLite's own account of a table's kind decides, not the text of its
    // statement; a column the file computes is refused too, since reading
    // it runs the file's expression for every row.
    void tablesOfOtherKindsAreRefused_data()
    {
        QTest::addColumn<QString>("table");
        // These statements run after the stock tables are made, so a case begins by dropping the
        // table it replaces.
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("problem");
        // The virtual table declares the columns of a device table, so that its kind is the reason
        // for the refusal and not a column that cannot be found.
        const QString columns = QStringLiteral("DevOneCode, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, Description, "
                                               "PanelNo, IsOnline, config1, config2, config3, config4, loopid, type");
        // The rows of a virtual table come from its content view: without end.
        QTest::newRow("virtual table over an endless view, its statement disguised")
            << "DeviceInfo"
            << QStringList{"drop table DeviceInfo",
                           "create view Endless as with recursive n(i) as (select 1 union all select i + 1 from n) "
                           "select i as docid, i as DevOneCode, '' as ZoneNo, 0 as ZoneLocalNo, 0 as DeviceType, "
                           "0 as PASProperty, '' as Description, '' as PanelNo, 1 as IsOnline, 0 as config1, "
                           "0 as config2, 0 as config3, 0 as config4, 'x' as loopid, 0 as type from n",
                           QStringLiteral("create virtual table DeviceInfo using fts4(content='Endless', %1)")
                               .arg(columns),
                           // SQLite keeps its own spelling; the file's is what a reader of the text sees.
                           "pragma writable_schema = on",
                           "update sqlite_master set sql = replace(sql, 'CREATE VIRTUAL', 'CREATE/**/VIRTUAL') "
                           "where name = 'DeviceInfo'",
                           "pragma writable_schema = off"}
            << "表 DeviceInfo 不是普通的表";
        QTest::newRow("virtual keys over a view of panels")
            << "KeyInfo"
            << QStringList{"drop table KeyInfo",
                           "create view Keys0 as select p.id as docid, p.* from PanelInfo p",
                           "create\tvirtual table KeyInfo using fts4(content='Keys0', PanelNo, keyno, keyType, ZoneNo, "
                           "KeyEventType, DeviceNumber, EndZoneNo, EndDeviceNumber, DeviceType, DeviceTypeName, "
                           "Description, Type, LightColor)"}
            << "表 KeyInfo 不是普通的表";
        // The expression builds a text of 900,000 characters for each row read, although the row
        // itself takes up almost no room in the file.
        QTest::newRow("computed description")
            << "DeviceInfo"
            << QStringList{"drop table DeviceInfo",
                           QStringLiteral("create table DeviceInfo (DevOneCode integer, ZoneNo text, ZoneLocalNo integer, "
                                          "DeviceType integer, PASProperty integer, PanelNo text, IsOnline integer, "
                                          "config1, config2, config3, config4, loopid integer, type integer, "
                                          "Description text generated always as (printf('%.*c', 900000, 'x')))"),
                           "insert into DeviceInfo (DevOneCode, loopid, type) values (1, 1, 0)"}
            << "表 DeviceInfo 含有计算列";
    }
    void tablesOfOtherKindsAreRefused()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, statements);
        QFETCH(QString, problem);
        openProject(240);
        // This local list hides the rows() function inside the method. The panel and key rows are
        // inserted first, because a case may drop and replace KeyInfo afterwards.
        const QStringList rows = QStringList{
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 6, '0')"),
            QStringLiteral("insert into KeyInfo (PanelNo, KeyNo, KeyType) values (1, 1, 2)"),
        } + statements;
        writePanelDatabase(false, rows);
        expectRefused(problem, QStringLiteral("表 %1").arg(table));
        QCOMPARE(attachedSchemas(), QStringList{"main"});
    }

    // No table of a file is read row by row past a bound far above what a
    // controller holds, and no file makes SQLite work past its budget.
    void workOfAFileIsBounded()
    {
        openProject(250);
        // One row more than kMostRows, the smallest number of keys that must be refused.
        writePanelDatabase(true, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 7, '1')"),
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                           "insert into KeyInfo (PanelNo, KeyNo) select 1, i from n")
                .arg(CPanelImport::kMostRows + 1),
        });
        expectRefused(QStringLiteral("表 KeyInfo 的行数超过 %1").arg(CPanelImport::kMostRows), QStringLiteral("KeyInfo"));

        // Brings the same file down to 2000 keys, well within the row bound, so that the step
        // budget is what stops the next read.
        changePanelDatabase({QStringLiteral("delete from KeyInfo where KeyNo > 2000")});
        QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("budget"));
        panel.setDatabaseName(panelPath());
        QVERIFY(panel.open());
        {
            // The budget of 20000 steps is too small for this file. SQLite interrupts the
            // statement, and read() reports the exceeded limit rather than a damaged file.
            CPanelImport import(1, 250);
            import.setStepBudget(20000);
            QString problem;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read:.*interrupted"));
            QVERIFY(!import.read(panel, &problem));
            QCOMPARE(problem, QStringLiteral("控制器数据库需要的处理超过上限，导入已停止"));
        }
        {
            // The same file within the budget of every import.
            CPanelImport import(1, 250);
            QString problem;
            QVERIFY2(import.read(panel, &problem), qPrintable(problem));
        }
        panel.close();
        // The handle was needed across both blocks, so it is emptied by hand here;
        // removeDatabase() would otherwise find the connection in use.
        panel = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("budget"));
    }

    // A long import shows its progress; its 取消 stops it and changes nothing.
    void longImportCanBeCancelled()
    {
        openProject(250);
        writePanelDatabase(true, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 7, '1')"),
            // Loop cells written as text are read row by row.
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
                           "insert into DeviceInfo (DevOneCode, LoopId, type, Description) select i, '1', 0, 'd' from n"),
        });
        const QStringList before = projectContent();
        // Shows the progress dialog at once, so the test does not depend on how long the import
        // takes on a given machine.
        CImportBound::setDialogDelay(0);
        QString shownLabel;
        std::function<void()> cancel;
        // Looks for the visible cancel button of the modal progress dialog and, until it is there,
        // posts itself again after 1 ms. It captures itself by reference to be able to do that.
        // Without a dialog the list of buttons is empty, which counts as not there yet.
        cancel = [&cancel, &shownLabel] {
            auto *dialog = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            QPushButton *button = nullptr;
            for (QPushButton *candidate : dialog ? dialog->findChildren<QPushButton *>() : QList<QPushButton *>())
                button = candidate->text() == QStringLiteral("取消") ? candidate : button;
            if (!button || !button->isVisible()) {
                QTimer::singleShot(1, cancel);
                return;
            }
            // Read before the click, since the dialog may close as a result of it.
            shownLabel = dialog->labelText();
            QTest::mouseClick(button, Qt::LeftButton);
        };
        // importPanelController() blocks this method, so the timer can fire only while the import
        // itself processes events. That is also what lets a user press the button.
        QTimer::singleShot(0, cancel);
        CRecordingMessageSink sink;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read:.*interrupted"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not imported: 导入已取消"));
        const bool imported = m_project->importPanelController(1);
        // Put back before the first check, because a failed QVERIFY returns at once and would
        // leave the delay at 0 for later tests.
        CImportBound::setDialogDelay(400);
        QVERIFY(!imported);
        QCOMPARE(shownLabel, QStringLiteral("正在导入控制器数据库..."));
        QCOMPARE(sink.texts(), QStringList{"控制器数据库无法导入：导入已取消"});
        QCOMPARE(projectContent(), before);
        QCOMPARE(attachedSchemas(), QStringList{"main"});
        // The dialog may need the event loop to go away, so the check is repeated while events are
        // processed.
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // What write() copies is what read() checked: a file changed between the
    // two is refused once attached, before anything is written.
    void panelChangedSinceReadIsRefused_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a table became a view")
            << QStringList{"alter table DeviceInfo rename to Rows0", "create view DeviceInfo as select * from Rows0"}
            << "表 DeviceInfo 不是普通的表";
        // The file goes from one device to two, and both rows are valid. The refusal therefore
        // comes from the difference to what read() saw, not from the rows themselves.
        QTest::newRow("devices were added")
            << QStringList{"insert into DeviceInfo (DevOneCode, LoopId, type) select DevOneCode + 1, LoopId, type "
                           "from DeviceInfo"}
            << "控制器数据库在读取之后已改变";
    }
    void panelChangedSinceReadIsRefused()
    {
        QFETCH(QStringList, change);
        QFETCH(QString, problem);
        openProject(240);
        writePanelDatabase(false, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 6, '0')"),
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type) values (1, 1, 0)"),
        });
        CPanelImport import(1, 240);
        QString refusal;
        {
            // The connection used for reading is closed and removed before the file is changed.
            // write() is handed the project database alone, so the import object has to remember
            // which file it read.
            QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
            panel.setDatabaseName(panelPath());
            QVERIFY(panel.open());
            QVERIFY2(import.read(panel, &refusal), qPrintable(refusal));
            panel.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("read"));
        changePanelDatabase(change);
        const QByteArray before = projectDatabaseHash();
        // The hash must stay the same here, which shows that the refusal comes before the first
        // write and not by way of a rollback.
        QVERIFY(!import.write(m_project->database(), &refusal));
        QVERIFY2(refusal.contains(problem), qPrintable(refusal));
        QCOMPARE(projectDatabaseHash(), before);
        QCOMPARE(attachedSchemas(), QStringList{"main"});
    }

    void missingColumnIsNamed()
    {
        openProject(250);
        // Skips the stock DeviceInfo and creates one with three columns. The warning has to name a
        // column that is absent, here ZoneNo.
        writePanelDatabase(true, {QStringLiteral("create table DeviceInfo (DevOneCode integer, LoopId integer, type integer)")},
                           {QStringLiteral("DeviceInfo")});
        const QByteArray before = projectDatabaseHash();
        CRecordingMessageSink sink;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("表 DeviceInfo 缺少列 ZoneNo"));
        QVERIFY(!m_project->importPanelController(1));
        QCOMPARE(projectDatabaseHash(), before);
    }

    void missingPanelDatabaseChangesNothing()
    {
        openProject(250);
        QFile::remove(panelPath());
        const QByteArray before = projectDatabaseHash();
        QVERIFY(!m_project->importPanelController(1));
        QCOMPARE(projectDatabaseHash(), before);
    }

    // A statement the project database refuses rolls back the whole import.
    void refusedRowRollsBackEverything()
    {
        openProject(250);
        writePanelDatabase(true, {QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 7, '1')"),
                                  QStringLiteral("insert into KeyInfo (PanelNo, KeyNo) values (1, 1)")});
        QSqlQuery query;
        // The trigger sits in the project database, on the table the keys are copied to.
        // raise(abort) undoes just the statement that fired it, so taking back the boards and
        // devices written earlier is up to the import.
        QVERIFY(query.exec(QStringLiteral("create trigger refuse before insert on KeyInfo "
                                          "begin select raise(abort, 'refused'); end")));
        CRecordingMessageSink sink;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("."));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not imported"));
        QVERIFY(!m_project->importPanelController(1));
        // 'old' and the panel "1,6,0" are the rows from openProject(), which the import had to
        // replace before it reached the keys.
        QCOMPARE(rows(QStringLiteral("select Description from DeviceInfo where ControllerID = 1 and type = 0")),
                 QStringList{"old"});
        QCOMPARE(rows(QStringLiteral("select PanelNo, PanelType, PanelName from PanelInfo where ControllerID = 1")),
                 QStringList{"1,6,0"});
    }

    // The panel database is attached to the project connection only while
    // the import runs: a refusal mid-way rolls everything back and detaches
    // it as a success does, so the next import attaches it again.
    void importDetachesThePanelDatabaseOnEveryOutcome_data()
    {
        QTest::addColumn<QString>("refusedTable");
        // A condition on the new row, pasted into the trigger's when clause to choose where the
        // import stops.
        QTest::addColumn<QString>("refusedRow");
        // The third loop's devices come after the first loop's, the keys
        // after every device: the refusal falls mid-way.
        QTest::newRow("devices refused after the boards") << "DeviceInfo" << "new.LoopId = 3";
        QTest::newRow("keys refused after the devices") << "KeyInfo" << "new.KeyNo = 1";
    }
    void importDetachesThePanelDatabaseOnEveryOutcome()
    {
        QFETCH(QString, refusedTable);
        QFETCH(QString, refusedRow);
        openProject(250);
        // Boards 1 and 3, both named '1', plan loops 1 to 4, so devices are copied for loop 1
        // before loop 3. One key and one formula follow them.
        writePanelDatabase(true, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 7, '1'), (3, 7, '1')"),
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type, Description) values "
                           "(1, 1, 0, 'a'), (1, 3, 0, 'c')"),
            QStringLiteral("insert into KeyInfo (PanelNo, KeyNo) values (1, 1)"),
            QStringLiteral("insert into FormulaInfo (id, Type, Level) values (1, 1, 1)"),
        });
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("create trigger refuse before insert on %1 when new.ControllerID = 1 and %2 "
                                          "begin select raise(abort, 'refused'); end")
                               .arg(refusedTable, refusedRow)));
        // Taken after the trigger is created, since projectContent() lists the names in
        // sqlite_master and the trigger is one of them.
        const QStringList before = projectContent();
        CRecordingMessageSink sink;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rolled back"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stopped:.*refused"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not imported: 工程数据库未能写入"));
        QVERIFY(!m_project->importPanelController(1));
        QCOMPARE(projectContent(), before);
        QCOMPARE(attachedSchemas(), QStringList{"main"});

        QVERIFY(query.exec(QStringLiteral("drop trigger refuse")));
        // Runs on the same project and connection. A panel database left attached would still hold
        // its schema name and get in the way of this second import.
        QVERIFY(m_project->importPanelController(1));
        QCOMPARE(attachedSchemas(), QStringList{"main"});
        QCOMPARE(rows(QStringLiteral("select LoopId, Description from DeviceInfo where ControllerID = 1 order by id")),
                 (QStringList{"1,a", "3,c"}));
        QCOMPARE(rows(QStringLiteral("select count(*) from KeyInfo where ControllerID = 1")), QStringList{"1"});
    }

    // A damaged page of an uploaded file once ended its rows early: the
    // import then wrote the rows before it and reported success.
    void damagedPanelDatabaseChangesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("whileWriting");
        // The 400 damaged rows lie on loop 1, which the single board of the test plans, so the
        // import has to read them.
        QTest::newRow("devices") << "DeviceInfo"
                                 << "insert into %1 (DevOneCode, LoopId, type, Description) "
                                    "select i, 1, 0, printf('%.100c', 'd') from n"
                                 << false;
        // Found when read() counts the rows it plans, before anything is written.
        QTest::newRow("formulas") << "FormulaInfo"
                                  << "insert into %1 (id, Type, Level, Description) "
                                     "select i, 1, 1, printf('%.100c', 'f') from n"
                                  << false;
    }
    void damagedPanelDatabaseChangesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QFETCH(bool, whileWriting);
        openProject(250);
        writePanelDatabase(true, {QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 7, '1')")});
        // Comes after writePanelDatabase(), because the damage must hit the last page of the
        // finished file; a later insert could add pages behind it.
        damageRowsOf(table, insert);
        const QStringList before = projectContent();
        CRecordingMessageSink sink;
        if (whileWriting)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rolled back.*malformed"));
        // Accepts the damage being found while reading or while writing; in both cases the text
        // from SQLite has to say that the file is malformed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("(cannot be read|stopped):.*malformed"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not imported: "));
        QVERIFY(!m_project->importPanelController(1));
        QCOMPARE(projectContent(), before);
        QCOMPARE(attachedSchemas(), QStringList{"main"});
        QCOMPARE(sink.messages().size(), 1);
    }

    // Keys are stored as the text each value reads as, whatever the cell
    // holds; formula flags as the cell reads as a boolean.
    void cellsAreStoredAsTheyRead_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("canRestore");
        // The expected key is ZoneNo, its storage type, Description and its storage type, joined
        // by commas. The other columns are SQL literals that are pasted into the insert
        // statements.
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<QString>("flag");
        QTest::newRow("integer and text") << "5" << "'k1'" << "'FALSE'" << QStringList{"5,text,k1,text"} << "0";
        // The whole number 5.0 is stored as "5", without a decimal part. A flag of 2 reads as true
        // and is stored as 1.
        QTest::newRow("whole real") << "5.0" << "'k1'" << "2" << QStringList{"5,text,k1,text"} << "1";
        // A null description stays null: it prints as nothing, and typeof tells it apart from the
        // empty text of the last case.
        QTest::newRow("fraction") << "2.5" << "null" << "0.0" << QStringList{"2.5,text,,null"} << "0";
        // The bytes 30 35 are the characters "05" and 6b 31 are "k1", so a blob is read as text
        // and its leading zero is kept.
        QTest::newRow("blob") << "x'3035'" << "x'6b31'" << "'yes'" << QStringList{"05,text,k1,text"} << "1";
        QTest::newRow("empty") << "''" << "''" << "''" << QStringList{",text,,text"} << "0";
    }
    void cellsAreStoredAsTheyRead()
    {
        QFETCH(QString, zone);
        QFETCH(QString, description);
        QFETCH(QString, canRestore);
        QFETCH(QStringList, key);
        QFETCH(QString, flag);
        openProject(250);
        // Columns of no declared type keep each value as it was written.
        writePanelDatabase(true, {
            QStringLiteral("create table KeyInfo (PanelNo, KeyNo, KeyType, ZoneNo, KeyEventType, DeviceNumber, EndZoneNo, "
                           "EndDeviceNumber, DeviceType, DeviceTypeName, Description, Type, LightColor)"),
            QStringLiteral("insert into KeyInfo (PanelNo, KeyNo, ZoneNo, Description) values (1, 1, %1, %2)")
                .arg(zone, description),
            QStringLiteral("insert into FormulaInfo (id, Type, Level, CanRestore) values (1, 1, 1, %1)").arg(canRestore),
        }, {QStringLiteral("KeyInfo")});
        QVERIFY(m_project->importPanelController(1));
        QCOMPARE(rows(QStringLiteral("select ZoneNo, typeof(ZoneNo), Description, typeof(Description) from KeyInfo "
                                     "where ControllerID = 1")),
                 key);
        QCOMPARE(rows(QStringLiteral("select CanRestore from FormulaInfo_1")), QStringList{flag});
    }

    // A device's loop and type cells place it where the range check read
    // them; a cell that reads as a number only once its non-ASCII padding is
    // taken off is refused, as it cannot be read alike in both places.
    void deviceLoopCellsPlaceTheDevice_data()
    {
        QTest::addColumn<QString>("loop");
        QTest::addColumn<QString>("type");
        // The expected "LoopId,type" of the stored device; an empty string means that the file
        // must be refused.
        QTest::addColumn<QString>("placed");
        QTest::newRow("integer") << "2" << "0" << "2,0";
        QTest::newRow("real rounding down") << "2.4" << "0" << "2,0";
        // 1.5 is rounded to 2, where cutting off the fraction would give loop 1; the type 0.2
        // becomes 0.
        QTest::newRow("real rounding up") << "1.5" << "0.2" << "2,0";
        QTest::newRow("text with spaces") << "' 2 '" << "'0'" << "2,0";
        // The byte 32 is the character "2", so the blob reads as loop 2.
        QTest::newRow("blob") << "x'32'" << "0" << "2,0";
        QTest::newRow("ideographic space") << "char(12288) || '2'" << "0" << "";
    }
    void deviceLoopCellsPlaceTheDevice()
    {
        QFETCH(QString, loop);
        QFETCH(QString, type);
        QFETCH(QString, placed);
        openProject(250);
        // DeviceInfo is created without column types, so SQLite keeps the loop and type cells
        // exactly as the case writes them. Board 1 named '1' plans loops 1 and 2, so the device on
        // loop 5 must not be copied.
        writePanelDatabase(true, {
            QStringLiteral("create table DeviceInfo (DevOneCode, LoopId, type, ZoneNo, ZoneLocalNo, DeviceType, PASProperty, "
                           "Description, PanelNo, IsOnline, config1, config2, config3, config4)"),
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type, Description) values "
                           "(7, %1, %2, 'placed'), (8, 5, 0, 'not planned')").arg(loop, type),
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 7, '1')"),
        }, {QStringLiteral("DeviceInfo")});
        if (placed.isEmpty()) {
            expectRefused(QStringLiteral("loopid"), QStringLiteral("loopid"));
            return;
        }
        QVERIFY(m_project->importPanelController(1));
        // Device 7 is the one row expected, for example "2,0,7".
        QCOMPARE(rows(QStringLiteral("select LoopId || ',' || type, DevOneCode from DeviceInfo where ControllerID = 1")),
                 QStringList{placed + QStringLiteral(",7")});
    }

    // The file's path is bound, never written into a statement.
    void panelFileOfAnyNameIsImported()
    {
        openProject(250);
        writePanelDatabase(true, {
            QStringLiteral("insert into PanelInfo (PanelNo, PanelType, PanelName) values (1, 7, '1')"),
            QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, type, Description) values (1, 1, 0, 'a')"),
        });
        // The quote, the semicolons and "?1" would end or change a statement if the path were
        // pasted into its text.
        const QString odd = m_fixture.app().filePath(QStringLiteral("it's a panel; detach database main; ?1.db"));
        // QFile::copy() does not overwrite, so a file left under this name would make it fail.
        QFile::remove(odd);
        QVERIFY(QFile::copy(panelPath(), odd));
        bool imported = false;
        {
            QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("odd"));
            panel.setDatabaseName(odd);
            QVERIFY(panel.open());
            CPanelImport import(1, 250);
            QString problem;
            // write() runs only if read() succeeded. The connection used for reading is still open
            // at this point, so the file is attached to the project while a second connection has
            // it open.
            imported = import.read(panel, &problem) && import.write(m_project->database(), &problem);
            QVERIFY2(imported, qPrintable(problem));
            panel.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("odd"));
        QCOMPARE(rows(QStringLiteral("select LoopId, Description from DeviceInfo where ControllerID = 1")),
                 QStringList{"1,a"});
        QCOMPARE(attachedSchemas(), QStringList{"main"});
    }
};

QTEST_MAIN(TestPanelImport)
#include "tst_panelimport.moc"
