/*
 * Acts out whole designer workflows and judges them by what the user would notice: the messages
 * the fixture collects, the nodes in the tree, and the files in the project folder after a save.
 * Every slot that acts on the window builds its own CWindowFixture and opens siteLayout() in it. A
 * command that opens a modal dialog returns only when the dialog is closed, so the answer is
 * registered with whenModal first and its flag is checked afterwards. The merge tests also write a
 * second project to disk and compare the names, pictures and XML that result.
 */
#include "CDevice.h"
#include "CDialogZone.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CWindowFixture.h"
#include "CZone.h"
#include "DesignerJourney.h"
#include "DialogMergeProject.h"

#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

// Workflows a person does in the designer's window, acted out through the
// tree, its menus, the tool bar and the dialogs.
namespace {

using namespace DesignerJourney;

// Zone "A" at the top level with three devices; folder "F" holds zones "C" and "D".
QByteArray siteLayout()
{
    // Every zone and folder name occurs once, so nodeNamed() finds one node for each and a count
    // of name="..." in the saved file tells how many zones share a name after a rename. The
    // devices have three different left values, 40, 80 and 120, which gives a left alignment
    // something to move. A zone at the top level is a "zone" element, one inside a folder a
    // "zones" element.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n<project name=\"Site\" width=\"1024\" height=\"768\" "
           "backpic=\"\" backcolor=\"255\" bIsDisplaybyUser=\"0\">\n"
           "<zone name=\"A\" type=\"3\" backcolor=\"0\" picpath=\"\" height=\"768\" left=\"10\" top=\"10\" width=\"1024\">\n"
           "<device controllerid=\"1\" devicenumber=\"d1\" controllertype=\"240\" left=\"40\" top=\"30\" width=\"16\" "
           "height=\"16\"/>\n"
           "<device controllerid=\"1\" devicenumber=\"d2\" controllertype=\"240\" left=\"80\" top=\"30\" width=\"16\" "
           "height=\"16\"/>\n"
           "<device controllerid=\"1\" devicenumber=\"d3\" controllertype=\"240\" left=\"120\" top=\"60\" width=\"16\" "
           "height=\"16\"/>\n</zone>\n"
           "<folder name=\"F\" type=\"2\" backcolor=\"0\" picpath=\"\" height=\"16\" left=\"50\" top=\"10\" width=\"16\">\n"
           "<zones name=\"C\" type=\"3\" backcolor=\"0\" picpath=\"\" height=\"768\" left=\"10\" top=\"10\" width=\"1024\"/>\n"
           "<zones name=\"D\" type=\"3\" backcolor=\"0\" picpath=\"\" height=\"768\" left=\"40\" top=\"10\" width=\"1024\"/>\n"
           "</folder>\n</project>\n</Root>\n";
}

// Renames through the zone dialog once it is open.
std::shared_ptr<bool> answerZoneDialog(QObject *context, const QString &name)
{
    // The name is captured by value because the callback runs after this function has returned. A
    // refused name leaves the dialog open, and it would then hold up the menu command that opened
    // it, so it is rejected here. Callers read the returned flag once that command is back.
    return whenModal<CDialogZone>(context, [name](CDialogZone *dialog) {
        dialog->lineEditZone->setText(name);
        QTest::mouseClick(dialog->pushButton_ok, Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Counts the scenes that are still children of the window. An object given to deleteLater() stays
// a child until its DeferredDelete event is handled, and a test function does not go back to the
// event loop by itself, so those events are sent first; otherwise scenes already given up would be
// counted too.
int scenesOf(const MainWindow *window)
{
    // Scenes whose page was rebuilt go once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window->findChildren<QGraphicsScene *>().size();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name without the suffix, which then runs once for each row, so
// the two names must be changed together.
class TestDesignerJourneys : public QObject
{
    Q_OBJECT
private slots:
    void pageViewsKeepTheSceneCountFlat();
    void renameFromTheTreeChecksTheZonesOwnFolder_data();
    void renameFromTheTreeChecksTheZonesOwnFolder();
    void mergeTakesOnlyAWholeFileOfOneProject_data();
    void mergeTakesOnlyAWholeFileOfOneProject();
    void mergeKeepsEachProjectsFloorPlan();
    void mergeTwiceTellsTheClashesOnceAndChangesNothing_data();
    void mergeTwiceTellsTheClashesOnceAndChangesNothing();
    void mergeTakesAPictureAgainUnderTheNameItGotBefore();
    void mergeOfATypedProjectTakesItsPicturesNotItsDatabase();
};

void TestDesignerJourneys::pageViewsKeepTheSceneCountFlat()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown(siteLayout());
    CProjectWidget *tree = window->projectTree();
    // The node pointers are taken once and used in every round, so viewing a page must not
    // recreate the tree's items.
    const QList<QTreeWidgetItem *> nodes = {tree->topLevelItem(0), nodeNamed(tree, "A"), nodeNamed(tree, "F"),
                                            nodeNamed(tree, "C"), nodeNamed(tree, "D")};
    const auto viewEveryPage = [&] {
        for (QTreeWidgetItem *node : nodes)
            clickNode(tree, node);
        // Ctrl+W and Ctrl+Q step through the tree, showing each page.
        for (int step = 0; step < 2; ++step)
            QTest::keyClick(tree, Qt::Key_W, Qt::ControlModifier);
        for (int step = 0; step < 2; ++step)
            QTest::keyClick(tree, Qt::Key_Q, Qt::ControlModifier);
    };
    // The first round comes before the baseline, so scenes made when a page is first shown are
    // part of the count. From then on the number may not grow: one scene left behind by each click
    // would add 5 a round, 200 after the 40 rounds.
    viewEveryPage();
    const int scenes = scenesOf(window);
    for (int round = 0; round < 40; ++round)
        viewEveryPage();
    QCOMPARE(scenesOf(window), scenes);

    // The page shown after all that still works: its devices are items of
    // the shown scene, and a move on it undoes and redoes.
    clickNode(tree, nodeNamed(tree, "A"));
    // The cast relies on node "A" standing for a zone; a folder or project node would make it
    // invalid.
    CZone *zone = static_cast<CZone *>(CItemView::fromTreeItem(nodeNamed(tree, "A")));
    // Called only for its side effect: scenes waiting for deletion are gone before the items are
    // looked at, so an item still tied to an old scene shows up in the checks below.
    scenesOf(window);
    // qAsConst keeps the range loop from detaching, and so copying, the implicitly shared hash.
    for (CDevice *device : qAsConst(zone->m_hashDevices)) {
        QVERIFY(device->m_pGraphicsItem);
        QCOMPARE(device->m_pGraphicsItem->scene(), window->currentScene());
        // The alignment command below works on the selection, so all three devices are selected.
        device->m_pGraphicsItem->setSelected(true);
    }
    QVERIFY(runCommand(window, "左边对齐"));
    // Undo and redo go back and forth over the one alignment step, so each command must succeed
    // ten times, and the scene count afterwards shows that replaying the move left no scene
    // behind.
    for (int round = 0; round < 10; ++round) {
        QVERIFY(runCommand(window, "撤销"));
        QVERIFY(runCommand(window, "恢复"));
    }
    QCOMPARE(scenesOf(window), scenes);
}

void TestDesignerJourneys::renameFromTheTreeChecksTheZonesOwnFolder_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("newName");
    // The messages column lists every message the rename may cause, and an empty list means it is
    // accepted. shownName is the node's text afterwards: the new name if accepted, the old one if
    // refused.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("shownName");
    // Names need to be unique only among the zones of one parent. "A" is taken at the top level
    // but free inside "F", so zone "C" may have it, while "D" is a sibling of "C" and is refused.
    QTest::newRow("a top-level zone's name inside a folder")
        << "C" << "A" << QStringList{} << "A";
    QTest::newRow("the name of a zone of the same folder")
        << "C" << "D" << QStringList{"此分区名已经存在"} << "C";
    QTest::newRow("a folder zone's name at the top level") << "A" << "C" << QStringList{} << "C";
}

void TestDesignerJourneys::renameFromTheTreeChecksTheZonesOwnFolder()
{
    QFETCH(QString, zone);
    QFETCH(QString, newName);
    QFETCH(QStringList, messages);
    QFETCH(QString, shownName);
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown(siteLayout());
    QTreeWidgetItem *node = nodeNamed(window->projectTree(), zone);
    // Kept to show that the rename leaves the node under the same parent.
    QTreeWidgetItem *parent = node->parent();
    // Messages from opening the project are dropped, so the comparison below sees only those of
    // the rename.
    fixture.m_messages.clear();
    // Must come before the menu command, which does not return while the dialog is open.
    const auto answered = answerZoneDialog(window, newName);
    QVERIFY(chooseFromNodeMenu(window->projectTree(), node, "编辑分区"));
    QVERIFY(*answered);

    QCOMPARE(fixture.m_messages, messages);
    QCOMPARE(node->text(0), shownName);
    QCOMPARE(node->parent(), parent);
    QVERIFY(window->saveProject());
    const QByteArray saved = CTestFiles::read(fixture.projectDir() + "/config.xml");
    // An accepted rename gives the zone a name that another zone already has under a different
    // parent, so the file holds it twice: "C" renamed to "A" makes two "A". After a refusal "C" is
    // still there once.
    QCOMPARE(saved.count("name=\"" + shownName.toUtf8() + "\""), shownName == zone ? 1 : 2);
}

void TestDesignerJourneys::mergeTakesOnlyAWholeFileOfOneProject_data()
{
    QTest::addColumn<QByteArray>("layout");
    // An empty message stands for a merge that goes through; any other text is the one message
    // expected, and the project must then stay as it was.
    QTest::addColumn<QString>("message");
    // The merged file's pictures are looked for beside it: b.png is there,
    // c.png only in the open project's folder.
    const QByteArray project = "<project name=\"Other\" width=\"1024\" height=\"768\" backpic=\"\" backcolor=\"255\">"
                               "<zone name=\"B\" type=\"3\" picpath=\"b.png\" left=\"1\" top=\"1\" width=\"9\" height=\"9\"/>"
                               "<zone name=\"C2\" type=\"3\" picpath=\"c.png\" left=\"1\" top=\"1\" width=\"9\" height=\"9\"/>"
                               "</project>";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n";
    // The refusal gathers all its reasons in one message. The project text is there twice, so the
    // missing c.png is listed twice as well.
    QTest::newRow("two projects") << head + project + project + "</Root>\n"
                                  << "未合并任何内容：\n合并的工程文件应含一个工程，此文件含2个\n文件:c.png不存在\n文件:c.png不存在";
    QTest::newRow("no project") << head + "</Root>\n" << "未合并任何内容：\n合并的工程文件应含一个工程，此文件含0个";
    QTest::newRow("cut short") << head + project.left(project.size() - 12)
                               << "未合并任何内容：\n文件第3行第233列格式错误：文件不完整";
    // A byte no UTF-8 text has and a NUL, at column 16 of line 44.
    QByteArray badBytes = head + "<project name=\"Other\" width=\"1024\" height=\"768\" backpic=\"\">\n";
    for (int line = 4; line < 44; ++line)
        badBytes += "<zone name=\"Z" + QByteArray::number(line) + "\" type=\"3\" picpath=\"\"/>\n";
    QByteArray strayByte = badBytes;
    // The length of 30 has to be given because the text contains a NUL, at which a plain string
    // conversion would stop. It counts every byte up to and including the newline and must be
    // adjusted if the text changes. The 15 characters of <zone name="bad put the \xff at column
    // 16.
    badBytes += QByteArray("<zone name=\"bad\xff\0\" type=\"3\"/>\n", 30) + "</project>\n</Root>\n";
    QTest::newRow("bad bytes on line 44") << badBytes << "未合并任何内容：\n文件第44行第16列格式错误：不是规范的XML";
    // A byte of another encoding in the middle of a line, at column 37.
    strayByte += "<zone name=\"Zone44\" description=\"caf\xe9 au lait\" type=\"3\"/>\n</project>\n</Root>\n";
    QTest::newRow("a stray byte mid-line") << strayByte << "未合并任何内容：\n文件第44行第37列格式错误：不是规范的XML";
    // The accepted case: c.png is not beside the merged file here either, but no message is
    // expected.
    QTest::newRow("one project") << head + project + "</Root>\n" << QString();
}

void TestDesignerJourneys::mergeTakesOnlyAWholeFileOfOneProject()
{
    QFETCH(QByteArray, layout);
    QFETCH(QString, message);
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown(siteLayout());
    const QString other = fixture.applicationDir() + "/Projects/Other";
    QVERIFY(CTestFiles::write(other + "/config.xml", layout));
    QVERIFY(CTestFiles::write(other + "/Other.prj", "Other,NZynOrvxCfg_V1.0"));
    QVERIFY(CTestFiles::write(other + "/b.png", "picture"));
    QVERIFY(CTestFiles::write(fixture.projectDir() + "/c.png", "picture"));
    // Set before the dialog opens, because the click on pushButtonBK picks the project file from
    // this list.
    fixture.m_files = QStringList{other + "/Other.prj"};
    fixture.m_messages.clear();
    // Captured by reference, which works because runCommand() returns only after the dialog has
    // closed, while this variable still exists.
    bool refusedDialogStayed = false;
    const auto answered = whenModal<DialogMergeProject>(window, [&refusedDialogStayed](DialogMergeProject *dialog) {
        QTest::mouseClick(dialog->pushButtonBK, Qt::LeftButton);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        // A refused merge leaves the dialog open so that another file can be chosen. It has to be
        // cancelled here, or the menu command would not return.
        if (dialog->isVisible()) {
            refusedDialogStayed = true;
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        }
    });
    QVERIFY(runCommand(window, "合并工程"));
    QVERIFY(*answered);

    QCOMPARE(refusedDialogStayed, !message.isEmpty());
    QCOMPARE(fixture.m_messages, message.isEmpty() ? QStringList{} : QStringList{message});
    // The merged file must not remain as a second open project, whether it was taken or refused.
    QCOMPARE(CGlobal::instance()->m_listProjects.size(), 1);
    QVERIFY(window->saveProject());
    const QByteArray saved = CTestFiles::read(fixture.projectDir() + "/config.xml");
    QCOMPARE(saved.count("<project "), 1);
    // Zone "B" exists only in the merged file, so its presence in the saved XML and in the tree
    // tells whether anything was taken over.
    QCOMPARE(saved.contains("name=\"B\""), message.isEmpty());
    QCOMPARE(nodeNamed(window->projectTree(), "B") != nullptr, message.isEmpty());
}

namespace {

// Merges the project of that file through the menu and the merge dialog.
bool mergeThroughTheMenu(CWindowFixture &fixture, MainWindow *window, const QString &projectFile)
{
    // Returns true if the command ran and the dialog was answered. Nothing here cancels a dialog
    // that stays open, so it suits merges where OK closes it, which includes a merge that only
    // reports clashes.
    fixture.m_files = QStringList{projectFile};
    const auto answered = whenModal<DialogMergeProject>(window, [](DialogMergeProject *dialog) {
        QTest::mouseClick(dialog->pushButtonBK, Qt::LeftButton);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
    // The order matters: the flag is set while the command runs, so it can be read only after
    // runCommand() is back.
    return runCommand(window, "合并工程") && *answered;
}

// None of the names B, G and E occurs in siteLayout(), so a first merge has no clashes. Two zones,
// one at the top level and one in a folder, use the same plan.png, so one merge brings two
// references to one picture.
const QByteArray kOtherLayout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n"
                                "<project name=\"Other\" width=\"1024\" height=\"768\" backpic=\"\" backcolor=\"255\">"
                                "<zone name=\"B\" type=\"3\" picpath=\"plan.png\" left=\"1\" top=\"1\" width=\"9\" "
                                "height=\"9\"/>"
                                "<folder name=\"G\" type=\"2\" picpath=\"\" left=\"1\" top=\"1\" width=\"9\" height=\"9\">"
                                "<zones name=\"E\" type=\"3\" picpath=\"plan.png\" left=\"1\" top=\"1\" width=\"9\" "
                                "height=\"9\"/></folder>"
                                "</project></Root>\n";

// Writes the project to be merged and returns the path of its .prj file. The caller chooses the
// bytes of plan.png, which lets a test tell by content whose picture a file holds.
QString writeOtherProject(const CWindowFixture &fixture, const QByteArray &plan)
{
    const QString other = fixture.applicationDir() + "/Projects/Other";
    CTestFiles::write(other + "/config.xml", kOtherLayout);
    CTestFiles::write(other + "/Other.prj", "Other,NZynOrvxCfg_V1.0");
    CTestFiles::write(other + "/plan.png", plan);
    return other + "/Other.prj";
}

} // namespace

// The project to merge typed into the dialog's field, as a person may: its
// zones and pictures come over; its database, which belongs to its own
// controllers, stays where it is and is never shipped with this project.
void TestDesignerJourneys::mergeOfATypedProjectTakesItsPicturesNotItsDatabase()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown(siteLayout());
    const QString otherProject = writeOtherProject(fixture, "the merged project's plan");
    // The dialog's field gets the project's folder, not the path of the .prj file as in the other
    // merge tests.
    const QString otherDir = QFileInfo(otherProject).absolutePath();
    QVERIFY(CTestFiles::write(otherDir + "/ZynFireSystem.db", "the other project's database"));
    // A snapshot is compared instead of expecting no database at all, so the check holds whatever
    // the open project's folder contains at the start.
    const QStringList databasesBefore = QDir(fixture.projectDir()).entryList({"*.db"}, QDir::Files, QDir::Name);
    fixture.m_messages.clear();
    const auto answered = whenModal<DialogMergeProject>(window, [&otherDir](DialogMergeProject *dialog) {
        QTest::keyClicks(dialog->editProject, otherDir);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        // Refused: the dialog stays open, and the person gives up.
        if (dialog->isVisible())
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    QVERIFY(runCommand(window, "合并工程"));
    QVERIFY(*answered);
    QCOMPARE(fixture.m_messages, QStringList{});
    QVERIFY(nodeNamed(window->projectTree(), "B") != nullptr);
    QVERIFY(window->saveProject());
    // The open project has no plan.png of its own here, so the picture keeps its name.
    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/plan.png"), QByteArray("the merged project's plan"));
    QCOMPARE(QDir(fixture.projectDir()).entryList({"*.db"}, QDir::Files, QDir::Name), databasesBefore);
}

// Two projects may each have a "plan.png" of their own: the merged zones
// keep showing theirs, and the open project's stays as it was.
void TestDesignerJourneys::mergeKeepsEachProjectsFloorPlan()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown(siteLayout());
    QVERIFY(CTestFiles::write(fixture.projectDir() + "/plan.png", "the open project's plan"));
    const QString otherProject = writeOtherProject(fixture, "the merged project's plan");
    fixture.m_messages.clear();

    QVERIFY(mergeThroughTheMenu(fixture, window, otherProject));
    QCOMPARE(fixture.m_messages, QStringList{});
    QVERIFY(window->saveProject());

    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/plan.png"), QByteArray("the open project's plan"));
    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/plan-1.png"), QByteArray("the merged project's plan"));
    const QByteArray saved = CTestFiles::read(fixture.projectDir() + "/config.xml");
    // The zones of siteLayout() have no picture, so each picpath found here belongs to a merged
    // zone. Both "B" and "E" must point to the renamed copy.
    QCOMPARE(saved.count("picpath=\"plan.png\""), 0);
    QCOMPARE(saved.count("picpath=\"plan-1.png\""), 2);
}

// A second merge of the same project finds every folder and zone there
// already: one message names them all, and the project is not changed, nor
// its folder, whether or not the open project has a picture of the same name.
void TestDesignerJourneys::mergeTwiceTellsTheClashesOnceAndChangesNothing_data()
{
    QTest::addColumn<bool>("ownPlan");
    QTest::newRow("no picture of the same name") << false;
    QTest::newRow("its own plan.png") << true;
}

void TestDesignerJourneys::mergeTwiceTellsTheClashesOnceAndChangesNothing()
{
    QFETCH(bool, ownPlan);
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown(siteLayout());
    if (ownPlan)
        QVERIFY(CTestFiles::write(fixture.projectDir() + "/plan.png", "the open project's plan"));
    const QString otherProject = writeOtherProject(fixture, "the merged project's plan");
    QVERIFY(mergeThroughTheMenu(fixture, window, otherProject));
    QVERIFY(window->saveProject());
    // The save has cleared the flag; this is needed for the check after the second merge to mean
    // anything.
    QVERIFY(!CGlobal::instance()->m_bModified);
    const QByteArray before = CTestFiles::read(fixture.projectDir() + "/config.xml");
    const QStringList filesBefore = QDir(fixture.projectDir()).entryList(QDir::Files, QDir::Name);
    // The first merge makes a renamed copy only if the name plan.png was already taken by the open
    // project.
    QCOMPARE(filesBefore.contains("plan-1.png"), ownPlan);
    fixture.m_messages.clear();

    QVERIFY(mergeThroughTheMenu(fixture, window, otherProject));
    QCOMPARE(fixture.m_messages.size(), 1);
    QVERIFY2(fixture.m_messages.first().contains("文件夹G") && fixture.m_messages.first().contains("分区B"),
             qPrintable(fixture.m_messages.first()));
    QVERIFY(!CGlobal::instance()->m_bModified);
    // Comparing the file names shows that a merge which takes nothing does not leave a further
    // copy such as plan-2.png behind.
    QCOMPARE(QDir(fixture.projectDir()).entryList(QDir::Files, QDir::Name), filesBefore);
    // Saved again so that a change made in the model without setting the modified flag would still
    // show in the file.
    QVERIFY(window->saveProject());
    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/config.xml"), before);
}

// A merged project's new zone on a picture an earlier merge brought in
// under a new name shows that copy; no third copy is made.
void TestDesignerJourneys::mergeTakesAPictureAgainUnderTheNameItGotBefore()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown(siteLayout());
    QVERIFY(CTestFiles::write(fixture.projectDir() + "/plan.png", "the open project's plan"));
    const QString otherProject = writeOtherProject(fixture, "the merged project's plan");
    QVERIFY(mergeThroughTheMenu(fixture, window, otherProject));
    QByteArray layout = kOtherLayout;
    // Works on a copy; kOtherLayout itself stays as it is. With new names for both zones and the
    // folder nothing clashes, while the pictures are still called plan.png.
    layout.replace("name=\"B\"", "name=\"B2\"").replace("name=\"G\"", "name=\"G2\"").replace("name=\"E\"", "name=\"E2\"");
    QVERIFY(CTestFiles::write(QFileInfo(otherProject).absolutePath() + "/config.xml", layout));
    fixture.m_messages.clear();

    QVERIFY(mergeThroughTheMenu(fixture, window, otherProject));
    QCOMPARE(fixture.m_messages, QStringList{});
    QVERIFY(window->saveProject());
    // "plan-1.png" comes first because the hyphen sorts before the dot.
    QCOMPARE(QDir(fixture.projectDir()).entryList({"plan*"}, QDir::Files, QDir::Name),
             (QStringList{"plan-1.png", "plan.png"}));
    const QByteArray saved = CTestFiles::read(fixture.projectDir() + "/config.xml");
    // Two zones from each merge: B and E, then B2 and E2.
    QCOMPARE(saved.count("picpath=\"plan-1.png\""), 4);
    QCOMPARE(saved.count("picpath=\"plan.png\""), 0);
}

// Supplies main() with a QApplication and runs the slots. The .moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDesignerJourneys)
#include "tst_designer_journeys.moc"
