/*
 * Qt Test cases that drive a project tree widget with synthetic context-menu and drag events and
 * check the order of its nodes afterwards. Each test starts from a small project built in init and
 * taken down in cleanup, so no test relies on another. A drag payload goes through drop, which
 * sends it to the viewport, and the outcome is read back with node and childNames. The global
 * modified flag is a second witness of whether a move took place, and one test follows the new
 * order into the written project XML.
 */
#include "CDragPayload.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CZone.h"
#include "Folder.h"
#include "XMLProjectWriter.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QtTest>

namespace {

// Reads column 0 of the direct children only, top to bottom, so the zones of a folder do not show
// up in the list of its parent. The node must not be null.
QStringList childNames(const QTreeWidgetItem *node)
{
    QStringList names;
    for (int index = 0; index < node->childCount(); ++index)
        names.append(node->child(index)->text(0));
    return names;
}

} // namespace

class TestDesignerTree : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around every test function and also around every data row of
    // moves, so each row starts from the same order.
    void init();
    void cleanup();

    void rightClickReportsTheCurrentNode();
    void dragCarriesKindAndId();
    void moves_data();
    void moves();
    void reorderReachesTheLayoutFile();
    void sameNamesInTwoFoldersMoveTheDraggedZone();

private:
    // Drops the node of that kind and name on the upper or lower half of a target node.
    bool drop(QMimeData *data, QTreeWidgetItem *target, bool lowerHalf);
    QTreeWidgetItem *node(const QString &name) const;
    // The drag of the item of a named node, as the tree makes it.
    static QMimeData *dragOf(QTreeWidgetItem *node);

    CProjectWidget *m_pTree = nullptr;
    CProject *m_pProject = nullptr;
};

void TestDesignerTree::init()
{
    m_pTree = new CProjectWidget;
    m_pTree->resize(300, 400);
    m_pProject = new CProject(3);
    m_pProject->m_strName = "Site";
    CGlobal::instance()->m_listProjects = {m_pProject};
    auto *t1 = new CZone("T1");
    auto *t2 = new CZone("T2");
    auto *f = new Folder("F");
    auto *g = new Folder("G");
    auto *a = new CZone("A");
    auto *b = new CZone("B");
    auto *x = new CZone("X");
    f->m_listItems = {a, b};
    g->m_listItems = {x};
    // Positions under the project node: with zones T1 and T2, index 1 for F and 3 for G give T1,
    // F, T2, G.
    f->m_nTreeIndex = 1;
    g->m_nTreeIndex = 3;
    m_pProject->m_listItems = {t1, t2};
    // This list is flat: it also names the zones inside folders, while the project's m_listItems
    // has only the top-level ones.
    m_pProject->m_listZones = {t1, t2, a, b, x};
    m_pProject->m_listFolders = {f, g};
    m_pProject->m_pTreeWidget = m_pTree;
    m_pProject->makeTreeItem();
    m_pProject->buildTree();
    // A row inside a collapsed folder has no visible rectangle, so drop could not aim at it.
    m_pTree->expandAll();
    m_pTree->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pTree));
    // Clears whatever the setup left in the flag, so a true value later comes from the test
    // itself.
    CGlobal::instance()->m_bModified = false;
}

void TestDesignerTree::cleanup()
{
    // The global list lets go of the project before it is deleted, so it never holds a dangling
    // pointer.
    CGlobal::instance()->m_listProjects.clear();
    m_pProject->deleteItems();
    delete m_pProject;
    delete m_pTree;
}

QTreeWidgetItem *TestDesignerTree::node(const QString &name) const
{
    // Searches all levels. No match gives null, which moves relies on for its unknown node; a
    // repeated name gives just the first match.
    const QList<QTreeWidgetItem *> found = m_pTree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

bool TestDesignerTree::drop(QMimeData *data, QTreeWidgetItem *target, bool lowerHalf)
{
    // Takes over the payload, so callers must pass a heap object and not touch it after the call.
    QScopedPointer<QMimeData> owned(data);
    // Without a target the point stays far below the 400 pixel high widget, where no node lies.
    QPoint at(5, 1000);
    if (target) {
        const QRect area = m_pTree->visualItemRect(target);
        // Aims one pixel inside the edge of the row: a row spanning y 20 to 39 is hit at 21 or 38.
        at = QPoint(area.center().x(), lowerHalf ? area.bottom() - 1 : area.top() + 1);
    }
    // Enter, move and drop follow each other as in a real drag, all in viewport coordinates, which
    // visualItemRect also uses.
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_pTree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_pTree->viewport(), &move);
    QDropEvent event(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_pTree->viewport(), &event);
    return event.isAccepted();
}

void TestDesignerTree::rightClickReportsTheCurrentNode()
{
    QList<QTreeWidgetItem *> clicked;
    connect(m_pTree, &CProjectWidget::myContextMenuEvent,
            [&clicked](QTreeWidgetItem *item, QContextMenuEvent *) { clicked.append(item); });
    m_pTree->setCurrentItem(node("B"));
    // Below every node: the current node is reported, not the one under the mouse.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 390), m_pTree->viewport()->mapToGlobal(QPoint(5, 390)));
    QCoreApplication::sendEvent(m_pTree->viewport(), &event);
    QCOMPARE(clicked, QList<QTreeWidgetItem *>{node("B")});
}

QMimeData *TestDesignerTree::dragOf(QTreeWidgetItem *node)
{
    return CDragPayload::treeData(CItemView::fromTreeItem(node));
}

void TestDesignerTree::dragCarriesKindAndId()
{
    m_pTree->setCurrentItem(node("Site"));
    // The project node cannot be dragged, so it yields no payload.
    QVERIFY(!m_pTree->currentDragData());
    m_pTree->setCurrentItem(node("F"));
    QScopedPointer<QMimeData> data(m_pTree->currentDragData());
    int kind = 0;
    quint64 id = 0;
    QVERIFY(CDragPayload::readTree(data.data(), &kind, &id));
    QCOMPARE(kind, 2);
    QCOMPARE(id, CItemView::fromTreeItem(node("F"))->id());
}

void TestDesignerTree::moves_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("lowerHalf");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("within a folder, below") << "A" << "B" << true << "F" << QStringList{"B", "A"};
    QTest::newRow("within a folder, above") << "B" << "A" << false << "F" << QStringList{"B", "A"};
    // The zone lands beside the folder, after it, and not inside: T1, F, T2, G becomes F, T2, G,
    // T1.
    QTest::newRow("top-level zone onto a folder") << "T1" << "G" << true << "Site"
                                                  << QStringList{"F", "T2", "G", "T1"};
    QTest::newRow("zone of another folder") << "A" << "X" << true << "F" << QStringList{"A", "B"};
    QTest::newRow("zone onto its own folder") << "A" << "F" << true << "F" << QStringList{"A", "B"};
    QTest::newRow("below every node") << "A" << "" << true << "F" << QStringList{"A", "B"};
    // A zone that is no node of the tree (gone since the drag began).
    QTest::newRow("unknown node") << "gone" << "B" << true << "F" << QStringList{"A", "B"};
    QTest::newRow("project node") << "Site" << "T1" << true << "Site" << QStringList{"T1", "F", "T2", "G"};
}

void TestDesignerTree::moves()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, lowerHalf);
    QFETCH(QString, parent);
    QFETCH(QStringList, order);
    const QStringList before = childNames(node(parent));
    CZone gone("gone");
    // The local zone has no node in the tree, and it must live until drop returns because the
    // payload was made from it.
    QMimeData *data = node(dragged) ? dragOf(node(dragged)) : CDragPayload::treeData(&gone);
    const bool moved = drop(data, target.isEmpty() ? nullptr : node(target), lowerHalf);
    QCOMPARE(childNames(node(parent)), order);
    // A row whose expected order equals the starting one thereby also demands that the drop is
    // refused and the project stays unmodified.
    QCOMPARE(moved, order != before);
    QCOMPARE(CGlobal::instance()->m_bModified, moved);
}

void TestDesignerTree::reorderReachesTheLayoutFile()
{
    // Foreign data is left alone.
    auto *text = new QMimeData;
    text->setText("T1");
    QVERIFY(!drop(text, node("G"), true));

    QVERIFY(drop(dragOf(node("T1")), node("G"), true));
    QVERIFY(drop(dragOf(node("B")), node("A"), false));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XMLProjectWriter writer;
    writer.writeProject(&buffer);
    const QByteArray written = buffer.data();
    const QList<QByteArray> names = {"name=\"F\"", "name=\"B\"", "name=\"A\"", "name=\"T2\"", "name=\"G\"",
                                     "name=\"X\"", "name=\"T1\""};
    int position = 0;
    for (const QByteArray &name : names) {
        const int found = written.indexOf(name, position);
        // Each name must come after the previous one. A missing name gives -1, which fails the
        // same test.
        QVERIFY2(found > position, name.constData());
        position = found;
    }
}

void TestDesignerTree::sameNamesInTwoFoldersMoveTheDraggedZone()
{
    // Folder G gets a zone named like one of folder F: names repeat across
    // folders, only siblings' names differ.
    Folder *g = m_pProject->m_listFolders.at(1);
    auto *twin = new CZone("A");
    g->addItem(twin);
    m_pTree->expandAll();
    QCOMPARE(childNames(node("G")), (QStringList{"X", "A"}));

    // The payload is made from the zone itself, since node("A") could return the zone of folder F.
    QVERIFY(drop(CDragPayload::treeData(twin), node("X"), false));
    QCOMPARE(childNames(node("G")), (QStringList{"A", "X"}));
    // Comparing pointers shows that the very zone moved, which the names alone cannot tell.
    QCOMPARE(CItemView::fromTreeItem(node("G")->child(0)), twin);
    QCOMPARE(childNames(node("F")), (QStringList{"A", "B"}));
    QVERIFY(CGlobal::instance()->m_bModified);
}

QTEST_MAIN(TestDesignerTree)
#include "tst_designer_tree.moc"
