/*
 * Drives the zone, folder and project edit dialogs through their real widgets, then checks what an
 * edit leaves in the model, the tree, the recorded messages and the files on disk. A test queues
 * its answer first and calls editZone or editItem second, because that call blocks in the dialog's
 * own event loop, where the queued answer runs. A small project of one top-level zone and a folder
 * with two zones is rebuilt around every test. The CGlobal singleton outlives the tests, so its
 * directories and project list are set again each time.
 */
#include "CDialogFields.h"
#include "CDialogProject.h"
#include "CDialogZone.h"
#include "CFakeLayoutShell.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CTestFiles.h"
#include "CZone.h"
#include "Folder.h"

#include "CRecordingMessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {

// Fills the next modal dialog the way a user would, then presses its OK.
template<typename Dialog>
void answerNextDialog(std::function<void(Dialog *)> fill)
{
    // The zero timer fires once an event loop runs, which is inside the modal dialog that the
    // following edit call opens. Calling this after the edit would be too late. The lambda holds
    // its own copy of fill because this function has returned by then.
    QTimer::singleShot(0, [fill] {
        // The cast gives null when no modal widget is up and also when the dialog is of another
        // class, so one check covers both.
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        fill(dialog);
        // An accepted OK has hidden the dialog by now. If it is still visible, the input was
        // refused or a check in fill returned early, and rejecting it ends the modal loop so that
        // the blocked edit call can return.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The OK buttons have different member names in the two dialog classes, so the overloads let a
// test press OK without knowing which one it is.
void pressOk(CDialogZone *dialog)
{
    QTest::mouseClick(dialog->pushButton_ok, Qt::LeftButton);
}

void pressOk(CDialogProject *dialog)
{
    QTest::mouseClick(dialog->pushButton, Qt::LeftButton);
}

// Makes a picture of one solid colour, so that a later look at a single pixel tells which version
// of a file is on disk. The result is false when saving fails.
bool writeImage(const QString &path, const QColor &color)
{
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    // PNG is lossless, so the colour read back equals the one written exactly.
    return image.save(path, "PNG");
}

// One pixel is enough because writeImage fills the whole 4 by 4 square. A missing or unreadable
// file gives an invalid colour, which matches none of the expected ones.
QColor colorOf(const QString &path)
{
    return QImage(path).pixelColor(1, 1);
}

} // namespace

// QtTest calls init and cleanup around each test slot, and again for each row that a _data slot
// supplies, so one row never sees the edits of the one before.
class TestDesignerEditing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void zoneNamesAreUniqueWithinTheirContainer();
    void newZoneJoinsItsFolder();
    void newFolderJoinsTheProject();
    void projectNameCharacters_data();
    void projectNameCharacters();
    void projectRenameIsRefusedInTheServerFolder();
    void projectRenameRenamesThePrjFile();
    void canvasSizeText_data();
    void canvasSizeText();
    void zonePictures();
    void unreadablePictureKeepsTheOldOne();
    void projectPictureDeletesTheOldOnlyWhenUnused();
    void ownerWithoutDisplayByUser();

private:
    QTemporaryDir *m_pApp = nullptr;
    CFakeLayoutShell *m_pShell = nullptr;
    // Collects messages over a whole test. A later check on its size therefore also counts the
    // messages of earlier edits in that test.
    CRecordingMessageSink *m_pSink = nullptr;
    QTreeWidget *m_pTree = nullptr;
    CProject *m_pProject = nullptr;
    Folder *m_pFolder = nullptr;
    // Sits directly in the project, while m_pA and m_pB sit in m_pFolder. The name tests depend on
    // this difference of container.
    CZone *m_pTop = nullptr;
    CZone *m_pA = nullptr;
    CZone *m_pB = nullptr;
};

void TestDesignerEditing::init()
{
    m_pApp = new QTemporaryDir;
    CGlobal *global = CGlobal::instance();
    global->m_strApplicationDir = m_pApp->path();
    global->m_strProjectDir = m_pApp->filePath("Projects/Old");
    // The rename tests look for this file afterwards, either gone or still in place, so it has to
    // exist before the dialog opens.
    QVERIFY(CTestFiles::write(global->m_strProjectDir + "/Old.prj", "Old,NZynCfg_V1.0,1"));
    m_pShell = new CFakeLayoutShell;
    m_pSink = new CRecordingMessageSink;
    m_pProject = new CProject(3);
    m_pProject->m_strName = "Old";
    // These numbers come back in the checks: as the size of a new zone, the width of a new folder
    // and the text 640X480 in the project dialog.
    m_pProject->m_nProjectWidth = 640;
    m_pProject->m_nProjectHeight = 480;
    global->m_listProjects = {m_pProject};
    m_pTop = new CZone("T");
    m_pFolder = new Folder("F");
    m_pA = new CZone("A");
    m_pB = new CZone("B");
    // A zone in a folder is entered twice, in the folder's m_listItems and in the project's
    // m_listZones. The project's own m_listItems holds just the zone outside the folder.
    m_pFolder->m_listItems = {m_pA, m_pB};
    m_pProject->m_listItems = {m_pTop};
    m_pProject->m_listZones = {m_pTop, m_pA, m_pB};
    m_pProject->m_listFolders = {m_pFolder};
    m_pTree = new QTreeWidget;
    // The tree is built before the tests begin because they read m_pTreeItem of the project, the
    // folder and the zones.
    m_pProject->m_pTreeWidget = m_pTree;
    m_pProject->makeTreeItem();
    m_pProject->buildTree();
}

void TestDesignerEditing::cleanup()
{
    // The singleton lives on after the test, so its list must drop the project before the project
    // is deleted.
    CGlobal::instance()->m_listProjects.clear();
    m_pProject->deleteItems();
    delete m_pProject;
    // QTreeWidget deletes the items it still holds. Deleting it before the project would leave the
    // project with m_pTreeItem pointers to freed items.
    delete m_pTree;
    delete m_pSink;
    delete m_pShell;
    delete m_pApp;
}

// A and B share the folder, so renaming B to A is refused with a message. T belongs to the project
// itself, so B may take that name.
void TestDesignerEditing::zoneNamesAreUniqueWithinTheirContainer()
{
    answerNextDialog<CDialogZone>([](CDialogZone *dialog) {
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("编辑分区"));
        QCOMPARE(dialog->lineEditZone->text(), QStringLiteral("B"));
        dialog->lineEditZone->setText("A");
        pressOk(dialog);
    });
    m_pB->editZone(m_pFolder);
    QCOMPARE(m_pSink->texts(), QStringList{QString::fromUtf8("此分区名已经存在")});
    QCOMPARE(m_pB->name(), QStringLiteral("B"));

    // The name of a zone elsewhere is free for this folder.
    answerNextDialog<CDialogZone>([](CDialogZone *dialog) {
        dialog->lineEditZone->setText("T");
        pressOk(dialog);
    });
    m_pB->editZone(m_pFolder);
    QCOMPARE(m_pB->name(), QStringLiteral("T"));
    QCOMPARE(m_pB->m_pTreeItem->text(0), QStringLiteral("T"));
    // Still the one message from the refused attempt, so the second rename raised none.
    QCOMPARE(m_pSink->texts().size(), 1);
    QVERIFY(CGlobal::instance()->m_bModified);
}

// Editing a zone that has no name yet and is in no container is how a new zone gets created.
// Accepting the dialog enters it in the folder, the project's zone list and the tree, with the
// project's canvas size.
void TestDesignerEditing::newZoneJoinsItsFolder()
{
    auto *zone = new CZone(QString());
    answerNextDialog<CDialogZone>([](CDialogZone *dialog) {
        dialog->lineEditZone->setText("B1");
        pressOk(dialog);
    });
    zone->editZone(m_pFolder);
    QCOMPARE(zone->name(), QStringLiteral("B1"));
    QVERIFY(m_pFolder->m_listItems.contains(zone));
    QVERIFY(m_pProject->m_listZones.contains(zone));
    QCOMPARE(QSize(zone->m_nWidth, zone->m_nHeight), QSize(640, 480));
    QCOMPARE(zone->m_pTreeItem->parent(), m_pFolder->m_pTreeItem);
    QVERIFY(m_pFolder->m_pTreeItem->isExpanded());
    // Accepting a new zone also opens it on the canvas.
    QCOMPARE(m_pShell->m_pCurrentScene, zone->m_pScene);

    // A cancelled new zone stays outside the project.
    auto *cancelled = new CZone(QString());
    // Closing the dialog stands for cancelling, so no name is typed and OK is not pressed.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    cancelled->editZone(m_pFolder);
    QVERIFY(!m_pFolder->m_listItems.contains(cancelled));
    // No container took this zone, so cleanup would not reach it and the test has to delete it.
    delete cancelled;
}

// The same Folder object goes through the dialog twice: F is refused because init already made a
// folder of that name, then G is accepted. Folders share the zone dialog and differ in the window
// title.
void TestDesignerEditing::newFolderJoinsTheProject()
{
    auto *folder = new Folder(QString());
    answerNextDialog<CDialogZone>([](CDialogZone *dialog) {
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("编辑文件夹"));
        dialog->lineEditZone->setText("F");
        pressOk(dialog);
    });
    folder->editItem();
    QCOMPARE(m_pSink->texts(), QStringList{QString::fromUtf8("此文件夹名已经存在")});
    // A refused folder stays outside the project, which is what lets the next step edit it again
    // as new.
    QVERIFY(!m_pProject->m_listFolders.contains(folder));

    answerNextDialog<CDialogZone>([](CDialogZone *dialog) {
        dialog->lineEditZone->setText("G");
        pressOk(dialog);
    });
    folder->editItem();
    QVERIFY(m_pProject->m_listFolders.contains(folder));
    QCOMPARE(folder->m_pTreeItem->parent(), m_pProject->m_pTreeItem);
    QCOMPARE(folder->m_nWidth, 640);
}

void TestDesignerEditing::projectNameCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("comma") << "a,b" << false;
    QTest::newRow("backquote") << "a`b" << false;
    // Neither character is in the refused set that the message lists.
    QTest::newRow("hyphen and full stop") << "a-b.c" << true;
}

void TestDesignerEditing::projectNameCharacters()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    answerNextDialog<CDialogProject>([name](CDialogProject *dialog) {
        QCOMPARE(dialog->windowTitle(), QString::fromUtf8("编辑工程"));
        dialog->lineEditProject->setText(name);
        pressOk(dialog);
    });
    m_pProject->editItem();
    QCOMPARE(m_pProject->m_strName, accepted ? name : QStringLiteral("Old"));
    // A refusal must leave the name and the file on disk both unchanged, since they have to keep
    // matching.
    if (!accepted) {
        QCOMPARE(m_pSink->texts(),
                 QStringList{QString::fromUtf8("工程名中不能包括`~!@#$%^&*()|{}:;\"',?/")});
        QVERIFY(QFile::exists(CGlobal::instance()->m_strProjectDir + "/Old.prj"));
    }
}

void TestDesignerEditing::projectRenameIsRefusedInTheServerFolder()
{
    CGlobal *global = CGlobal::instance();
    // Moves the singleton to another folder for this test. It needs an Old.prj of its own there,
    // because init wrote one under Projects/Old.
    global->m_strProjectDir = m_pApp->filePath("Project/Server");
    QVERIFY(CTestFiles::write(global->m_strProjectDir + "/Old.prj", "Old,NZynCfg_V1.0,1"));
    answerNextDialog<CDialogProject>([](CDialogProject *dialog) {
        dialog->lineEditProject->setText("New");
        pressOk(dialog);
    });
    m_pProject->editItem();
    QCOMPARE(m_pSink->texts(), QStringList{QString::fromUtf8("不能修改Server目录")});
    QCOMPARE(m_pProject->m_strName, QStringLiteral("Old"));
    QVERIFY(QFile::exists(global->m_strProjectDir + "/Old.prj"));
}

// A rename reaches five places: the project's name, the .prj file name, the first field inside
// that file, config.xml and the tree node.
void TestDesignerEditing::projectRenameRenamesThePrjFile()
{
    CGlobal *global = CGlobal::instance();
    answerNextDialog<CDialogProject>([](CDialogProject *dialog) {
        dialog->lineEditProject->setText("New");
        pressOk(dialog);
    });
    m_pProject->editItem();
    QVERIFY(m_pSink->texts().isEmpty());
    QCOMPARE(m_pProject->m_strName, QStringLiteral("New"));
    QVERIFY(!QFile::exists(global->m_strProjectDir + "/Old.prj"));
    // Just the first comma-separated field changes: Old,NZynCfg_V1.0,1 becomes New,NZynCfg_V1.0,1.
    QCOMPARE(CTestFiles::read(global->m_strProjectDir + "/New.prj"), QByteArray("New,NZynCfg_V1.0,1"));
    QCOMPARE(global->m_strProjectFile, QStringLiteral("New.prj"));
    // init writes no config.xml, so this one was produced by the edit itself.
    QVERIFY(CTestFiles::read(global->m_strProjectDir + "/config.xml").contains("<project name=\"New\""));
    QCOMPARE(m_pProject->m_pTreeItem->text(0), QStringLiteral("New"));
}

void TestDesignerEditing::canvasSizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280X1024") << "1280X1024" << QSize(1280, 1024);
    // A single number serves as both width and height.
    QTest::newRow("800") << "800" << QSize(800, 800);
    // A part that is not a number reads as 0, and the other part still counts.
    QTest::newRow("abcX600") << "abcX600" << QSize(0, 600);
}

void TestDesignerEditing::canvasSizeText()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    answerNextDialog<CDialogProject>([text](CDialogProject *dialog) {
        QCOMPARE(dialog->lineEditZoneSize->text(), QStringLiteral("640X480"));
        dialog->lineEditZoneSize->setText(text);
        pressOk(dialog);
    });
    m_pProject->editItem();
    QCOMPARE(QSize(m_pProject->m_nProjectWidth, m_pProject->m_nProjectHeight), size);
}

// Follows the picture through four edits. Colours tell the versions apart: the outside file starts
// red and turns blue, so the colour of the project's copy shows when it was last written.
void TestDesignerEditing::zonePictures()
{
    const QString projectDir = CGlobal::instance()->m_strProjectDir;
    const QString elsewhere = m_pApp->filePath("pictures/floor.png");
    QVERIFY(writeImage(elsewhere, Qt::red));
    // Queues one answer and no more, so each call has to be followed by its own editZone.
    const auto pick = [](const QString &path) {
        answerNextDialog<CDialogZone>([path](CDialogZone *dialog) {
            dialog->lineEditBP->setText(path);
            pressOk(dialog);
        });
    };

    pick(elsewhere);
    m_pA->editZone(m_pFolder);
    // The zone keeps the bare file name, and the picture itself is copied into the project folder.
    QCOMPARE(m_pA->m_strPicPath, QStringLiteral("floor.png"));
    QCOMPARE(colorOf(projectDir + "/floor.png"), QColor(Qt::red));
    QVERIFY(m_pSink->texts().isEmpty());

    // The same file shown again: nothing is copied.
    QVERIFY(writeImage(elsewhere, Qt::blue));
    answerNextDialog<CDialogZone>([projectDir](CDialogZone *dialog) {
        // The dialog offers the project's copy, not the place the picture first came from.
        // Pressing OK unchanged therefore names the copy, which stays red although the outside
        // file is blue by now.
        QCOMPARE(dialog->lineEditBP->text(), projectDir + "/floor.png");
        pressOk(dialog);
    });
    m_pA->editZone(m_pFolder);
    QCOMPARE(colorOf(projectDir + "/floor.png"), QColor(Qt::red));

    // A picture already in the project folder under its own name stays as it is.
    QVERIFY(writeImage(projectDir + "/hall.png", Qt::green));
    pick(projectDir + "/hall.png");
    m_pB->editZone(m_pFolder);
    QCOMPARE(m_pB->m_strPicPath, QStringLiteral("hall.png"));
    QCOMPARE(colorOf(projectDir + "/hall.png"), QColor(Qt::green));

    // Another zone's file replaced by a new picture of the same name: said so.
    pick(elsewhere);
    // Zone A still uses floor.png, so this copy changes its picture as well: the red file becomes
    // the blue one. That is why the user gets a message naming the file.
    m_pB->editZone(m_pFolder);
    QCOMPARE(m_pB->m_strPicPath, QStringLiteral("floor.png"));
    QCOMPARE(colorOf(projectDir + "/floor.png"), QColor(Qt::blue));
    QCOMPARE(m_pSink->texts().size(), 1);
    QVERIFY(m_pSink->texts().first().contains("floor.png"));
}

// The broken file has the same name as the zone's present picture, so copying it before checking
// that it can be read would overwrite the good hall.png.
void TestDesignerEditing::unreadablePictureKeepsTheOldOne()
{
    const QString projectDir = CGlobal::instance()->m_strProjectDir;
    QVERIFY(writeImage(projectDir + "/hall.png", Qt::green));
    m_pA->m_strPicPath = "hall.png";
    const QString broken = m_pApp->filePath("pictures/hall.png");
    QVERIFY(CTestFiles::write(broken, "not a picture"));
    answerNextDialog<CDialogZone>([broken](CDialogZone *dialog) {
        dialog->lineEditBP->setText(broken);
        pressOk(dialog);
    });
    m_pA->editZone(m_pFolder);
    QCOMPARE(m_pSink->texts(), QStringList{QString::fromUtf8("无法读取图片文件：") + broken});
    QCOMPARE(m_pA->m_strPicPath, QStringLiteral("hall.png"));
    QCOMPARE(colorOf(projectDir + "/hall.png"), QColor(Qt::green));
}

// Replacing the project's background removes the old file from the project folder, unless a zone
// still shows it.
void TestDesignerEditing::projectPictureDeletesTheOldOnlyWhenUnused()
{
    const QString projectDir = CGlobal::instance()->m_strProjectDir;
    QVERIFY(writeImage(projectDir + "/site.png", Qt::green));
    QVERIFY(writeImage(projectDir + "/shared.png", Qt::green));
    QVERIFY(writeImage(m_pApp->filePath("pictures/new1.png"), Qt::red));
    QVERIFY(writeImage(m_pApp->filePath("pictures/new2.png"), Qt::red));
    // No zone is given site.png, so it is expected to go.
    m_pProject->m_strPicPath = "site.png";
    const auto pick = [](const QString &path) {
        answerNextDialog<CDialogProject>([path](CDialogProject *dialog) {
            dialog->lineEditBackPic->setText(path);
            pressOk(dialog);
        });
    };
    pick(m_pApp->filePath("pictures/new1.png"));
    m_pProject->editItem();
    QCOMPARE(m_pProject->m_strPicPath, QStringLiteral("new1.png"));
    QVERIFY(!QFile::exists(projectDir + "/site.png"));

    m_pProject->m_strPicPath = "shared.png";
    // The top-level zone now shares the old background, so the next edit must leave the file in
    // place.
    m_pTop->m_strPicPath = "shared.png";
    pick(m_pApp->filePath("pictures/new2.png"));
    m_pProject->editItem();
    QCOMPARE(m_pProject->m_strPicPath, QStringLiteral("new2.png"));
    QVERIFY(QFile::exists(projectDir + "/shared.png"));
}

// The owner of a zone counts just while the project displays by user. Otherwise the owner box is
// hidden, and pressing OK clears a stored owner.
void TestDesignerEditing::ownerWithoutDisplayByUser()
{
    m_pA->m_strUserName = "bob";
    answerNextDialog<CDialogZone>([](CDialogZone *dialog) {
        QVERIFY(dialog->cmbUserName->isHidden());
        pressOk(dialog);
    });
    m_pA->editZone(m_pFolder);
    QVERIFY(m_pA->m_strUserName.isEmpty());
    QCOMPARE(m_pA->m_pTreeItem->foreground(0).color(), QColor(Qt::black));
    QCOMPARE(m_pA->m_pTreeItem->toolTip(0), QString::fromUtf8("用户名以super开始的超级用户可监视所有分区！"));

    m_pProject->m_bDisplayByUser = true;
    m_pProject->m_listUsers = QStringList{"alice", "bob"};
    // Set again because the first edit cleared it.
    m_pA->m_strUserName = "bob";
    answerNextDialog<CDialogZone>([](CDialogZone *dialog) {
        QVERIFY(!dialog->cmbUserName->isHidden());
        // One entry more than the two users in the list.
        QCOMPARE(dialog->cmbUserName->count(), 3);
        QCOMPARE(dialog->cmbUserName->currentText(), QStringLiteral("bob"));
        pressOk(dialog);
    });
    m_pA->editZone(m_pFolder);
    QCOMPARE(m_pA->m_strUserName, QStringLiteral("bob"));
    QCOMPARE(m_pA->m_pTreeItem->foreground(0).color(), QColor(Qt::green));
    QCOMPARE(m_pA->m_pTreeItem->toolTip(0), QString::fromUtf8("所属用户：bob"));
}

// QTEST_MAIN supplies main with the application object that the widgets need. The moc file is
// included below it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDesignerEditing)
#include "tst_designer_editing.moc"
