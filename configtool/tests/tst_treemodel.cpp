/*
 * Feeds tree events to TreeModel and compares the resulting tree with the expected one.
 * openProject() prepares a database with four controllers and the shared CConfig, treeEvent() and
 * send() turn table rows into CEvent objects for receiveEvent(), and dump() writes the tree out as
 * text lines. The events of a list are order-dependent: a controller has to be in the tree before
 * its loops and panels can be attached. Most tests keep a QAbstractItemModelTester on the model,
 * so a wrong row or signal during a change fails the test too.
 */
#include "CConfig.h"
#include "CEvent.h"
#include "CTemplateProjectFixture.h"
#include "QProject.h"
#include "TreeItem.h"
#include "TreeModel.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// One tree event: kind, controller, loop (row or first number), prefix, controller name, mode.
struct TreeEventRow
{
    int kind;
    int controller;
    // Its meaning depends on the kind: the row for a controller, the entry's own number for loops,
    // panels and cards, and the first number for the zones node.
    int loop;
    QString text1;
    QString text2;
    // Empty for a normal event; "insert" asks for the node to be placed by its number among those
    // already there.
    QString text3;
};
// QTest columns travel through QVariant, so a list of this struct has to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(QList<TreeEventRow>)

class TestTreeModel : public QObject
{
    Q_OBJECT

private:
    CTemplateProjectFixture m_fixture;
    // Counted up for each project, so that no test opens a folder already filled by another.
    int m_nFolder = 0;

    // A short name for the fixture's static function, so tests can write run(sql) and check the
    // result.
    static constexpr auto run = &CTemplateProjectFixture::run;

    // Controllers 1 'A', 2 'B', 3 'X' and 4 'R' (a repeater) of the given series.
    std::unique_ptr<QProject> openProject(int projectType)
    {
        CConfig::instance()->m_nControllerType = projectType;
        const QString name = QStringLiteral("Projects/t%1").arg(++m_nFolder);
        m_fixture.app().makeFolder(name);
        const QString marker = m_fixture.app().filePath(name) + QStringLiteral("/t.prj");
        // Opened and closed once before the rows go in; the project handed to the test is opened
        // afterwards and so finds the controllers in place from the start.
        std::make_unique<QProject>(marker).reset();
        run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description, ControllerCode) "
                           "values (1, 'A', 'K-2400', 'c1'), (2, 'B', 'K-2400', 'c2'), (3, 'X', 'K-2400', 'c3'), "
                           "(4, 'R', 'Repeater-1', 'c4')"));
        auto project = std::make_unique<QProject>(marker);
        CConfig *config = CConfig::instance();
        // Set again after the second opening, so that the wanted series holds whatever opening did
        // to the shared CConfig. Name and mode have to be set before a test creates its model,
        // because the project node is made from them in the constructor.
        config->m_nControllerType = projectType;
        config->m_strProjectName = QStringLiteral("工程");
        config->m_uchMode = 0;
        for (const QString &model : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("X"), QStringLiteral("R")}) {
            // R gets the same limits as the others, so its lack of branches in the repeater test
            // cannot come from a limit of zero.
            ControllerTypeInfo &type = config->controllerTypeEntry(model);
            type.maxLoop = 8;
            type.maxHandKeyPanel = 4;
            type.maxMulDevPanel = 2;
            type.fitType = 1;
        }
        return project;
    }

    // Builds an event with command 2, the one the model acts on here; modelOperations sends
    // command 3 to show that it is left alone. The numbers are narrowed to quint8, so table values
    // have to stay within 0 to 255.
    static CEvent treeEvent(const TreeEventRow &row)
    {
        CEvent event;
        event.m_nCommand = 2;
        event.m_uchKind = quint8(row.kind);
        event.m_uchControllerId = quint8(row.controller);
        event.m_uchAddress = quint8(row.loop);
        event.m_strText1 = row.text1;
        event.m_strText2 = row.text2;
        event.m_strText3 = row.text3;
        // The zones node is judged by m_uchFirst: 255 adds it, while 7 in the table below adds
        // nothing.
        if (row.kind == 10)
            event.m_uchFirst = quint8(row.loop);
        return event;
    }

    // Calls receiveEvent() directly for one row after another, so when it returns the tree has
    // taken in the whole list and can be compared at once.
    static void send(TreeModel &model, const QList<TreeEventRow> &rows)
    {
        for (const TreeEventRow &row : rows)
            model.receiveEvent(QVariant::fromValue(treeEvent(row)));
    }

    // "depth text/kind/number" for every node below the root, in row order.
    static void dump(const TreeItem *item, int depth, QStringList *lines)
    {
        // Writes a node before its children, so a branch's entries follow it directly at the next
        // depth. Columns 0, 1 and 2 of an item are its text, kind and number: loop 2 gives "3
        // 回路2/4/2".
        for (int row = 0; row < item->childCount(); ++row) {
            const TreeItem *child = item->child(row);
            lines->append(QStringLiteral("%1 %2/%3/%4").arg(depth).arg(child->data(0).toString())
                              .arg(child->data(1).toInt()).arg(child->data(2).toInt()));
            dump(child, depth + 1, lines);
        }
    }

    static QStringList dump(const TreeModel &model)
    {
        QStringList lines;
        // An invalid index yields the invisible root item. It is not printed itself, which is why
        // the project node appears at depth 0.
        dump(model.getItem(QModelIndex()), 0, &lines);
        return lines;
    }

    static QList<TreeEventRow> controllersAndZones()
    {
        // Controllers 1 and 2 go to rows 0 and 1, and the zones node comes last with the marker
        // 255 it needs to be added.
        return {{1, 1, 0, QStringLiteral("A"), QString(), QString()},
                {1, 2, 1, QStringLiteral("B"), QString(), QString()},
                {10, 0, 255, QString(), QString(), QString()}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixture.stage());
    }

    void newModelHoldsTheProjectNode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("single point") << 0 << QStringLiteral("工程");
        QTest::newRow("network") << 1 << QStringLiteral("工程(网络模式)");
    }

    void newModelHoldsTheProjectNode()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        auto project = openProject(250);
        // Has to come before the model is created: the constructor reads the mode to decide
        // whether the project node's text gets the network suffix.
        CConfig::instance()->m_uchMode = quint8(mode);
        TreeModel model(project.get());
        // Declared after the model, so it is destroyed first and never watches a model that is
        // gone. It checks the model after its change signals and reports a violation as a test
        // failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.project(), project.get());
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("工程管理"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("root"));
        QCOMPARE(dump(model), QStringList{QStringLiteral("0 %1/0/0").arg(text)});
    }

    void eventsBuildTheTree_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QList<TreeEventRow>>("events");
        QTest::addColumn<QStringList>("tree");

        // One list is sent to both series, to show what each of them drops. Loop 2 and the
        // broadcast panel are sent twice and may appear at most once. The network card goes to
        // controller 1 only.
        const QList<TreeEventRow> entries = {
            {4, 1, 1, QStringLiteral("回路"), QStringLiteral("A"), QString()},
            {4, 1, 2, QStringLiteral("回路"), QStringLiteral("A"), QString()},
            {4, 1, 2, QStringLiteral("回路"), QStringLiteral("A"), QString()},
            {3, 2, 1, QStringLiteral("手动盘(单色)"), QStringLiteral("B"), QString()},
            {7, 2, 1, QStringLiteral("广播盘"), QStringLiteral("B"), QString()},
            {7, 2, 1, QStringLiteral("广播盘"), QStringLiteral("B"), QString()},
            {6, 1, 1, QStringLiteral("直控盘"), QStringLiteral("A"), QString()},
            {8, 1, 1, QStringLiteral("网络节点"), QStringLiteral("A"), QString()}};

        // Series 250 has no branch of kind 7, so the broadcast panel vanishes, while the
        // direct-control panel finds its branch. The panel branch is called "总线控制盘" here, but its
        // entry keeps the prefix sent with the event. Branches carry the controller's number,
        // except the loop branch, which carries 0.
        QTest::newRow("KorSeries") << 250 << controllersAndZones() + entries
                                   << QStringList{QStringLiteral("0 工程/0/0"),
                                                  QStringLiteral("1 1-A/1/1"),
                                                  QStringLiteral("2 回路/4/0"),
                                                  QStringLiteral("3 回路1/4/1"),
                                                  QStringLiteral("3 回路2/4/2"),
                                                  QStringLiteral("2 火灾显示盘/23/1"),
                                                  QStringLiteral("2 总线控制盘/3/1"),
                                                  QStringLiteral("2 直控盘/6/1"),
                                                  QStringLiteral("3 直控盘1/6/1"),
                                                  QStringLiteral("2 网络节点/8/1"),
                                                  QStringLiteral("3 网络节点1/8/1"),
                                                  QStringLiteral("1 2-B/1/2"),
                                                  QStringLiteral("2 回路/4/0"),
                                                  QStringLiteral("2 火灾显示盘/23/2"),
                                                  QStringLiteral("2 总线控制盘/3/2"),
                                                  QStringLiteral("3 手动盘(单色)1/3/1"),
                                                  QStringLiteral("2 直控盘/6/2"),
                                                  QStringLiteral("1 分区/10/0")};
        // Here it is the other way round: the broadcast panel lands under the display branch, and
        // the direct-control panel has no branch to go to. In both series the network branch
        // exists only below controller 1, since it comes with the first card.
        QTest::newRow("Orvx series") << 240 << controllersAndZones() + entries
                                     << QStringList{QStringLiteral("0 工程/0/0"),
                                                    QStringLiteral("1 1-A/1/1"),
                                                    QStringLiteral("2 回路/4/0"),
                                                    QStringLiteral("3 回路1/4/1"),
                                                    QStringLiteral("3 回路2/4/2"),
                                                    QStringLiteral("2 手动盘/3/1"),
                                                    QStringLiteral("2 显示盘/7/1"),
                                                    QStringLiteral("2 网络节点/8/1"),
                                                    QStringLiteral("3 网络节点1/8/1"),
                                                    QStringLiteral("1 2-B/1/2"),
                                                    QStringLiteral("2 回路/4/0"),
                                                    QStringLiteral("2 手动盘/3/2"),
                                                    QStringLiteral("3 手动盘(单色)1/3/1"),
                                                    QStringLiteral("2 显示盘/7/2"),
                                                    QStringLiteral("3 广播盘1/7/1"),
                                                    QStringLiteral("1 分区/10/0")};
        // Controller 4 is known to the database, so its node appears, but no branch is put below
        // it, not even one for loops.
        QTest::newRow("repeater has no branches")
            << 250
            << QList<TreeEventRow>{{1, 4, 0, QStringLiteral("R"), QString(), QString()}}
            << QStringList{QStringLiteral("0 工程/0/0"), QStringLiteral("1 4-R/1/4")};
        // Controller 9 has no row in ControllerInfo and is not added, so its loop has nowhere to
        // go. The zones event carries 7 and not 255. Only the project node is left.
        QTest::newRow("unknown controller, zones without marker")
            << 250
            << QList<TreeEventRow>{{1, 9, 0, QStringLiteral("Z"), QString(), QString()},
                                   {10, 0, 7, QString(), QString(), QString()},
                                   {4, 9, 1, QStringLiteral("回路"), QStringLiteral("Z"), QString()}}
            << QStringList{QStringLiteral("0 工程/0/0")};
    }

    void eventsBuildTheTree()
    {
        QFETCH(int, projectType);
        QFETCH(QList<TreeEventRow>, events);
        QFETCH(QStringList, tree);
        auto project = openProject(projectType);
        TreeModel model(project.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        send(model, events);
        QCOMPARE(dump(model), tree);
    }

    // Entries of controller 3 'X' (row 0) under one branch after some events.
    void entryEvents_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<TreeEventRow>>("events");
        QTest::addColumn<QStringList>("entries");
        const QString x = QStringLiteral("X");
        const QString loop = QStringLiteral("回路");
        const QString hand = QStringLiteral("手动盘");
        const QString insert = QStringLiteral("insert");

        QTest::newRow("loops, duplicate ignored")
            << 4 << QList<TreeEventRow>{{4, 3, 1, loop, x, {}}, {4, 3, 2, loop, x, {}}, {4, 3, 2, loop, x, {}}}
            << QStringList{QStringLiteral("回路1"), QStringLiteral("回路2")};
        // Loop 3 arrives last; the insert mode places it between 2 and 4 and does not append it.
        QTest::newRow("loop inserted in order")
            << 4 << QList<TreeEventRow>{{4, 3, 1, loop, x, {}}, {4, 3, 2, loop, x, {}}, {4, 3, 4, loop, x, {}},
                                        {4, 3, 3, loop, x, insert}}
            << QStringList{QStringLiteral("回路1"), QStringLiteral("回路2"), QStringLiteral("回路3"),
                           QStringLiteral("回路4")};
        // The first panel here is 3, so the place of 5 has to be found by looking for number 4,
        // not by using the number as a row.
        QTest::newRow("panel inserted after its predecessor")
            << 3 << QList<TreeEventRow>{{3, 3, 3, hand, x, {}}, {3, 3, 4, hand, x, {}}, {3, 3, 5, hand, x, insert}}
            << QStringList{QStringLiteral("手动盘3"), QStringLiteral("手动盘4"), QStringLiteral("手动盘5")};
        // Panel 7 would belong after 6, which is not there, so it is dropped and not appended.
        QTest::newRow("panel without predecessor not inserted")
            << 3 << QList<TreeEventRow>{{3, 3, 3, hand, x, {}}, {3, 3, 4, hand, x, {}}, {3, 3, 7, hand, x, insert}}
            << QStringList{QStringLiteral("手动盘3"), QStringLiteral("手动盘4")};
        // The controller number 3 fits but the name "Y" does not match "X". Both have to agree, so
        // the branch stays empty.
        QTest::newRow("display panel of an unnamed controller")
            << 7 << QList<TreeEventRow>{{7, 3, 1, QStringLiteral("显示盘"), QStringLiteral("Y"), {}}}
            << QStringList();
        // The network-card branch comes with the first card; cards stay in number order.
        QTest::newRow("network cards")
            << 8 << QList<TreeEventRow>{{8, 3, 2, QStringLiteral("网络节点"), x, insert},
                                        {8, 3, 1, QStringLiteral("网络节点"), x, {}},
                                        {8, 3, 2, QStringLiteral("网络节点"), x, {}}}
            << QStringList{QStringLiteral("网络节点1"), QStringLiteral("网络节点2")};
    }

    void entryEvents()
    {
        QFETCH(int, kind);
        QFETCH(QList<TreeEventRow>, events);
        QFETCH(QStringList, entries);
        // Series 240 gives controller 3 the kind 3 and kind 7 branches that the rows above look
        // into.
        auto project = openProject(240);
        TreeModel model(project.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        send(model, {{1, 3, 0, x(), QString(), QString()}});
        send(model, events);
        // The branch is looked up by kind, controller number and controller name together, and
        // must exist even where no entry is expected. For network cards it is there only because a
        // card has been sent.
        const TreeItem *branch = model.findBranch(kind, 3, QStringLiteral("X"));
        QVERIFY(branch);
        QStringList texts;
        for (int row = 0; row < branch->childCount(); ++row) {
            const TreeItem *entry = branch->child(row);
            QCOMPARE(entry->data(1).toInt(), kind);
            // The displayed text has to end in the number stored in column 2, so an inserted entry
            // cannot be labelled with its row: the panel in row 0 of one case is "手动盘3".
            QVERIFY(entry->data(0).toString().endsWith(QString::number(entry->data(2).toInt())));
            texts << entry->data(0).toString();
        }
        QCOMPARE(texts, entries);
    }

    void markedControllerStillFound()
    {
        auto project = openProject(240);
        TreeModel model(project.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        send(model, {{1, 3, 0, x(), QString(), QString()}});
        const QModelIndex controller = model.index(0, 0, model.index(0, 0));
        // A "(*)" after the name must not break the lookup: an event for "X" still has to find the
        // node now shown as "3-X(*)" and put its loop there.
        QVERIFY(model.setData(controller, QStringLiteral("3-X(*)")));
        send(model, {{4, 3, 1, QStringLiteral("回路"), x(), QString()}});
        QCOMPARE(model.getItem(controller)->child(0)->child(0)->data(0).toString(), QStringLiteral("回路1"));
    }

    // The name in a controller's text is part of its lookup, so a rename must take effect at once.
    // After "3-Y" the old name finds no branch, and loop 2 sent under "Y" joins loop 1, which
    // makes 2 entries.
    void renamedControllerAnswersItsNewName()
    {
        auto project = openProject(240);
        TreeModel model(project.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        send(model, {{1, 3, 0, x(), QString(), QString()}, {4, 3, 1, QStringLiteral("回路"), x(), QString()}});
        const QModelIndex controller = model.index(0, 0, model.index(0, 0));
        model.modifyControllerItem(controller, QStringLiteral("3-Y"));
        send(model, {{4, 3, 2, QStringLiteral("回路"), x(), QString()}});
        QVERIFY(!model.findBranch(4, 3, x()));
        send(model, {{4, 3, 2, QStringLiteral("回路"), QStringLiteral("Y"), QString()}});
        QCOMPARE(model.getItem(controller)->child(0)->childCount(), 2);
        // Removes the whole loop branch. The lookup must then give null although controller 3
        // itself is still in the tree, so no pointer to a deleted item is handed out.
        model.delItem(model.index(0, 0, controller));
        QVERIFY(!model.findBranch(4, 3, QStringLiteral("Y")));
    }

    void insertModeControllerGoesBeforeAGreaterNumber()
    {
        auto project = openProject(250);
        TreeModel model(project.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        send(model, {{1, 3, 0, x(), QString(), QString()}});
        // Controller 2 is not yet in the database when it is announced.
        QVERIFY(run(QStringLiteral("delete from ControllerInfo where ControllerID = 2")));
        send(model, {{1, 2, 0, QStringLiteral("B"), QString(), QStringLiteral("insert")}});
        QStringList tree = dump(model);
        // Controller 2 goes in front of 3 by its number, not by order of arrival, and gets its
        // branches although the database does not know it yet.
        QCOMPARE(tree.mid(0, 3), (QStringList{QStringLiteral("0 工程/0/0"), QStringLiteral("1 2-B/1/2"),
                                             QStringLiteral("2 回路/4/0")}));
        QVERIFY(tree.contains(QStringLiteral("1 3-X/1/3")));
        // The tree shows the node, but the list of numbers leaves out 2 as long as ControllerInfo
        // has no row for it.
        QVERIFY(!model.controllerNumbers().contains(QStringLiteral("2")));
    }

    void modelOperations()
    {
        auto project = openProject(250);
        TreeModel model(project.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        send(model, controllersAndZones());
        send(model, {{4, 1, 1, QStringLiteral("回路"), QStringLiteral("A"), QString()}});
        const QModelIndex projectNode = model.index(0, 0);
        const QModelIndex controller = model.index(0, 0, projectNode);
        // Project node, controller 1, its loop branch at row 0, then the first entry.
        const QModelIndex loop = model.index(0, 0, model.index(0, 0, controller));
        const QIcon icon = model.data(projectNode, Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.isNull());
        for (const QModelIndex &index : {controller, loop})
            QCOMPARE(model.data(index, Qt::DecorationRole).value<QIcon>().cacheKey() != 0, true);
        QVERIFY(!model.data(model.index(0, 1), Qt::DecorationRole).isValid());

        // Writes through column 1 and reads the result in column 0: whichever column the index
        // names, the edit lands in the node's text. Only the default edit role is accepted, so the
        // same call with DisplayRole returns false.
        QVERIFY(model.setData(model.index(0, 1, projectNode), QStringLiteral("1-A2")));
        QCOMPARE(model.data(controller, Qt::DisplayRole).toString(), QStringLiteral("1-A2"));
        QVERIFY(!model.setData(controller, QStringLiteral("x"), Qt::DisplayRole));

        // Uses the new name "A2", which matches the renamed node, so the command 3 is the only
        // reason for the loop not to be added.
        CEvent other = treeEvent({4, 1, 2, QStringLiteral("回路"), QStringLiteral("A2"), QString()});
        other.m_nCommand = 3;
        model.receiveEvent(QVariant::fromValue(other));
        // A QVariant that holds an int and no CEvent must pass without effect.
        model.receiveEvent(QVariant(4));
        const int before = model.rowCount(controller);
        QCOMPARE(model.rowCount(model.index(0, 0, controller)), 1);
        // Deleting at an invalid index changes nothing; it must not be taken for the root and
        // empty the tree.
        model.delItem(QModelIndex());
        QCOMPARE(model.rowCount(controller), before);
        model.delItem(model.index(0, 0, controller));
        QCOMPARE(model.rowCount(controller), before - 1);
        QVERIFY(!model.findBranch(4, 1, QStringLiteral("A2")));
        // Of the 4 branches that come with a series 250 controller 3 are left, so row 5 is out of
        // range and the call has to report false.
        QVERIFY(!model.removeRows(5, 1, controller));
        QVERIFY(!model.index(99, 0, controller).isValid());
        // Views see two columns, 0 and 1. The number is a third value inside the item and cannot
        // be reached through a model index.
        QVERIFY(!model.index(0, 2, controller).isValid());
        // The zones node hangs directly below the project, in row 2 after both controllers, and is
        // found with 10 in both number arguments and no name.
        QCOMPARE(model.findBranch(10, 10, QString()), model.getItem(model.index(2, 0, projectNode)));
    }

    void itemEdges()
    {
        TreeItem root({QStringLiteral("a"), QStringLiteral("b")});
        // Inserts 2 children with 3 columns each at position 0. A child's width is given by the
        // call and does not follow the root's two columns.
        QVERIFY(root.insertChildren(0, 2, 3));
        TreeItem *child = root.child(1);
        QVERIFY(child->setData(2, 7));
        // Columns run from 0 to 2. Writing to 3 fails and leaves the item at three columns; it
        // does not grow to fit.
        QVERIFY(!child->setData(3, 8));
        QCOMPARE(child->columnCount(), 3);
        QCOMPARE(child->childNumber(), 1);
        QVERIFY(!root.child(-1));
        QVERIFY(!root.child(root.childCount()));
        // Position 3 lies beyond the 2 existing children, so nothing is inserted.
        QVERIFY(!root.insertChildren(3, 1, 3));
        // Rows 1 and 2 are asked for but only row 1 exists. The call is refused as a whole, which
        // is why the next one can still remove 2 children.
        QVERIFY(!root.removeChildren(1, 2));
        QVERIFY(root.removeChildren(0, 2));
        TreeItem empty({});
        // An item created without values still accepts a text in column 0, unlike the out-of-range
        // write above.
        QVERIFY(empty.setData(0, QStringLiteral("t")));
        QCOMPARE(empty.data(0).toString(), QStringLiteral("t"));
    }

private:
    static QString x() { return QStringLiteral("X"); }
};

QTEST_MAIN(TestTreeModel)
#include "tst_treemodel.moc"
