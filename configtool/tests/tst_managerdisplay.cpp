/*
 * Exercises CManagerDisplay, which keeps display panels as PanelInfo rows and their keys as
 * DeviceInfo rows of type 3. Panels are added through a real count combo or an add event,
 * getModel() puts one of them on show, and receiveUpdate() edits that panel's grid. Edits reach
 * the table after three quiet ticks or at once through DataSubmit(), so tests read the table to
 * tell a pending edit from a saved one. Undo and transfers are checked with a second panel
 * present, to show that each change lands in the right one. The project stays open for the run,
 * and init() restores the model's limits and clears the rows.
 */
#include "CManagerDisplay.h"
#include "CRecordingMessageSink.h"
#include "ManagerTestEvents.h"
#include "ManagerUdpLink.h"
#include "NumberDelegate.h"
#include "ZoneTestProject.h"

#include <QComboBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTimerEvent>
#include <QtTest>

namespace {

using P = ZoneTestProject;

// Has to match the controller name inserted in initTestCase(), since the type entry with the panel
// limits is looked up by it.
const QString kModel = QStringLiteral("DP");

// Returns zone, local number, device type, property and description joined by commas. A new key
// reads "000000,0,40,40," with nothing after the last comma. Only the description is guarded with
// ifnull, so a NULL in another column would blank the whole text.
QString keyRow(int panel, int key)
{
    return P::text(QStringLiteral("select ZoneNo || ',' || ZoneLocalNo || ',' || DeviceType || ',' || "
                                  "DevProperty || ',' || ifnull(Description, '') from DeviceInfo where "
                                  "ControllerId = 1 and type = 3 and LoopId = %1 and DevOneCode = %2")
                       .arg(panel)
                       .arg(key));
}

// The inner select fixes the order before the numbers are joined. With no panels the result is an
// empty text.
QString panelRows()
{
    return P::text(QStringLiteral("select ifnull(group_concat(PanelNo), '') from (select PanelNo from PanelInfo "
                                  "where paneltype = 12 order by PanelNo)"));
}

// Counts the stored keys whether or not the panel itself still exists, because removing a panel
// leaves them in place.
QString keyCount(int panel)
{
    return P::text(QStringLiteral("select count(*) from DeviceInfo where type = 3 and LoopId = %1").arg(panel));
}

CEvent addPanels(int first, int count)
{
    return addItemsEvent(BranchDisplay, 1, first, count);
}

// The display row of a controller's panel-count table, its count combo
// wired to the manager as the tree wires it.
struct CountCombo
{
    // The order of the members matters: the delegate takes the address of the view, so the view
    // has to be built before it and destroyed after it.
    QStandardItemModel model{0, 4};
    QTableView view;
    NumberDelegate delegate;

    CountCombo(QProject *project, CManager *manager)
        : delegate(&view, BranchDisplay, project)
    {
        // Column 0 holds the branch kind, column 1 the controller model, column 2 the visible name
        // and column 3 the count that the delegate edits.
        model.appendRow({new QStandardItem(QString::number(BranchDisplay)), new QStandardItem(kModel),
                         new QStandardItem(QStringLiteral("显示盘")), new QStandardItem(QStringLiteral("0"))});
        view.setModel(&model);
        delegate.setItems(1, kModel, BranchDisplay);
        view.setItemDelegateForColumn(3, &delegate);
        QObject::connect(&delegate, &NumberDelegate::sendBranchType, manager, &CManager::receiveEvent);
    }

    // Opens the editor in the count cell and chooses an entry as a user would. Returns false when
    // no combo opens or when the count is not among its entries.
    bool pick(const QString &count)
    {
        CGlobal::instance()->panelCounts(1);
        const QModelIndex cell = model.index(0, 3);
        view.selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect);
        view.edit(cell);
        // While an editor is open, indexWidget() returns that editor, which is how the delegate's
        // combo is reached.
        auto *combo = qobject_cast<QComboBox *>(view.indexWidget(cell));
        if (!combo || combo->findText(count) < 0)
            return false;
        combo->setCurrentIndex(combo->findText(count));
        // QComboBox emits textActivated for a user's choice only, so setCurrentIndex() alone would
        // not tell the delegate anything.
        emit combo->textActivated(count);
        // The count is applied from the event loop, once the editor has closed.
        QCoreApplication::processEvents();
        return true;
    }
};

} // namespace

class TestManagerDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Puts the standard waiter back after every test, also after a failed one.
    void cleanup() { CManager::resetWaiter(); }

    void countComboAddsAndRemovesPanels_data();
    void countComboAddsAndRemovesPanels();
    void editsAreSavedAfterTheQuietTicks_data();
    void editsAreSavedAfterTheQuietTicks();
    void quietSaveRunsOnItsOwnTimer();
    void wholePanelEditShowsProgress_data();
    void wholePanelEditShowsProgress();
    void undoRestoresThePanelOnShow();
    void keysTravelThroughTheUdpLink();

private:

    ZoneTestProject m_project;
};

void TestManagerDisplay::initTestCase()
{
    QVERIFY(m_project.openWithControllers(QStringLiteral("(1, 'DP', 'a')")));
}

// Four keys per panel is the default here. Two tests change displayInPanel in the shared entry, so
// it has to be set again each time. The 3 and 12 are the numbers by which keyRow() and panelRows()
// select their rows.
void TestManagerDisplay::init()
{
    ControllerTypeInfo &entry = CConfig::instance()->controllerTypeEntry(kModel);
    entry.displayInPanel = 4;
    entry.maxDisplayPanel = 8;
    CConfig::instance()->m_nControllerType = 240;
    QVERIFY(P::clearForManager(3, 12));
}

// With no size given for the model, 128 keys are stored but the grid shows 99. A model with 20
// stores and shows 20.
void TestManagerDisplay::countComboAddsAndRemovesPanels_data()
{
    QTest::addColumn<int>("perPanel");
    QTest::addColumn<int>("made");
    QTest::addColumn<int>("shown");
    QTest::newRow("none given: 128 made, 99 shown") << 0 << 128 << 99;
    QTest::newRow("model with 20") << 20 << 20 << 20;
}

void TestManagerDisplay::countComboAddsAndRemovesPanels()
{
    QFETCH(int, perPanel);
    QFETCH(int, made);
    QFETCH(int, shown);
    // Set before the manager and the combo are built, so both work with this size from the start.
    CConfig::instance()->controllerTypeEntry(kModel).displayInPanel = perPanel;
    CManagerDisplay manager(1);
    CountCombo combo(m_project.project(), &manager);
    QVERIFY(combo.pick(QStringLiteral("3")));
    QCOMPARE(panelRows(), QStringLiteral("1,2,3"));
    QCOMPARE(keyCount(3), QString::number(made));
    QCOMPARE(keyRow(2, 1), QStringLiteral("000000,0,40,40,"));

    // Picking a lower count removes panels from the end: going from 3 to 1 leaves panel 1.
    QVERIFY(combo.pick(QStringLiteral("1")));
    QCOMPARE(panelRows(), QStringLiteral("1"));
    // Removed panels keep their keys; picked again they show them.
    QCOMPARE(keyCount(3), QString::number(made));
    // Marks the keys of panel 2 while the panel is removed. Finding the mark after the panel
    // returns proves that the old rows were used again and not replaced by new ones.
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set Description = 'kept' where type = 3 and LoopId = 2")));
    QVERIFY(combo.pick(QStringLiteral("2")));
    QCOMPARE(panelRows(), QStringLiteral("1,2"));
    QCOMPARE(keyCount(2), QString::number(made));

    QAbstractItemModel *grid = manager.getModel(2, 1);
    QCOMPARE(grid->rowCount(), shown);
    QCOMPARE(grid->columnCount(), 7);
    QCOMPARE(grid->headerData(5, Qt::Horizontal).toString(), QStringLiteral("属性"));
    QCOMPARE(grid->index(0, 0).data().toString(), QStringLiteral("2"));
    // The last row's key number equals the number of rows, so the keys on show run from 1 without
    // being cut at the front.
    QCOMPARE(grid->index(shown - 1, 1).data().toString(), QString::number(shown));
    // The table holds 0, and the grid shows the local number with two digits.
    QCOMPARE(grid->index(0, 3).data().toString(), QStringLiteral("00"));
    QCOMPARE(grid->index(0, 6).data().toString(), QStringLiteral("kept"));
    // Zone 0 has no description: its cell stays empty.
    QCOMPARE(grid->index(0, 2).data().toString(), QString());

    // A second manager knows nothing of the picks above, so its two tree nodes can only come from
    // the table.
    CManagerDisplay reopened(1);
    QSignalSpy tree(&reopened, &CManager::sendEvent);
    reopened.loadTree();
    QCOMPARE(tree.count(), 2);
    const CEvent node = tree.first().first().value<CEvent>();
    QCOMPARE(node.m_strText1, QStringLiteral("显示盘"));
    QCOMPARE(int(node.m_uchKind), int(BranchDisplay));
    QCOMPARE(node.m_strText2, kModel);
}

// With first at 0 or more, first and count are a range of rows: 1 and 2 edit rows 1 and 2, which
// are keys 2 and 3. With first at -1, the second number is the one row to edit: -1 and 2 edit key
// 3. Type and property texts are stored by their leading number, so "012-x" becomes 12. In the
// last case rows 2 to 4 are asked for, but a panel of four keys ends at row 3, so the whole edit
// is refused.
void TestManagerDisplay::editsAreSavedAfterTheQuietTicks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("key2");
    QTest::addColumn<QString>("key3");
    const QString untouched = QStringLiteral("000000,0,40,40,");
    QTest::newRow("zone, two rows") << "000012" << 1 << 2 << 2 << "000012,0,40,40," << "000012,0,40,40,";
    QTest::newRow("zone") << "000012" << -1 << 1 << 2 << "000012,0,40,40," << untouched;
    QTest::newRow("zone-local number") << "07" << -1 << 2 << 3 << untouched << "000000,7,40,40,";
    QTest::newRow("device type") << "012-x" << 1 << 1 << 4 << "000000,0,12,40," << untouched;
    QTest::newRow("property") << "05-y" << 1 << 2 << 5 << "000000,0,40,5," << "000000,0,40,5,";
    QTest::newRow("description") << "Hall" << 2 << 1 << 6 << untouched << "000000,0,40,40,Hall";
    QTest::newRow("key number not edited") << "9" << 1 << 2 << 1 << untouched << untouched;
    QTest::newRow("range past the end refused") << "Hall" << 2 << 3 << 6 << untouched << untouched;
}

void TestManagerDisplay::editsAreSavedAfterTheQuietTicks()
{
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, column);
    QFETCH(QString, key2);
    QFETCH(QString, key3);
    CManagerDisplay manager(1);
    manager.addItem(addPanels(3, 1));
    manager.getModel(3, 1);
    // Has to be announced before the edit. Qt Test also fails the test if the warning does not
    // come.
    if (QByteArray(QTest::currentDataTag()).contains("refused"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("do not all exist")));
    manager.receiveUpdate(text, first, count, column);
    quietSaveTick(manager);
    quietSaveTick(manager);
    // Two ticks have passed and key 2 must still have its defaults. The third tick writes the
    // edit.
    QCOMPARE(keyRow(3, 2), QStringLiteral("000000,0,40,40,"));
    quietSaveTick(manager);
    QCOMPARE(keyRow(3, 2), key2);
    QCOMPARE(keyRow(3, 3), key3);
    // Key 1 lies outside every range in the data, so it shows that no edit spills over to the row
    // before.
    QCOMPARE(keyRow(3, 1), QStringLiteral("000000,0,40,40,"));
    QVERIFY(!manager.currentModel()->isDirty());
}

// The other edit tests call the ticks by hand. Here a real timer with a tick of 5 ms has to do the
// save.
void TestManagerDisplay::quietSaveRunsOnItsOwnTimer()
{
    CManagerDisplay manager(1);
    manager.setQuietSaveTickMs(5);
    manager.addItem(addPanels(3, 1));
    manager.getModel(3, 1);
    // Edits of another controller than the one selected are not this view's.
    CGlobal::instance()->setSelectedControllerId(2);
    manager.receiveUpdate(QStringLiteral("Other"), -1, 0, 6);
    // A refused edit must not start the countdown either, or a later save would run without cause.
    QVERIFY(!manager.isQuietSavePending());
    CGlobal::instance()->setSelectedControllerId(1);
    manager.receiveUpdate(QStringLiteral("Hall"), -1, 0, 6);
    QVERIFY(manager.isQuietSavePending());
    // QTRY_COMPARE runs the event loop while it waits, and without that the timer could not fire.
    QTRY_COMPARE(keyRow(3, 1), QStringLiteral("000000,0,40,40,Hall"));
    QVERIFY(!manager.isQuietSavePending());
}

// The progress dialog depends on the whole panel being edited: 4 rows of 4 show it, 3 rows do not.
void TestManagerDisplay::wholePanelEditShowsProgress_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("label");
    QTest::newRow("every key") << 4 << "保存中...";
    QTest::newRow("fewer keys") << 3 << "";
}

void TestManagerDisplay::wholePanelEditShowsProgress()
{
    QFETCH(int, rows);
    QFETCH(QString, label);
    CManagerDisplay manager(1);
    manager.addItem(addPanels(3, 1));
    manager.getModel(3, 1);
    QCOMPARE(manager.keysPerPanel(), 4);
    // Runs while the rows are written, when the dialog is up.
    QString shown;
    // A timer of 0 ms fires as soon as events are handled. If that happens during the writing, the
    // label is caught; if no dialog exists, the text stays empty.
    QTimer::singleShot(0, &manager, [&] {
        if (manager.saveProgress())
            shown = manager.saveProgress()->labelText();
    });
    manager.receiveUpdate(QStringLiteral("Hall"), 0, rows, 6);
    QTRY_VERIFY(!manager.saveProgress());
    // When no dialog is shown, the wait above may end at once. This call lets the timer fire
    // before its result is checked.
    QCoreApplication::processEvents();
    QCOMPARE(shown, label);
    // The dialog covers filling the grid, not saving it: the table changes only with DataSubmit().
    QCOMPARE(keyRow(3, rows), QStringLiteral("000000,0,40,40,"));
    manager.DataSubmit();
    QCOMPARE(keyRow(3, rows), QStringLiteral("000000,0,40,40,Hall"));
}

// Undo puts back the rows of the panel on show as they were before their
// first edit: a description edited alone, then a block over it, a second
// column, and the same row of another panel, which keeps its own.
void TestManagerDisplay::undoRestoresThePanelOnShow()
{
    CManagerDisplay manager(1);
    manager.addItem(addPanels(3, 2));
    // The statement names no panel, so key 1 of both panel 3 and panel 4 gets these values. They
    // were written behind the manager, hence the loadTree() after it.
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set ZoneNo = '000007', Description = 'Old' where type = 3 "
                                  "and DevOneCode = 1")));
    manager.loadTree();
    manager.getModel(3, 1);
    const QString first = keyRow(3, 1);
    const QString second = keyRow(3, 2);
    const QString otherPanel = keyRow(4, 1);
    QCOMPARE(first, QStringLiteral("000007,0,40,40,Old"));
    QSignalSpy undoState(&manager, &CManager::sendUnDoEvent);

    // beforeUpdate() records the old row and so has to come before the edit. Its arguments are the
    // row, the column and the number of rows.
    manager.beforeUpdate(1, 6, 1);
    manager.receiveUpdate(QStringLiteral("Mid"), -1, 1, 6);
    QVERIFY(editTwiceAndSubmit(manager, 2, QStringLiteral("000012"), QStringLiteral("000015")));
    manager.beforeUpdate(0, 6, 1);
    // Row 0 was recorded during the block edit, so the first copy is kept. Recording it again
    // would make undo return to 000015 instead of 000007.
    QVERIFY(manager.alreadyCaptured());
    manager.receiveUpdate(QStringLiteral("New"), -1, 0, 6);
    manager.DataSubmit();
    QCOMPARE(keyRow(3, 1), QStringLiteral("000015,0,40,40,New"));
    QCOMPARE(keyRow(3, 2), QStringLiteral("000012,0,40,40,Mid"));
    QCOMPARE(undoState.last().first().toBool(), true);

    manager.getModel(4, 1);
    manager.beforeUpdate(0, 2, 1);
    // The same row number in panel 4 counts as not yet recorded, so the records are kept apart by
    // panel.
    QVERIFY(!manager.alreadyCaptured());
    manager.receiveUpdate(QStringLiteral("000003"), -1, 0, 2);
    manager.DataSubmit();
    QVERIFY(keyRow(4, 1) != otherPanel);

    // Undo acts on the panel on show, so panel 3 has to be selected again. The edit in panel 4
    // must survive this and is undone on its own below.
    manager.getModel(3, 1);
    QVERIFY(manager.undo());
    QCOMPARE(keyRow(3, 1), first);
    QCOMPARE(keyRow(3, 2), second);
    QCOMPARE(undoState.last().first().toBool(), false);
    // Undo has to refresh the grid as well as the table. The zone cell shows the zone's name with
    // its number in brackets.
    QCOMPARE(manager.gridModel()->index(0, 6).data().toString(), QStringLiteral("Old"));
    QCOMPARE(manager.gridModel()->index(0, 2).data().toString(), QStringLiteral("Zone 7(000007)"));

    manager.getModel(4, 1);
    QVERIFY(manager.undo());
    QCOMPARE(keyRow(4, 1), otherPanel);
}

void TestManagerDisplay::keysTravelThroughTheUdpLink()
{
    CRecordingMessageSink sink;
    ManagerUdpLink link;
    QVERIFY(link.bound());
    CFakeController &fake = link.fake();
    // Two keys per panel, so the transfer of keys 1 to 2 covers the whole panel.
    CConfig::instance()->controllerTypeEntry(kModel).displayInPanel = 2;
    CManagerDisplay manager(1);
    link.wire(&manager);
    manager.addItem(addPanels(3, 2));
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set ZoneNo = '12', ZoneLocalNo = '3', DeviceType = '12', "
                                  "DevProperty = '5', Description = 'Hall' where type = 3 and DevOneCode = 2 and "
                                  "LoopId = 3")));
    manager.loadTree();
    // Panel 4 is put on show while the transfers name panel 3, so the manager has to take the
    // panel from the event and not from the grid.
    manager.getModel(4, 1);

    manager.receiveEvent(QVariant::fromValue(transferEvent(0, BranchDisplay, 1, 3, 1, 2)));
    // Zone 12 and local number 3 are sent as 000012 and 03 in one code. Key 1 is still at its
    // defaults, so it goes out as 00000000 with an empty description.
    QTRY_VERIFY2_WITH_TIMEOUT(fake.commands().join('\n').contains(QStringLiteral("106&5&1&3&2&00001203&Hall@")),
                              qPrintable(fake.commands().join('\n')), 5000);
    QVERIFY(fake.commands().join('\n').contains(QStringLiteral("$106&5&1&3&1&00000000&&106&")));

    // Keys of panel 3 come back while panel 4 is on show: they land in panel 3.
    fake.setQueryAnswers(6, {"@Upload$1$206&7&1&3&1&00000902004&West@"});
    manager.setUploadDelayMs(40);
    // The notice that ends the upload comes with the key stored.
    QString storedAtNotice;
    CMessageSink::setHandler([&storedAtNotice](const CMessageSink::Message &message) {
        // Reads the table at the moment of the notice. A key stored after it would leave an old
        // row in the variable, and the comparison below would fail.
        if (message.text.startsWith(QStringLiteral("上传完成")))
            storedAtNotice = keyRow(3, 1);
        return message.defaultButton;
    });
    manager.receiveEvent(QVariant::fromValue(transferEvent(1, BranchDisplay, 1, 3, 1, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(storedAtNotice, QStringLiteral("000009,2,4,40,West"), 5000);
    QCOMPARE(keyRow(3, 1), QStringLiteral("000009,2,4,40,West"));
    // Panel 4 was on show during the upload and must still have its defaults.
    QCOMPARE(keyRow(4, 1), QStringLiteral("000000,0,40,40,"));

    // A key of a panel the controller has not got is dropped.
    CEvent stray;
    stray.m_nCommand = 9;
    stray.m_uchKind = BranchDisplay;
    stray.m_uchControllerId = 1;
    // Only panels 3 and 4 were added, so panel 9 has no row to take the key. The expected warning
    // is the proof that it was dropped.
    stray.m_uchAddress = 9;
    stray.m_uchFirst = 1;
    stray.m_strText3 = QStringLiteral("00000902004");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("display panels: uploaded row 1 of panel 9")));
    manager.upLoadDataUpdate(stray);
}

QTEST_MAIN(TestManagerDisplay)
#include "tst_managerdisplay.moc"
