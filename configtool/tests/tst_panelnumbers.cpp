/*
 * Tests NumberDelegate, the cell editor with which a user picks how many panels of one kind a
 * controller has. CountTable puts the delegate into a one-row table, plays the pick and turns the
 * emitted signals into lines of text. Some tests compare that log; others connect the add and
 * remove events to a CManagerHandKey and compare the PanelInfo rows that remain. Configuration and
 * selected controller are shared by the whole run, so init resets them and empties the tables
 * before each test function and each data row.
 */
#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CManagerHandKey.h"
#include "CTemplateProjectFixture.h"
#include "NumberDelegate.h"

#include <QComboBox>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Serves both as the key of the CConfig entry that holds the limits and as the model name handed
// to the delegate. The two have to agree for the limits to apply.
const QString kModel = QStringLiteral("型号");

constexpr auto run = &CTemplateProjectFixture::run;

// A failing QVERIFY2 returns from this helper alone: the test is marked as failed, but its caller
// carries on.
void addPanel(int panelType, int number)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, ?, ?, '0')"));
    // Bound in the order of the placeholders, PanelNo before PanelType, which is the reverse of
    // the parameter order.
    query.addBindValue(number);
    query.addBindValue(panelType);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
}

// Sorted by number, so the result can be compared directly with a list such as {1, 2, 5}. A query
// that fails gives an empty list.
QList<int> panels(int panelType)
{
    QList<int> numbers;
    QSqlQuery query;
    query.prepare(QStringLiteral("select PanelNo from PanelInfo where ControllerID = 1 and PanelType = ? order by PanelNo"));
    query.addBindValue(panelType);
    if (query.exec()) {
        while (query.next())
            numbers << query.value(0).toInt();
    }
    return numbers;
}

// A controller's panel-group table as the controller view shows it: column 0
// the row kind, 1 the model name, 2 the label, 3 the count.
struct CountTable
{
    QStandardItemModel model{0, 4};
    QTableView view;
    // Declared after the view and so destroyed before it. A view that is the delegate's parent
    // then has nothing left to delete.
    std::unique_ptr<NumberDelegate> delegate;
    QStringList log;

    CountTable(QProject *project, int kind, int count)
    {
        model.appendRow({new QStandardItem(QString::number(kind)), new QStandardItem(kModel),
                         new QStandardItem(QStringLiteral("label")), new QStandardItem(QString::number(count))});
        view.setModel(&model);
        delegate = std::make_unique<NumberDelegate>(&view, kind, project);
        delegate->setItems(1, kModel, kind);
        // The view does not take ownership of a delegate set this way, so the unique_ptr above has
        // to keep it alive.
        view.setItemDelegateForColumn(3, delegate.get());
        QObject::connect(delegate.get(), &NumberDelegate::sendBranchType, [this](QVariant v) {
            // One line per event: command 2 reads as add and any other as remove, then a is the
            // first panel number, n how many panels, k the kind and c the controller. "add a3 n3"
            // thus covers panels 3, 4 and 5. The last field prints \1 when the third text is
            // exactly the character with code 1, and ? otherwise.
            const CEvent e = v.value<CEvent>();
            log << QStringLiteral("%1 a%2 n%3 k%4 key%5 c%6 %7 %8 %9")
                       .arg(e.m_nCommand == 2 ? "add" : "remove").arg(e.m_uchAddress).arg(e.m_nCount)
                       .arg(e.m_uchKind).arg(e.m_nIoKey).arg(e.m_uchControllerId)
                       .arg(e.m_strText1, e.m_strText2).arg(e.m_strText3 == QString(QChar(1)) ? "\\1" : "?");
        });
        QObject::connect(delegate.get(), &NumberDelegate::delTreeNode,
                         [this](int c, eumBranchType kind, int n, int i, int t) {
                             log << QStringLiteral("del %1 %2 %3 %4 %5").arg(c).arg(kind).arg(n).arg(i).arg(t);
                         });
        QObject::connect(delegate.get(), &NumberDelegate::sendrefresh, [this] { log << QStringLiteral("refresh"); });
    }

    QWidget *open()
    {
        // A double-click selects the cell it opens.
        view.selectionModel()->select(model.index(0, 3), QItemSelectionModel::ClearAndSelect);
        // edit() opens the editor whatever the edit triggers are, and indexWidget() returns the
        // editor that is open on the cell.
        view.edit(model.index(0, 3));
        return view.indexWidget(model.index(0, 3));
    }

    // Gives false when the cell opens no combo box or the count is not offered, so a test that
    // verifies the result checks both as well.
    bool pick(const QString &count)
    {
        auto *combo = qobject_cast<QComboBox *>(open());
        if (!combo || combo->findText(count) < 0)
            return false;
        // Changing the index in code does not emit textActivated, which Qt reserves for a choice
        // by the user, so the signal is emitted by hand afterwards.
        combo->setCurrentIndex(combo->findText(count));
        emit combo->textActivated(count);
        // The pick is applied once the editor has closed, from the event loop.
        QCoreApplication::processEvents();
        return true;
    }
};

} // namespace

class TestPanelNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void offeredCounts_data();
    void offeredCounts();
    void boardRowsGetALabel();
    void pickedCountBecomesRecords_data();
    void pickedCountBecomesRecords();
    void handKeyPanelsEndAtThePickedCount_data();
    void handKeyPanelsEndAtThePickedCount();
    void secondPickStartsFromThePanelsThatExist();
    void freeNumbers();

private:
    CTemplateProjectFixture m_fixture;
};

void TestPanelNumbers::initTestCase()
{
    QVERIFY(m_fixture.open());
}

// Qt Test calls this before each data row too, so no row sees the panels or limits of the one
// before.
void TestPanelNumbers::init()
{
    QVERIFY(run(QStringLiteral("delete from PanelInfo")));
    QVERIFY(run(QStringLiteral("delete from KeyInfo")));
    CGlobal::instance()->setSelectedControllerId(1);
    // With the map empty, the "unknown model" rows find no entry for the model.
    CConfig::instance()->m_mapControllerType.clear();
    // Family 240 is the starting point; tests that need 250 set it themselves.
    CConfig::instance()->m_nControllerType = 240;
}

// The limits come from offeredCounts: 3 for kind 2, 2 for kind 3 and 4 for kind 7. The lists run
// from 0 up to the limit, except that the display kind offers one more, so 4 gives 0 to 5.
void TestPanelNumbers::offeredCounts_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("counts");
    QTest::newRow("direct-control") << true << 2 << QStringList{"0", "1", "2", "3"};
    QTest::newRow("hand-key") << true << 3 << QStringList{"0", "1", "2"};
    QTest::newRow("display: one more than the limit") << true << 7 << QStringList{"0", "1", "2", "3", "4", "5"};
    QTest::newRow("network nodes") << true << 8 << QStringList{"0", "1"};
    // Without an entry the lists are those of a limit of 1, and the display kind again gets one
    // more, 0 to 2.
    QTest::newRow("unknown model direct-control") << false << 2 << QStringList{"0", "1"};
    QTest::newRow("unknown model hand-key") << false << 3 << QStringList{"0", "1"};
    QTest::newRow("unknown model display") << false << 7 << QStringList{"0", "1", "2"};
    // Such a kind still opens a combo box, but one without entries.
    QTest::newRow("kind without a list") << true << 9 << QStringList{};
}

void TestPanelNumbers::offeredCounts()
{
    QFETCH(bool, known);
    QFETCH(int, kind);
    QFETCH(QStringList, counts);
    if (known) {
        ControllerTypeInfo &info = CConfig::instance()->controllerTypeEntry(kModel);
        info.maxMulDevPanel = 3;
        info.maxHandKeyPanel = 2;
        info.maxDisplayPanel = 4;
    }
    CountTable table(m_fixture.project(), kind, 0);
    auto *combo = qobject_cast<QComboBox *>(table.open());
    QVERIFY(combo);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    QCOMPARE(offered, counts);
}

void TestPanelNumbers::boardRowsGetALabel()
{
    // Rows of these kinds open a plain label, so there is no count to pick, and opening it must
    // not send anything.
    for (int kind : {4, 5}) {
        CountTable table(m_fixture.project(), kind, 0);
        QVERIFY(qobject_cast<QLabel *>(table.open()));
        QVERIFY(table.log.isEmpty());
    }
}

// Existing holds the panel numbers in PanelInfo before the pick, count the entry picked, and log
// the exact order of signals expected.
void TestPanelNumbers::pickedCountBecomesRecords_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("log");
    const QString refresh = QStringLiteral("refresh");
    QTest::newRow("same count: only the refresh") << 240 << 3 << QList<int>{1, 2} << "2" << QStringList{refresh};
    // Going from 2 panels to 5 takes one add event: start at 3, count 3.
    QTest::newRow("raise without gaps") << 240 << 3 << QList<int>{1, 2} << "5"
        << QStringList{"add a3 n3 k3 key1 c1 手动盘 型号 \\1", refresh};
    // Kind 2 of the table row appears as k6 in the event, while the other kinds tested here keep
    // their number.
    QTest::newRow("raise from none") << 240 << 2 << QList<int>{} << "2"
        << QStringList{"add a1 n2 k6 key1 c1 直控盘 型号 \\1", refresh};
    // Panels 1, 2 and 5 raised to 6: the gaps 3 and 4 are filled, then 6.
    QTest::newRow("raise with gaps") << 240 << 7 << QList<int>{1, 2, 5} << "6"
        << QStringList{"add a3 n2 k7 key1 c1 显示盘 型号 \\1", "add a6 n1 k7 key1 c1 显示盘 型号 \\1", refresh};
    // Each panel that goes sends two signals, first the one for the tree node and then its remove
    // event. The tree signal carries the picked count and a position counted from 0, so panel 2
    // appears as 1.
    QTest::newRow("lower in ascending order") << 240 << 3 << QList<int>{1, 2, 3} << "1"
        << QStringList{"del 1 3 1 1 0", "remove a2 n1 k3 key1 c1 手动盘 型号 \\1",
                       "del 1 3 1 2 0", "remove a3 n1 k3 key1 c1 手动盘 型号 \\1", refresh};
    QTest::newRow("lower to none") << 240 << 8 << QList<int>{1} << "0"
        << QStringList{"del 1 8 0 0 0", "remove a1 n1 k8 key1 c1 网络节点 型号 \\1", refresh};
    // Panels 1, 2 and 5 lowered to 1: the panels that exist go, highest first
    // chosen, so panel 5 does not stay and no record names the absent 3.
    QTest::newRow("lower with gaps") << 240 << 3 << QList<int>{1, 2, 5} << "1"
        << QStringList{"del 1 3 1 1 0", "remove a2 n1 k3 key1 c1 手动盘 型号 \\1",
                       "del 1 3 1 4 0", "remove a5 n1 k3 key1 c1 手动盘 型号 \\1", refresh};
    // In family 250 the same kinds carry other panel names: kind 3 and, in the next row, kind 7
    // differ from their names in family 240.
    QTest::newRow("kor bus control panels") << 250 << 3 << QList<int>{1} << "2"
        << QStringList{"add a2 n1 k3 key1 c1 总线控制盘 型号 \\1", refresh};
    QTest::newRow("kor broadcast panels") << 250 << 7 << QList<int>{} << "1"
        << QStringList{"add a1 n1 k7 key1 c1 广播盘 型号 \\1", refresh};
}

void TestPanelNumbers::pickedCountBecomesRecords()
{
    QFETCH(int, family);
    QFETCH(int, kind);
    QFETCH(QList<int>, existing);
    QFETCH(QString, count);
    QFETCH(QStringList, log);
    CConfig::instance()->m_nControllerType = family;
    ControllerTypeInfo &info = CConfig::instance()->controllerTypeEntry(kModel);
    // High enough for the counts picked in these rows, up to 6, to be offered; pick would fail on
    // a count that is not in the list.
    info.maxMulDevPanel = info.maxHandKeyPanel = info.maxDisplayPanel = 8;
    // The PanelType stored in the database depends on kind and family together, so the rows are
    // inserted through the delegate's own mapping.
    const int panelType = NumberDelegate::panelType(kind, family);
    for (int number : existing)
        addPanel(panelType, number);
    // Another group's panels with the same numbers count for nothing here.
    addPanel(panelType == 12 ? 11 : 12, 3);
    // Called after the inserts, so that the counts it reads include them; the returned value is
    // not needed.
    CGlobal::instance()->panelCounts(1);
    CountTable table(m_fixture.project(), kind, existing.size());
    QVERIFY(table.pick(count));
    QCOMPARE(table.log, log);
    QCOMPARE(table.model.index(0, 3).data().toString(), count);
    // The delegate reads PanelInfo and writes nothing to it.
    QCOMPARE(panels(panelType), existing);
}

void TestPanelNumbers::handKeyPanelsEndAtThePickedCount_data()
{
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("raise") << QList<int>{1} << "3" << QList<int>{1, 2, 3};
    QTest::newRow("raise with gaps") << QList<int>{1, 2, 5} << "6" << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("lower") << QList<int>{1, 2, 3} << "1" << QList<int>{1};
    QTest::newRow("lower with gaps") << QList<int>{1, 2, 5} << "1" << QList<int>{1};
    // The count is a number of panels, not a highest panel number: two of 1, 5 and 6 stay, and
    // those are 1 and 5.
    QTest::newRow("lower with a gap below") << QList<int>{1, 5, 6} << "2" << QList<int>{1, 5};
}

void TestPanelNumbers::handKeyPanelsEndAtThePickedCount()
{
    QFETCH(QList<int>, existing);
    QFETCH(QString, count);
    QFETCH(QList<int>, after);
    CConfig::instance()->controllerTypeEntry(kModel).maxHandKeyPanel = 8;
    for (int number : existing)
        addPanel(3, number);
    CGlobal::instance()->panelCounts(1);
    // Declared before the table, so it outlives the delegate that is connected to it.
    CManagerHandKey manager(1);
    CountTable table(m_fixture.project(), 3, existing.size());
    QObject::connect(table.delegate.get(), &NumberDelegate::sendBranchType, &manager, &CManager::receiveEvent);
    QVERIFY(table.pick(count));
    QCOMPARE(panels(3), after);
    // The count kept by CGlobal has to agree with the rows in the database after the manager has
    // handled the events.
    QCOMPARE(CGlobal::instance()->panelCount(3), after.size());
}

// One delegate handles both picks. The second, from 4 to 2, has to start from the four panels
// stored by then; starting from the single panel present at construction, it would add a panel
// instead of removing two.
void TestPanelNumbers::secondPickStartsFromThePanelsThatExist()
{
    CConfig::instance()->controllerTypeEntry(kModel).maxHandKeyPanel = 8;
    addPanel(3, 1);
    CGlobal::instance()->panelCounts(1);
    CManagerHandKey manager(1);
    CountTable table(m_fixture.project(), 3, 1);
    QObject::connect(table.delegate.get(), &NumberDelegate::sendBranchType, &manager, &CManager::receiveEvent);
    QVERIFY(table.pick(QStringLiteral("4")));
    QVERIFY(table.pick(QStringLiteral("2")));
    QCOMPARE(panels(3), (QList<int>{1, 2}));
}

// Number 3 is taken under type 4 only, so in family 240 it is free for kind 3. After the switch to
// 250 the same delegate reports it as taken, which shows that the family is looked up at the time
// of the call.
void TestPanelNumbers::freeNumbers()
{
    addPanel(3, 2);
    addPanel(4, 3);
    CountTable table(m_fixture.project(), 3, 1);
    QVERIFY(table.delegate->isNumberFree(3, 1));
    QVERIFY(!table.delegate->isNumberFree(3, 2));
    QVERIFY(table.delegate->isNumberFree(3, 3));
    CConfig::instance()->m_nControllerType = 250;
    QVERIFY(!table.delegate->isNumberFree(3, 3));
}

QTEST_MAIN(TestPanelNumbers)
#include "tst_panelnumbers.moc"
