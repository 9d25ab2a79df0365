/*
 * Drives the designer's main window through publishing, exporting and merging a project, then
 * checks the folders left on disk, the messages shown and the global project state. Tests build a
 * CWindowFixture, put files under its application folder, open the window and call one slot
 * directly. The fixture stands in for the user: messages collect in m_messages, while m_answers
 * and m_saveFile supply the replies and must be set before the slot runs. Folder contents are
 * compared as sorted text lists from listing(), taken before and after the call.
 */
#include "CDeviceContainer.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CProjectFiles.h"
#include "CProjectWidget.h"
#include "CWindowFixture.h"
#include "XMLProject.h"

#include <QDir>
#include <QDomDocument>
#include <QStatusBar>
#include <QtTest>

namespace {

// Plain files of a folder with their contents, and its subfolders as "name/".
QStringList listing(const QString &folder)
{
    QStringList entries;
    // Hidden entries are included so that a leftover such as ".publishing-config.xml" would show
    // up in a comparison. Sorting by name makes two listings of equal folders equal lists, and a
    // folder that does not exist gives an empty list.
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // A file old.txt holding "old" becomes "old.txt=old", and a subfolder maps becomes "maps/".
    // Subfolders are not entered, so the comparison covers their presence and not their contents.
    for (const QFileInfo &info : infos)
        entries << (info.isDir() ? info.fileName() + QLatin1Char('/')
                                 : info.fileName() + QLatin1Char('=') + QString::fromUtf8(CTestFiles::read(info.filePath())));
    return entries;
}

// Gives the name attribute of the first project element below the document's root. Content that
// does not parse leaves null elements, whose attribute is an empty string, so the caller's
// comparison fails instead of the helper.
QString layoutProjectName(const QString &path)
{
    QDomDocument document;
    document.setContent(CTestFiles::read(path));
    return document.documentElement().firstChildElement("project").attribute("name");
}

// Takes the direct children in tree order. Deeper nodes, such as a zone inside a folder, are left
// out.
QStringList names(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int index = 0; index < node->childCount(); ++index)
        texts << node->child(index)->text(0);
    return texts;
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills a table, and the slot
// without that ending then runs once per row. The tests create their own fixture, so a row does
// not build on files of the row before.
class TestDesignerPublish : public QObject
{
    Q_OBJECT
private slots:
    void publish_data();
    void publish();
    void publishAnsweredNoChangesNothing();
    void exportProject_data();
    void exportProject();
    void mergeAddsNewItemsAndPictures();
    void mergeWithoutASecondProjectOnlyRefreshes();
};

void TestDesignerPublish::publish_data()
{
    QTest::addColumn<QString>("projectFolder");
    // An entry ending in "/" is made as a folder, another one as a file with the text "old".
    QTest::addColumn<QStringList>("before");
    // A %1 in the message stands for the application folder, which is known only once the fixture
    // exists; publish() fills it in.
    QTest::addColumn<QString>("message");
    // Published folders, out of Server and Client, that must look exactly as they did before the
    // call.
    QTest::addColumn<QStringList>("keptTargets");
    // before: files under the application folder made before publishing
    // ("Project/" alone makes the folder).
    QTest::newRow("first publish") << "Projects/Site" << QStringList{"Project/"} << "发布成功" << QStringList{};
    // The loose file old.txt must go while maps/ stays, so Server ends up with the project's files
    // plus "maps/".
    QTest::newRow("old files replaced, subfolders kept")
        << "Projects/Site" << QStringList{"Project/Server/old.txt", "Project/Server/maps/keep.png"} << "发布成功"
        << QStringList{};
    // Here source and target are the same folder. Server must stay as it is, extra.txt included,
    // and Client must receive a full copy that also has extra.txt.
    QTest::newRow("project is the published server folder")
        << "Project/Server" << QStringList{"Project/Server/extra.txt"} << "发布成功" << QStringList{"Server"};
    // A folder where a temporary copy must go stands for a target that
    // cannot be written: the copy fails before anything is replaced.
    QTest::newRow("server cannot be written")
        << "Projects/Site" << QStringList{"Project/Server/old.txt", "Project/Server/.publishing-config.xml/"}
        << "发布失败，以下目录保持原样：\n%1/Project/Server\n原因：无法将config.xml复制到%1/Project/Server"
        << QStringList{"Server"};
    // A file where the published folders must go: neither can be made.
    QTest::newRow("published folders cannot be made")
        << "Projects/Site" << QStringList{"Project"}
        << "发布失败，以下目录保持原样：\n%1/Project/Server\n原因：无法创建%1/Project/Server\n"
           "%1/Project/Client\n原因：无法创建%1/Project/Client"
        << QStringList{"Server", "Client"};
    // A fresh application folder: the published folders are made.
    QTest::newRow("no Project folder") << "Projects/Site" << QStringList{} << "发布成功" << QStringList{};
}

void TestDesignerPublish::publish()
{
    QFETCH(QString, projectFolder);
    QFETCH(QStringList, before);
    QFETCH(QString, message);
    QFETCH(QStringList, keptTargets);
    CWindowFixture fixture(projectFolder);
    const QString app = fixture.applicationDir();
    for (const QString &entry : before) {
        if (entry.endsWith('/'))
            QVERIFY(QDir().mkpath(app + '/' + entry));
        else
            QVERIFY(CTestFiles::write(app + '/' + entry, "old"));
    }
    MainWindow *window = fixture.open();
    // The picture is put straight into the folder, so publishing has to copy what lies there and
    // not just files the window wrote. It must be written before the listings below, which would
    // otherwise lack it.
    QVERIFY(CTestFiles::write(fixture.projectDir() + "/plan.png", "picture"));
    const QStringList project = listing(fixture.projectDir());
    QMap<QString, QStringList> targetsBefore;
    // Taken after plan.png is written, because in the row where the project lives in
    // Project/Server this listing covers the project folder too.
    for (const QString &target : {QStringLiteral("Server"), QStringLiteral("Client")})
        targetsBefore[target] = listing(app + "/Project/" + target);

    // Drops messages from opening the window, since the list is compared as a whole below.
    fixture.m_messages.clear();
    // Must be registered before the slot runs. It also acts as a check: Qt Test fails the test if
    // the announced warning does not appear.
    if (message != QStringLiteral("发布成功"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("publishing failed"));
    window->actionSlotProjectPublish();

    // The question comes first and the result second; a further message would fail the comparison.
    QCOMPARE(fixture.m_messages, (QStringList{"此操作会覆盖以前发布的工程，是否继续?", QString(message).replace("%1", app)}));
    QCOMPARE(listing(fixture.projectDir()), project);
    for (const QString &target : {QStringLiteral("Server"), QStringLiteral("Client")}) {
        const QString folder = app + "/Project/" + target;
        if (keptTargets.contains(target)) {
            QCOMPARE(listing(folder), targetsBefore[target]);
            continue;
        }
        // A published folder should hold the project's entries plus the subfolders it had before.
        // Loose files it had before are not added, which is how the test demands their removal.
        QStringList expected = project;
        for (const QString &entry : targetsBefore[target]) {
            if (entry.endsWith('/'))
                expected << entry;
        }
        // Subfolders were appended at the end, but listing() returns entries in name order.
        expected.sort();
        QCOMPARE(listing(folder), expected);
    }
}

void TestDesignerPublish::publishAnsweredNoChangesNothing()
{
    CWindowFixture fixture;
    QVERIFY(QDir().mkpath(fixture.applicationDir() + "/Project/Server"));
    QVERIFY(CTestFiles::write(fixture.applicationDir() + "/Project/Server/old.txt", "old"));
    MainWindow *window = fixture.open();
    // The answer 1 refuses the question. It has to be in place before the call, because the slot
    // asks while it runs.
    fixture.m_answers = {1};
    window->actionSlotProjectPublish();
    QCOMPARE(listing(fixture.applicationDir() + "/Project/Server"), QStringList{"old.txt=old"});
    // Refusing must also leave the missing folder missing, not create it empty.
    QVERIFY(!QFileInfo::exists(fixture.applicationDir() + "/Project/Client"));
}

void TestDesignerPublish::exportProject_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("prjFile");
    QTest::addColumn<QString>("layoutName");
    // chosen is relative to the application folder; an empty prjFile means
    // nothing may be written there.
    QTest::newRow("same name") << "Copies/One/Site.prj" << "另存成功" << "Site.prj" << "Site";
    QTest::newRow("new name") << "Copies/Two/Other.prj" << "另存成功" << "Other.prj" << "Other";
    // The suffix is added to the file, while the layout gets the bare name: "Other" gives
    // Other.prj and a project named Other.
    QTest::newRow("new name without suffix") << "Copies/Three/Other" << "另存成功" << "Other.prj" << "Other";
    // This folder is filled with stale copies of config.xml and Site.prj by exportProject() before
    // the call.
    QTest::newRow("files of the same names replaced") << "Copies/Old/Site.prj" << "另存成功" << "Site.prj" << "Site";
    QTest::newRow("the project folder") << "Projects/Site/Site2.prj" << "选择的是已在路径，请选择其他路径！" << "" << "";
    // The path resolves to Projects/Site, so it must be compared in resolved form; as plain text
    // it differs from the project folder.
    QTest::newRow("the project folder by another path")
        << "Projects/../Projects/Site/./Other.prj" << "选择的是已在路径，请选择其他路径！" << "" << "";
    QTest::newRow("inside the project folder") << "Projects/Site/sub/Other.prj" << "选择的是已在路径，请选择其他路径！"
                                               << "" << "";
    QTest::newRow("forbidden character") << "Copies/Bad/Bad#Name.prj"
                                         << "工程名中不能包括`~!@#$%^&*()|{}:;\"',?/" << "" << "";
    // blocker is a plain file, so no folder of that name can be made. The message names the folder
    // and not the chosen file.
    QTest::newRow("target cannot be made") << "blocker/Other.prj" << "另存失败：%1/blocker" << "" << "";
}

void TestDesignerPublish::exportProject()
{
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    QFETCH(QString, prjFile);
    QFETCH(QString, layoutName);
    CWindowFixture fixture;
    const QString app = fixture.applicationDir();
    QVERIFY(CTestFiles::write(app + "/Copies/Old/config.xml", "stale"));
    QVERIFY(CTestFiles::write(app + "/Copies/Old/Site.prj", "stale"));
    QVERIFY(CTestFiles::write(app + "/blocker", "a file where a folder must go"));
    MainWindow *window = fixture.open();
    QVERIFY(CTestFiles::write(fixture.projectDir() + "/plan.png", "picture"));
    const QStringList project = listing(fixture.projectDir());
    fixture.m_saveFile = app + '/' + chosen;
    fixture.m_messages.clear();
    if (message.startsWith(QStringLiteral("另存失败")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("export failed"));

    window->actionSlotProjectExport();

    QCOMPARE(fixture.m_messages, QStringList{QString(message).replace("%1", app)});
    QCOMPARE(listing(fixture.projectDir()), project);
    // Exporting makes a copy and does not switch to it: the source folder stays the open project.
    QCOMPARE(CGlobal::instance()->m_strProjectDir, fixture.projectDir());
    // Strips the file name, so "Copies/Three/Other" checks the folder Copies/Three whether or not
    // a suffix was typed.
    const QString target = QFileInfo(fixture.m_saveFile).absolutePath();
    // Rows that are refused or fail end here. Files written into the project folder itself were
    // already ruled out by the listing comparison above.
    if (prjFile.isEmpty()) {
        QVERIFY(!QFileInfo::exists(target + "/Other.prj"));
        QVERIFY(!QFileInfo::exists(target + "/Bad#Name.prj"));
        return;
    }
    QVERIFY(window->statusBar()->currentMessage().endsWith(fixture.projectDir()));
    // The .prj file is copied with its text unchanged, so Other.prj still begins with "Site"; the
    // new name goes into config.xml.
    QCOMPARE(CTestFiles::read(target + '/' + prjFile), QByteArray("Site,NZynOrvxCfg_V1.0"));
    QCOMPARE(CTestFiles::read(target + "/plan.png"), QByteArray("picture"));
    QCOMPARE(layoutProjectName(target + "/config.xml"), layoutName);
    // Under a new name, the old Site.prj must not lie beside the renamed one. Under the same name
    // there is nothing to rename, so config.xml must match the source byte for byte.
    if (prjFile != QLatin1String("Site.prj"))
        QVERIFY(!QFileInfo::exists(target + "/Site.prj"));
    else
        QCOMPARE(CTestFiles::read(target + "/config.xml"), CTestFiles::read(fixture.projectDir() + "/config.xml"));
}

void TestDesignerPublish::mergeAddsNewItemsAndPictures()
{
    CWindowFixture fixture;
    const QString other = fixture.applicationDir() + "/Projects/Other";
    // Zone A and folder F exist in the open project; B and G are new.
    const QByteArray otherLayout =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<project name=\"Other\" width=\"1024\" height=\"768\" "
        "backpic=\"\" backcolor=\"255\" bIsDisplaybyUser=\"0\">\n"
        "<zone name=\"A\" type=\"3\" picpath=\"\" left=\"1\" top=\"1\" width=\"9\" height=\"9\"/>\n"
        "<zone name=\"B\" type=\"3\" picpath=\"b.png\" left=\"1\" top=\"1\" width=\"9\" height=\"9\">\n"
        "<device controllerid=\"1\" devicenumber=\"0000120407\" deviceTypeid=\"7\" devicetypename=\"07-\" devprop=\"0\" "
        "height=\"16\" imageid=\"0\" left=\"40\" loopnumber=\"1\" mark=\"m\" onecode=\"4\" top=\"30\" width=\"16\" "
        "zonenumber=\"12\" hideico=\"0\" controllertype=\"240\" type=\"0\"/>\n</zone>\n"
        "<folder name=\"F\" type=\"2\" picpath=\"\" left=\"1\" top=\"1\" width=\"9\" height=\"9\"/>\n"
        "<folder name=\"G\" type=\"2\" picpath=\"\" left=\"1\" top=\"1\" width=\"9\" height=\"9\">\n"
        "<zones name=\"H\" type=\"3\" picpath=\"\" left=\"1\" top=\"1\" width=\"9\" height=\"9\"/>\n</folder>\n"
        "</project>\n</Root>\n";
    QVERIFY(CTestFiles::write(other + "/config.xml", otherLayout));
    // The files hold their own names as text, so a copied file can be recognised by its content.
    // Of these, only Upper.PRJ is expected to arrive: lower-case .prj and .xml files are skipped,
    // and b.png already exists in the target.
    for (const char *name : {"Other.prj", "b.png", "notes.xml", "Upper.PRJ", "lower.prj"})
        QVERIFY(CTestFiles::write(other + '/' + name, name));
    QVERIFY(CTestFiles::write(fixture.projectDir() + "/b.png", "kept"));
    QVERIFY(CTestFiles::write(other + "/c.png", "new picture"));
    MainWindow *window = fixture.open();
    CGlobal *global = CGlobal::instance();
    // Cleared so that the check after the merge shows that merging marks the project as modified.
    global->m_bModified = false;

    QFile file(other + "/config.xml");
    QVERIFY(file.open(QIODevice::ReadOnly));
    XMLProject reader;
    // Merging takes two steps: readMerge() adds the other project as a second entry in
    // m_listProjects, then slotMergeProject() moves its items into the first and removes the
    // entry.
    reader.readMerge(&file, other);
    QCOMPARE(global->m_listProjects.size(), 2);
    fixture.m_messages.clear();
    window->slotMergeProject(other);

    QCOMPARE(global->m_listProjects.size(), 1);
    QVERIFY(global->m_bModified);
    // One message names every folder and zone that was there already.
    QCOMPARE(fixture.m_messages, QStringList{"以下文件夹或分区已经存在，未合并，请更改名称：\n文件夹F\n分区A"});
    QTreeWidgetItem *projectNode = window->projectTree()->topLevelItem(0);
    QStringList shown = names(projectNode);
    shown.sort();
    QCOMPARE(shown, (QStringList{"A", "B", "F", "G"}));
    CProject *project = global->m_listProjects.first();
    QVERIFY(project->m_hashAllDevices.contains("0000120407"));
    QCOMPARE(project->m_listZones.size(), 4);
    // Zone B refers to b.png, yet the picture already in the open project wins over the one from
    // the other folder.
    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/b.png"), QByteArray("kept"));
    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/c.png"), QByteArray("new picture"));
    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/Upper.PRJ"), QByteArray("Upper.PRJ"));
    QVERIFY(!QFileInfo::exists(fixture.projectDir() + "/notes.xml"));
    QVERIFY(!QFileInfo::exists(fixture.projectDir() + "/lower.prj"));
    QVERIFY(!QFileInfo::exists(fixture.projectDir() + "/Other.prj"));
    // After a merge no page stays open: the canvas shows the placeholder and the tree has no
    // current item.
    QCOMPARE(window->canvas()->scene(), window->placeholderScene());
    QVERIFY(!window->currentTreeItem());
}

void TestDesignerPublish::mergeWithoutASecondProjectOnlyRefreshes()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    CGlobal *global = CGlobal::instance();
    global->m_bModified = false;
    // Opens the project's page first, so that the later checks for the placeholder and the missing
    // current item show a real change.
    window->treeClicked(window->projectTree()->topLevelItem(0), 0);
    const QString other = fixture.applicationDir() + "/Projects/Other";
    QVERIFY(CTestFiles::write(other + "/c.png", "new picture"));
    // No readMerge() ran, so there is no second project to take from. The slot must then skip the
    // pictures and the modified flag but still reset the view.
    window->slotMergeProject(other);
    QVERIFY(!global->m_bModified);
    QVERIFY(!QFileInfo::exists(fixture.projectDir() + "/c.png"));
    QVERIFY(!window->currentTreeItem());
    QCOMPARE(window->canvas()->scene(), window->placeholderScene());
}

// Starts a QApplication and runs the slots. The .moc include below is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestDesignerPublish)
#include "tst_designer_publish.moc"
