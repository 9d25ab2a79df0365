/*
 * Tests what TreeView reports, removes and renames, on a tree with known contents. A test calls
 * build(), which makes a new project folder, a model with fixed rows and a shown view. It then
 * finds nodes by their row path with node(), drives the view with mouse presses or slot calls, and
 * compares the model's labels with the signals a spy caught. CConfig and CGlobal are shared
 * singletons, so build() and the tests set the values they depend on again. cleanup() takes the
 * objects apart in the reverse order of their use.
 */
#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CSysSetFile.h"
#include "CTemplateProjectFixture.h"
#include "QProject.h"
#include "TreeItem.h"
#include "TreeModel.h"
#include "TreeNodeEvent.h"
#include "TreeView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// Sends removals with the signature the controller managers use.
class RemovalSender : public QObject
{
    Q_OBJECT

signals:
    // The string-based connect in removalReachesTheSlotByItsSignature compares this signature as
    // text, so a changed parameter type here still compiles and shows up as a failed connect at
    // run time.
    void delTreeNode(int controller, eumBranchType branch, int a, int b, int flag);
};

class TestTreeView : public QObject
{
    Q_OBJECT

private:
    CTemplateProjectFixture m_fixture;
    // Counts up over the whole run and is not reset, so the first build() works in Projects/v1 and
    // the next in Projects/v2, without rows from an earlier test.
    int m_nFolder = 0;
    QString m_strFolder;
    std::unique_ptr<QProject> m_project;
    std::unique_ptr<TreeView> m_view;
    TreeModel *m_pModel = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Controllers 1 'A' and 2 'B' (rows 0 and 1) with loops 1-3, panels 1-4 of
    // each panel branch, then the zones node; the view shows it all.
    void build(int projectType)
    {
        // The view was given both the project and the model, so it has to go before the project it
        // points to.
        m_view.reset();
        m_project.reset();
        CConfig *config = CConfig::instance();
        config->m_nControllerType = projectType;
        m_strFolder = QStringLiteral("Projects/v%1").arg(++m_nFolder);
        m_fixture.app().makeFolder(m_strFolder);
        const QString marker = m_fixture.app().filePath(m_strFolder) + QStringLiteral("/v.prj");
        // Creating and dropping a project first leaves a default database connection with a
        // ControllerInfo table for the insert below. The project the test uses is created
        // afterwards on the same marker, so both controller rows are there when it opens.
        std::make_unique<QProject>(marker).reset();
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description, "
                                          "ControllerCode) values (1, 'A', 'K', 'c1'), (2, 'B', 'K', 'c2')")));
        m_project = std::make_unique<QProject>(marker);
        // Set a second time because a project has been opened since; the tests need this value
        // whatever opening did to it.
        config->m_nControllerType = projectType;
        config->m_strProjectName = QStringLiteral("工程");
        config->m_uchMode = 0;
        for (const QString &model : {QStringLiteral("A"), QStringLiteral("B")}) {
            ControllerTypeInfo &type = config->controllerTypeEntry(model);
            type.maxLoop = 8;
            type.maxHandKeyPanel = 4;
            type.maxMulDevPanel = 2;
            type.fitType = 1;
        }
        m_pModel = new TreeModel(m_project.get());
        // Attached before the first node is added, so the inserts below and the test's own
        // removals are checked too. In QtTest mode a broken model rule fails the running test.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_pModel,
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString panel = projectType == 250 ? QStringLiteral("总线控制盘") : QStringLiteral("手动盘");
        for (int controller = 1; controller <= 2; ++controller) {
            const QString name = controller == 1 ? QStringLiteral("A") : QStringLiteral("B");
            addTreeNode(m_pModel, 1, controller, controller - 1, name);
            for (int number = 1; number <= 4; ++number) {
                // Three loops against four panels: a loop added later lands in row 3 of its
                // branch, which refreshSelectsTheNodeJustAdded relies on. Below a controller the
                // branch rows are 0 loops, 1 hand or bus panels, 2 display panels and 3
                // direct-control panels.
                if (number <= 3)
                    addTreeNode(m_pModel, 4, controller, number, QStringLiteral("回路"), name);
                addTreeNode(m_pModel, 3, controller, number, panel, name);
                addTreeNode(m_pModel, 7, controller, number, QStringLiteral("显示盘"), name);
                addTreeNode(m_pModel, 6, controller, number, QStringLiteral("直控盘"), name);
            }
        }
        // Added after both controllers, which makes it row 2 below the project node.
        addTreeNode(m_pModel, 10, 0, 0, QString());
        m_view = std::make_unique<TreeView>(nullptr, m_project.get());
        m_view->setModel(m_pModel);
        // The height puts the point y = 1100, pressed by pressOnEmptyAreaChangesNothing, inside
        // the window but far below the few rows left after collapsing.
        m_view->resize(400, 1200);
        m_view->expandAll();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Index by rows from the project node down.
    QModelIndex node(const QList<int> &rows) const
    {
        // An empty list gives the project node itself. {1, 0, 2} goes to controller B, then its
        // loop branch, then the third loop.
        QModelIndex index = m_pModel->index(0, 0);
        for (int row : rows)
            index = m_pModel->index(row, 0, index);
        return index;
    }

    void press(const QModelIndex &index)
    {
        // A row outside the viewport has no usable position to press. scrollTo also expands
        // collapsed parents, which the empty-area test needs after collapseAll().
        m_view->scrollTo(index);
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_view->visualRect(index).center());
    }

    QStringList entries(const QList<int> &branchRows) const
    {
        QStringList texts;
        const QModelIndex branch = node(branchRows);
        // Labels are read from the model in row order, so comparing the list checks the number and
        // order of the remaining nodes as well as their text.
        for (int row = 0; row < m_pModel->rowCount(branch); ++row)
            texts << m_pModel->index(row, 0, branch).data().toString();
        return texts;
    }

    static QStringList requests(const QSignalSpy &spy)
    {
        // Flattens a sent event to "command controller address kind", so a failed comparison is
        // readable: "3 2 2 6" is command 3 for controller 2, address 2, kind 6.
        QStringList lines;
        for (const QList<QVariant> &arguments : spy) {
            const CEvent event = arguments.at(0).value<CEvent>();
            lines << QStringLiteral("%1 %2 %3 %4").arg(event.m_nCommand).arg(event.m_uchControllerId)
                         .arg(event.m_uchAddress).arg(event.m_uchKind);
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.stage());
    }

    void cleanup()
    {
        // The tester watches the model, so it is dropped while the project handed to that model
        // still exists; the view goes before both.
        m_view.reset();
        m_tester.reset();
        m_project.reset();
    }

    void pressReportsNodeAndController_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QList<int>>("click");
        // The click column holds the three arguments of sendTreeClick: node type, number within
        // the branch and controller. The third loop of B gives 4, 3, 2, while its branch node
        // gives number 0. The zones and project nodes are expected to report controller 2.
        QTest::newRow("loop entry") << QList<int>{1, 0, 2} << QList<int>{4, 3, 2};
        QTest::newRow("loop branch") << QList<int>{1, 0} << QList<int>{4, 0, 2};
        QTest::newRow("controller") << QList<int>{0} << QList<int>{1, 1, 1};
        QTest::newRow("zones node") << QList<int>{2} << QList<int>{10, 0, 2};
        QTest::newRow("project node") << QList<int>() << QList<int>{0, 0, 2};
    }

    void pressReportsNodeAndController()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, click);
        build(250);
        // The singleton keeps the id of an earlier test. No row expects 0, so the comparison after
        // the press proves that the press set it.
        CGlobal::instance()->setSelectedControllerId(0);
        QSignalSpy clicks(m_view.get(), &TreeView::sendTreeClick);
        press(node(rows));
        QCOMPARE(clicks.count(), 1);
        // The inner parentheses keep the commas of the braced list from being read as further
        // macro arguments.
        QCOMPARE(clicks.at(0), (QList<QVariant>{click.at(0), click.at(1), click.at(2)}));
        QCOMPARE(int(CGlobal::instance()->selectedControllerId()), click.at(2));
        QCOMPARE(m_view->currentNode(), node(rows));
    }

    void pressOnEmptyAreaChangesNothing()
    {
        build(250);
        m_view->collapseAll();
        press(node({0}));
        QSignalSpy clicks(m_view.get(), &TreeView::sendTreeClick);
        // With the current index cleared, the node of controller A can come only from what the
        // view remembered of the first press.
        m_view->setCurrentIndex(QModelIndex());
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 1100));
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(m_view->clickedIndex(), node({0}));
    }

    void projectNodeRenamed_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("network") << 1 << QStringLiteral("A(网络模式)");
        QTest::newRow("single point") << 0 << QStringLiteral("A");
    }

    void projectNodeRenamed()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        build(250);
        // Has to follow build(), which sets the mode to 0.
        CConfig::instance()->m_uchMode = quint8(mode);
        m_view->refresshTopTree(QStringLiteral("A"), 0);
        QCOMPARE(node({}).data().toString(), text);
    }

    void masterMarker_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("list") << QStringLiteral("1,2") << QStringList{QStringLiteral("1-A(*)"), QStringLiteral("2-B(*)")};
        QTest::newRow("one") << QStringLiteral("2") << QStringList{QStringLiteral("1-A"), QStringLiteral("2-B(*)")};
    }

    void masterMarker()
    {
        QFETCH(QString, master);
        QFETCH(QStringList, texts);
        build(240);
        // Controller A starts with a marker. With masters "1,2" it must not get a second one, and
        // with master "2" it must lose the one it has.
        QVERIFY(m_pModel->setData(node({0}), QStringLiteral("1-A(*)")));
        QVERIFY(CSysSetFile::setSharedAttribute(CSysSetFile::pathIn(m_fixture.app().filePath(m_strFolder)),
                                                QStringLiteral("MasterController"), master,
                                                CSysSetFile::FirstSysSettings));
        // The second pass must leave the labels as the first made them, so markers do not pile up
        // as "(*)(*)".
        for (int pass = 0; pass < 2; ++pass) {
            m_view->markMasterController(node({0}), 1);
            m_view->markMasterController(node({1}), 2);
        }
        QCOMPARE((QStringList{node({0}).data().toString(), node({1}).data().toString()}), texts);
        // The branch is still found by the plain name B although the controller's label now ends
        // in a marker.
        QVERIFY(m_pModel->findBranch(4, 2, QStringLiteral("B")));
    }

    void refreshSlots()
    {
        build(250);
        QSignalSpy clicks(m_view.get(), &TreeView::sendTreeClick);
        m_view->refreshZone();
        QCOMPARE(clicks.count(), 0);
        CGlobal::instance()->m_bHandKeyPanelRefresh = false;
        // The three numbers come out again as the click, and the refresh flag stays as it was.
        m_view->receiveRefresh(3, 1, 2);
        QVERIFY(!CGlobal::instance()->m_bHandKeyPanelRefresh);
        QCOMPARE(clicks.takeFirst(), (QList<QVariant>{3, 1, 2}));
        press(node({1, 0, 1}));
        clicks.clear();
        m_view->refresshTree();
        // Loop 2 of B was pressed, yet the refresh reports its branch: type 4, number 0,
        // controller 2. The clear() before it drops the click of the press itself.
        QCOMPARE(clicks.takeFirst(), (QList<QVariant>{4, 0, 2}));
    }

    void removal_data()
    {
        QTest::addColumn<int>("projectType");
        // The request holds the arguments of delTreeNode in order: controller, branch, a, b, flag.
        // For panels b counts from zero, so {2, 2, 0, 1, 1} removes direct-control panel 2 of
        // controller B. Of the flags used here, 1 sends a delete event, while 0 and 2 change the
        // tree alone.
        QTest::addColumn<QList<int>>("request");
        QTest::addColumn<QList<int>>("branch");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("sent");
        const QStringList loops = {QStringLiteral("回路1"), QStringLiteral("回路2"), QStringLiteral("回路3")};
        QTest::newRow("direct-control panel, delete request")
            << 250 << QList<int>{2, 2, 0, 1, 1} << QList<int>{1, 3}
            << QStringList{QStringLiteral("直控盘1"), QStringLiteral("直控盘3"), QStringLiteral("直控盘4")}
            << QStringList{QStringLiteral("3 2 2 6")};
        QTest::newRow("display panel above b, tree only")
            << 240 << QList<int>{1, 7, 0, 2, 0} << QList<int>{0, 2}
            << QStringList{QStringLiteral("显示盘1"), QStringLiteral("显示盘2"), QStringLiteral("显示盘4")}
            << QStringList();
        // Here a tells the board: 6 takes two loops and 7 one. With 6 and b = 0, loops 1 and 2 go
        // and one event is sent for each; with 7 and b = 2, loop 3 goes.
        QTest::newRow("double-loop board")
            << 240 << QList<int>{1, 1, 6, 0, 1} << QList<int>{0, 0} << QStringList{QStringLiteral("回路3")}
            << QStringList{QStringLiteral("3 1 1 4"), QStringLiteral("3 1 2 4")};
        QTest::newRow("single-loop board")
            << 240 << QList<int>{1, 1, 7, 2, 1} << QList<int>{0, 0} << QStringList(loops.mid(0, 2))
            << QStringList{QStringLiteral("3 1 3 4")};
        // For this branch b is the loop number itself, not a zero-based slot: 2 removes loop 2.
        // The next row asks for loop 5, which the tree lacks, and nothing may change.
        QTest::newRow("loop by number") << 250 << QList<int>{2, 4, 5, 2, 0} << QList<int>{1, 0}
                                        << QStringList{loops.at(0), loops.at(2)} << QStringList();
        QTest::newRow("loop already gone") << 250 << QList<int>{2, 4, 5, 5, 0} << QList<int>{1, 0} << loops
                                           << QStringList();
        QTest::newRow("hand-key panel, other flag")
            << 240 << QList<int>{1, 3, 0, 3, 2} << QList<int>{0, 1}
            << QStringList{QStringLiteral("手动盘1"), QStringLiteral("手动盘2"), QStringLiteral("手动盘3")}
            << QStringList();
        // Flag 1 asks for an event, but without a matching controller none may be sent. The same
        // holds in the next row for a branch the 240 series does not have.
        QTest::newRow("unknown controller") << 250 << QList<int>{9, 4, 0, 1, 1} << QList<int>{0, 0} << loops
                                            << QStringList();
        QTest::newRow("no such branch in the series") << 240 << QList<int>{1, 2, 0, 0, 1} << QList<int>{0, 0}
                                                      << loops << QStringList();
    }

    void removal()
    {
        QFETCH(int, projectType);
        QFETCH(QList<int>, request);
        QFETCH(QList<int>, branch);
        QFETCH(QStringList, left);
        QFETCH(QStringList, sent);
        build(projectType);
        // The last press was on another controller: removal must not depend on it.
        press(node({2}));
        QSignalSpy events(m_view.get(), &TreeView::sendEvent);
        m_view->delTreeNode(request.at(0), eumBranchType(request.at(1)), request.at(2), request.at(3), request.at(4));
        QCOMPARE(entries(branch), left);
        QCOMPARE(requests(events), sent);
    }

    void removalReachesTheSlotByItsSignature_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::newRow("direct") << false;
        QTest::newRow("queued") << true;
    }

    void removalReachesTheSlotByItsSignature()
    {
        QFETCH(bool, queued);
        build(250);
        RemovalSender sender;
        // connect() returns false at run time when the signature texts differ, hence the check.
        // The queued case also has to copy the arguments, which needs eumBranchType to be known to
        // the meta-type system.
        QVERIFY(connect(&sender, SIGNAL(delTreeNode(int,eumBranchType,int,int,int)), m_view.get(),
                        SLOT(delTreeNode(int,eumBranchType,int,int,int)),
                        queued ? Qt::QueuedConnection : Qt::AutoConnection));
        emit sender.delTreeNode(1, BranchLoop, 0, 3, 0);
        // A queued call is delivered by the event loop, so without this the tree would be compared
        // before the removal ran.
        if (queued)
            QCoreApplication::processEvents();
        QCOMPARE(entries({0, 0}), (QStringList{QStringLiteral("回路1"), QStringLiteral("回路2")}));
    }

    void refreshSelectsTheNodeJustAdded()
    {
        build(250);
        press(node({1, 0}));
        addTreeNode(m_pModel, 4, 2, 7, QStringLiteral("回路"), QStringLiteral("B"));
        QSignalSpy clicks(m_view.get(), &TreeView::sendTreeClick);
        m_view->refresh();
        QCOMPARE(m_view->currentIndex(), node({1, 0, 3}));
        QCOMPARE(m_view->currentNode(), node({1, 0, 3}));
        // The refresh reports type 0 for the new node, not the 4 that a press on a loop reports;
        // number 7 and controller 2 are those of the added loop.
        QCOMPARE(clicks.takeFirst(), (QList<QVariant>{0, 7, 2}));
    }

    void controllerRenameForwardedForValidIndexOnly()
    {
        build(250);
        QSignalSpy renames(m_view.get(), &TreeView::sendControllerTreeItem);
        m_view->ModifyControllerTreeItem(QModelIndex(), QStringLiteral("x"));
        QCOMPARE(renames.count(), 0);
        // Connected after the invalid index was tried. The new label checked below gets into the
        // model through this connection.
        connect(m_view.get(), &TreeView::sendControllerTreeItem, m_pModel, &TreeModel::modifyControllerItem);
        m_view->ModifyControllerTreeItem(node({1}), QStringLiteral("2-C"));
        QCOMPARE(renames.count(), 1);
        QCOMPARE(node({1}).data().toString(), QStringLiteral("2-C"));
    }

    void removedCurrentNodeIsNotUsed()
    {
        build(250);
        press(node({1, 0, 1}));
        QCOMPARE(m_view->currentNode(), node({1, 0, 1}));
        m_view->delTreeNode(2, BranchLoop, 0, 2, 0);
        // The pressed node is gone, so the view must hand out an invalid index rather than the
        // loop that moved up into its row.
        QVERIFY(!m_view->currentNode().isValid());
        QSignalSpy clicks(m_view.get(), &TreeView::sendTreeClick);
        m_view->refresshTree();
        QCOMPARE(clicks.count(), 1);
        // Loop 2 no longer exists, and loop 3 now sits in its row. Repeating the request must
        // leave loop 3 alone, which shows that loops are matched by number.
        m_view->delTreeNode(2, BranchLoop, 0, 2, 0);
        QCOMPARE(entries({1, 0}), (QStringList{QStringLiteral("回路1"), QStringLiteral("回路3")}));
    }

    void zonesNodeRemoved()
    {
        build(250);
        press(node({0, 0}));
        m_view->delZone();
        QCOMPARE(m_pModel->rowCount(node({})), 2);
        QVERIFY(!m_pModel->findBranch(10, 10, QString()));
        // A second removal finds no zones node and must not take a controller in its place.
        m_view->delZone();
        QCOMPARE(m_pModel->rowCount(node({})), 2);
    }
};

// The Q_OBJECT classes are defined in this .cpp, so the code moc generates for them is included
// below, after their definitions.
QTEST_MAIN(TestTreeView)
#include "tst_treeview.moc"
