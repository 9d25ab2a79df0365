/*
 * Drives the designer's main window through starting, saving, leaving and switching projects, with
 * real project files in folders that a CWindowFixture provides. The test bodies prepare files
 * first, then call the fixture's open(), act on the window, and compare its title, tree and status
 * bar, the CGlobal singleton and the files read back from disk. Prepared replies go into m_answers
 * and the file to choose into m_files, while the texts shown to the operator collect in
 * m_messages.
 */
#include "CGlobal.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CWindowFixture.h"

#include <QCloseEvent>
#include <QStatusBar>
#include <QtTest>

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// supplies the rows for the slot of the same name.
class TestDesignerLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void startUpOpensTheFirstProjectFile_data();
    void startUpOpensTheFirstProjectFile();
    void missingLayoutIsCreatedForTheProject();
    void saveWritesOnlyWhenThereIsSomethingToWrite_data();
    void saveWritesOnlyWhenThereIsSomethingToWrite();
    void exitAnsweredNoKeepsEverything();
    void openingAnotherProjectSavesTheOldOneInItsOwnFolder();
};

void TestDesignerLifecycle::startUpOpensTheFirstProjectFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("title");
    // The fixture's Site.prj (Orvx tag) is always there.
    QTest::newRow("one file") << QStringList{} << "Site.prj" << "ZynLumo Graphic Designer";
    // A capital suffix is opened, but its tag is read only from ".prj" files.
    QTest::newRow("sorted ignoring case") << QStringList{"b.prj=b,NZynVexCfg_V1", "alpha.PRJ=a,ZynCfg_V1"}
                                          << "alpha.PRJ" << "ZynLumo Graphic Designer";
    // alpha.prj sorts before Site.prj, so its tag decides the title although the fixture's own
    // project is there too.
    QTest::newRow("tag of the first") << QStringList{"alpha.prj=a,ZynCfg_V1"} << "alpha.prj" << "TavoMap 图形组态工具";
    // Both names sort before Site.prj, but neither ends in .prj, so they are passed over.
    QTest::newRow("other suffixes ignored") << QStringList{"a.txt=x", "a.prj.bak=x"} << "Site.prj"
                                            << "ZynLumo Graphic Designer";
    QTest::newRow("Vex tag") << QStringList{"Early.prj=e,NZynVexCfg_V1"} << "Early.prj" << "Malvo图形组态工具";
}

void TestDesignerLifecycle::startUpOpensTheFirstProjectFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QFETCH(QString, title);
    CWindowFixture fixture;
    for (const QString &file : files) {
        // An entry is split at its first equals sign: "b.prj=b,NZynVexCfg_V1" becomes the file
        // b.prj with the content "b,NZynVexCfg_V1".
        const int equals = file.indexOf('=');
        QVERIFY(CTestFiles::write(fixture.projectDir() + '/' + file.left(equals), file.mid(equals + 1).toUtf8()));
    }
    MainWindow *window = fixture.open();
    QCOMPARE(CGlobal::instance()->m_strProjectFile, opened);
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(window->statusBar()->currentMessage().endsWith(fixture.projectDir()));
}

void TestDesignerLifecycle::missingLayoutIsCreatedForTheProject()
{
    CWindowFixture fixture;
    QVERIFY(QFile::remove(fixture.projectDir() + "/config.xml"));
    MainWindow *window = fixture.open();
    QVERIFY(CTestFiles::read(fixture.projectDir() + "/config.xml").contains("name=\"Site\""));
    QCOMPARE(window->projectTree()->topLevelItemCount(), 1);
    QCOMPARE(window->projectTree()->topLevelItem(0)->text(0), QStringLiteral("Site"));
    // The layout is created silently; its absence is not reported to the operator.
    QVERIFY(fixture.m_messages.isEmpty());
}

void TestDesignerLifecycle::saveWritesOnlyWhenThereIsSomethingToWrite_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("nothing changed") << false;
    QTest::newRow("modified") << true;
}

void TestDesignerLifecycle::saveWritesOnlyWhenThereIsSomethingToWrite()
{
    QFETCH(bool, modified);
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    const QString layout = fixture.projectDir() + "/config.xml";
    // XML allows a comment after the root element, so the layout stays well formed. A rewrite from
    // memory drops the marker, which shows whether the file was written.
    QVERIFY(CTestFiles::write(layout, CTestFiles::read(layout) + "<!-- marker -->"));
    CGlobal::instance()->m_bModified = modified;
    fixture.m_messages.clear();
    window->actionSlotProjectSave();
    QCOMPARE(fixture.m_messages, QStringList{"保存成功"});
    // With modified set the marker must be gone, without it the marker must survive; the success
    // message appears in both cases.
    QCOMPARE(CTestFiles::read(layout).contains("marker"), !modified);
    QVERIFY(!CGlobal::instance()->m_bModified);
    QVERIFY(window->statusBar()->currentMessage().endsWith(fixture.projectDir()));
}

void TestDesignerLifecycle::exitAnsweredNoKeepsEverything()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    CGlobal::instance()->m_bModified = true;
    const QByteArray layout = CTestFiles::read(fixture.projectDir() + "/config.xml");
    fixture.m_answers = {1};
    QCloseEvent event;
    // sendEvent returns after the window has handled the event, and a QCloseEvent starts out
    // accepted, so a cleared flag means the window refused to close.
    QCoreApplication::sendEvent(window, &event);
    QVERIFY(!event.isAccepted());
    QVERIFY(!QFileInfo::exists(fixture.applicationDir() + "/lastProject.prj"));
    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/config.xml"), layout);
    // Although the project is modified, no save question follows once leaving is declined.
    QCOMPARE(fixture.m_messages, QStringList{"是否退出系统?"});
}

void TestDesignerLifecycle::openingAnotherProjectSavesTheOldOneInItsOwnFolder()
{
    CWindowFixture fixture;
    const QString other = fixture.applicationDir() + "/Projects/Other";
    QVERIFY(CTestFiles::write(other + "/Other.prj", "Other,NZynVexCfg_V1.0"));
    QVERIFY(CTestFiles::write(other + "/config.xml", CWindowFixture::layout("Other")));
    const QByteArray otherLayout = CTestFiles::read(other + "/config.xml");
    MainWindow *window = fixture.open();
    // The new name exists in memory only, so finding it on disk later tells which folder was
    // written.
    CGlobal::instance()->m_listProjects.first()->m_strName = "Renamed";
    CGlobal::instance()->m_bModified = true;
    fixture.m_files = QStringList{other + "/Other.prj"};
    // No to saving before choosing, yes to saving on close.
    fixture.m_answers = {1, 0};
    fixture.m_messages.clear();
    window->actionSlotProjectOpen();
    // The old project has to be saved before the project folder changes; in the other order
    // "Renamed" would overwrite the layout of Other.
    QCOMPARE(fixture.m_messages, (QStringList{"当前工程已经修改，在打开新工程前是否保存?", "工程被修改，是否保存?", "保存成功"}));
    QVERIFY(CTestFiles::read(fixture.projectDir() + "/config.xml").contains("name=\"Renamed\""));
    QCOMPARE(CTestFiles::read(other + "/config.xml"), otherLayout);
    QCOMPARE(CGlobal::instance()->m_strProjectDir, other);
    QCOMPARE(window->windowTitle(), QStringLiteral("Malvo图形组态工具"));
    QCOMPARE(window->projectTree()->topLevelItem(0)->text(0), QStringLiteral("Other"));
    QVERIFY(window->statusBar()->currentMessage().endsWith(other));
}

QTEST_MAIN(TestDesignerLifecycle)
#include "tst_designer_lifecycle.moc"
