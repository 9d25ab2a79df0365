// The main window's controller commands on a project copied from the
// template: the board view of a controller node, the edit dialog opened from
// the tree, and the start-up picture sent through the window's UDP link to
// the fake controller.
#include "WindowTestProject.h"

#include "CControllerView_KorController.h"
#include "CommandClicks.h"
#include "DialogModifyController.h"
#include "LoopTypeDelegate.h"
#include "TreeModel.h"
#include "TreeView.h"
#include "setControllerBackGroud.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

// The private base supplies the copied project, the application folder and the fake controller.
// QObject has to stay the first base class, as moc requires.
class tst_CtrlWindow : public QObject, private WindowTestProject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function, so a controller renumbered in one
    // test is back to normal in the next.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Controller and loop nodes share one view. The controller overview hides row 0, the
    // controller itself, and column 0, the branch kind. Switching to a loop node has to show row 0
    // again, or the first slot would disappear, and puts a type editor on column 2.
    void controllerNodesShowTheBoardView()
    {
        // Created before the window, so messages from its start-up are caught as well; it also
        // outlives the window.
        CRecordingMessageSink sink;
        MainWindow window;
        window.onTreeClick(BranchController, 0, 1);
        auto *view = qobject_cast<CControllerView_KorController *>(window.boardsView());
        QVERIFY(view);
        QCOMPARE(window.currentView(), view);
        // The window is not shown in this test, so isVisible is false for its children. The second
        // half asks whether the view itself was hidden.
        QVERIFY(view->isVisible() || !view->isHidden());
        QVERIFY(view->model()->rowCount() > 1);
        QVERIFY(view->isRowHidden(0));
        QVERIFY(view->isColumnHidden(0));
        window.onTreeClick(BranchLoop, 0, 1);
        QCOMPARE(window.currentView(), view);
        QVERIFY(qobject_cast<LoopTypeDelegate *>(view->itemDelegateForColumn(2)));
        QVERIFY(!view->isRowHidden(0));
    }

    // Changes controller 1 to number 7 and name Hall through the dialog, then checks that the
    // database and the project's managers moved along.
    void treeOpensTheEditDialog()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        window.onTreeClick(BranchController, 0, 1);
        // This index is read again after the edit, so the tree must rename the node in place and
        // not rebuild its rows.
        const QModelIndex node = controllerNode(window, 1);
        QVERIFY(node.isValid());
        emit window.treeView()->requestModifyController(node, node.data().toString());
        auto *dialog = window.findChild<DialogModifyController *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->findChild<QLineEdit *>("lineId")->text(), QStringLiteral("1"));
        dialog->findChild<QLineEdit *>("lineId")->setText("7");
        dialog->findChild<QLineEdit *>("lineName")->setText("Hall");
        QTest::mouseClick(dialog->findChild<QPushButton *>("OKButton"), Qt::LeftButton);
        QCOMPARE(sink.texts(), QStringList{"控制器修改成功! 请重启配置管理工具!"});
        // The controller's devices follow it to the new number.
        QCOMPARE(rows("select count(*) from DeviceInfo where ControllerID = 7"), 10);
        QCOMPARE(rows("select count(*) from ControllerInfo where ControllerID = 7 and ControllerName = 'Hall'"), 1);
        QCOMPARE(rows("select count(*) from ControllerInfo where ControllerID = 1"), 0);
        QVERIFY(window.project()->controllerManager(7));
        QVERIFY(!window.project()->controllerManager(1));
        // The node takes the new name but keeps its number 1, while the database and the project
        // already use 7.
        QCOMPARE(node.data().toString(), QStringLiteral("1-Hall"));
    }

    // Follows a picture from the chosen file to the stored copy and on through the link to the
    // fake controller.
    void treePictureGoesThroughTheWindowsLink()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        // Shortens the link's waits so that the transfer fits into the 5 seconds allowed below.
        if (auto *udp = qobject_cast<CIOUDP *>(window.transports().value(4)))
            udp->setTimeScale(0.004);
        window.onTreeClick(BranchController, 0, 2);
        emit window.treeView()->requestControllerBackground(window.project()->projectPath());
        auto *dialog = window.findChild<setControllerBackGroud *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        // The picture file is named after the selected controller, so controller 2 gets bg2.png.
        QCOMPARE(dialog->pictureFile(), window.project()->projectPath() + "/bgfile/bg2.png");
        dialog->setSettleWait(0);
        const QString chosen = m_app->filePath("chosen.png");
        // Twice the target width but 1.25 times its height: the stored picture must come out at
        // 800 x 480 although the source has other proportions.
        QVERIFY(QImage(1600, 600, QImage::Format_RGB32).save(chosen));
        // Stands in for the file dialog, which would otherwise wait for a user.
        dialog->setFileChooser([chosen](QWidget *) { return chosen; });
        QTest::mouseClick(dialog->findChild<QPushButton *>("butOpenPic"), Qt::LeftButton);
        QCOMPARE(QImage(dialog->pictureFile()).size(), QSize(800, 480));
        QFile file(dialog->pictureFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read before the download starts, so the fake controller's data is compared byte for byte
        // with the file on disk.
        const QByteArray stored = file.readAll();
        QTest::mouseClick(dialog->findChild<QPushButton *>("butDownLoad"), Qt::LeftButton);
        // The transfer needs the event loop, so the comparison is repeated until it holds or 5
        // seconds have passed.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake->pictureReceived(), stored, 5000);
        // The window hands the link's reports to the dialog: the transfer's end closes its progress.
        QTRY_VERIFY(!dialog->progressDialog());
        // The temporary file made for the transfer is gone once it has ended.
        QVERIFY(!QFile::exists(dialog->transferFile()));
        QVERIFY(sink.texts().isEmpty());
    }

    // The tool bar offers the picture of a KorSeries controller too, whose
    // tree menu has no entry for it, and stores it in the open project.
    void toolBarCommandUsesTheProjectFolder()
    {
        CRecordingMessageSink sink;
        MainWindow window;
        // The program shows the window maximized: the whole tool bar is in sight.
        window.resize(1400, 900);
        window.show();
        QCOMPARE(window.projectType(), 250);
        window.onTreeClick(BranchController, 0, 1);
        QAction *command = window.action("控制器背景");
        QVERIFY(command);
        QVERIFY(window.mainToolBar()->actions().contains(command));
        // The command is run by real clicks, which need a window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(CommandClicks::runCommand(&window, "控制器背景"));
        auto *dialog = window.findChild<setControllerBackGroud *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->pictureFile(), window.project()->projectPath() + "/bgfile/bg1.png");
    }

private:
    // Finds the first tree node whose text starts with the number and a dash; the dash keeps 1
    // from matching 10. Gives an invalid index when there is no such node.
    static QModelIndex controllerNode(MainWindow &window, int controllerId)
    {
        TreeModel *model = window.treeModel();
        const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole,
                                                   QStringLiteral("%1-").arg(controllerId), 1,
                                                   Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.value(0);
    }

    // Returns the first value of the first row as a number, not a row count, and -1 when the
    // statement fails or finds nothing. The statement runs on the default database connection.
    static int rows(const QString &statement)
    {
        QSqlQuery query(statement);
        return query.next() ? query.value(0).toInt() : -1;
    }
};

// The class is declared in this source file, so its moc output is included right below.
QTEST_MAIN(tst_CtrlWindow)
#include "tst_ctrlwindow.moc"
