/*
 * Drives a real MainWindow against project folders, databases and settings written beforehand, and
 * checks it through its actions, tree, dialogs, recorded messages and the files left on disk. A
 * window test first writes Config.ini, the projects and lastProject.prj, because the window reads
 * them while it is constructed. The message sink is declared before the window, so start-up
 * messages are recorded too and the sink outlives the window. File choosers and the new-project
 * prompt are replaced by lambdas, and questions are answered from the sink's queue, so an answer
 * has to be queued before the command that asks.
 */
#include "CConfig.h"
#include "CGlobal.h"
#include "CPanelView.h"
#include "CRecordingMessageSink.h"
#include "CSignatureWiring.h"
#include "CTemplateProjectFixture.h"
#include "CommandClicks.h"
#include "DialogDBPassWord.h"
#include "MainWindow.h"
#include "QProject.h"
#include "TreeModel.h"
#include "TreeView.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolBar>
#include <QtTest>

#include <memory>

// The main window on a temporary application folder: start-up, the tool bar
// states of both series, and the project commands with their messages.
class tst_CfgMainWindow : public QObject
{
    Q_OBJECT

private:
    // Made anew in init() and dropped in cleanup(), so one data row never sees the files of
    // another.
    std::unique_ptr<CTemplateProjectFixture> m_fixture;
    // Not owned: it points into m_fixture and is valid only between init() and cleanup().
    CTempAppFolder *m_app = nullptr; // the fixture's application folder

    // A null password removes the key, which the tests use for a workstation without a password;
    // an empty but non-null string would be written as a value. The settings object is destroyed
    // on return, which flushes the file before a window is built on it.
    void writeConfig(const QString &series, const QString &password)
    {
        QSettings settings(m_app->filePath("Config.ini"), QSettings::IniFormat);
        // The codec has to be set before values are written, and configPassword() sets the same
        // one to read them back.
        settings.setIniCodec("GBK");
        settings.setValue("System/prjtype", series);
        if (password.isNull())
            settings.remove("System/password");
        else
            settings.setValue("System/password", password);
    }

    // The project p of the series, type and workstation password, the one
    // opened last, and a folder "copies" to save it as into.
    void lastProjectAndCopies(const QString &series, int type, const QString &password)
    {
        // The same password goes to Config.ini and to the project's own table. With "ws1" in both,
        // an Orvx window opens the project at start without a password dialog; a null password, as
        // the Kor test passes, leaves both places without one.
        writeConfig(series, password);
        makeProject("p", type, 1, password);
        QVERIFY(m_app->writeFile("lastProject.prj", "p"));
        QVERIFY(m_app->makeFolder("copies"));
    }

    // The window's Save As chooses the folder "copies".
    void saveAsIntoCopies(MainWindow &window) const
    {
        // The path is captured by value because the chooser stays in the window after this
        // function has returned.
        const QString target = m_app->filePath("copies");
        window.project()->setFolderChooser([target](const QString &, const QString &) { return target; });
    }

    // A project folder with its marker, database and the given controllers
    // and stored password.
    void makeProject(const QString &name, int type, int controllers, const QString &password = QString())
    {
        // All paths are relative to the application folder. The marker file bears the folder's own
        // name, so project "p" gets Projects/p/p.prj.
        const QString folder = "Projects/" + name;
        QVERIFY(m_app->makeFolder(folder));
        // QFile::copy does not overwrite, so a project name can be made only once per test.
        QVERIFY(QFile::copy(m_app->filePath("ZynFireSystem.db"), m_app->filePath(folder + "/ZynFireSystem.db")));
        QVERIFY(m_app->writeFile(folder + "/" + name + ".prj", QProject::markerLine(name, type).toLatin1()));
        {
            // The inner block ends the lives of the database handle and the query before
            // removeDatabase() below; Qt warns that the connection is still in use if either one
            // survives.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
            db.setDatabaseName(m_app->filePath(folder + "/ZynFireSystem.db"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            // Identifiers start at 1, and arg() fills both places marked %1: two controllers
            // become 1 with code c1 and 2 with code c2. With 0 nothing is inserted.
            for (int id = 1; id <= controllers; ++id)
                QVERIFY(query.exec(QString("insert into ControllerInfo (ControllerID, ControllerName, Description, "
                                           "ControllerCode) values (%1, 'JB-QB-ZYNR2400火灾报警控制器', 'K', 'c%1')")
                                       .arg(id)));
            // A null password adds no row, which is how a project without a stored password is
            // made; an empty non-null one would be stored as a row.
            if (!password.isNull()) {
                query.exec("create table if not exists password (password varchar(10))");
                query.prepare("insert into password (password) values (?)");
                query.addBindValue(password);
                QVERIFY(query.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("setup");
    }

    // Separators have an empty text and stay in the list, so an expected menu holds "" where its
    // separator stands.
    static QStringList menuTexts(QMenu *menu)
    {
        QStringList texts;
        for (QAction *entry : menu->actions())
            texts << entry->text();
        return texts;
    }

    static QString storedPassword(const QString &dbPath)
    {
        QString result = "<none>";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
            db.setDatabaseName(dbPath);
            db.open();
            QSqlQuery query(db);
            if (query.exec("select count(*), max(password) from password") && query.next())
                result = query.value(0).toString() + ":" + query.value(1).toString();
        }
        QSqlDatabase::removeDatabase("check");
        return result;
    }

    // Read from the file and not from CConfig, so it shows what was really written. A missing key
    // comes back as an empty string.
    QString configPassword() const
    {
        QSettings settings(m_app->filePath("Config.ini"), QSettings::IniFormat);
        settings.setIniCodec("GBK");
        return settings.value("System/password").toString();
    }

    // The new-project command with the prompt answered by name and note.
    static void makeNewProject(MainWindow &window, const QString &name, const QString &note)
    {
        // The prompt stays installed after the command, so a later slotNewPrj() on the same window
        // gets the same name and note; the captures are copies for that reason. Returning true
        // means the prompt was accepted, false that it was cancelled.
        window.setNewProjectPrompt([name, note](QWidget *, QString *promptName, QString *promptNote) {
            *promptName = name;
            *promptNote = note;
            return true;
        });
        window.slotNewPrj();
    }

    // The dialog must already be open. It is fetched from the window on each call, so a test can
    // enter a refused text first and another one afterwards.
    static void enterPassword(MainWindow &window, const QString &text)
    {
        DialogDBPassWord *dialog = window.passwordDialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>("lineEdit")->setText(text);
        QCOMPARE(dialog->findChild<QPushButton *>("butOK")->text(), QString("确定"));
        dialog->findChild<QPushButton *>("butOK")->click();
    }

private slots:
    // Qt Test runs this before each test function and each of its data rows. CGlobal is a single
    // instance that outlives the windows, so its flag is put back here and a match in one test
    // cannot carry over into the next.
    void init()
    {
        m_fixture = std::make_unique<CTemplateProjectFixture>();
        m_app = &m_fixture->app();
        QVERIFY(m_fixture->stage());
        CGlobal::instance()->passwordMatches = false;
    }

    void cleanup()
    {
        // CConfig also outlives the test, so it lets go of the temporary folder before the fixture
        // is destroyed. m_app is cleared first because it points into the fixture.
        CConfig::instance()->setApplicationFolder(QString());
        m_app = nullptr;
        m_fixture.reset();
    }

    void startsWithoutProjectAndMakesTheServerFolder()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(!window.project());
        QVERIFY(QFileInfo(m_app->filePath("Project/Server")).isDir());
        QVERIFY(sink.messages().isEmpty());
        QVERIFY(window.action("设备类型")->isEnabled());
        QVERIFY(!window.action("&保存")->isEnabled());
        QVERIFY(!window.action("&检测重码")->isEnabled());
        QVERIFY(window.action("发布控制器数据程序")->isEnabled());
        QCOMPARE(window.findChild<QLabel *>("statusLabel")->text(), QString("准备中"));
        for (const char *text : {"新建工程", "&下载", "&帮助", "&手动盘显示设置"})
            QVERIFY2(!window.action(text)->icon().pixmap(32).isNull(), text);
    }

    // lastProject.prj may hold a name below Projects or a whole folder path; both rows must lead
    // to the same project folder.
    void reopensTheLastProject_data()
    {
        QTest::addColumn<bool>("absolute");
        QTest::newRow("bare name") << false;
        QTest::newRow("folder path") << true;
    }

    void reopensTheLastProject()
    {
        QFETCH(bool, absolute);
        writeConfig("Kor", QString());
        makeProject("站点", 250, 2);
        QVERIFY(m_app->writeFile("lastProject.prj",
                                 absolute ? m_app->filePath("Projects/站点").toUtf8() : QByteArray("站点")));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(window.project());
        QVERIFY(window.openedAtStart());
        QCOMPARE(window.projectFolder(), m_app->filePath("Projects/站点"));
        QVERIFY(sink.messages().isEmpty());
        // The project node holds the two controllers and the zones node.
        const QModelIndex projectNode = window.treeModel()->index(0, 0);
        // Two controllers plus the zones node make three rows, and the zones node comes last, at
        // index 2.
        QCOMPARE(window.treeModel()->rowCount(projectNode), 3);
        QVERIFY(window.treeModel()->index(0, 0, projectNode).data().toString().startsWith("1-"));
        QCOMPARE(window.treeModel()->index(2, 0, projectNode).data().toString(), QString("分区"));
        QVERIFY(window.definitionView(0));
        // View 0 lists the controllers, one row for each.
        QCOMPARE(window.definitionView(0)->model()->rowCount(), 2);
        QCOMPARE(window.treeView()->model(), window.treeModel());
        QVERIFY(window.zoneManager());
    }

    void unusableLastProjectStartsEmptyAndSilent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("marker");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("missing project") << QByteArray("无此工程") << QString();
        QTest::newRow("other series") << QByteArray("p") << QString("p,NZynOrvxCfg_V1.0,1");
        QTest::newRow("leaves Projects") << QByteArray("../p") << QString();
        // The length is given because the text holds a zero byte: 3 leading bytes and the 7
        // letters of "garbage" make 10. Without it the array would end after two bytes.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00garbage", 10) << QString();
    }

    void unusableLastProjectStartsEmptyAndSilent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, marker);
        writeConfig("Kor", QString());
        // A usable project p exists in every row, so what varies is the content of lastProject.prj
        // and, in the "other series" row, the marker written over p.prj below.
        makeProject("p", 250, 1);
        if (!marker.isEmpty())
            QVERIFY(m_app->writeFile("Projects/p/p.prj", marker.toLatin1()));
        QVERIFY(m_app->writeFile("lastProject.prj", content));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(!window.project());
        // No tree view exists until a project has been opened. This differs from a closed project,
        // where the view stays but has no model.
        QVERIFY(!window.treeView());
        QVERIFY(sink.messages().isEmpty());
    }

    void actionStatesPerSeries_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<int>("type");
        QTest::newRow("KorSeries") << "Kor" << 250;
        QTest::newRow("Orvx") << "Orvx" << 240;
    }

    void actionStatesPerSeries()
    {
        QFETCH(QString, series);
        QFETCH(int, type);
        writeConfig(series, "pw");
        // The Orvx project stores the same password as Config.ini, so it opens without a dialog.
        // The Kor project gets no stored password and opens although the workstation has one.
        makeProject("p", type, 1, type == 240 ? QString("pw") : QString());
        QVERIFY(m_app->writeFile("lastProject.prj", "p"));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(window.project());
        QCOMPARE(window.projectType(), type);
        QCOMPARE(menuTexts(window.projectMenu()),
                 QStringList({"新建工程", "打开工程", "保存工程", "另存工程", "发布工程", "发布控制器数据程序", "关闭工程",
                              "", "控制器记录"}));
        QCOMPARE(menuTexts(window.settingsMenu()), QStringList({type == 250 ? "&串口设置" : "&模式设置"}));
        // The grouping action is on the tool bar for type 240 only, yet it is disabled for both
        // types, as the list below shows.
        QCOMPARE(window.mainToolBar()->actions().contains(window.action("&控制器分组")), type == 240);
        // One pair of lists serves both types. Actions are looked up by text whether or not a menu
        // shows them: &串口设置 is expected to be enabled for type 240 too, although that settings
        // menu holds only &模式设置.
        const QStringList enabled{"新建工程", "打开工程", "另存工程", "关闭工程", "&串口设置", "&检测重码",
                                  "模拟器", "&帮助", "&退出系统", "&保存", "&手动盘显示设置", "保存工程",
                                  "发布工程"};
        const QStringList disabled{"发布控制器数据程序", "&模式设置", "&控制器分组", "&下载", "&上传", "&撤销",
                                   "&联动公式", "设备类型", "探测器脏度", "同步组态", "&导出", "控制器记录",
                                   "控制器背景"};
        for (const QString &text : enabled)
            QVERIFY2(window.action(text)->isEnabled(), qPrintable(text));
        for (const QString &text : disabled)
            QVERIFY2(!window.action(text)->isEnabled(), qPrintable(text));
        // The connection-mode switch reaches the two actions only for a
        // project reopened at start.
        window.slotSetToolBar(true);
        // Both actions were in the disabled list just above, so the switch is what enabled them.
        QVERIFY(window.action("同步组态")->isEnabled() && window.action("探测器脏度")->isEnabled());
    }

    void newProjectIsMadeCurrentWithItsFiles()
    {
        writeConfig("Kor", QString());
        CRecordingMessageSink sink;
        MainWindow window;
        makeNewProject(window, "新站", "一号楼");
        QVERIFY(window.project());
        QCOMPARE(m_app->readFile("Projects/新站/新站.prj"), QProject::markerLine("新站", 250).toLatin1());
        QCOMPARE(m_app->readFile("lastProject.prj"), QString("新站").toUtf8());
        QVERIFY(QFile::exists(m_app->filePath("Projects/新站/ZynFireSystem.db")));
        // The note has to reach both the configuration in memory and the project's SysSet.xml.
        QCOMPARE(CConfig::instance()->m_strProjectNote, QString("一号楼"));
        QVERIFY(m_app->readFile("Projects/新站/SysSet.xml").contains("一号楼"));
        // A project without controllers shows the zones node alone.
        const QModelIndex projectNode = window.treeModel()->index(0, 0);
        QCOMPARE(projectNode.data().toString(), QString("新站"));
        QCOMPARE(window.treeModel()->rowCount(projectNode), 1);
        QCOMPARE(window.treeModel()->index(0, 0, projectNode).data().toString(), QString("分区"));
        QVERIFY(sink.messages().isEmpty());

        // The same name again leaves the open project as it is.
        QProject *open = window.project();
        // The prompt set by makeNewProject() is still installed and answers with the same name.
        window.slotNewPrj();
        QCOMPARE(sink.texts(), QStringList({"当前工程已经存在！"}));
        // The same object, not merely a project of the same name: the refused command must not
        // close and reopen it.
        QCOMPARE(window.project(), open);
    }

    void cancelledNewProjectChangesNothing()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.setNewProjectPrompt([](QWidget *, QString *, QString *) { return false; });
        window.slotNewPrj();
        QVERIFY(!window.project());
        // The Projects folder may be absent or present but empty; either way no project was made.
        QVERIFY(!QFileInfo::exists(m_app->filePath("Projects")) || QDir(m_app->filePath("Projects")).isEmpty());
    }

    void openCloseAndTheOtherSeries()
    {
        writeConfig("Kor", QString());
        makeProject("a", 250, 1);
        makeProject("b", 240, 1);
        CRecordingMessageSink sink;
        MainWindow window;
        QString chosen = m_app->filePath("Projects/b/b.prj");
        // Captured by reference, so assigning to chosen later changes what the next open command
        // picks.
        window.setProjectFileChooser([&chosen](QWidget *) { return chosen; });
        window.slotOpenPrj();
        QCOMPARE(sink.texts(), QStringList({"本软件无法打开该工程，请尝试用ZynCfg配置管理工具打开！"}));
        QVERIFY(!window.project());

        chosen = m_app->filePath("Projects/a/a.prj");
        window.slotOpenPrj();
        QVERIFY(window.project());
        QCOMPARE(window.projectFolder(), m_app->filePath("Projects/a"));
        QCOMPARE(m_app->readFile("lastProject.prj"), QByteArray("a"));
        // One controller and the zones node.
        QCOMPARE(window.treeModel()->rowCount(window.treeModel()->index(0, 0)), 2);
        // Opened later, not at start: the connection mode leaves the actions.
        window.slotSetToolBar(true);
        // The contrast to actionStatesPerSeries(), where the same call enables this action for a
        // project reopened at start.
        QVERIFY(!window.action("同步组态")->isEnabled());

        window.slotClosePrj();
        QVERIFY(!window.project());
        QVERIFY(!window.zoneManager());
        QVERIFY(!window.treeModel());
        QVERIFY(window.treeView());
        // Closing takes the model away but keeps the view, so code that runs after a close has to
        // cope with a view without a model.
        QVERIFY(!window.treeView()->model());
        // The one message is the refusal of project b; opening and closing a added none.
        QCOMPARE(sink.messages().size(), 1);
    }

    void commandsWithoutProjectSayWhy_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("save") << "保存工程";
        QTest::newRow("save as") << "另存工程";
        QTest::newRow("publish") << "发布工程";
    }

    void commandsWithoutProjectSayWhy()
    {
        QFETCH(QString, command);
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(CommandClicks::runCommand(&window, command));
        QCOMPARE(sink.texts(), QStringList({"没有选中的工程！"}));
    }

    void saveAsAndPublish()
    {
        lastProjectAndCopies("Kor", 250, QString());
        // The window makes this folder itself at start, but old.txt has to lie in it before that.
        QVERIFY(m_app->makeFolder("Project/Server"));
        QVERIFY(m_app->writeFile("Project/Server/old.txt", "old"));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(window.project());
        saveAsIntoCopies(window);
        window.slotSaveAsPrj();
        // Save As puts a folder with the project's name inside the chosen one.
        QVERIFY(QFile::exists(m_app->filePath("copies/p/ZynFireSystem.db")));

        // Overwriting what was published is confirmed (the question defaults to no).
        sink.queueAnswer(0);
        window.slotDescriptPrj();
        // old.txt is no part of the project, so its absence shows that publishing empties the
        // folder and does not just copy over it.
        QVERIFY(!QFile::exists(m_app->filePath("Project/Server/old.txt")));
        QVERIFY(QFile::exists(m_app->filePath("Project/Server/ZynFireSystem.db")));
        // A second command publishes again.
        QVERIFY(m_app->writeFile("Project/Server/old.txt", "old"));
        // An answer serves one question, so the second publishing needs its own.
        sink.queueAnswer(0);
        window.slotDescriptPrj();
        QVERIFY(!QFile::exists(m_app->filePath("Project/Server/old.txt")));
    }

    void orvxSaveAsWithTheDefaultPassword()
    {
        lastProjectAndCopies("Orvx", 240, "ws1");
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(window.treeModel());
        saveAsIntoCopies(window);
        // Button 0 accepts the default password, which is the workstation's. The question's own
        // default is button 1.
        sink.queueAnswer(0);
        window.slotSaveAsPrj();
        QCOMPARE(sink.messages().first().text, QString("是否使用默认密码"));
        QCOMPARE(sink.messages().first().defaultButton, 1);
        QCOMPARE(storedPassword(m_app->filePath("copies/p/ZynFireSystem.db")), QString("1:ws1"));
    }

    void orvxSaveAsWithAPasswordOfItsOwn()
    {
        lastProjectAndCopies("Orvx", 240, "ws1");
        CRecordingMessageSink sink;
        MainWindow window;
        saveAsIntoCopies(window);
        // No answer is queued, so the question about the default password is not accepted and the
        // dialog for a separate password opens.
        window.slotSaveAsPrj();
        QVERIFY(window.passwordDialog());
        QCOMPARE(window.passwordDialog()->mode(), QString("2"));
        enterPassword(window, "kopie");
        QCOMPARE(storedPassword(m_app->filePath("copies/p/ZynFireSystem.db")), QString("1:kopie"));
        // Only the copy takes the new password; the open project and the workstation keep theirs.
        QCOMPARE(storedPassword(m_app->filePath("Projects/p/ZynFireSystem.db")), QString("1:ws1"));
        QCOMPARE(configPassword(), QString("ws1"));
        QVERIFY(window.project());
    }

    void newOrvxProjectWithoutWorkstationPasswordSetsBoth()
    {
        writeConfig("Orvx", QString());
        CRecordingMessageSink sink;
        MainWindow window;
        makeNewProject(window, "orvx", "说明");
        QVERIFY(window.passwordDialog());
        QCOMPARE(window.passwordDialog()->mode(), QString("3"));
        // The project's tree is not built until a password has been set.
        QVERIFY(!window.treeModel());
        enterPassword(window, "");
        // An empty entry is refused with a message and the dialog stays open, so the next entry
        // goes into it.
        QCOMPARE(sink.texts(), QStringList({"请输入密码"}));
        enterPassword(window, "geheim");
        QVERIFY(window.treeModel());
        QCOMPARE(storedPassword(m_app->filePath("Projects/orvx/ZynFireSystem.db")), QString("1:geheim"));
        QCOMPARE(configPassword(), QString("geheim"));
        // The workstation password is kept in clear for the tool: its file
        // is readable by its owner alone.
        QCOMPARE(QFile::permissions(m_app->filePath("Config.ini"))
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(m_app->readFile("Projects/orvx/orvx.prj"), QProject::markerLine("orvx", 240).toLatin1());
        QCOMPARE(m_app->readFile("lastProject.prj"), QByteArray("orvx"));
        QVERIFY(m_app->readFile("Projects/orvx/SysSet.xml").contains("说明"));
    }

    // The mode column is what the dialog must report, with -1 for no dialog at all. storedAfter
    // has the form storedPassword() returns. In "3 replaces rows" the table starts with alt and
    // must end as "1:neu": the old row is gone, not joined by a second one.
    void passwordModes_data()
    {
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QString>("workstationAfter");
        QTest::newRow("0 right") << "ws" << "proj" << "proj" << 0 << true << "1:proj" << "ws";
        QTest::newRow("0 letter case") << "ws" << "proj" << "PROJ" << 0 << false << "1:proj" << "ws";
        // The null stored value makes no row, and opening the project must write the workstation
        // password, giving "1:ws".
        QTest::newRow("0 no stored row") << "ws" << QString() << "ws" << -1 << true << "1:ws" << "ws";
        QTest::newRow("3 new password") << QString() << QString() << "neu" << 3 << true << "1:neu" << "neu";
        QTest::newRow("3 replaces rows") << QString() << "alt" << "neu" << 3 << true << "1:neu" << "neu";
    }

    // Start-up behind the password: mode 0 verifies, mode 3 sets both
    // passwords; a wrong entry gives 密码错误 and opens nothing.
    void passwordModes()
    {
        QFETCH(QString, workstation);
        QFETCH(QString, stored);
        QFETCH(QString, entered);
        QFETCH(int, mode);
        QFETCH(bool, opens);
        QFETCH(QString, storedAfter);
        QFETCH(QString, workstationAfter);
        writeConfig("Orvx", workstation);
        makeProject("p", 240, 1, stored);
        QVERIFY(m_app->writeFile("lastProject.prj", "p"));
        CRecordingMessageSink sink;
        MainWindow window;
        if (mode < 0) {
            // An empty table takes the workstation password when opened.
            QVERIFY(!window.passwordDialog());
        } else {
            QVERIFY(window.passwordDialog());
            QCOMPARE(window.passwordDialog()->mode(), QString::number(mode));
            QVERIFY(!window.treeModel());
            // Behind the password the window has not yet made its actions, so the lookup gives
            // null and not a disabled action.
            QVERIFY(!window.action("新建工程"));
            enterPassword(window, entered);
        }
        if (opens) {
            QVERIFY(window.treeModel());
            QVERIFY(window.action("新建工程"));
            QVERIFY(sink.messages().isEmpty());
            QCOMPARE(m_app->readFile("Projects/p/p.prj"), QProject::markerLine("p", 240).toLatin1());
        } else {
            QCOMPARE(sink.texts(), QStringList({"密码错误"}));
            // A wrong entry keeps the dialog open for another try. Closing it gives up the
            // project, and the passwords compared below must be unchanged.
            QVERIFY(window.passwordDialog()->isVisible());
            window.passwordDialog()->close();
            QVERIFY(!window.project());
            QVERIFY(!window.treeModel());
        }
        QCOMPARE(storedPassword(m_app->filePath("Projects/p/ZynFireSystem.db")), storedAfter);
        QCOMPARE(configPassword(), workstationAfter);
    }

    // p opens at start without a dialog because its password equals the workstation's; q has a
    // different one and so asks in mode 1.
    void openingWithAWrongPasswordOpensNothing()
    {
        writeConfig("Orvx", "ws");
        makeProject("p", 240, 1, "ws");
        makeProject("q", 240, 1, "other");
        QVERIFY(m_app->writeFile("lastProject.prj", "p"));
        CRecordingMessageSink sink;
        MainWindow window;
        QVERIFY(window.treeModel());
        const QString chosen = m_app->filePath("Projects/q/q.prj");
        window.setProjectFileChooser([chosen](QWidget *) { return chosen; });
        window.slotOpenPrj();
        QVERIFY(window.passwordDialog());
        QCOMPARE(window.passwordDialog()->mode(), QString("1"));
        // This is the workstation's password and also p's, but not q's, so it must be refused.
        enterPassword(window, "ws");
        QCOMPARE(sink.texts(), QStringList({"密码错误"}));
        window.passwordDialog()->close();
        // Project p, open before the command, is gone as well: a failed opening does not fall back
        // to it, and Save As then reports that no project is chosen.
        QVERIFY(!window.project());
        window.slotSaveAsPrj();
        QCOMPARE(sink.texts().last(), QString("没有选中的工程！"));

        // The chooser still picks q, so this is a second attempt at the same project.
        window.slotOpenPrj();
        enterPassword(window, "other");
        QVERIFY(window.treeModel());
        QCOMPARE(window.projectFolder(), m_app->filePath("Projects/q"));
        QCOMPARE(m_app->readFile("lastProject.prj"), QByteArray("q"));
    }

    void wiringBySignatureIsSingleAndSkipsWhatIsMissing()
    {
        QAction sender(nullptr);
        QAction receiver(nullptr);
        receiver.setCheckable(true);
        QVERIFY(CSignatureWiring::connect(&sender, SIGNAL(triggered()), &receiver, SLOT(toggle())));
        // The same connection a second time is refused.
        QVERIFY(!CSignatureWiring::connect(&sender, SIGNAL(triggered()), &receiver, SLOT(toggle())));
        QVERIFY(!CSignatureWiring::connect(&sender, SIGNAL(noSuchSignal()), &receiver, SLOT(toggle())));
        QVERIFY(!CSignatureWiring::connect(&sender, SIGNAL(triggered()), &receiver, SLOT(noSuchSlot())));
        QVERIFY(!CSignatureWiring::connect(&sender, SIGNAL(triggered()), nullptr, SLOT(toggle())));
        sender.trigger();
        // toggle() flips the state on each call, so a doubled connection would switch it on and
        // off again and leave it unchecked.
        QVERIFY(receiver.isChecked());
    }

    void exitAsksOnce()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.show();
        window.slotExitSystem();
        // With no answer queued the question is not confirmed, and the window stays. Closing the
        // window directly below asks the same way and is also held back.
        QVERIFY(window.isVisible());
        QCOMPARE(sink.messages().size(), 1);
        QVERIFY(sink.texts().first().startsWith("是否退出"));
        QCOMPARE(sink.messages().first().defaultButton, 1);
        window.close();
        QVERIFY(window.isVisible());
        QCOMPARE(sink.messages().size(), 2);
        sink.queueAnswer(0);
        window.slotExitSystem();
        QVERIFY(!window.isVisible());
        // Two refused attempts and one confirmed make three questions. A fourth would mean that
        // closing the window after the confirmed exit had asked again.
        QCOMPARE(sink.messages().size(), 3);
    }
};

// Supplies main() with an application object, which the widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_CfgMainWindow)
#include "tst_cfgmainwindow.moc"
