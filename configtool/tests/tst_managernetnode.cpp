/*
 * Runs the network node manager against a project database and checks three views of the same
 * data: the rows stored in DeviceInfo and PanelInfo, the cells of the grid on show, and the
 * messages exchanged with a fake controller over UDP. A test usually adds a card, selects it with
 * getModel, then feeds edits or events in through receiveUpdate or receiveEvent. Edits reach the
 * database only after three quiet save ticks or an explicit DataSubmit, so tests drive one of
 * these before reading rows back. The configuration singletons and the database are shared by the
 * tests, and init puts the values they depend on back before every run.
 */
#include "CManagerNetNode.h"
#include "CRecordingMessageSink.h"
#include "ManagerTestEvents.h"
#include "ManagerUdpLink.h"
#include "ZoneTestProject.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QSignalSpy>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QtTest>

namespace {

using P = ZoneTestProject;

// Reads display text from the grid of the card selected last, so getModel must have run first.
// Rows count from zero while nodes count from one: node 5 is row 4.
QString cell(const CManagerNetNode &manager, int row, int column)
{
    return manager.gridModel()->index(row, column).data().toString();
}

// The defaults give a request the manager accepts. Passing another kind, or 0 as ioKey, builds one
// that it has to ignore.
CEvent addCards(int controller, int first, int count, int kind = BranchNetNode, int ioKey = 1)
{
    return addItemsEvent(kind, controller, first, count, ioKey);
}

// The packed text is zone, local number and device type run together: 00001203012 splits into
// 000012, 03 and 012, which are stored as 000012, 3 and 12. Scope 0 updates the grid as well as
// the database, scope 1 the database alone.
CEvent uploadedNode(int card, int node, const QString &packed, const QString &description, int registered,
                    int scope = 0)
{
    CEvent event;
    event.m_nCommand = 9;
    event.m_uchKind = BranchNetNode;
    event.m_uchControllerId = 1;
    event.m_uchAddress = static_cast<quint8>(card);
    event.m_uchFirst = static_cast<quint8>(node);
    event.m_strText3 = packed;
    event.m_strText2 = description;
    event.m_uchExtra1 = static_cast<quint8>(registered);
    event.m_nNumber1 = scope;
    return event;
}

// Joins the stored fields of one node of controller 1 into a single string, so that a whole row
// can be compared at once. In SQLite, joining with null gives null, hence the ifnull around the
// description and isonline; an untouched node reads 000000,0,7,40,, with both of them empty.
QString nodeRow(int card, int node)
{
    return P::text(QStringLiteral("select ZoneNo || ',' || ZoneLocalNo || ',' || DeviceType || ',' || DevProperty "
                                  "|| ',' || ifnull(Description, '') || ',' || ifnull(isonline, '') from DeviceInfo "
                                  "where ControllerId = 1 and type = 4 and LoopId = %1 and DevOneCode = %2")
                       .arg(card)
                       .arg(node));
}

} // namespace

// Qt Test calls init and cleanup around every data row of a test, not just around every test
// function, so rows of one table cannot build on each other's database contents.
class TestManagerNetNode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nodeRows_data();
    void nodeRows();
    void addingCards_data();
    void addingCards();
    void cardWithRowsKeepsThemAndForeignRequestsAreIgnored();
    void gridOfACard();
    void editsAreSavedOnceAfterTheQuietTicks();
    void wholeCardBlockIsWrittenBehindAClosedDialog();
    void registrationFlagPaintsTheRow_data();
    void registrationFlagPaintsTheRow();
    void undoRestoresTheCapturedValues();
    void uploadedNodes_data();
    void uploadedNodes();
    void uploadIsStoredInTheCardItNames_data();
    void uploadIsStoredInTheCardItNames();
    void nodesTravelThroughTheUdpLink();

private:
    // The caller owns the manager. It comes back with the card added but not selected, so getModel
    // is still needed before the grid can be read.
    std::unique_ptr<CManagerNetNode> makeManagerWithCard(int card, int perCard);

    // Opened once in initTestCase and kept for all tests; init clears the rows they work on
    // instead of reopening it.
    ZoneTestProject m_project;
    // Lives for one run only: init makes a fresh one and cleanup drops it.
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestManagerNetNode::initTestCase()
{
    // Controller 1 is the one under test. Controller 2 exists so that requests and selections can
    // name a controller other than the manager's own.
    QVERIFY(m_project.openWithControllers(QStringLiteral("(1, 'NN', 'a'), (2, 'NN', 'b')")));
}

void TestManagerNetNode::init()
{
    CConfig *config = CConfig::instance();
    config->m_nControllerType = 250;
    // Tests change this entry through the singleton, for example to 0 or 2 nodes per card, so it
    // has to be set again before each run.
    config->controllerTypeEntry(QStringLiteral("NN")).netnodeInPanel = 32;
    config->m_mapSlaveType.clear();
    // Type 7 is the one that untouched nodes carry in the expected rows. Type 12 goes into the
    // other map and is the one shown in the grid as 012-节点机.
    config->m_mapSlaveType.insert(9, DeviceTypeInfo(9, QStringLiteral("从机B"), QString(), false));
    config->m_mapSlaveType.insert(7, DeviceTypeInfo(7, QStringLiteral("从机A"), QString(), false));
    config->m_mapDeviceType.insert(12, DeviceTypeInfo(12, QStringLiteral("节点机"), QString(), false));
    CGlobal::instance()->m_bLoopIdError = false;
    // The queries in these tests use the same two numbers: type 4 in DeviceInfo for nodes and
    // paneltype 7 in PanelInfo for cards. Counts such as 3 * rowsPerCard hold only if no earlier
    // rows remain.
    QVERIFY(P::clearForManager(4, 7));
    m_sink = std::make_unique<CRecordingMessageSink>();
}

void TestManagerNetNode::cleanup()
{
    m_sink.reset();
    CManager::resetWaiter();
}

// A KorSeries controller 1 with network card `card` announced by its board table.
std::unique_ptr<CManagerNetNode> TestManagerNetNode::makeManagerWithCard(int card, int perCard)
{
    // Must be set before addItem, because the number of rows made for the card follows from it.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("NN")).netnodeInPanel = perCard;
    // PanelName carries the card number; the 9 in PanelNo is not the card.
    P::run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 9, 7, '%1')")
               .arg(card));
    // A card added while the project is open: its rows show without a reload.
    auto manager = std::make_unique<CManagerNetNode>(1);
    manager->addItem(addCards(1, card, 1));
    return manager;
}

// For family 240 the per-card setting has no effect: 32 still gives 250 rows. For family 250 the
// setting is the row count, except that 0 shows 99 rows but makes 100, and a negative value gives
// none.
void TestManagerNetNode::nodeRows_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("perCard");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("made");
    QTest::newRow("240") << 240 << 32 << 250 << 250;
    QTest::newRow("250, 32 per card") << 250 << 32 << 32 << 32;
    QTest::newRow("250, none given") << 250 << 0 << 99 << 100;
    QTest::newRow("250, negative") << 250 << -1 << 0 << 0;
}

void TestManagerNetNode::nodeRows()
{
    QFETCH(int, family);
    QFETCH(int, perCard);
    QFETCH(int, shown);
    QFETCH(int, made);
    QCOMPARE(CManagerNetNode::nodeRows(family, perCard, CManagerNetNode::ShownRows), shown);
    QCOMPARE(CManagerNetNode::nodeRows(family, perCard, CManagerNetNode::MadeRows), made);
}

void TestManagerNetNode::addingCards_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("rowsPerCard");
    QTest::addColumn<QString>("cardRows");
    // The last column is the board row expected in PanelInfo as number and name. The text <no row>
    // is a marker that the test turns into an empty result.
    QTest::newRow("KorSeries, two cards of 32") << 250 << 32 << "<no row>";
    QTest::newRow("Orvx, two cards of 250") << 240 << 250 << "1,1";
}

void TestManagerNetNode::addingCards()
{
    QFETCH(int, family);
    QFETCH(int, rowsPerCard);
    QFETCH(QString, cardRows);
    CConfig::instance()->m_nControllerType = family;
    CManagerNetNode manager(1);
    // First card 3, count 2: this one request makes cards 3 and 4. With card 5 from the next
    // request there are three cards, which is where the factor 3 below comes from.
    manager.addItem(addCards(1, 3, 2));
    manager.addItem(addCards(1, 5, 1));
    // Checks count, lowest and highest node in one string. Both %1 marks take the same value, so
    // 32 rows per card must read 32,1,32, meaning nodes numbered from 1 without a gap at the ends.
    QCOMPARE(P::text(QStringLiteral("select count(*) || ',' || min(DevOneCode) || ',' || max(DevOneCode) from "
                                    "DeviceInfo where type = 4 and ControllerId = 1 and LoopId = 4")),
             QStringLiteral("%1,1,%1").arg(rowsPerCard));
    QCOMPARE(P::text(QStringLiteral("select count(*) from DeviceInfo where type = 4")),
             QString::number(3 * rowsPerCard));
    QCOMPARE(nodeRow(3, 1), QStringLiteral("000000,0,7,40,,"));
    QCOMPARE(P::text(QStringLiteral("select group_concat(PanelNo || ',' || PanelName) from PanelInfo where "
                                    "paneltype = 7")),
             cardRows == "<no row>" ? QString() : cardRows);
    QVERIFY(manager.registeredModel(3) && manager.registeredModel(4) && manager.registeredModel(5));
    // Deleting the item drops the card's model but leaves its node rows in the database, as the
    // unchanged count below shows.
    manager.deleteItem(4);
    QVERIFY(!manager.registeredModel(4));
    QCOMPARE(P::text(QStringLiteral("select count(*) from DeviceInfo where type = 4 and LoopId = 4")),
             QString::number(rowsPerCard));
    // Only card 1 of an Orvx controller has a board row, and card 4 is not it.
    QCOMPARE(P::text(QStringLiteral("select count(*) from PanelInfo where paneltype = 7")),
             cardRows == "<no row>" ? QStringLiteral("0") : QStringLiteral("1"));
}

void TestManagerNetNode::cardWithRowsKeepsThemAndForeignRequestsAreIgnored()
{
    CManagerNetNode manager(1);
    manager.addItem(addCards(1, 2, 1));
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set Description = 'kept' where type = 4 and DevOneCode = 1")));
    // Adding the same card again must neither duplicate its 32 rows nor reset them; the
    // description set just before is the proof.
    manager.addItem(addCards(1, 2, 1));
    // The next three requests are each refused for a different reason: wrong kind, ioKey 0, and
    // another controller. Only the last one logs a warning, which has to be announced before the
    // call that causes it. The final count of 32 rows, all in card 2, covers all three.
    manager.addItem(addCards(1, 6, 1, BranchLoop));
    manager.addItem(addCards(1, 7, 1, BranchNetNode, 0));
    QTest::ignoreMessage(QtWarningMsg, "network nodes: add request of controller 2 ignored by 1");
    manager.addItem(addCards(2, 8, 1));
    QCOMPARE(P::text(QStringLiteral("select count(*) || ',' || group_concat(distinct LoopId) from DeviceInfo where "
                                    "type = 4")),
             QStringLiteral("32,2"));
    QCOMPARE(nodeRow(2, 1), QStringLiteral("000000,0,7,40,kept,"));
    QVERIFY(manager.registeredModel(2));
}

void TestManagerNetNode::gridOfACard()
{
    auto manager = makeManagerWithCard(3, 32);
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set ZoneNo = '000004', ZoneLocalNo = '3', DeviceType = '12', "
                                  "Description = 'East' where type = 4 and LoopId = 3 and DevOneCode = 2")));
    // Card 0 gives a model with no rows and plain numbered headers, whereas card 8, which was
    // never added, gives no rows but the real column titles.
    QAbstractItemModel *empty = manager->getModel(0, 1);
    QCOMPARE(empty->rowCount(), 0);
    QCOMPARE(empty->headerData(0, Qt::Horizontal).toString(), QStringLiteral("1"));
    QAbstractItemModel *noModel = manager->getModel(8, 1);
    QCOMPARE(noModel->rowCount(), 0);
    QCOMPARE(noModel->headerData(2, Qt::Horizontal).toString(), QStringLiteral("分区"));

    QAbstractItemModel *grid = manager->getModel(3, 1);
    // The tester checks the model's consistency when created and again on its signals, so it stays
    // alive for the rest of the test.
    QAbstractItemModelTester tester(grid);
    QCOMPARE(grid->rowCount(), 32);
    QCOMPARE(grid->columnCount(), 7);
    QCOMPARE(manager->currentCard(), 3);
    // Row 1 is node 2. The stored values 000004, 3 and 12 come out formatted as Zone 4(000004), 03
    // and 012-节点机.
    const QStringList second{cell(*manager, 1, 0), cell(*manager, 1, 1), cell(*manager, 1, 2), cell(*manager, 1, 3),
                             cell(*manager, 1, 4), cell(*manager, 1, 5), cell(*manager, 1, 6)};
    QCOMPARE(second, (QStringList{"3", "2", "Zone 4(000004)", "03", "012-节点机", "40", "East"}));
    // A zone without a description shows nothing.
    QCOMPARE(cell(*manager, 0, 2), QString());

    // The card still has only 32 stored rows, yet the grid now has 99: its height follows the
    // configuration, not the rows found.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("NN")).netnodeInPanel = 0;
    QCOMPARE(manager->getModel(3, 1)->rowCount(), 99);
}

void TestManagerNetNode::editsAreSavedOnceAfterTheQuietTicks()
{
    auto manager = makeManagerWithCard(3, 32);
    manager->getModel(3, 1);
    CGlobal::instance()->setSelectedControllerId(2);
    // While controller 2 is selected, an edit sent to the manager of controller 1 is dropped, so
    // the model stays clean.
    manager->receiveUpdate(QStringLiteral("ignored"), -1, 0, 6);
    QVERIFY(!manager->currentModel()->isDirty());
    CGlobal::instance()->setSelectedControllerId(1);
    // With a second argument of 0 or more the edit covers a block, here two rows starting at row
    // 0. With -1 it covers the single row given by the third argument. The fourth is the column.
    manager->receiveUpdate(QStringLiteral("000012"), 0, 2, 2);
    manager->receiveUpdate(QStringLiteral("05"), -1, 1, 3);
    manager->receiveUpdate(QStringLiteral("012-节点机"), -1, 1, 4);
    quietSaveTick(*manager);
    quietSaveTick(*manager);
    // An edit between the ticks starts the count again.
    manager->receiveUpdate(QStringLiteral("北门"), -1, 0, 6);
    // Two ticks came before the last edit and two follow it. A counter that was not restarted
    // would have saved by now, but node 1 still holds its old values; the next tick is the third
    // quiet one and writes all edits together.
    quietSaveTick(*manager);
    quietSaveTick(*manager);
    QCOMPARE(nodeRow(3, 1), QStringLiteral("000000,0,7,40,,"));
    quietSaveTick(*manager);
    QCOMPARE(nodeRow(3, 1), QStringLiteral("000012,0,7,40,北门,"));
    QCOMPARE(nodeRow(3, 2), QStringLiteral("000012,5,12,40,,"));
    QVERIFY(!manager->currentModel()->isDirty());
}

void TestManagerNetNode::wholeCardBlockIsWrittenBehindAClosedDialog()
{
    auto manager = makeManagerWithCard(3, 32);
    manager->getModel(3, 1);
    int dialogs = 0;
    // The dialog is up while the event loop runs inside the block edit.
    QTimer::singleShot(0, [&dialogs] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            dialogs += qobject_cast<QProgressDialog *>(widget) && widget->isVisible() ? 1 : 0;
    });
    manager->receiveUpdate(QStringLiteral("Node"), 0, 32, 6);
    QCOMPARE(dialogs, 1);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<QProgressDialog *>(widget) && widget->isVisible()));
    // Saves at once, without waiting for the quiet ticks.
    manager->DataSubmit();
    QCOMPARE(P::text(QStringLiteral("select count(*) from DeviceInfo where type = 4 and Description = 'Node'")),
             QStringLiteral("32"));
}

void TestManagerNetNode::registrationFlagPaintsTheRow_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("registered") << "1" << QColor(255, 255, 255);
    QTest::newRow("not registered") << "0" << QColor(220, 220, 220);
}

void TestManagerNetNode::registrationFlagPaintsTheRow()
{
    QFETCH(QString, flag);
    QFETCH(QColor, colour);
    auto manager = makeManagerWithCard(3, 32);
    manager->getModel(3, 1);
    // Column 7 lies beyond the seven visible columns 0 to 6. Its flag shows only as the background
    // of the whole row, and the row above must stay unpainted.
    manager->receiveUpdate(flag, -1, 4, 7);
    for (int column = 0; column < 7; ++column)
        QCOMPARE(manager->gridModel()->index(4, column).data(Qt::BackgroundRole).value<QBrush>().color(), colour);
    QVERIFY(!manager->gridModel()->index(3, 0).data(Qt::BackgroundRole).isValid());
}

void TestManagerNetNode::undoRestoresTheCapturedValues()
{
    auto manager = makeManagerWithCard(3, 32);
    // Gives each node a description of its own, D1, D2 and so on, so that a value restored to the
    // wrong row would be noticed.
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set Description = 'D' || DevOneCode where type = 4")));
    manager->getModel(3, 1);
    QSignalSpy undoState(manager.get(), &CManager::sendUnDoEvent);
    for (const auto &edit : {std::make_pair(0, QStringLiteral("A")), std::make_pair(1, QStringLiteral("B")),
                             std::make_pair(1, QStringLiteral("C"))}) {
        // The capture must come before the edit, since it takes the value the cell holds at that
        // moment. Row 1 is captured twice, first with D2 and then with B, and undo has to use the
        // first.
        manager->beforeUpdate(edit.first, 6, 1);
        manager->receiveUpdate(edit.second, -1, edit.first, 6);
        manager->gridModel()->setData(manager->gridModel()->index(edit.first, 6), edit.second);
    }
    manager->DataSubmit();
    QCOMPARE(nodeRow(3, 2), QStringLiteral("000000,0,7,40,C,"));
    // The database is read straight after this call, with no tick or DataSubmit between, so undo
    // itself must store what it restores.
    manager->undo();
    // Each cell goes back to what it held before its first edit: row 2 to
    // D2, never to B, a value it only passed through.
    QCOMPARE(nodeRow(3, 1), QStringLiteral("000000,0,7,40,D1,"));
    QCOMPARE(nodeRow(3, 2), QStringLiteral("000000,0,7,40,D2,"));
    QCOMPARE(cell(*manager, 0, 6) + cell(*manager, 1, 6), QStringLiteral("D1D2"));
    QCOMPARE(undoState.last().first().toBool(), false);

    // A list captured for card 3 is not applied while another card is shown.
    manager->beforeUpdate(2, 6, 1);
    manager->receiveUpdate(QStringLiteral("Z"), -1, 2, 6);
    manager->DataSubmit();
    manager->getModel(4, 1);
    manager->undo();
    QCOMPARE(nodeRow(3, 3), QStringLiteral("000000,0,7,40,Z,"));

    // The same cell of another card keeps a capture of its own: neither
    // replaces the other.
    manager->addItem(addCards(1, 4, 1));
    const QString otherCard = nodeRow(4, 1);
    manager->getModel(3, 1);
    manager->beforeUpdate(0, 6, 1);
    manager->receiveUpdate(QStringLiteral("P"), -1, 0, 6);
    manager->DataSubmit();
    manager->getModel(4, 1);
    manager->beforeUpdate(0, 6, 1);
    manager->receiveUpdate(QStringLiteral("Q"), -1, 0, 6);
    manager->DataSubmit();
    QCOMPARE(nodeRow(3, 1), QStringLiteral("000000,0,7,40,P,"));
    manager->getModel(3, 1);
    QVERIFY(manager->undo());
    QCOMPARE(nodeRow(3, 1), QStringLiteral("000000,0,7,40,D1,"));
    // Node 3 returns to D3 although its capture dates from before the cards were switched: the
    // earlier undo on card 4 left the list of card 3 intact, and this one applies it together with
    // node 1.
    QCOMPARE(nodeRow(3, 3), QStringLiteral("000000,0,7,40,D3,"));
    manager->getModel(4, 1);
    QVERIFY(manager->undo());
    QCOMPARE(nodeRow(4, 1), otherCard);
}

void TestManagerNetNode::uploadedNodes_data()
{
    QTest::addColumn<QString>("packed");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Scope 1 stores the same row as scope 0 but leaves the grid at its old content, an empty
    // zone, 00 and an empty type. Seven characters are too few for node data, so neither side
    // changes.
    QTest::newRow("node 5 of card 3") << "00001203012" << 0 << "000012,3,12,40,东门,1" << "Zone 12(000012)|03|012-节点机";
    QTest::newRow("stored only") << "00001203012" << 1 << "000012,3,12,40,东门,1" << "|00|";
    QTest::newRow("seven characters") << "0000120" << 0 << "000000,0,7,40,," << "|00|";
}

void TestManagerNetNode::uploadedNodes()
{
    QFETCH(QString, packed);
    QFETCH(int, scope);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    auto manager = makeManagerWithCard(3, 32);
    manager->getModel(3, 1);
    if (packed.size() <= 7)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("without node data ignored")));
    manager->receiveEvent(QVariant::fromValue(uploadedNode(3, 5, packed, QStringLiteral("东门"), 1, scope)));
    // Three ticks complete the quiet period, so an upload that went through the grid model is
    // saved before the row is read.
    for (int i = 0; i < 3; ++i)
        quietSaveTick(*manager);
    QCOMPARE(nodeRow(3, 5), stored);
    QCOMPARE(QStringList({cell(*manager, 4, 2), cell(*manager, 4, 3), cell(*manager, 4, 4)}).join('|'), shown);
}

void TestManagerNetNode::uploadIsStoredInTheCardItNames_data()
{
    QTest::addColumn<int>("scope");
    QTest::newRow("shown scope") << 0;
    QTest::newRow("stored only") << 1;
}

void TestManagerNetNode::uploadIsStoredInTheCardItNames()
{
    QFETCH(int, scope);
    auto manager = makeManagerWithCard(3, 32);
    manager->addItem(addCards(1, 4, 1));
    manager->getModel(3, 1);
    const QString shownBefore = cell(*manager, 4, 2) + '|' + cell(*manager, 4, 6);
    // Card 4 is named while card 3 is on show. Node 5 exists in both, so an upload stored by row
    // position alone would land in the wrong card.
    manager->receiveEvent(QVariant::fromValue(uploadedNode(4, 5, QStringLiteral("00001203012"),
                                                           QStringLiteral("东门"), 1, scope)));
    for (int i = 0; i < 3; ++i)
        quietSaveTick(*manager);
    QCOMPARE(nodeRow(4, 5), QStringLiteral("000012,3,12,40,东门,1"));
    QCOMPARE(nodeRow(3, 5), QStringLiteral("000000,0,7,40,,"));
    QCOMPARE(cell(*manager, 4, 2) + '|' + cell(*manager, 4, 6), shownBefore);
    // The card on show keeps taking its own edits.
    manager->receiveUpdate(QStringLiteral("Hall"), -1, 1, 6);
    for (int i = 0; i < 3; ++i)
        quietSaveTick(*manager);
    QCOMPARE(nodeRow(3, 2), QStringLiteral("000000,0,7,40,Hall,"));
}

void TestManagerNetNode::nodesTravelThroughTheUdpLink()
{
    ManagerUdpLink link;
    QVERIFY(link.bound());
    CFakeController &fake = link.fake();
    // Two nodes per card keep the download short enough to compare as one literal message.
    auto manager = makeManagerWithCard(3, 2);
    link.wire(manager.get());
    manager->getModel(3, 1);
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set ZoneNo = '000004', ZoneLocalNo = '3', DeviceType = '12', "
                                  "Description = 'East', isonline = 1 where type = 4 and DevOneCode = 2")));
    // The row was changed directly in the database, so the card is selected again to load the new
    // values.
    manager->getModel(3, 1);

    manager->receiveEvent(QVariant::fromValue(transferEvent(0, BranchNetNode, 1, 3, 1, 2)));
    // One message carries both nodes. Node 1 is untouched and sends 00000000, an empty
    // description, 07 and 0; node 2 sends zone 000004 and local number 03 joined as 00000403, then
    // East, 12 and 1.
    const QString sent = QStringLiteral("@Download$2$115&5&1&3&1&00000000&&07&0&115&5&1&3&2&00000403&East&12&1@");
    QTRY_VERIFY2_WITH_TIMEOUT(fake.commands().contains(sent), qPrintable(fake.commands().join('\n')), 5000);

    // The answer has to be in place before the upload request goes out. Its packed 00000902012
    // splits into 000009, 02 and 012, which the last comparison finds stored as 000009, 2 and 12.
    fake.setQueryAnswers(14, {"@Upload$1$214&8&1&3&1&00000902012&West&1@"});
    manager->receiveEvent(QVariant::fromValue(transferEvent(1, BranchNetNode, 1, 3, 1, 1)));
    // The answer arrives through the event loop, so the check polls for up to five seconds; the
    // save ticks make sense only once the text is in the grid.
    QTRY_COMPARE_WITH_TIMEOUT(cell(*manager, 0, 6), QStringLiteral("West"), 5000);
    QVERIFY(fake.commands().contains(QStringLiteral("@Query$1$14&4&1&3&1&1@")));
    for (int i = 0; i < 3; ++i)
        quietSaveTick(*manager);
    QCOMPARE(nodeRow(3, 1), QStringLiteral("000009,2,12,40,West,1"));
}

// Supplies the application object that the progress dialog, the timers and the UDP link need.
QTEST_MAIN(TestManagerNetNode)
#include "tst_managernetnode.moc"
