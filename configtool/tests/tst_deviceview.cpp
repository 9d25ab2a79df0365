/*
 * Tests the table that shows the devices of one loop: which editors and menu actions it offers,
 * and how edits, undo and dirtiness values pass between the view, its manager, the database and a
 * UDP link to a fake controller. Each case calls show, which lets a new CManagerDevice create
 * loops in DeviceInfo and connects the view to the model of one of them. Cases that change
 * DeviceInfo by SQL afterwards build a new manager, so that the table is read from the changed
 * rows. Edits go through the view and then save before the stored words are compared. The project
 * database and the device type map outlive a case, while the window, manager, view and message
 * sink do not.
 */
#include "CDeviceView_KorController.h"
#include "CFakeController.h"
#include "CIOUDP.h"
#include "CManagerDevice.h"
#include "CRecordingMessageSink.h"
#include "DescriptionDelegate.h"
#include "DevProperty2.h"
#include "DevProperty3.h"
#include "DevZoneDelegate.h"
#include "DevtypeDelegate.h"
#include "FakeControllerLinkSettings.h"
#include "FlashlightSet.h"
#include "IsOnLineDelegate.h"
#include "ItemSelectionModel.h"
#include "ManagerTestEvents.h"
#include "NoEditDelegate.h"
#include "ProgressBarDelegate.h"
#include "TableSelection.h"
#include "ZoneLocalNoDelegate.h"
#include "ZoneTestProject.h"
#include "bCheckDelegate.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <QtTest>

namespace {

using P = ZoneTestProject;

// Packs a reading the way slotgetDirtyValue takes it: loop in m_uchAddress, device number in
// m_uchFirst, type code in m_nLast and the value as text in m_strText2. Controller 0 with loop 0
// makes the end marker instead of a reading.
CEvent dirtiness(int controller, int loop, int number, int type, const QString &value)
{
    CEvent event;
    event.m_nCommand = 9;
    event.m_uchControllerId = static_cast<quint8>(controller);
    event.m_uchAddress = static_cast<quint8>(loop);
    event.m_uchFirst = static_cast<quint8>(number);
    event.m_nLast = type;
    event.m_strText2 = value;
    return event;
}

} // namespace

// Stands in for the main window: it takes the manager's undo state.
class DeviceUndoWindow : public QWidget
{
    Q_OBJECT

public:
    QList<bool> states;

public slots:
    // No case connects this slot itself. The window is only handed to the view's constructor, yet
    // the zone case expects a state to arrive here.
    void receiveUnDoEvent(bool enabled) { states << enabled; }
};

// Qt Test runs the private slots in the order declared. A slot with a _data partner runs once per
// row, and init and cleanup surround every such run, so rows do not share a manager or view.
class TestDeviceView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editorsAndWidthsFollowTheFamily_data();
    void editorsAndWidthsFollowTheFamily();
    void menuFollowsTheLoopCapacity_data();
    void menuFollowsTheLoopCapacity();
    void zoneFillSendsZoneNumbersAndClearStoresNoZone();
    void dirtinessLandsInTheLoopShown();
    void dirtinessTimerClosesTheProgressDialog();
    void dirtinessThroughTheUdpLink();
    void typeChangeIsWhatTheTableTheDatabaseAndTheDownloadCarry();
    void undoRestoresTheCellsAndTheStoredWords_data();
    void undoRestoresTheCellsAndTheStoredWords();
    void propertyEditStoresExactlyTheSelectedRows_data();
    void propertyEditStoresExactlyTheSelectedRows();

private:
    void show(int family, int loop = 1);
    // The loop's rows as stored now, shown by a new manager as opening the loop does.
    void reshow();
    void save();
    // Opens the cell's editor as a double click does and picks the text in it.
    bool pick(int row, int column, const QString &text);
    QStringList cells(int row) const;
    static QString stored(int device, const char *columns);

    ZoneTestProject m_project;
    // Lives for one case. The download case reads the collected texts to learn when the transfer
    // has ended.
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<DeviceUndoWindow> m_window;
    std::unique_ptr<CManagerDevice> m_manager;
    // Null between cases, so cleanup can delete it even when a case ended before show created the
    // view.
    CDeviceView_KorController *m_view = nullptr;
};

void TestDeviceView::initTestCase()
{
    QVERIFY(m_project.open());
    // The name DV ties controller 3 to the configuration entry whose deviceInLoop the cases set.
    // The menu case renames the row to break that tie.
    QVERIFY(P::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) values "
                                  "(3, 'DV', 'K')")));
    // Twenty zones cover the codes 11 to 16 that show assigns to the six devices of a loop.
    QVERIFY(P::fillZones(20));
    // Replaces the manager's waiting with a function that does nothing, so the cases are not held
    // up. It is set on the class and therefore holds for each manager created later.
    CManager::setWaiter([](int) {});
}

void TestDeviceView::init()
{
    // The database is shared by the whole run, so devices left by the previous case must go before
    // show adds its loops.
    QVERIFY(P::run(QStringLiteral("delete from DeviceInfo")));
    // Must be set before show, because the table is expected to get six rows from it. It is set
    // anew each time since the menu case changes the capacity.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("DV")).deviceInLoop = 6;
    CGlobal::instance()->setSelectedControllerId(3);
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_window = std::make_unique<DeviceUndoWindow>();
}

void TestDeviceView::cleanup()
{
    // The view goes first because it was given plain pointers to both the manager and the window.
    // Deleting it here also keeps the window from having to destroy it.
    delete m_view;
    m_view = nullptr;
    m_manager.reset();
    m_window.reset();
    m_sink.reset();
}

void TestDeviceView::show(int family, int loop)
{
    // The family has to be in the configuration before the manager and view are built, since the
    // editors and the hidden column depend on it.
    CConfig::instance()->m_nControllerType = family;
    m_manager = std::make_unique<CManagerDevice>(3);
    CEvent add;
    add.m_nCommand = 2;
    add.m_nIoKey = 1;
    add.m_uchControllerId = 3;
    add.m_uchAddress = 1;
    add.m_uchKind = BranchLoop;
    // Two loops are added, so that a case can switch to loop 2 or check that a value for loop 2
    // stays out of loop 1.
    add.m_nCount = 2;
    m_manager->addItem(add);
    // Gives each device the zone code of its number plus 10 in six digits: device 1 gets 000011
    // and device 6 gets 000016. It runs before connectManager, so the table opens with these
    // zones.
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set ZoneNo = printf('%06d', DevOneCode + 10) where type = 0")));
    m_view = new CDeviceView_KorController(m_window.get());
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(loop, 3));
}

// Needed after DeviceInfo was changed by SQL, which the running manager does not see. The old
// manager goes with its undo history, so call undo and save before this.
void TestDeviceView::reshow()
{
    m_manager = std::make_unique<CManagerDevice>(3);
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(1, 3));
}

// Returns false when the cell opens no combo box or the list lacks the text, so callers wrap it in
// QVERIFY to tell a failed choice from an edit without effect.
bool TestDeviceView::pick(int row, int column, const QString &text)
{
    const QModelIndex index = m_view->model()->index(row, column);
    m_view->edit(index);
    auto *combo = qobject_cast<QComboBox *>(m_view->indexWidget(index));
    if (!combo || combo->findText(text) < 0)
        return false;
    combo->setCurrentIndex(combo->findText(text));
    // QComboBox sends textActivated only for a choice made by the user, not for setCurrentIndex,
    // so the signal is sent by hand.
    emit combo->textActivated(text);
    return true;
}

QStringList TestDeviceView::cells(int row) const
{
    QStringList texts;
    // Columns 4 to 7 hold the type and the option cells that a type change may alter together, so
    // index 2 of the result is column 6.
    for (int column = 4; column <= 7; ++column)
        texts << m_view->model()->index(row, column).data().toString();
    return texts;
}

// The device is counted from 1 while table rows count from 0, so row 1 is checked with stored(2,
// ...). The columns go into the statement as they stand, which lets a caller join several words
// into one string with SQL's || operator.
QString TestDeviceView::stored(int device, const char *columns)
{
    return P::text(QStringLiteral("select %1 from DeviceInfo where type = 0 and LoopId = 1 and ControllerId = 3 "
                                  "and DevOneCode = %2")
                       .arg(QLatin1String(columns))
                       .arg(device));
}

// Runs the save step directly, so a case decides when pending edits are written. Call it between
// an edit or undo and a look at DeviceInfo.
void TestDeviceView::save()
{
    for (int i = 0; i < 3; ++i)
        quietSaveTick(*m_manager);
}

void TestDeviceView::editorsAndWidthsFollowTheFamily_data()
{
    QTest::addColumn<int>("family");
    QTest::newRow("Orvx") << 240;
    QTest::newRow("KorSeries") << 250;
}

void TestDeviceView::editorsAndWidthsFollowTheFamily()
{
    QFETCH(int, family);
    show(family);
    QCOMPARE(m_view->model()->rowCount(), 6);
    const QList<int> widths{30, 45, 250, 45, 150, 110, 110, 110, 90, 90, 200, 90, 120};
    for (int column = 0; column < widths.size(); ++column) {
        QCOMPARE(m_view->isColumnHidden(column), family == 250 && column == 9);
        // The header does not make a section narrower than its minimum, which depends on the
        // style. A wanted width of 30 is therefore compared as the larger of 30 and that minimum,
        // and a hidden column reports 0.
        const int shown = qMax(widths[column], m_view->horizontalHeader()->minimumSectionSize());
        QCOMPARE(m_view->columnWidth(column), m_view->isColumnHidden(column) ? 0 : shown);
    }
    const auto editor = [this](int column) { return m_view->itemDelegateForColumn(column); };
    QVERIFY(qobject_cast<NoEditDelegate *>(editor(0)));
    // The first two columns share one delegate object, whereas columns 8 and 9 below must have
    // separate objects of the same class.
    QCOMPARE(editor(1), editor(0));
    QVERIFY(qobject_cast<DevZoneDelegate *>(editor(2)));
    if (family == 240)
        QVERIFY(qobject_cast<ZoneLocalNoDelegate *>(editor(3)));
    else
        QVERIFY(qobject_cast<NoEditDelegate *>(editor(3)));
    QVERIFY(qobject_cast<DevtypeDelegate *>(editor(4)));
    QVERIFY(qobject_cast<FlashlightSet *>(editor(5)));
    QVERIFY(qobject_cast<DevProperty2 *>(editor(6)));
    QVERIFY(qobject_cast<DevProperty3 *>(editor(7)));
    QVERIFY(qobject_cast<bCheckDelegate *>(editor(8)));
    QVERIFY(qobject_cast<bCheckDelegate *>(editor(9)) && editor(9) != editor(8));
    QVERIFY(qobject_cast<DescriptionDelegate *>(editor(10)));
    QVERIFY(qobject_cast<IsOnLineDelegate *>(editor(11)));
    QVERIFY(qobject_cast<ProgressBarDelegate *>(editor(12)));
    QVERIFY(qobject_cast<ItemSelectionModel *>(m_view->selectionModel()));
    QCOMPARE(m_view->editTriggers(), QAbstractItemView::DoubleClicked);

    // Another loop: the editors of the first go, the zone editor is setManager's.
    QPointer<QAbstractItemDelegate> earlier = editor(10);
    // A QPointer turns null when its object is destroyed. The checks below use this to prove that
    // switching loops deletes the former delegates instead of piling them up.
    QPointer<QAbstractItemDelegate> earlierZone = editor(2);
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(2, 3));
    QVERIFY(!earlier);
    QVERIFY(!earlierZone);
    QVERIFY(qobject_cast<DevZoneDelegate *>(editor(2)));
    QCOMPARE(m_view->isColumnHidden(9), family == 250);
}

void TestDeviceView::menuFollowsTheLoopCapacity_data()
{
    using Cells = QList<QPair<int, int>>;
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("column");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QStringList>("actions");
    // The empty strings stand for the entries between the actions that have no text.
    const QStringList all{"&递增", "", "&递减", "", "&清除", ""};
    const QStringList steps{"&递增", "", "&递减", ""};
    QTest::newRow("descriptions within the capacity") << 3 << 10 << Cells{{0, 10}, {1, 10}, {2, 10}} << all;
    QTest::newRow("descriptions over the capacity") << 3 << 10 << Cells{{0, 10}, {1, 10}, {2, 10}, {3, 10}}
                                                    << QStringList{};
    // An empty selection still gives the full menu; only too many cells, mixed columns or an
    // unsuitable column empty it.
    QTest::newRow("nothing selected") << 3 << 10 << Cells{} << all;
    QTest::newRow("zones") << 6 << 2 << Cells{{0, 2}, {1, 2}} << all;
    QTest::newRow("zone-local numbers: no clear") << 6 << 3 << Cells{{0, 3}, {1, 3}} << steps;
    QTest::newRow("zone and zone-local mixed") << 6 << 2 << Cells{{0, 2}, {1, 3}} << QStringList{};
    QTest::newRow("zone-local and zone mixed") << 6 << 3 << Cells{{0, 2}, {1, 3}} << QStringList{};
    QTest::newRow("device type") << 6 << 4 << Cells{{0, 4}} << QStringList{};
    // The capacity -1 is never stored. It tells the test to rename the controller, so that no
    // entry of its own is found and two selected cells are already too many.
    QTest::newRow("default entry allows one cell") << -1 << 10 << Cells{{0, 10}, {1, 10}} << QStringList{};
}

void TestDeviceView::menuFollowsTheLoopCapacity()
{
    using Cells = QList<QPair<int, int>>;
    QFETCH(int, capacity);
    QFETCH(int, column);
    QFETCH(Cells, cells);
    QFETCH(QStringList, actions);
    // The table is built with capacity 6 and the limit lowered only afterwards. This leaves enough
    // rows to select four cells against a capacity of 3.
    show(240);
    if (capacity < 0)
        QVERIFY(P::run(QStringLiteral("update ControllerInfo set ControllerName = 'unknown model' where "
                                      "ControllerID = 3")));
    else
        CConfig::instance()->controllerTypeEntry(QStringLiteral("DV")).deviceInLoop = capacity;
    selectCells(m_view, cells, {0, column});
    QStringList texts;
    for (QAction *action : m_view->menuActions())
        texts << (action ? action->text() : QString());
    QCOMPARE(texts, actions);
    // ControllerInfo is filled once for the whole run, so later cases need the name back.
    QVERIFY(P::run(QStringLiteral("update ControllerInfo set ControllerName = 'DV' where ControllerID = 3")));
}

void TestDeviceView::zoneFillSendsZoneNumbersAndClearStoresNoZone()
{
    show(240);
    QAbstractItemModel *model = m_view->model();
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Zone 11(000011)"));
    selectCells(m_view, {{0, 2}, {1, 2}, {2, 2}}, {0, 2});
    // Counting up from zone 11 in row 0 gives rows 0 to 2 the zones 11, 12 and 13. Row 3 is not
    // selected and must keep 14 from show, which is why the query reads four devices.
    m_view->slotIncrease();
    save();
    QCOMPARE(P::text(QStringLiteral("select group_concat(ZoneNo, ',') from (select ZoneNo from DeviceInfo where "
                                    "type = 0 and LoopId = 1 and ControllerId = 3 order by DevOneCode limit 4)")),
             QStringLiteral("000011,000012,000013,000014"));
    QCOMPARE(model->index(2, 2).data().toString().right(8), QStringLiteral("(000013)"));
    // value(0) yields false for an empty list, so this also fails when no undo state arrived at
    // all.
    QCOMPARE(m_window->states.value(0), true);

    // Clearing the zone column stores the empty zone and shows nothing.
    selectCells(m_view, {{1, 2}}, {1, 2});
    m_view->slotClear();
    save();
    QCOMPARE(model->index(1, 2).data().toString(), QString());
    QCOMPARE(P::text(QStringLiteral("select ZoneNo from DeviceInfo where type = 0 and LoopId = 1 and "
                                    "ControllerId = 3 and DevOneCode = 2")),
             QStringLiteral("000000"));
}

void TestDeviceView::dirtinessLandsInTheLoopShown()
{
    for (const auto &type : {qMakePair(1, QStringLiteral("感烟")), qMakePair(3, QStringLiteral("手报"))})
        CConfig::instance()->m_mapDeviceType.insert(type.first, DeviceTypeInfo(type.first, type.second, QString(), true));
    show(250);
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set DeviceType = 1 where type = 0")));
    // Device 5 gets a type of its own, so that the type check below has a code to tell apart from
    // its neighbours.
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set DeviceType = 3 where type = 0 and DevOneCode = 5")));
    m_manager = std::make_unique<CManagerDevice>(3);
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(1, 3));
    QAbstractItemModel *model = m_view->model();
    QCOMPARE(model->index(4, 4).data().toString().left(3), QStringLiteral("003"));
    // The cell starts with the type code padded to three digits, so "003" becomes 3, the number
    // that the event carries.
    const int type5 = model->index(4, 4).data().toString().left(3).toInt();
    const QString type0 = model->index(1, 4).data().toString().left(3);
    QCOMPARE(model->index(4, 1).data().toString(), QStringLiteral("5"));

    m_view->slotgetDirtyValue(QVariant::fromValue(dirtiness(3, 1, 5, type5, QStringLiteral("42"))));
    // Controller 3, loop 1, device 5 and type 3 all match, so the value goes to row 4.
    QCOMPARE(model->index(4, 12).data().toInt(), 42);
    // The type code must match too.
    m_view->slotgetDirtyValue(QVariant::fromValue(dirtiness(3, 1, 5, type5 + 1, QStringLiteral("17"))));
    QCOMPARE(model->index(4, 12).data().toInt(), 42);
    // A value of another loop or controller does not land on the device of the same number here.
    m_view->slotgetDirtyValue(QVariant::fromValue(dirtiness(3, 2, 2, type0.toInt(), QStringLiteral("55"))));
    m_view->slotgetDirtyValue(QVariant::fromValue(dirtiness(4, 1, 2, type0.toInt(), QStringLiteral("56"))));
    QCOMPARE(model->index(1, 12).data().toString(), QString());
    m_view->slotgetDirtyValue(QVariant::fromValue(dirtiness(3, 1, 2, type0.toInt(), QStringLiteral("x"))));
    // The text x is not a number and is shown as 0, which differs from the empty cell of a device
    // that had no reading.
    QCOMPARE(model->index(1, 12).data().toString(), QStringLiteral("0"));
    // The end marker changes no cell.
    m_view->slotgetDirtyValue(QVariant::fromValue(dirtiness(0, 0, 5, type5, QStringLiteral("0"))));
    // The marker carries the number and type of device 5 on purpose: taken for a reading, its
    // value would replace 42 with 0.
    QCOMPARE(model->index(4, 12).data().toInt(), 42);
}

void TestDeviceView::dirtinessTimerClosesTheProgressDialog()
{
    show(250);
    QProgressDialog dialog;
    dialog.setRange(0, 0);
    dialog.show();
    // The view asks this function for the dialog rather than owning one, so the result may also be
    // null.
    m_view->setDirtinessDialogSource([&dialog]() { return &dialog; });
    QTimer *timer = m_view->dirtinessTimer();
    QVERIFY(!timer->isActive());
    // The end marker starts the two-second timer that later closes the dialog.
    m_view->slotgetDirtyValue(QVariant::fromValue(dirtiness(0, 0, 0, 0, QStringLiteral("0"))));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    // Sends the timeout signal at once instead of waiting two seconds. Sending it by hand does not
    // stop a QTimer, so the next check shows that the connected code stopped it.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QVERIFY(!timer->isActive());
    QVERIFY(dialog.wasCanceled());
    // Without a dialog shown there is nothing to cancel.
    m_view->setDirtinessDialogSource([]() { return nullptr; });
    m_view->DataSubmit();
    QVERIFY(!timer->isActive());
}

void TestDeviceView::dirtinessThroughTheUdpLink()
{
    CConfig::instance()->m_mapDeviceType.insert(1, DeviceTypeInfo(1, QStringLiteral("感烟"), QString(), true));
    show(250);
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set DeviceType = 1 where type = 0")));
    m_manager = std::make_unique<CManagerDevice>(3);
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(1, 3));
    CFakeController fake;
    QVERIFY(fake.bind());
    QTemporaryDir linkFolder;
    CIOUDP link(fakeControllerLinkSettings(fake), linkFolder.path());
    // Shrinks the link's times so that the exchange fits well within the five seconds allowed
    // below.
    link.setTimeScale(0.004);
    fake.setToolFilePort(link.filePort());
    connect(&link, SIGNAL(sendDirtyValue(QVariant)), m_view, SLOT(slotgetDirtyValue(QVariant)));
    const QString type0 = m_view->model()->index(2, 4).data().toString().left(3);
    // The last fields are controller 3, loop 1, device 3, its type and the value 61. The type is
    // turned into a number first, so that 001 is sent as 1.
    fake.setQueryAnswers(18, {QStringLiteral("@Upload$1$217&7&3&1&3&%1&61@").arg(type0.toInt()).toUtf8()});
    CEvent query;
    query.m_uchKind = BranchDirtiness;
    query.m_uchControllerId = 3;
    query.m_uchAddress = 1;
    link.sendCommand(QVariant::fromValue(query));
    // Device 3 stands in row 2. The macro keeps the event loop running while it waits, which the
    // socket traffic needs.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->model()->index(2, 12).data().toString(), QStringLiteral("61"), 5000);
    QVERIFY(m_view->dirtinessTimer()->isActive());
}

void TestDeviceView::typeChangeIsWhatTheTableTheDatabaseAndTheDownloadCarry()
{
    for (const auto &type : {qMakePair(23, QStringLiteral("烟感")), qMakePair(31, QStringLiteral("输入模块"))})
        CConfig::instance()->m_mapDeviceType.insert(type.first, DeviceTypeInfo(type.first, type.second, QString(), true));
    show(250);
    // Numbered descriptions let the download check recognise each device: device 2 is sent with 点2
    // and device 3 with 点3.
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set DeviceType = 23, config3 = 2, config4 = 133, "
                                  "Description = '点' || DevOneCode where type = 0")));
    reshow();
    selectCells(m_view, {{1, 4}}, {1, 4});
    QVERIFY(pick(1, 4, QStringLiteral("031-输入模块")));
    save();
    // A new type also resets the option words: config3 goes from 2 to 0 and config4 from 133 to 1,
    // and the other cells must follow without a reload.
    QCOMPARE(cells(1), (QStringList{"031-输入模块", "禁止输出", "正常", ""}));
    QCOMPARE(stored(2, "DeviceType || '|' || config3 || '|' || config4"), QStringLiteral("31|0|1"));

    CFakeController fake;
    QVERIFY(fake.bind());
    QTemporaryDir linkFolder;
    CIOUDP link(fakeControllerLinkSettings(fake), linkFolder.path());
    link.setTimeScale(0.004);
    fake.setToolFilePort(link.filePort());
    // Both signals are needed to join the manager to the link, one for data and one for events.
    connect(m_manager.get(), &CManager::sendData, &link, &CIODevice::receiveData);
    connect(m_manager.get(), &CManager::sendEventToIoDevice, &link, &CIODevice::receiveEvent);
    CEvent download;
    download.m_nCommand = 0;
    download.m_nIoKey = 4;
    download.m_uchControllerId = 3;
    download.m_uchAddress = 1;
    // First and last give the device range, here 1 to 6, the whole loop. In a dirtiness reading
    // the same m_nLast holds a type code.
    download.m_uchFirst = 1;
    download.m_nLast = 6;
    download.m_uchKind = BranchLoop;
    m_manager->receiveEvent(QVariant::fromValue(download));
    // The transfer runs through the event loop, so the case waits for the completion message
    // before it looks at what the fake controller received.
    QTRY_COMPARE_WITH_TIMEOUT(m_sink->texts().filter(QRegularExpression(QStringLiteral("^下载完成\\n"))).size(), 1, 8000);
    // The telegrams are joined because the check does not depend on which of them carries a given
    // device.
    const QString sent = fake.commands().filter(QStringLiteral("@Download$")).join(QLatin1Char(' '));
    // Controller, loop, device, zone code, type, config3, description, config4.
    QVERIFY2(sent.contains(QRegularExpression(QStringLiteral("101&7&3&1&2&\\d{8}&31&0&点2&1&"))), qPrintable(sent));
    // Device 3 was not edited and must go out with its stored words 23, 2 and 133, which shows
    // that the change stayed with device 2.
    QVERIFY2(sent.contains(QRegularExpression(QStringLiteral("101&7&3&1&3&\\d{8}&23&2&点3&133&"))), qPrintable(sent));
}

void TestDeviceView::undoRestoresTheCellsAndTheStoredWords_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("choice");
    // Undo has to work in two situations: after the edit reached the database, and while it is
    // still waiting to be saved.
    QTest::addColumn<bool>("savedFirst");
    QTest::newRow("type change, saved") << 4 << "031-输入模块" << true;
    QTest::newRow("type change, not saved yet") << 4 << "031-输入模块" << false;
    QTest::newRow("output option, saved") << 6 << "禁止输出" << true;
    QTest::newRow("flash option, not saved yet") << 7 << "不闪" << false;
}

void TestDeviceView::undoRestoresTheCellsAndTheStoredWords()
{
    QFETCH(int, column);
    QFETCH(QString, choice);
    QFETCH(bool, savedFirst);
    for (const auto &type : {qMakePair(23, QStringLiteral("烟感")), qMakePair(31, QStringLiteral("输入模块"))})
        CConfig::instance()->m_mapDeviceType.insert(type.first, DeviceTypeInfo(type.first, type.second, QString(), true));
    show(250);
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set DeviceType = 23, config3 = 2, config4 = 133 where type = 0")));
    reshow();
    const QStringList before = cells(1);
    QCOMPARE(before, (QStringList{"023-烟感", "灵敏度2级", "使能输出", "5T"}));
    const char *words = "DeviceType || '|' || config3 || '|' || config4";

    selectCells(m_view, {{1, column}}, {1, column});
    QVERIFY(pick(1, column, choice));
    // Without this check, an edit that did nothing would let the undo comparison pass.
    QVERIFY(cells(1) != before);
    if (savedFirst) {
        save();
        // Proves that the edit was really stored, so the undo must write the old words back and
        // not merely drop a pending change.
        QVERIFY(stored(2, words) != QStringLiteral("23|2|133"));
    }
    m_manager->undo();
    // The undo has to be saved as well before the stored words are compared.
    save();
    QCOMPARE(cells(1), before);
    QCOMPARE(stored(2, words), QStringLiteral("23|2|133"));
    // The table built again from the rows shows the same.
    reshow();
    QCOMPARE(cells(1), before);
}

void TestDeviceView::propertyEditStoresExactlyTheSelectedRows_data()
{
    // The orders differ on purpose: downward, with row 1 left out between 0 and 2, and a single
    // row before a run. Code that took the selection as one block from first to last would store
    // wrong rows.
    QTest::addColumn<QList<int>>("rows"); // in the order they were selected; the first is edited
    QTest::newRow("descending") << QList<int>{4, 1};
    QTest::newRow("with a gap") << QList<int>{0, 2};
    QTest::newRow("run and single row") << QList<int>{5, 1, 2};
}

void TestDeviceView::propertyEditStoresExactlyTheSelectedRows()
{
    QFETCH(QList<int>, rows);
    CConfig::instance()->m_mapDeviceType.insert(1, DeviceTypeInfo(1, QStringLiteral("感烟"), QString(), true));
    show(240);
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set DeviceType = 1, config3 = 1, config4 = 0 where type = 0")));
    reshow();
    // Row 3 is in none of the selections, so its texts serve as the model for unselected rows.
    const QStringList untouched = cells(3);
    QList<QPair<int, int>> selection;
    for (int row : rows)
        selection << qMakePair(row, 6);
    selectCells(m_view, selection, {rows.first(), 6});
    // Only the first selected row is edited; the choice must spread to the other selected rows.
    QVERIFY(pick(rows.first(), 6, QStringLiteral("Led关闭")));
    save();
    for (int row = 0; row < 6; ++row) {
        const bool selected = rows.contains(row);
        QCOMPARE(m_view->model()->index(row, 6).data().toString(),
                 selected ? QStringLiteral("Led关闭") : untouched.at(2));
        // Switching the LED off adds 128 to config3 and keeps what was there: 1 becomes 129. For
        // rows 4 and 1, devices 5 and 2 must hold 129 and the other four still 1.
        QCOMPARE(stored(row + 1, "config3"), selected ? QStringLiteral("129") : QStringLiteral("1"));
    }
}

// Creates the QApplication that the widgets need and runs the cases. The moc file included after
// it is required because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestDeviceView)
#include "tst_deviceview.moc"
