/*
 * Checks what happens when the user picks another kind of card for a slot of a controller.
 * fillSlots writes PanelInfo rows, SlotView puts a LoopTypeDelegate on a small table, and pick
 * chooses an entry in its combo box; the tests then compare the database rows, the signals sent
 * and the project's slot table. Row r of the view stands for loops 2r+1 and 2r+2. CConfig and
 * CGlobal supply the controller family, sub-type and selected controller, so these must be set
 * before an editor is opened.
 */
#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CTemplateProjectFixture.h"
#include "LoopTypeDelegate.h"

#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Lets the tests write run(sql). This works as an ordinary call because the fixture's run is a
// static member.
constexpr auto run = &CTemplateProjectFixture::run;

// "type/name" of the controller's PanelInfo row of the loop; a name never
// written reads "<null>".
QString panelRow(int loop)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select panelType, panelName from PanelInfo where ControllerId = 1 and panelno = ?"));
    query.addBindValue(loop);
    if (!query.exec() || !query.next())
        return QStringLiteral("none");
    // Tells a NULL name from an empty one: an empty name reads "106/", a NULL one "106/<null>". A
    // loop without a row reads "none".
    const QString name = query.value(1).isNull() ? QStringLiteral("<null>") : query.value(1).toString();
    return query.value(0).toString() + QLatin1Char('/') + name;
}

// The slot table a view shows: column 1 the position label, column 2 the kind.
struct SlotView
{
    QStandardItemModel model{0, 3};
    QTableView view;
    // The view does not own a delegate set for a column. Declared after the view, this one is
    // destroyed before it.
    std::unique_ptr<LoopTypeDelegate> delegate;
    // Entries from all three signals go into one list, so a comparison also checks the order
    // between different signals.
    QStringList log;

    // kinds may be shorter than labels: value(row) then gives an empty text instead of reading out
    // of range.
    SlotView(QProject *project, const QStringList &labels, const QStringList &kinds)
    {
        for (int row = 0; row < labels.size(); ++row)
            model.appendRow({new QStandardItem(QStringLiteral("4")), new QStandardItem(labels.at(row)),
                             new QStandardItem(kinds.value(row))});
        view.setModel(&model);
        delegate = std::make_unique<LoopTypeDelegate>(&view, 4, project);
        view.setItemDelegateForColumn(2, delegate.get());
        // Command 2 is logged as "add" and other commands as "remove". An expected text such as
        // "remove k4 a4 key0   0" has three spaces because both of its texts are empty; they must
        // be kept when such a row is edited.
        QObject::connect(delegate.get(), &LoopTypeDelegate::sendBranchType, [this](QVariant v) {
            const CEvent e = v.value<CEvent>();
            log << QStringLiteral("%1 k%2 a%3 key%4 %5 %6 %7")
                       .arg(e.m_nCommand == 2 ? "add" : "remove").arg(e.m_uchKind).arg(e.m_uchAddress)
                       .arg(e.m_nIoKey).arg(e.m_strText1, e.m_strText3).arg(e.m_nTotal);
        });
        QObject::connect(delegate.get(), &LoopTypeDelegate::delTreeNode,
                         [this](int c, eumBranchType kind, int i, int n, int t) {
                             log << QStringLiteral("del %1 %2 %3 %4 %5").arg(c).arg(kind).arg(i).arg(n).arg(t);
                         });
        QObject::connect(delegate.get(), &LoopTypeDelegate::sendrefresh, [this] { log << QStringLiteral("refresh"); });
    }

    // Opens the editor and reads its entries. If no combo box opens, the list is empty, which is
    // also what a model without choices is expected to give.
    QStringList offered(int row)
    {
        const QModelIndex index = model.index(row, 2);
        view.edit(index);
        auto *combo = qobject_cast<QComboBox *>(view.indexWidget(index));
        QStringList texts;
        for (int i = 0; combo && i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // Returns false when no combo box opens or the kind is not offered, so a test can tell a
    // refused pick from one that changed nothing.
    bool pick(int row, const QString &kind)
    {
        const QModelIndex index = model.index(row, 2);
        view.edit(index);
        auto *combo = qobject_cast<QComboBox *>(view.indexWidget(index));
        if (!combo || combo->findText(kind) < 0)
            return false;
        combo->setCurrentIndex(combo->findText(kind));
        // Qt sends textActivated only when a user chooses an entry, not on setCurrentIndex, so the
        // signal is sent by hand here.
        emit combo->textActivated(kind);
        // The pick is applied once the editor has closed, from the event loop.
        QCoreApplication::processEvents();
        return true;
    }
};

} // namespace

class TestLoopType : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void offeredKinds_data();
    void offeredKinds();
    void networkCardOfSlot_data();
    void networkCardOfSlot();
    void slotKindChange_data();
    void slotKindChange();
    void sameKindChangesNothing();
    void onlyTheEditedSlotChanges();
    void slotWithoutTableChangesNothing();
    void networkSlotWithoutRowsGetsThem();

private:
    // Loops 1..18 of controller 1 start as empty slots; rows "loop:type/name" override.
    void fillSlots(const QStringList &rows);

    CTemplateProjectFixture m_fixture;
};

void TestLoopType::initTestCase()
{
    QVERIFY(m_fixture.open());
}

// Resets what the tests share: the rows, the selected controller, which
// slotWithoutTableChangesNothing moves to 7, and the sub-types kept in the map. The controller
// family is not reset, so each test has to set it. The name '型号' is the key under which the tests
// set the sub-type.
void TestLoopType::init()
{
    QVERIFY(run(QStringLiteral("delete from PanelInfo")));
    QVERIFY(run(QStringLiteral("delete from ControllerInfo")));
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) values (1, '型号', 'K')")));
    CGlobal::instance()->setSelectedControllerId(1);
    CConfig::instance()->m_mapControllerType.clear();
}

// A row "3:6/0" gives loop 3 the type 6 and the name 0; "1:106/" gives loop 1 an empty name. Loops
// not listed get "6/99", the form in which an empty slot is stored.
void TestLoopType::fillSlots(const QStringList &rows)
{
    QMap<int, QString> byLoop;
    for (int loop = 1; loop <= 18; ++loop)
        byLoop.insert(loop, QStringLiteral("6/99"));
    for (const QString &row : rows)
        byLoop.insert(row.section(QLatin1Char(':'), 0, 0).toInt(), row.section(QLatin1Char(':'), 1));
    for (auto it = byLoop.cbegin(); it != byLoop.cend(); ++it) {
        QSqlQuery query;
        query.prepare(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, ?, ?, ?)"));
        query.addBindValue(it.key());
        query.addBindValue(it.value().section(QLatin1Char('/'), 0, 0).toInt());
        query.addBindValue(it.value().section(QLatin1Char('/'), 1));
        QVERIFY(query.exec());
    }
    // The result is dropped: the call is made for its effect on the project, so it must come after
    // the inserts.
    m_fixture.project()->panelList(1);
}

// The choices depend on family, sub-type and label together: L1/L2 offers a double loop in family
// 240 but a loop card in 250, and a network card is offered on some labels only.
void TestLoopType::offeredKinds_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("subType");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("kinds");
    QTest::newRow("orvx S1") << 240 << 0 << "S1" << QStringList{"单回路", "联网卡", "NONE"};
    QTest::newRow("orvx S2") << 240 << 0 << "S2" << QStringList{"单回路", "联网卡", "NONE"};
    QTest::newRow("orvx L5/L6") << 240 << 0 << "L5/L6" << QStringList{"双回路", "单回路", "联网卡", "NONE"};
    QTest::newRow("orvx L1/L2") << 240 << 0 << "L1/L2" << QStringList{"双回路", "单回路", "NONE"};
    QTest::newRow("kor L1/L2") << 250 << 0 << "L1/L2" << QStringList{"回路卡", "NONE"};
    QTest::newRow("kor C1/C2") << 250 << 1 << "C1/C2" << QStringList{"联网卡", "NONE"};
    QTest::newRow("kor C3/C4") << 250 << 0 << "C3/C4" << QStringList{"联网卡", "NONE"};
    QTest::newRow("kor large model's L9/L10") << 250 << 0 << "L9/L10" << QStringList{"回路卡", "联网卡", "NONE"};
    QTest::newRow("kor small model's L7/L8") << 250 << 1 << "L7/L8" << QStringList{"回路卡", "NONE"};
    QTest::newRow("kor other sub-type") << 250 << 2 << "L1/L2" << QStringList{};
}

void TestLoopType::offeredKinds()
{
    QFETCH(int, family);
    QFETCH(int, subType);
    QFETCH(QString, label);
    QFETCH(QStringList, kinds);
    CConfig::instance()->m_nControllerType = family;
    // init has emptied the map, so writing through the returned reference is what gives this model
    // its sub-type.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("型号")).korSeriesType = subType;
    // The model name comes from the open project's controller; without it the
    // default entry stands in.
    CConfig::instance()->controllerTypeEntry(QString()).korSeriesType = subType;
    SlotView slotView(m_fixture.project(), {label}, {QString()});
    QCOMPARE(slotView.offered(0), kinds);
}

void TestLoopType::networkCardOfSlot_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("subType");
    QTest::addColumn<QList<int>>("numbers");
    // Numbers of slots 1 to 11.
    QTest::newRow("orvx") << 240 << 0 << QList<int>{0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0};
    QTest::newRow("kor sub-type 1") << 250 << 1 << QList<int>{0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0};
    QTest::newRow("kor sub-type 0") << 250 << 0 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0};
    QTest::newRow("kor sub-type 2") << 250 << 2 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

void TestLoopType::networkCardOfSlot()
{
    QFETCH(int, family);
    QFETCH(int, subType);
    QFETCH(QList<int>, numbers);
    CConfig::instance()->m_nControllerType = family;
    CConfig::instance()->controllerTypeEntry(QStringLiteral("型号")).korSeriesType = subType;
    QList<int> found;
    for (int slot = 1; slot <= 11; ++slot)
        found << CGlobal::instance()->networkCardOfSlot(slot, QStringLiteral("型号"));
    QCOMPARE(found, numbers);
}

// slotRow counts from 0. panelRows holds "type/name" for the slot's two loops, and board holds
// "kind:number" for the same two in the slot table. There an empty loop has kind 99, and a network
// card has kind 7 with its card number in place of the loop number.
void TestLoopType::slotKindChange_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("slotRow");
    QTest::addColumn<QString>("oldKind");
    QTest::addColumn<QString>("newKind");
    QTest::addColumn<QStringList>("panelRows");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("board");

    // Row 1 covers loops 3 and 4. The first loop stays and only changes its type to 106, so loop 4
    // alone is reported as removed.
    QTest::newRow("double slot 2 becomes single")
        << 240 << QStringList{"3:6/0", "4:6/0"} << 1 << "双回路" << "单回路"
        << QStringList{"106/", "6/99"}
        << QStringList{"remove k4 a4 key0   0", "del 1 4 4 4 0", "refresh"} << "106:3 99:4";
    QTest::newRow("empty slot 3 becomes double")
        << 240 << QStringList{} << 2 << "NONE" << "双回路"
        << QStringList{"6/1", "6/0"}
        << QStringList{"add k4 a5 key1 回路 insert 6", "add k4 a6 key1 回路 insert 6", "refresh"} << "6:5 6:6";
    // Row 3 covers loops 7 and 8. The first row stores the card as 77/2, 2 being the card number
    // of slot 4, and the second loop stays empty.
    QTest::newRow("empty orvx slot 4 becomes network card")
        << 240 << QStringList{} << 3 << "NONE" << "联网卡"
        << QStringList{"77/2", "6/99"}
        << QStringList{"add k8 a2 key1 网络节点 insert 77", "refresh"} << "7:2 99:8";
    // The loop is taken away completely before the card is added, so no receiver sees both in one
    // slot.
    QTest::newRow("single becomes network card")
        << 240 << QStringList{"5:106/"} << 2 << "单回路" << "联网卡"
        << QStringList{"77/1", "6/99"}
        << QStringList{"remove k4 a5 key0   0", "del 1 4 5 5 0", "add k8 a1 key1 网络节点 insert 77", "refresh"}
        << "7:1 99:6";
    // The delTreeNode arguments differ by family: here 17 1 0, with the first loop and then the
    // card number, but 5 0 2 for the family 240 card in the next row.
    QTest::newRow("kor network card becomes none")
        << 250 << QStringList{"17:7/1"} << 8 << "联网卡" << "NONE"
        << QStringList{"6/99", "6/99"}
        << QStringList{"remove k8 a1 key0   0", "del 1 8 17 1 0", "refresh"} << "99:17 99:18";
    QTest::newRow("orvx network card becomes none")
        << 240 << QStringList{"5:77/1"} << 2 << "联网卡" << "NONE"
        << QStringList{"6/99", "6/99"}
        << QStringList{"remove k8 a1 key0   0", "del 1 8 5 0 2", "refresh"} << "99:5 99:6";
    // Here delTreeNode comes before the remove event, the reverse of the other changes that remove
    // loops. The order is part of what is compared.
    QTest::newRow("single becomes none")
        << 240 << QStringList{"1:106/"} << 0 << "单回路" << "NONE"
        << QStringList{"6/99", "6/99"}
        << QStringList{"del 1 4 1 1 0", "remove k4 a1 key0   0", "refresh"} << "99:1 99:2";
    // The remove events go up, loop 1 then 2, but the tree nodes are deleted from the higher loop
    // down.
    QTest::newRow("double becomes none")
        << 240 << QStringList{"1:6/0", "2:6/0"} << 0 << "双回路" << "NONE"
        << QStringList{"6/99", "6/99"}
        << QStringList{"remove k4 a1 key0   0", "remove k4 a2 key0   0", "del 1 4 2 2 0", "del 1 4 1 1 0", "refresh"}
        << "99:1 99:2";
    // Loop 1 stays with its empty name and is not announced again; only loop 2 is added.
    QTest::newRow("single becomes double")
        << 240 << QStringList{"1:106/"} << 0 << "单回路" << "双回路"
        << QStringList{"6/", "6/0"}
        << QStringList{"add k4 a2 key1 回路 insert 6", "refresh"} << "6:1 6:2";
    QTest::newRow("orvx network card becomes single")
        << 240 << QStringList{"5:77/1"} << 2 << "联网卡" << "单回路"
        << QStringList{"106/0", "6/99"}
        << QStringList{"remove k8 a1 key0   0", "del 1 8 5 0 2", "add k4 a5 key1 回路 insert 106", "refresh"}
        << "106:5 99:6";
    QTest::newRow("orvx network card becomes double")
        << 240 << QStringList{"5:77/1"} << 2 << "联网卡" << "双回路"
        << QStringList{"6/0", "6/0"}
        << QStringList{"remove k8 a1 key0   0", "del 1 8 5 0 2", "add k4 a5 key1 回路 insert 6",
                       "add k4 a6 key1 回路 insert 6", "refresh"}
        << "6:5 6:6";
    QTest::newRow("double becomes network card")
        << 240 << QStringList{"5:6/0", "6:6/0"} << 2 << "双回路" << "联网卡"
        << QStringList{"77/1", "6/99"}
        << QStringList{"remove k4 a5 key0   0", "remove k4 a6 key0   0", "del 1 4 6 6 0", "del 1 4 5 5 0",
                       "add k8 a1 key1 网络节点 insert 77", "refresh"}
        << "7:1 99:6";
    QTest::newRow("empty becomes single")
        << 240 << QStringList{} << 0 << "NONE" << "单回路"
        << QStringList{"106/0", "6/99"}
        << QStringList{"add k4 a1 key1 回路 insert 106", "refresh"} << "106:1 99:2";
    // Family 250 stores a network card as type 7 where 240 uses 77, yet both read as kind 7 in the
    // slot table.
    QTest::newRow("kor empty slot becomes network card")
        << 250 << QStringList{} << 8 << "NONE" << "联网卡"
        << QStringList{"7/1", "6/99"}
        << QStringList{"add k8 a1 key1 网络节点 insert 7", "refresh"} << "7:1 99:18";
    QTest::newRow("kor loop card becomes none")
        << 250 << QStringList{"3:6/1", "4:6/0"} << 1 << "回路卡" << "NONE"
        << QStringList{"6/99", "6/99"}
        << QStringList{"remove k4 a3 key0   0", "remove k4 a4 key0   0", "del 1 4 4 4 0", "del 1 4 3 3 0", "refresh"}
        << "99:3 99:4";
    QTest::newRow("kor empty slot becomes loop card")
        << 250 << QStringList{} << 0 << "NONE" << "回路卡"
        << QStringList{"6/1", "6/0"}
        << QStringList{"add k4 a1 key1 回路 insert 6", "add k4 a2 key1 回路 insert 6", "refresh"} << "6:1 6:2";
}

// Runs one change from stored rows to result. The rows must be in place before the view is built,
// and the view gets the old kind as text because its model is not filled from the database.
void TestLoopType::slotKindChange()
{
    QFETCH(int, family);
    QFETCH(QStringList, rows);
    QFETCH(int, slotRow);
    QFETCH(QString, oldKind);
    QFETCH(QString, newKind);
    QFETCH(QStringList, panelRows);
    QFETCH(QStringList, log);
    QFETCH(QString, board);
    CConfig::instance()->m_nControllerType = family;
    fillSlots(rows);
    // The position in the list decides the loops, not the label: S1 is row 3 and so loops 7 and 8,
    // and C1/C2 is row 8 and so loops 17 and 18, the last that fillSlots writes.
    const QStringList labels = family == 240
        ? QStringList{"L1/L2", "L3/L4", "L5/L6", "S1", "S2", "L7/L8"}
        : QStringList{"L1/L2", "L3/L4", "L5/L6", "L7/L8", "L9/L10", "L11/L12", "L13/L14", "L15/L16", "C1/C2"};
    QStringList kinds;
    for (int row = 0; row < labels.size(); ++row)
        kinds << (row == slotRow ? oldKind : QStringLiteral("NONE"));
    SlotView slotView(m_fixture.project(), labels, kinds);
    QVERIFY(slotView.pick(slotRow, newKind));
    const int a = 2 * slotRow + 1;
    QCOMPARE((QStringList{panelRow(a), panelRow(a + 1)}), panelRows);
    QCOMPARE(slotView.log, log);
    // Read without another panelList call from the test, so the change itself must have brought
    // the slot table up to date.
    const QMap<int, SlotEntry> table = m_fixture.project()->slotTable(1);
    QCOMPARE(QStringLiteral("%1:%2 %3:%4").arg(table.value(a).m_uchKind).arg(table.value(a).m_uchNumber)
                 .arg(table.value(a + 1).m_uchKind).arg(table.value(a + 1).m_uchNumber),
             board);
}

// Not even a refresh is sent. The name shows that the row was not written again: an empty slot
// turned into a single loop gets 106/0, while here the empty name remains.
void TestLoopType::sameKindChangesNothing()
{
    CConfig::instance()->m_nControllerType = 240;
    fillSlots({"1:106/"});
    SlotView slotView(m_fixture.project(), {"L1/L2"}, {"单回路"});
    QVERIFY(slotView.pick(0, QStringLiteral("单回路")));
    QVERIFY(slotView.log.isEmpty());
    QCOMPARE(panelRow(1), QStringLiteral("106/"));
}

void TestLoopType::onlyTheEditedSlotChanges()
{
    CConfig::instance()->m_nControllerType = 240;
    fillSlots({});
    SlotView slotView(m_fixture.project(), {"L1/L2", "L3/L4", "L5/L6"}, {"NONE", "NONE", "NONE"});
    const QItemSelection all(slotView.model.index(0, 2), slotView.model.index(2, 2));
    // All three rows are selected while only row 1 is edited, so a delegate that applied the pick
    // to the selection would change rows 0 and 2 as well.
    slotView.view.selectionModel()->select(all, QItemSelectionModel::Select);
    QVERIFY(slotView.pick(1, QStringLiteral("单回路")));
    // The other selected slots keep the kind they have in the database.
    QCOMPARE((QStringList{slotView.model.index(0, 2).data().toString(), slotView.model.index(1, 2).data().toString(),
                          slotView.model.index(2, 2).data().toString()}),
             (QStringList{"NONE", "单回路", "NONE"}));
    // Loops 1, 3 and 5 are the first loops of the three slots.
    QCOMPARE((QStringList{panelRow(1), panelRow(3), panelRow(5)}), (QStringList{"6/99", "106/0", "6/99"}));
}

void TestLoopType::slotWithoutTableChangesNothing()
{
    CConfig::instance()->m_nControllerType = 240;
    fillSlots({});
    // Controller 7 has no rows, so there is no slot to change. The pick still ends with a refresh,
    // and controller 1 must keep its own loop 1. init selects controller 1 again for the next
    // test.
    CGlobal::instance()->setSelectedControllerId(7);
    SlotView slotView(m_fixture.project(), {"L1/L2"}, {"NONE"});
    QVERIFY(slotView.pick(0, QStringLiteral("单回路")));
    QCOMPARE(slotView.log, QStringList{"refresh"});
    QCOMPARE(panelRow(1), QStringLiteral("6/99"));
}

// The test defined below still runs, because Qt finds it through its declaration among the private
// slots and not by its place in the source.
QTEST_MAIN(TestLoopType)
// A controller made before its model's network slots were offered has no
// rows for them: choosing a network card makes them and adds the card.
void TestLoopType::networkSlotWithoutRowsGetsThem()
{
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->controllerTypeEntry(QStringLiteral("型号")).korSeriesType = 1;
    CConfig::instance()->controllerTypeEntry(QString()).korSeriesType = 1;
    // Loops 1 to 8 fill the first four rows of the view. The network slots in rows 4 and 5 stand
    // for loops 9 to 12 and have no rows yet, so fillSlots, which writes 18, cannot be used.
    for (int loop = 1; loop <= 8; ++loop)
        QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                                   "(1, %1, 6, '99')").arg(loop)));
    m_fixture.project()->panelList(1);
    SlotView slotView(m_fixture.project(), {"L1/L2", "L3/L4", "L5/L6", "L7/L8", "C1/C2", "C3/C4"},
                      {"NONE", "NONE", "NONE", "NONE", QString(), QString()});
    // Row 4 is slot 5, which carries card 1 for sub-type 1. The pick must create loop 9 as 7/1 and
    // its partner loop 10 as the empty 6/99.
    QVERIFY(slotView.pick(4, QStringLiteral("联网卡")));
    QCOMPARE((QStringList{panelRow(9), panelRow(10)}), (QStringList{"7/1", "6/99"}));
    // The log is that of an ordinary added card: creating the missing rows sends no signal of its
    // own.
    QCOMPARE(slotView.log, (QStringList{"add k8 a1 key1 网络节点 insert 7", "refresh"}));
    QCOMPARE(int(m_fixture.project()->slotTable(1).value(9).m_uchKind), int(SlotEntry::NetworkCard));
}

#include "tst_looptype.moc"
