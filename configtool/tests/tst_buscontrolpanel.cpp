/*
 * Checks how the manager of bus-control panels keeps the sixteen keys of a panel in step between
 * the KeyInfo table, the grid and the controller's uploads. A typical test adds a panel, writes
 * keys straight into the table, opens the grid with getModel, edits through receiveUpdate and
 * compares the stored row and the grid's cells as one line of text. The order matters: keys are
 * written before the grid is opened, and edits reach the table only when the model is submitted or
 * the save delay has passed. The fixture supplies the project, the manager, the message sink and
 * the exchange with the fake controller. The tables are emptied and the manager is started anew
 * for each test and data row.
 */
#include "CManagerController.h"
#include "CManagerKorSeriesHandKey.h"
#include "ManagerTestEvents.h"
#include "PanelManagerFixture.h"
#include "modeDevice.h"

#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSqlTableModel>
#include <QtTest>

namespace {

using P = ZoneTestProject;
using M = CManagerKorSeriesHandKey;

// Key text of stored row: KeyType,DeviceType,ZoneNo,DeviceNumber,EndZoneNo,EndDeviceNumber.
QString keyRow(int keyNo, int panel = 1)
{
    // In SQL, joining text with a null gives null, so without ifnull one unset column would blank
    // the whole row. An untouched key reads as 0 and five commas.
    return P::text(QStringLiteral("select KeyType || ',' || ifnull(DeviceType, '') || ',' || ifnull(ZoneNo, '') || ','"
                                  " || ifnull(DeviceNumber, '') || ',' || ifnull(EndZoneNo, '') || ','"
                                  " || ifnull(EndDeviceNumber, '') from KeyInfo where ControllerID = 1"
                                  " and PanelNo = %1 and KeyNo = %2")
                       .arg(panel)
                       .arg(keyNo));
}

// Joins the cells from column 2 on: type, start zone, start device, end zone, end device. A #
// marks a disabled cell and a ? a cell without an item, so the comparison covers editability as
// well as text.
QString gridRow(const QStandardItemModel *grid, int row)
{
    QStringList cells;
    for (int c = 2; c < M::ColumnCount; ++c) {
        const QStandardItem *item = grid->item(row, c);
        cells << (item ? item->text() + (item->isEnabled() ? QString() : QStringLiteral("#")) : QStringLiteral("?"));
    }
    return cells.join(QLatin1Char('|'));
}

CEvent addEvent(int first, int count)
{
    return addItemsEvent(BranchHandKey, 1, first, count);
}

} // namespace

// QObject has to stay the first base class, because moc requires it under multiple inheritance.
class TestBusControlPanel : public QObject, private PanelManagerFixture<M>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addPanelsMakesSixteenKeys();
    void readdedPanelBringsKeysBack();
    void loadTreeAnnouncesPanels();
    void gridWithoutPanel();
    void gridShowsKeys_data();
    void gridShowsKeys();
    void keyTextReads_data();
    void keyTextReads();
    void rangeEdit_data();
    void rangeEdit();
    void editsOfOtherControllerIgnored();
    void severalRowsCheckedOneByOne();
    void undoRestoresRowBeforeFirstEdit();
    void undoRestoresOnlyItsOwnStep_data();
    void undoRestoresOnlyItsOwnStep();
    void editsSavedAfterDelay();
    void uploadThroughTheUdpLink();
    void uploadForOtherPanelStaysInItsPanel();

private:
    M *freshPanel(int panel = 1);
    void setKey(int keyNo, const QString &values);
    void upload(const QByteArray &answer);

};

void TestBusControlPanel::initTestCase()
{
    CConfig::instance()->m_nControllerType = 250;
    QVERIFY(m_project.open());
    QVERIFY(P::run("insert into ControllerInfo (ControllerID, ControllerName, Description) values (1, 'K-1', 'a')"));
    // Type 12 appears in the grid as 012-Smoke, the text the edits below use. Type 200 is removed
    // so that gridShowsKeys has a type without a name.
    CConfig::instance()->m_mapDeviceType.insert(12, DeviceTypeInfo(12, QStringLiteral("Smoke"), QString(), true));
    CConfig::instance()->m_mapDeviceType.remove(200);
}

void TestBusControlPanel::init()
{
    // KeyInfo is emptied as well as PanelInfo, because the keys of a deleted panel stay stored and
    // would come back when a test adds the same panel number.
    QVERIFY(P::run("delete from KeyInfo") && P::run("delete from PanelInfo"));
    startManager();
    // Short delays let editsSavedAfterDelay see the timed save within the default wait of
    // QTRY_COMPARE.
    m_manager->setSaveDelays(1, 5);
}

void TestBusControlPanel::cleanup()
{
    stopManager();
}

// The keys are blank only if KeyInfo holds none for this panel; after a deleteItem the same call
// brings the old keys back.
M *TestBusControlPanel::freshPanel(int panel)
{
    m_manager->addPanels(addEvent(panel, 1));
    return m_manager.get();
}

// values: DeviceType,ZoneNo,DeviceNumber,EndZoneNo,EndDeviceNumber
void TestBusControlPanel::setKey(int keyNo, const QString &values)
{
    // Needs all five fields, so an undefined key is written as four commas. KeyType is not passed
    // but derived: 5 for a non-zero device type, otherwise 0. This bypasses the manager, so tests
    // that look at the grid call it before getModel.
    const QStringList v = values.split(QLatin1Char(','));
    QVERIFY(P::run(QStringLiteral("update KeyInfo set KeyType = %1, DeviceType = '%2', ZoneNo = '%3', "
                                  "DeviceNumber = '%4', EndZoneNo = '%5', EndDeviceNumber = '%6' "
                                  "where ControllerID = 1 and PanelNo = 1 and KeyNo = %7")
                       .arg(v.at(0).toInt() ? 5 : 0)
                       .arg(v.at(0), v.at(1), v.at(2), v.at(3), v.at(4))
                       .arg(keyNo)));
}

// The controller answers the query of panel 1's keys with answer, through
// the UDP link; returns when the keys are stored.
void TestBusControlPanel::upload(const QByteArray &answer)
{
    // The wait ends only when key 2 is stored as type 12 over zone 000006, so the answer passed in
    // has to contain exactly that key. The model must also be clean, which means that nothing of
    // the upload is still waiting to be written.
    uploadAnswer(BranchHandKey, 1, 3, answer, [this](const CFakeController &fake) {
        return fake.commands().size() >= 2 && !m_manager->currentModel()->isDirty()
            && keyRow(2) == QStringLiteral("5,12,000006,,,");
    });
}

void TestBusControlPanel::addPanelsMakesSixteenKeys()
{
    // Counts up from the first number: first 3 and count 2 make panels 3 and 4.
    QCOMPARE(m_manager->addPanels(addEvent(3, 2)), 2);
    QCOMPARE(P::text("select group_concat(PanelNo || ':' || PanelType) from PanelInfo where ControllerID = 1"),
             QStringLiteral("3:4,4:4"));
    QCOMPARE(P::text("select count(*) from KeyInfo where PanelNo = 3 and KeyType = 0 and ZoneNo = ''"),
             QStringLiteral("16"));
    QCOMPARE(P::text("select group_concat(KeyNo) from KeyInfo where PanelNo = 4"),
             QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"));
    // Adding a panel that exists is counted as done but makes no second row.
    QCOMPARE(m_manager->addPanels(addEvent(3, 1)), 1);
    QCOMPARE(P::text("select count(*) from PanelInfo"), QStringLiteral("2"));
    // Two requests with one wrong field each, so that each condition is seen to refuse on its own.
    CEvent wrongKind = addEvent(5, 1);
    wrongKind.m_uchKind = BranchNetNode;
    CEvent wrongKey = addEvent(5, 1);
    wrongKey.m_nIoKey = 0;
    QCOMPARE(m_manager->addPanels(wrongKind), 0);
    QCOMPARE(m_manager->addPanels(wrongKey), 0);
    QCOMPARE(P::text("select count(*) from PanelInfo"), QStringLiteral("2"));
}

void TestBusControlPanel::readdedPanelBringsKeysBack()
{
    freshPanel(1);
    setKey(2, "12,5,3,,");
    // Removes the panel's row but leaves its sixteen keys, which is why the count below is 16 and
    // not 32 after the panel is added again.
    m_manager->deleteItem(1);
    QCOMPARE(P::text("select count(*) from PanelInfo"), QStringLiteral("0"));
    freshPanel(1);
    QCOMPARE(P::text("select count(*) from KeyInfo"), QStringLiteral("16"));
    QCOMPARE(keyRow(2), QStringLiteral("5,12,5,3,,"));
}

void TestBusControlPanel::loadTreeAnnouncesPanels()
{
    m_manager->addPanels(addEvent(3, 2));
    // A second manager has nothing in memory, so whatever it announces must come from the stored
    // panels.
    M other(1);
    QSignalSpy nodes(&other, &CManager::sendEvent);
    other.loadTree();
    QStringList seen;
    for (const QList<QVariant> &args : nodes) {
        const CEvent e = args.first().value<CEvent>();
        seen << QStringLiteral("%1 %2/%3 %4 %5").arg(e.m_nCommand).arg(e.m_uchControllerId).arg(e.m_uchAddress)
                    .arg(e.m_strText1, e.m_strText2);
    }
    // Sorted because the test does not depend on the order in which the panels are announced.
    seen.sort();
    QCOMPARE(seen, (QStringList{"2 1/3 总线控制盘 K-1", "2 1/4 总线控制盘 K-1"}));
    QVERIFY(other.branchModel(3) && other.branchModel(4));
}

void TestBusControlPanel::gridWithoutPanel()
{
    // Panel 0 stands for no panel and gives a model without the key headings. An unknown panel, 7
    // below, gives the headings but no rows.
    QAbstractItemModel *none = m_manager->getModel(0, 1);
    QCOMPARE(none->rowCount(), 0);
    QVERIFY(none->headerData(3, Qt::Horizontal).toString() != QStringLiteral("起始分区"));
    QAbstractItemModel *unknown = m_manager->getModel(7, 1);
    QCOMPARE(unknown->rowCount(), 0);
    QCOMPARE(unknown->headerData(3, Qt::Horizontal).toString(), QStringLiteral("起始分区"));
}

void TestBusControlPanel::gridShowsKeys_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("shown");
    QTest::newRow("undefined") << ",,,," << "未定义|未定义#|未定义#|未定义#|未定义#";
    // A device number left on an undefined key is still shown, padded to 03, but its cell is
    // disabled like the others.
    QTest::newRow("undefined with device") << ",,3,," << "未定义|未定义#|03#|未定义#|未定义#";
    // Zones are padded to six digits and devices to two. An empty limit on a defined key reads 全部.
    QTest::newRow("zone and device") << "12,5,3,," << "012-Smoke|000005|03|全部|全部";
    QTest::newRow("all") << "12,,,," << "012-Smoke|全部|全部|全部|全部";
    QTest::newRow("range") << "12,5,3,7,9" << "012-Smoke|000005|03|000007|09";
    // A type without a name leaves the type cell blank, yet the key counts as defined and its
    // cells stay enabled.
    QTest::newRow("unknown type") << "200,5,,," << "|000005|全部|全部|全部";
}

void TestBusControlPanel::gridShowsKeys()
{
    QFETCH(QString, values);
    QFETCH(QString, shown);
    m_manager->loadTree();
    freshPanel(1);
    setKey(4, values);
    QAbstractItemModel *proxy = m_manager->getModel(1, 1);
    QCOMPARE(proxy->rowCount(), 16);
    QCOMPARE(proxy->columnCount(), 7);
    QCOMPARE(proxy->index(3, 1).data().toString(), QStringLiteral("4"));
    // Key 4 is row 3. The proxy supplies the counts above, while the cells are read from the grid
    // model.
    QCOMPARE(gridRow(m_manager->gridModel(), 3), shown);
}

void TestBusControlPanel::keyTextReads_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fields");
    QTest::newRow("undefined") << "1 un" << "1:0:0||||";
    QTest::newRow("all") << "2 all 12" << "2:5:12||||";
    // An asterisk stands for an empty field: key 3, zone 000005, no device, type 12.
    QTest::newRow("one zone") << "3 000005 * 12" << "3:5:12|000005|||";
    QTest::newRow("range") << "4 000005 03 000007 * 12" << "4:5:12|000005|03|000007|";
    // Between key number and type the reader accepts one, two or four fields. With three, as here,
    // the whole key becomes undefined instead of being read in part.
    QTest::newRow("five fields") << "5 000005 03 04 12" << "5:0:0||||";
    // The type is kept in one byte: 268 - 256 = 12.
    QTest::newRow("type wraps") << "6 all 268" << "6:5:12||||";
}

void TestBusControlPanel::keyTextReads()
{
    QFETCH(QString, key);
    QFETCH(QString, fields);
    const M::KeyFields k = M::parseKey(key);
    QCOMPARE(QStringLiteral("%1:%2:%3|%4|%5|%6|%7").arg(k.keyNo).arg(k.keyType).arg(k.deviceType)
                 .arg(k.zone, k.device, k.endZone, k.endDevice),
             fields);
}

void TestBusControlPanel::rangeEdit_data()
{
    QTest::addColumn<QString>("values"); // stored key 1 before the edit
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("cell"); // the edited cell afterwards
    // Column 3 is the start zone. 6 lies above the end zone 4, so the row stays as stored and the
    // cell returns to zone 2.
    QTest::newRow("start above end zone") << "12,2,,4," << 3 << "000006" << "起始分区不能大于结束分区"
                                          << "5,12,2,,4," << "000002";
    QTest::newRow("start device above end") << "12,5,3,5,8" << 4 << "09" << "同一分区内，开始编号不能大于结束编号"
                                            << "5,12,5,3,5,8" << "03";
    QTest::newRow("end device below start") << "12,5,3,5,8" << 6 << "02" << "同一分区内，结束编号不能小于开始编号"
                                            << "5,12,5,3,5,8" << "08";
    // The accepted text is stored as typed, 05, while the untouched fields keep their unpadded
    // form.
    QTest::newRow("start device in range") << "12,5,3,5,8" << 4 << "05" << "" << "5,12,5,05,5,8" << "05";
    // A range over several zones, here 5 to 7, cannot be narrowed by devices, so both device
    // columns refuse a number.
    QTest::newRow("device across zones") << "12,5,,7," << 4 << "03" << "跨区，设备不能指定范围"
                                         << "5,12,5,,7," << "全部";
    QTest::newRow("end device across zones") << "12,5,,7," << 6 << "03" << "跨区，设备不能指定范围"
                                             << "5,12,5,,7," << "全部";
    QTest::newRow("device without end zone") << "12,5,,," << 4 << "03" << "" << "5,12,5,03,," << "03";
    // An end device needs an end zone. Without one the entry is dropped silently and the cell goes
    // back to 全部, whereas the start device in the row above is accepted.
    QTest::newRow("end device without end zone") << "12,5,,," << 6 << "03" << "" << "5,12,5,,," << "全部";
    // With zones 5 to 5 and no end device, a start device is refused as if it lay above the end.
    QTest::newRow("start device same zone no end") << "12,5,,5," << 4 << "03"
                                                   << "同一分区内，开始编号不能大于结束编号" << "5,12,5,,5," << "全部";
    // Moving the end zone from 5 to 7 makes the range span zones, so device numbers 3 and 8 lose
    // their meaning and are cleared.
    QTest::newRow("end zone across clears devices") << "12,5,3,5,8" << 5 << "000007" << "" << "5,12,5,,000007,"
                                                    << "000007";
    QTest::newRow("start zone across clears devices") << "12,5,3,5,8" << 3 << "000004" << "" << "5,12,000004,,5,"
                                                      << "000004";
    QTest::newRow("end zone below start") << "12,5,,7," << 5 << "000003" << "结束分区不能小于起始分区"
                                          << "5,12,5,,7," << "000007";
    // 全部 as start zone removes every limit. While it stands, the next two rows show that an end
    // zone or device is dropped without a message.
    QTest::newRow("all start zone") << "12,5,3,5,8" << 3 << "全部" << "" << "5,12,,,," << "全部";
    QTest::newRow("end zone under all") << "12,,,," << 5 << "000003" << "" << "5,12,,,," << "全部";
    QTest::newRow("device under all") << "12,,,," << 6 << "03" << "" << "5,12,,,," << "全部";
    // Undefining a key clears its zones and devices and stores 0 as both key type and device type.
    QTest::newRow("type undefined") << "12,5,3,5,8" << 2 << "未定义" << "" << "0,0,,,," << "未定义";
    QTest::newRow("type chosen") << ",,,," << 2 << "012-Smoke" << "" << "5,12,,,," << "012-Smoke";
}

void TestBusControlPanel::rangeEdit()
{
    QFETCH(QString, values);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    QFETCH(QString, stored);
    QFETCH(QString, cell);
    freshPanel(1);
    setKey(1, values);
    m_manager->getModel(1, 1);
    modeDevice *grid = m_manager->gridModel();
    // By the time receiveUpdate runs the cell already holds the new text, so a refused edit has to
    // put the old text back; the last check looks for that.
    grid->item(0, column)->setText(text); // the column editor writes first
    m_manager->beforeUpdate(0, column, 1);
    // The argument order changes between the calls: beforeUpdate takes row, column, row count, and
    // receiveUpdate takes text, row, row count, column.
    m_manager->receiveUpdate(text, 0, 1, column);
    // Compares the whole list, so an unexpected or repeated message fails too.
    QCOMPARE(m_sink->texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    if (!warning.isEmpty())
        QCOMPARE(m_sink->messages().first().title, QStringLiteral("警告！"));
    QVERIFY(CGlobal::instance()->submitModel(m_manager->currentModel()));
    QCOMPARE(keyRow(1), stored);
    QCOMPARE(grid->item(0, column)->text(), cell);
}

void TestBusControlPanel::editsOfOtherControllerIgnored()
{
    freshPanel(1);
    m_manager->getModel(1, 1);
    // The manager belongs to controller 1. With controller 2 selected the edit must be dropped,
    // leaving the key as addPanels made it.
    CGlobal::instance()->setSelectedControllerId(2);
    m_manager->receiveUpdate(QStringLiteral("012-Smoke"), 0, 1, 2);
    QVERIFY(CGlobal::instance()->submitModel(m_manager->currentModel()));
    QCOMPARE(keyRow(1), QStringLiteral("0,,,,,"));
}

void TestBusControlPanel::severalRowsCheckedOneByOne()
{
    freshPanel(1);
    setKey(1, "12,5,,,");
    setKey(2, "12,9,,,");
    setKey(3, "12,6,2,6,4");
    m_manager->getModel(1, 1);
    for (int r = 0; r < 3; ++r)
        m_manager->gridModel()->item(r, 5)->setText(QStringLiteral("000007"));
    // Covers three rows from row 0 in column 5, matching the edit that follows.
    QVERIFY(m_manager->takeSnapshot(0, 5, 3));
    m_manager->receiveUpdate(QStringLiteral("000007"), 0, 3, 5);
    QVERIFY(CGlobal::instance()->submitModel(m_manager->currentModel()));
    // End zone 7 suits keys 1 and 3, which start at 5 and 6, but not key 2, which starts at 9.
    // Only that row is refused, with a single message, and key 3 loses devices 2 and 4 because it
    // now spans two zones.
    QCOMPARE(m_sink->texts(), QStringList{"结束分区不能小于起始分区"});
    QCOMPARE(keyRow(1), QStringLiteral("5,12,5,,000007,"));
    QCOMPARE(keyRow(2), QStringLiteral("5,12,9,,,"));
    QCOMPARE(keyRow(3), QStringLiteral("5,12,6,,000007,"));
}

void TestBusControlPanel::undoRestoresRowBeforeFirstEdit()
{
    freshPanel(1);
    setKey(2, "12,5,3,5,8");
    m_manager->getModel(1, 1);
    QSignalSpy undoState(m_manager.get(), &CManager::sendUnDoEvent);
    // Row 1 is key 2. The three edits form one undo step, and the last of them also clears fields
    // that the first two did not touch.
    edit(1, 4, QStringLiteral("04"));
    edit(1, 4, QStringLiteral("06"));
    edit(1, 2, QStringLiteral("未定义"));
    QVERIFY(CGlobal::instance()->submitModel(m_manager->currentModel()));
    QCOMPARE(keyRow(2), QStringLiteral("0,0,,,,"));
    QCOMPARE(gridRow(m_manager->gridModel(), 1), QStringLiteral("未定义|未定义#|未定义#|未定义#|未定义#"));
    // The key goes back to what it held before the first of the three
    // edits, never to a device number it only held in between.
    QCOMPARE(m_manager->undo(), false);
    // Read without submitting the model first: undo has written the row by the time it returns.
    QCOMPARE(keyRow(2), QStringLiteral("5,12,5,3,5,8"));
    QCOMPARE(gridRow(m_manager->gridModel(), 1), QStringLiteral("012-Smoke|000005|03|000005|08"));
    // The single undo used up the step, so the undo command must have been reported as
    // unavailable.
    QCOMPARE(undoState.last().first().toBool(), false);

    // Two edits of one cell: undo goes back to the state before the first.
    edit(2, 2, QStringLiteral("012-Smoke"));
    edit(1, 6, QStringLiteral("07"));
    edit(1, 6, QStringLiteral("09"));
    QVERIFY(CGlobal::instance()->submitModel(m_manager->currentModel()));
    QCOMPARE(keyRow(2), QStringLiteral("5,12,5,3,5,09"));
    QCOMPARE(keyRow(3), QStringLiteral("5,12,,,,"));
    m_manager->undo();
    QCOMPARE(keyRow(2), QStringLiteral("5,12,5,3,5,8"));
    QCOMPARE(keyRow(3), QStringLiteral("0,,,,,"));
}

void TestBusControlPanel::undoRestoresOnlyItsOwnStep_data()
{
    QTest::addColumn<bool>("undoBeforeUpload");
    QTest::newRow("edit keys 1-2, undo, upload, edit key 3, undo") << true;
    QTest::newRow("edit keys 1-2, upload, edit key 3, undo") << false;
}

// Keys 1 and 2 come from the controller after the operator's edits of them:
// undoing a later edit of key 3 leaves the uploaded keys as they came.
void TestBusControlPanel::undoRestoresOnlyItsOwnStep()
{
    QFETCH(bool, undoBeforeUpload);
    freshPanel(1);
    m_manager->getModel(1, 1);
    // Runs the steps named in the data row. If undo restored an old copy of the whole panel, keys
    // 1 and 2 would lose their uploaded zones 000005 and 000006.
    editUploadEditUndo(
        2, {"012-Smoke", "012-Smoke", "012-Smoke"}, undoBeforeUpload,
        [this]() {
            upload("@Upload$1$203&1&1&1&1&1 000005 * 12+2 000006 * 12&0&0@");
            // Checked here because the wait in upload looks only at key 2.
            QCOMPARE(keyRow(1), QStringLiteral("5,12,000005,,,"));
        },
        [this](int row) {
            QVERIFY(CGlobal::instance()->submitModel(m_manager->currentModel()));
            // Row 2 is key 3, the edit made after the upload; it must be stored before the undo,
            // or its return to 0 would prove nothing.
            if (row == 2)
                QCOMPARE(keyRow(3), QStringLiteral("5,12,,,,"));
        });
    // The same result is expected whether or not the first step was undone before the upload
    // arrived.
    QCOMPARE((QStringList{keyRow(1), keyRow(2), keyRow(3)}),
             (QStringList{"5,12,000005,,,", "5,12,000006,,,", "0,,,,,"}));
    QCOMPARE(gridRow(m_manager->gridModel(), 1), QStringLiteral("012-Smoke|000006|全部|全部|全部"));
}

void TestBusControlPanel::editsSavedAfterDelay()
{
    freshPanel(1);
    m_manager->getModel(1, 1);
    CGlobal::instance()->setModified(true);
    m_manager->receiveUpdate(QStringLiteral("012-Smoke"), 0, 1, 2);
    // Nothing is stored yet because the event loop has not run since the edit. QTRY_COMPARE then
    // runs it, which lets the delayed save happen.
    QCOMPARE(keyRow(1), QStringLiteral("0,,,,,"));
    QTRY_COMPARE(keyRow(1), QStringLiteral("5,12,,,,"));
    QVERIFY(!CGlobal::instance()->isModified());
}

void TestBusControlPanel::uploadThroughTheUdpLink()
{
    freshPanel(1);
    freshPanel(2);
    m_manager->getModel(1, 1);
    // A panel has only sixteen keys, so key 17 must be dropped with this warning. The test also
    // fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no key 17 on panel 1.*dropped")));
    // One answer carries both panels, with the keys of a panel separated by plus signs. The wait
    // ends at key 4 of panel 1, so panel 2 is waited for separately further down.
    uploadAnswer(BranchHandKey, 2, 3,
                 "@Upload$1$203&2&1&1&1&1 un+2 all 12+3 000005 * 12+4 000005 03 000007 * 12+17 all 12"
                 "&0&0&1&2&1&1 all 12+5 000005 03 04 12&0&0@",
                 [](const CFakeController &) { return keyRow(4) == QStringLiteral("5,12,000005,03,000007,"); });
    // The second 0 shows that the upload wrote this key: a key that was only created has an empty
    // device type.
    QCOMPARE(keyRow(1), QStringLiteral("0,0,,,,"));
    QCOMPARE(keyRow(2), QStringLiteral("5,12,,,,"));
    QCOMPARE(keyRow(3), QStringLiteral("5,12,000005,,,"));
    QCOMPARE(gridRow(m_manager->gridModel(), 3), QStringLiteral("012-Smoke|000005|03|000007|全部"));
    QTRY_COMPARE(keyRow(1, 2), QStringLiteral("5,12,,,,"));
    QCOMPARE(keyRow(5, 2), QStringLiteral("0,0,,,,"));
    // Panel 1's grid stays as it was for panel 2's keys.
    QCOMPARE(gridRow(m_manager->gridModel(), 0), QStringLiteral("未定义|未定义#|未定义#|未定义#|未定义#"));
}

// Hands the manager an upload directly, without the link, while the grid shows another panel.
void TestBusControlPanel::uploadForOtherPanelStaysInItsPanel()
{
    freshPanel(1);
    freshPanel(2);
    m_manager->getModel(1, 1);
    CEvent upload;
    upload.m_nCommand = 9;
    upload.m_uchControllerId = 1;
    // The address is the panel number, and it decides where the key goes, not the panel open in
    // the grid.
    upload.m_uchAddress = 2;
    upload.m_uchKind = BranchHandKey;
    upload.m_strText2 = QStringLiteral("3 all 12");
    m_manager->upLoadDataUpdate(upload);
    // Writes the uploaded key at once, so the table can be read without waiting for a timer.
    m_manager->DataSubmit();
    QCOMPARE(keyRow(3, 2), QStringLiteral("5,12,,,,"));
    QCOMPARE(keyRow(3, 1), QStringLiteral("0,,,,,"));
    QCOMPARE(gridRow(m_manager->gridModel(), 2), QStringLiteral("未定义|未定义#|未定义#|未定义#|未定义#"));
}

// Supplies the application object and event loop that the delayed saves and the UDP exchange run
// on.
QTEST_MAIN(TestBusControlPanel)
#include "tst_buscontrolpanel.moc"
