/*
 * Checks which context-menu entries a tree node offers and what choosing one sets off.
 * entriesPerNode asks TreeContextMenu directly with a hand-filled Node. The other tests call
 * build() for a fresh project, model and shown TreeView, then mostly go through choose(), which
 * presses a node and picks an entry as a user would. Signals are caught by spies or a lambda, and
 * questions to the user by the recording message sink, which init() renews before each test.
 * cleanup() drops the view and the project after each one.
 */
#include "Addcntdialog.h"
#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "CommandClicks.h"
#include "QProject.h"
#include "TreeContextMenu.h"
#include "TreeItem.h"
#include "TreeModel.h"
#include "TreeNodeEvent.h"
#include "TreeView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// The texts of a menu's entries, "|" for a separator.
QStringList texts(const QList<QAction *> &entries)
{
    // A null entry counts as a separator too, so lists that mark separators by null pointers and
    // menus holding real separator actions compare equal.
    QStringList shown;
    for (const QAction *entry : entries)
        shown << (entry && !entry->isSeparator() ? entry->text() : QStringLiteral("|"));
    return shown;
}

} // namespace

class TestTreeMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entriesPerNode_data();
    void entriesPerNode();
    void noMenuBeforeTheFirstPress();
    void deleteControllerAsksFirst_data();
    void deleteControllerAsksFirst();
    void copyKeepsOneEntryPerName();
    void pasteOffersTheEntriesOfItsKind();
    void handKeyColourRenamesTheEntry();
    void actionsReachTheMainWindow_data();
    void actionsReachTheMainWindow();
    void addControllerLeavesTheTreeOnceAndKeepsTheZones();

private:
    // Must run before node() or choose(), which use the model and view it creates. The series
    // decides which branches a controller gets, and so which row a branch has.
    void build(int projectType);
    QModelIndex node(const QList<int> &rows) const;
    // Presses the node, opens its menu and chooses the entry of that text;
    // returns the texts the menu offered.
    QStringList choose(const QModelIndex &index, const QString &entry);

    // Staged once in initTestCase() and shared by the tests, which keep apart by using different
    // project folders inside it.
    CTemplateProjectFixture m_fixture;
    // Counted up by each build(), giving Projects/m1, Projects/m2 and so on, so no test meets the
    // database rows of an earlier one.
    int m_nFolder = 0;
    std::unique_ptr<QProject> m_project;
    std::unique_ptr<TreeView> m_view;
    // Set anew by each build(); a test that does not call build() must not touch it.
    TreeModel *m_pModel = nullptr;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestTreeMenus::initTestCase()
{
    QVERIFY(m_fixture.stage());
}

void TestTreeMenus::init()
{
    // The old sink is destroyed before the new one is made. With the assignment alone, make_unique
    // would run first and two sinks would exist for a moment, the old one being destroyed last.
    m_sink.reset();
    m_sink = std::make_unique<CRecordingMessageSink>();
}

void TestTreeMenus::cleanup()
{
    // The view was built with a raw pointer to the project, so it has to go first.
    m_view.reset();
    m_project.reset();
}

// Controllers 1 'A' and 2 'B' with loops 1-3 and hand-key panels 1-2, then
// the zones node.
void TestTreeMenus::build(int projectType)
{
    CConfig *config = CConfig::instance();
    config->m_nControllerType = projectType;
    const QString folder = QStringLiteral("Projects/m%1").arg(++m_nFolder);
    QVERIFY(m_fixture.app().makeFolder(folder));
    const QString marker = m_fixture.app().filePath(folder) + QStringLiteral("/m.prj");
    // The project is opened and closed once so that the rows below can go in before the real
    // opening. The object the test works with then finds both controllers from its construction
    // on.
    std::make_unique<QProject>(marker).reset();
    // Names no connection, so it runs on Qt's default one, which has to be usable although the
    // temporary QProject is already gone.
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) "
                                      "values (1, 'A', 'K'), (2, 'B', 'K')")));
    m_project = std::make_unique<QProject>(marker);
    // Set a second time so that the series asked for holds whatever opening the project did to the
    // shared CConfig. That object outlives the tests, so mode and note are put to known values as
    // well.
    config->m_nControllerType = projectType;
    config->m_uchMode = 0;
    config->m_strProjectNote = QStringLiteral("备注");
    for (const QString &model : {QStringLiteral("A"), QStringLiteral("B")}) {
        // The limits leave room for what is added below: 3 loops of at most 8 and 2 hand-key
        // panels of at most 4.
        ControllerTypeInfo &type = config->controllerTypeEntry(model);
        type.maxLoop = 8;
        type.maxHandKeyPanel = 4;
        type.fitType = 1;
    }
    m_pModel = new TreeModel(m_project.get());
    for (int controller = 1; controller <= 2; ++controller) {
        const QString name = controller == 1 ? QStringLiteral("A") : QStringLiteral("B");
        // The fourth argument is the row for a controller, 0 for A and 1 for B, but the entry's
        // own number for loops and panels. Those also pass the controller's name, as the events in
        // the tree model's tests do.
        addTreeNode(m_pModel, 1, controller, controller - 1, name, QString());
        for (int number = 1; number <= 3; ++number) {
            addTreeNode(m_pModel, 4, controller, number, QStringLiteral("回路"), name);
            if (number <= 2)
                addTreeNode(m_pModel, 3, controller, number, QStringLiteral("手动盘"), name);
        }
    }
    // Added after both controllers, which makes the zones node row 2 below the project node; tests
    // reach it as node({2}).
    addTreeNode(m_pModel, 10, 0, 0, QString(), QString());
    m_view = std::make_unique<TreeView>(nullptr, m_project.get());
    m_view->setModel(m_pModel);
    m_view->resize(400, 900);
    m_view->expandAll();
    m_view->show();
    // Visual rectangles and synthetic mouse events need a laid-out window, so the build waits
    // until the view is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Messages raised while building are dropped, so a test counts only those it causes itself.
    m_sink->clear();
}

// Follows row numbers down from the project node; an empty list gives the project node itself. For
// example {1, 0, 2} is controller 2, its loop branch, then the third entry, loop 3.
QModelIndex TestTreeMenus::node(const QList<int> &rows) const
{
    QModelIndex index = m_pModel->index(0, 0);
    for (int row : rows)
        index = m_pModel->index(row, 0, index);
    return index;
}

QStringList TestTreeMenus::choose(const QModelIndex &index, const QString &entry)
{
    // The runner stays installed in the view after this function returns. Sharing the list keeps
    // it alive for as long as the runner may be called; a captured reference to a local would
    // dangle.
    auto offered = std::make_shared<QStringList>();
    // Notes the entries first and then runs the real exec(), so the menu opens and closes as it
    // does for a user and the chosen action is handed back to the view.
    m_view->setMenuRunner([offered](QMenu *menu, const QPoint &at) {
        *offered = texts(menu->actions());
        return menu->exec(at);
    });
    // visualRect() gives viewport coordinates; for a node scrolled out of sight they would lie
    // outside the viewport and the press would miss it.
    m_view->scrollTo(index);
    const QPoint centre = m_view->visualRect(index).center();
    // The press has to come before the context menu, because the view opens no menu until a node
    // has been pressed; noMenuBeforeTheFirstPress covers that case.
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // QVERIFY expands to a bare return, which does not compile in a function that returns a value.
    // qFail records the failure and the function still returns what was offered.
    if (!CommandClicks::chooseFromContextMenu(m_view->viewport(), centre, CommandClicks::plain(entry)))
        QTest::qFail(qPrintable("the menu did not let " + entry + " be chosen"), __FILE__, __LINE__);
    return *offered;
}

void TestTreeMenus::entriesPerNode_data()
{
    QTest::addColumn<int>("kind");
    // Tells an entry from its branch, since both carry the same kind: an entry's parent has its
    // own kind (4 under 4), a branch hangs below a controller (4 under 1). The project node has no
    // parent and uses -1.
    QTest::addColumn<int>("parentKind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("entries");

    // Separators follow each entry here, the last one included, so the trailing "|" is part of
    // what is expected. In network mode the download entry drops out together with its separator.
    const QStringList projectFull{"&添加控制器", "|", "&修改工程信息", "|", "修改主控制器", "|", "&下载工程信息", "|"};
    const QStringList projectNetwork{"&添加控制器", "|", "&修改工程信息", "|", "修改主控制器", "|"};
    QTest::newRow("project, single point") << 0 << -1 << 0 << "工程" << 250 << 0 << projectFull;
    QTest::newRow("project, whole network") << 0 << -1 << 0 << "工程(网络模式)" << 240 << 1 << projectNetwork;
    // The next rows differ in series and mode only: 240 in mode 0 has the background entry, 250
    // does not, and mode 1 loses both the background and the network-node download.
    QTest::newRow("Orvx controller, single point")
        << 1 << 0 << 1 << "1-A" << 240 << 0
        << QStringList{"&修改控制器", "|", "&删除控制器", "|", "控制器背景", "|", "下载网络节点", "|", "&导出到EXCEL表"};
    QTest::newRow("KorSeries controller, single point")
        << 1 << 0 << 1 << "1-A" << 250 << 0
        << QStringList{"&修改控制器", "|", "&删除控制器", "|", "下载网络节点", "|", "&导出到EXCEL表"};
    QTest::newRow("controller, whole network") << 1 << 0 << 1 << "1-A" << 240 << 1
                                               << QStringList{"&修改控制器", "|", "&删除控制器", "|", "&导出到EXCEL表"};
    // The panel always offers the opposite of what its label shows: "手动盘3" offers single colour,
    // "手动盘(单色)3" offers multicolour.
    QTest::newRow("Orvx hand-key panel, colour") << 3 << 3 << 3 << "手动盘3" << 240 << 0
                                                 << QStringList{"设置为单色", "清除下载", "清除本地"};
    QTest::newRow("Orvx hand-key panel, monochrome") << 3 << 3 << 3 << "手动盘(单色)3" << 240 << 1
                                                     << QStringList{"设置为多色", "清除下载", "清除本地"};
    // Same kinds as the panels above, yet series 250 gives no entries at all, so the series has to
    // be looked at before the kind's menu is built.
    QTest::newRow("KorSeries bus-control panel") << 3 << 3 << 1 << "总线控制盘1" << 250 << 0 << QStringList{};
    QTest::newRow("hand-key branch") << 3 << 1 << 0 << "手动盘" << 240 << 0 << QStringList{};
    QTest::newRow("loop entry") << 4 << 4 << 2 << "回路2" << 250 << 0 << QStringList{"拷贝回路", "|", "粘贴回路"};
    QTest::newRow("loop branch") << 4 << 1 << 0 << "回路" << 250 << 0 << QStringList{};
    QTest::newRow("network-node entry") << 8 << 8 << 0 << "网络节点" << 250 << 1
                                        << QStringList{"拷贝网络节点", "|", "粘贴网络节点"};
    QTest::newRow("network-node branch") << 8 << 1 << 0 << "网络节点" << 250 << 0 << QStringList{};
    QTest::newRow("zones node") << 10 << 0 << 0 << "分区" << 240 << 1 << QStringList{"&设置分区"};
    QTest::newRow("display panel entry") << 7 << 7 << 1 << "显示盘1" << 240 << 0 << QStringList{};
    QTest::newRow("direct-control panel entry") << 6 << 6 << 1 << "直控盘1" << 250 << 0 << QStringList{};
}

// Needs no project or tree: the Node carries everything the menu decides on. entriesFor() and
// fill() are given the same Node and have to agree, and fill() returns false when there is nothing
// to show, so an empty menu can be told apart from a filled one.
void TestTreeMenus::entriesPerNode()
{
    QFETCH(int, kind);
    QFETCH(int, parentKind);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(int, series);
    QFETCH(int, mode);
    QFETCH(QStringList, entries);
    QWidget view;
    TreeContextMenu menu(&view);
    TreeContextMenu::Node shown;
    shown.kind = kind;
    shown.parentKind = parentKind;
    shown.number = number;
    shown.text = text;
    shown.projectType = series;
    shown.mode = mode;
    QCOMPARE(texts(menu.entriesFor(shown)), entries);
    QMenu built;
    QCOMPARE(menu.fill(&built, shown), !entries.isEmpty());
    QCOMPARE(texts(built.actions()), entries);
    for (QAction *action : built.actions())
        QVERIFY(action->isEnabled());
}

void TestTreeMenus::noMenuBeforeTheFirstPress()
{
    build(250);
    bool ran = false;
    // Would be called if a menu were run; returning nullptr means no entry was chosen, so nothing
    // further happens in the view.
    m_view->setMenuRunner([&](QMenu *, const QPoint &) -> QAction * {
        ran = true;
        return nullptr;
    });
    const QPoint centre = m_view->visualRect(node({})).center();
    // Sent straight to the viewport with no mouse press before it. The project node does have
    // entries, so the missing press is the only thing that can keep the menu away.
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, m_view->viewport()->mapToGlobal(centre));
    QCoreApplication::sendEvent(m_view->viewport(), &event);
    QVERIFY(!ran);
}

void TestTreeMenus::deleteControllerAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no keeps the controller") << false;
    QTest::newRow("yes asks the managers") << true;
}

void TestTreeMenus::deleteControllerAsksFirst()
{
    QFETCH(bool, yes);
    build(250);
    const QModelIndex controller = node({1});
    const QString text = controller.data().toString();
    QStringList order;
    // The row count is read inside the handler, at the moment the signal goes out, to show that
    // the controller is still in the tree when the request is made.
    connect(m_view.get(), &TreeView::sendEvent, this, [&](const QVariant &event) {
        const CEvent request = event.value<CEvent>();
        order << QStringLiteral("request %1 %2 %3 %4 %5 rows %6")
                     .arg(request.m_nCommand).arg(request.m_uchKind).arg(request.m_uchControllerId)
                     .arg(request.m_uchAddress).arg(request.m_strText2).arg(m_pModel->rowCount(node({})));
    });
    // Queued before the menu is used, since the question comes up while choose() is running.
    // Answers are button positions: 0 is yes, 1 is no.
    m_sink->queueAnswer(yes ? 0 : 1);
    choose(controller, QStringLiteral("&删除控制器"));
    QCOMPARE(m_sink->messages().size(), 1);
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("提示"));
    QCOMPARE(m_sink->messages().first().text, "是否删除" + text);
    // Return keeps the controller: the question that deletes defaults to no.
    QCOMPARE(m_sink->messages().first().buttons.value(m_sink->messages().first().defaultButton), QStringLiteral("No"));
    if (!yes) {
        QVERIFY(order.isEmpty());
        QCOMPARE(m_pModel->rowCount(node({})), 3);
        return;
    }
    // The node stays until the managers have committed the deletion.
    QCOMPARE(order, QStringList{QStringLiteral("request 3 1 2 2 %1 rows 3").arg(text)});
    QCOMPARE(m_pModel->rowCount(node({})), 3);
}

// Copying loop 3 of controller 2 twice leaves a single clipboard entry, because the key is made of
// controller, number and kind: 2, 3, 4 give "234". Loop 2 of controller 1 becomes "124" and sorts
// first although it was copied later, which is why the entry for controller 2 is at position 1.
void TestTreeMenus::copyKeepsOneEntryPerName()
{
    build(250);
    const QModelIndex loop3 = node({1, 0, 2});
    QCOMPARE(choose(loop3, QStringLiteral("拷贝回路")), (QStringList{"拷贝回路", "|", "粘贴回路"}));
    choose(loop3, QStringLiteral("拷贝回路"));
    QCOMPARE(m_view->clipboard().keys(), QStringList{"234"});
    QCOMPARE(CGlobal::instance()->copiedItem, QStringLiteral("2,3"));
    choose(node({0, 0, 1}), QStringLiteral("拷贝回路"));
    QCOMPARE(m_view->clipboard().keys(), (QStringList{"124", "234"}));
    const QList<ClipEntry> loops = m_view->clipboardEntries(4);
    QCOMPARE(loops.size(), 2);
    QCOMPARE(loops.at(1).controller, 2);
    QCOMPARE(loops.at(1).number, 3);
    // Loops have kind 4; asking for kind 8 must not return them.
    QVERIFY(m_view->clipboardEntries(8).isEmpty());
}

// Nothing has been copied, yet the paste entry can be chosen and the request still goes out with
// kind 4, controller 1 and loop 2. Whoever receives requestPaste therefore has to cope with an
// empty clipboard.
void TestTreeMenus::pasteOffersTheEntriesOfItsKind()
{
    build(250);
    QSignalSpy paste(m_view.get(), &TreeView::requestPaste);
    choose(node({0, 0, 1}), QStringLiteral("粘贴回路"));
    QCOMPARE(paste.count(), 1);
    QCOMPARE(paste.at(0), (QList<QVariant>{4, 1, 2}));
    QVERIFY(m_view->clipboardEntries(4).isEmpty());
}

void TestTreeMenus::handKeyColourRenamesTheEntry()
{
    // Series 240 is needed: it has the hand-key branch at row 1, and its panels are the ones that
    // offer the colour entries.
    build(240);
    const QModelIndex panel = node({0, 1, 1});
    const QString original = panel.data().toString();
    QVERIFY(original.endsWith(QLatin1Char('2')));
    QSignalSpy colour(m_view.get(), &TreeView::requestHandKeyColour);
    choose(panel, QStringLiteral("设置为单色"));
    // Cuts off the one-digit panel number, because the mark goes between the prefix and the
    // number: "手动盘2" becomes "手动盘(单色)2".
    const QString prefix = original.left(original.size() - 1);
    QCOMPARE(panel.data().toString(), prefix + "(单色)2");
    // The arguments are controller 1, panel 2 and 1 for single colour; switching back sends 0 as
    // the last one.
    QCOMPARE(colour.at(0), (QList<QVariant>{1, 2, 1}));
    QCOMPARE(choose(panel, QStringLiteral("设置为多色")).first(), QStringLiteral("设置为多色"));
    QCOMPARE(panel.data().toString(), original);
    QCOMPARE(colour.at(1), (QList<QVariant>{1, 2, 0}));
}

void TestTreeMenus::actionsReachTheMainWindow_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("entry");
    // The signal is kept as text so that each table row can name a different one. SIGNAL() adds
    // the code character that QSignalSpy expects in front of the signature, so a plain signature
    // would not do.
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("arguments");

    QTest::newRow("download project information") << QList<int>{} << "&下载工程信息"
                                                  << QByteArray(SIGNAL(sendPjrInfo())) << QVariantList{};
    QTest::newRow("modify project") << QList<int>{} << "&修改工程信息"
                                    << QByteArray(SIGNAL(requestModifyProject(QString, QString)))
                                    << QVariantList{"工程", "备注"};
    QTest::newRow("download network nodes") << QList<int>{0} << "下载网络节点"
                                            << QByteArray(SIGNAL(DownLoadControllerInfo())) << QVariantList{};
    QTest::newRow("export") << QList<int>{0} << "&导出到EXCEL表" << QByteArray(SIGNAL(Export2Excel()))
                            << QVariantList{};
    QTest::newRow("set zones") << QList<int>{2} << "&设置分区" << QByteArray(SIGNAL(requestSetZones()))
                               << QVariantList{};
    // Rows {0, 1, 0} lead to controller 1, its hand-key branch and panel 1. Both clear entries
    // share one signal and differ only in the argument: 1 for the download, 2 for the local data.
    QTest::newRow("clear download") << QList<int>{0, 1, 0} << "清除下载"
                                    << QByteArray(SIGNAL(sendZCPAction(uchar))) << QVariantList{1};
    QTest::newRow("clear local") << QList<int>{0, 1, 0} << "清除本地" << QByteArray(SIGNAL(sendZCPAction(uchar)))
                                 << QVariantList{2};
}

void TestTreeMenus::actionsReachTheMainWindow()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, entry);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);
    build(240);
    // Puts the mode suffix into the project node's text. The modify request must still carry the
    // plain name "工程", followed by the note that build() stored in CConfig.
    m_pModel->setData(node({}), QStringLiteral("工程(网络模式)"));
    QSignalSpy spy(m_view.get(), signal.constData());
    choose(node(rows), entry);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).size(), arguments.size());
    for (int i = 0; i < arguments.size(); ++i) {
        const QVariant sent = spy.at(0).at(i);
        // Both sides are compared as text. A uchar is written out as a number, so a sent uchar 1
        // and the expected int 1 both read "1".
        const QString shown = sent.userType() == QMetaType::UChar ? QString::number(sent.value<uchar>())
                                                                   : sent.toString();
        QCOMPARE(shown, arguments.at(i).toString());
    }
}

// The tree hands the add request on as its own signal, whatever widget it
// sits in; the window that builds the tree connects it.
void TestTreeMenus::addControllerLeavesTheTreeOnceAndKeepsTheZones()
{
    build(250);
    QSignalSpy controllers(m_view.get(), &TreeView::sendControllerEvent);
    QSignalSpy managers(m_view.get(), &TreeView::sendEvent);
    // Two rounds show that opening the dialog again does not stack up connections: one signal per
    // round makes 2, whereas a connection repeated at each opening would make 1 + 2 = 3.
    for (int round = 0; round < 2; ++round) {
        choose(node({}), QStringLiteral("&添加控制器"));
        // choose() has already returned while the dialog is visible, so the view must show it
        // without blocking and as its own child, or findChild() would not see it.
        auto *dialog = m_view->findChild<Addcntdialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("添加控制器："));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        // The dialog may go away only once the event loop runs, hence the waiting check. It also
        // makes sure that the next round finds a new dialog and not this one.
        QTRY_VERIFY(!m_view->findChild<Addcntdialog *>());
    }
    QCOMPARE(controllers.count(), 2);
    QCOMPARE(managers.count(), 2);
    // Nobody added a controller here: the zones node is still the last node.
    QCOMPARE(m_pModel->rowCount(node({})), 3);
    QCOMPARE(node({2}).data().toString(), QStringLiteral("分区"));
}

QTEST_MAIN(TestTreeMenus)
#include "tst_treemenus.moc"
