/*
 * Exports one controller of a two-controller project to a separate SQLite file and checks the rows
 * of that copy. openProject() builds a new project for the given series, exportController()
 * answers the folder prompt and runs the export, and copyRows() reads the result over a connection
 * of its own. They share m_nFolder, which numbers both the project folder and the export folder,
 * so openProject() has to come first. Two further tests aim the export at the project's own folder
 * and make the conversion fail.
 */
#include "CConfig.h"
#include "CProjectSchema.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "QProject.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

class TestPanelExport : public QObject
{
    Q_OBJECT

private:
    CTemplateProjectFixture m_fixture;
    std::unique_ptr<QProject> m_project;
    int m_nFolder = 0;

    // Runs on the default connection. A failed QVERIFY2 marks the test as failed but returns from
    // this helper alone, so the caller carries on.
    static void run(const QString &statement)
    {
        QSqlQuery query;
        QVERIFY2(query.exec(statement), qPrintable(statement + query.lastError().text()));
    }

    // Controller 1 with the given slot rows, controller 2 with rows of its own.
    void openProject(int projectType, const QString &slotRows)
    {
        // Destroys the old project before the new one is built. The assignment below would
        // otherwise construct the new one first, while the old one still existed.
        m_project.reset();
        CConfig::instance()->m_nControllerType = projectType;
        const QString folder = QStringLiteral("Projects/p%1").arg(++m_nFolder);
        QVERIFY(m_fixture.app().makeFolder(folder));
        m_project = std::make_unique<QProject>(m_fixture.app().filePath(folder + QStringLiteral("/p.prj")));
        run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (1, 'a'), (2, 'b')"));
        // slotRows is a list of value tuples without a trailing comma. It must not be empty, since
        // the fixed tuples are joined on with a comma.
        run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values ") + slotRows
            + QStringLiteral(", (1, 1, 11, '0'), (2, 1, 6, '0'), (2, 2, 6, '0')"));
        run(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, type, Description) values "
                           "(1, 1, 1, 0, 'mine'), (2, 1, 1, 0, 'other')"));
        run(QStringLiteral("insert into KeyInfo (ControllerID, PanelNo, KeyNo) values (1, 1, 1), (2, 1, 1)"));
        run(QStringLiteral("insert into GroupInfo (ControllerID, groupId) values (1, 1), (2, 1), (2, 5)"));
        for (int controller : {1, 2})
            QVERIFY(CProjectSchema::createFormulaTables(m_project->database(), controller));
        run(QStringLiteral("insert into FormulaInfo_1 (ControllerId, Type, Level) values (1, 1, 1)"));
        m_project->panelList(1);
    }

    QString exportFolder() const { return m_fixture.app().filePath(QStringLiteral("export%1").arg(m_nFolder)); }

    void exportController()
    {
        QVERIFY(QDir().mkpath(exportFolder()));
        const QString folder = exportFolder();
        // Answers just the expected caption; a prompt with another caption gets an empty path. The
        // folder is captured by value because the chooser outlives this method.
        m_project->setFolderChooser([folder](const QString &caption, const QString &) {
            return caption == QStringLiteral("请选择文件夹所在路径") ? folder : QString();
        });
        m_project->exportDatabase(1);
    }

    // Gives one comma-joined string per row. A statement that fails adds its error text as a row,
    // so the comparison in the test shows the SQL error. The inner block ends the query and the
    // connection handle before removeDatabase(), which warns about a connection still in use.
    QStringList copyRows(const QString &statement) const
    {
        QStringList found;
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            copy.setDatabaseName(exportFolder() + QStringLiteral("/ZynFireSystem.db"));
            copy.open();
            QSqlQuery query(copy);
            if (!query.exec(statement))
                found << QStringLiteral("error: ") + query.lastError().text();
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values << query.value(i).toString();
                found << values.join(QLatin1Char(','));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.stage());
    }

    void cleanupTestCase() { m_project.reset(); }

    void exportsAnOrvxController()
    {
        openProject(240, QStringLiteral("(1, 1, 6, '0'), (1, 2, 6, '0'), (1, 3, 6, '99'), (1, 4, 6, '99'), "
                                        "(1, 5, 77, '1'), (1, 6, 6, '99')"));
        CRecordingMessageSink sink;
        exportController();
        QCOMPARE(sink.texts(), QStringList{"导出成功"});
        // Slots come out in pairs as boards. Slots 1 and 2 become board 1 of type 6, the '99'
        // slots 3 and 4 become board 2 of type 99, and slot 5 of type 77 with slot 6 becomes board
        // 3 of type 7.
        QCOMPARE(copyRows(QStringLiteral("select ControllerID, PanelNo, PanelType, PanelName from PanelInfo order by id")),
                 (QStringList{"1,1,11,0", "1,1,6,1", "1,2,99,0", "1,3,7,0", "1,1,1,", "1,1,4,", "1,1,5,"}));
        QCOMPARE(copyRows(QStringLiteral("select distinct ControllerID from DeviceInfo where ControllerID is not null")), QStringList{"1"});
        // The project has no devices on loops 3 and 4, the two '99' slots, yet the copy holds 242
        // rows for each, numbered 1 to 242.
        QCOMPARE(copyRows(QStringLiteral("select LoopId, count(*), min(DevOneCode), max(DevOneCode), min(DeviceType) "
                                         "from DeviceInfo where type = 0 and LoopId in (3, 4) group by LoopId")),
                 (QStringList{"3,242,1,242,3", "4,242,1,242,3"}));
        QCOMPARE(copyRows(QStringLiteral("select count(*) from FormulaInfo")), QStringList{"1"});
        // The project keeps formulas in tables with the controller number as suffix, such as
        // FormulaInfo_1. The copy has the plain names, and the tables of controller 2 are gone.
        QCOMPARE(copyRows(QStringLiteral("select name from sqlite_master where name like 'Formula%' and type = 'table' "
                                         "order by name")),
                 (QStringList{"FormulaInItems", "FormulaInfo", "FormulaOutItems"}));
        QCOMPARE(copyRows(QStringLiteral("select distinct ControllerID from KeyInfo")), QStringList{"1"});
        // Controller 2 keeps its group 1 in the copy but loses its group 5.
        QCOMPARE(copyRows(QStringLiteral("select ControllerID, groupId from GroupInfo order by id")),
                 (QStringList{"1,1", "2,1"}));
        // The project database keeps every controller.
        QSqlQuery query(QStringLiteral("select count(distinct ControllerID) from DeviceInfo where type = 0"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 2);
    }

    void exportsAKorSeriesController()
    {
        openProject(250, QStringLiteral("(1, 1, 6, '0'), (1, 2, 6, '0'), (1, 3, 7, '2'), (1, 4, 6, '99')"));
        CRecordingMessageSink sink;
        exportController();
        QCOMPARE(sink.texts(), QStringList{"导出成功"});
        // The slot of type 7 named '2' becomes board 2 of type 8, so its name turns into the board
        // number. Loop 2 then gets 200 node rows, though the project had none.
        QCOMPARE(copyRows(QStringLiteral("select PanelNo, PanelType, PanelName from PanelInfo order by id")),
                 (QStringList{"1,12,0", "1,7,回路板", "2,7,回路板", "2,8,联网板"}));
        QCOMPARE(copyRows(QStringLiteral("select count(*), min(DevOneCode), max(DevOneCode) from DeviceInfo "
                                         "where type = 4 and LoopId = 2")),
                 QStringList{"200,1,200"});
    }

    // The project's own database is never removed to make room for its copy.
    void exportIntoTheProjectFolderKeepsItsDatabase()
    {
        openProject(250, QStringLiteral("(1, 1, 6, '0')"));
        CRecordingMessageSink sink;
        const QString folder = m_project->projectPath();
        m_project->setFolderChooser([folder](const QString &, const QString &) { return folder; });
        // Queued beforehand, as the question comes up while exportDatabase() is still running.
        sink.queueAnswer(0);  // Yes: replace
        m_project->exportDatabase(1);
        QCOMPARE(sink.texts().size(), 2);
        QCOMPARE(sink.texts().at(0), QStringLiteral("文件已经存在，是否替换?"));
        QVERIFY(sink.texts().at(1).endsWith(QStringLiteral("内数据库被占用，请关闭数据库后，重新导出！")));
        // A conversion would have removed the devices of controller 2, so this row shows that the
        // project's own file was not converted.
        QSqlQuery query(QStringLiteral("select count(*) from DeviceInfo where ControllerID = 2"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    }

    // A conversion that cannot finish is reported as failed, not as done.
    void failedConversionIsReported()
    {
        openProject(250, QStringLiteral("(1, 1, 6, '0')"));
        // The conversion needs GroupInfo, so dropping it makes the export fail after the file has
        // been copied.
        run(QStringLiteral("drop table GroupInfo"));
        CRecordingMessageSink sink;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("."));
        exportController();
        QCOMPARE(sink.texts(), QStringList{"导出失败"});
        // The copy stays on disk with the devices of both controllers, as they were before the
        // conversion.
        QCOMPARE(copyRows(QStringLiteral("select count(distinct ControllerID) from DeviceInfo")), QStringList{"2"});
    }
};

QTEST_MAIN(TestPanelExport)
#include "tst_panelexport.moc"
