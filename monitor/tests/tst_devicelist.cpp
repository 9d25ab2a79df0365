/*
 * Exercises the device list dialog, its table model and the small dialog asking for one device
 * code, all against one site layout that is written to disk and read back by the real reader.
 * Settings and layout are loaded once and shared, so a test that changes the project's devices
 * restores them. The list dialog takes the project and the reader; its boxes narrow the rows, its
 * code field searches them, and choosing a row ends in a device code. One test follows such a code
 * from the zone view's search to the selected symbol on its scene.
 */
#include "CClientFixture.h"
#include "CTestLayout.h"
#include "CDevice.h"
#include "CProject.h"
#include "CRecordingMessageSink.h"
#include "CSysConfig.h"
#include "FindDeviceDlg.h"
#include "QDeviceGraphicsItem.h"
#include "QDeviceListModel.h"
#include "QDeviceTable.h"
#include "QDlgDeviceList.h"
#include "QProjectWidget.h"
#include "QZoneGraphicsScene.h"
#include "QZoneGraphicsView.h"
#include "WidgetTexts.h"
#include "XMLProject.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QValidator>
#include <QtTest>
#include <memory>

namespace {
// Type ids of one and of three digits stand side by side, so that the type box can be seen padding
// 5 to 005 next to 123.
const QByteArray OrvxSeries = R"(    <ControllerType type="250"/>
    <DeviceType>
      <Type id="5" name="感烟探测器" show="0" type="0" picture="9"/>
      <Type id="7" name="输入模块" show="0" type="0" picture="7"/>
      <Type id="123" name="三位类型" show="0" type="0" picture="3"/>
    </DeviceType>
)";
// The value is the same 250 that OrvxSeries gives as its controller type.
const QByteArray FireItems = R"(      <Item Value="250" Name="B型"/>
)";
// Must stay below the constants it is built from: within one source file such objects are
// initialised in the order of their definition.
const QByteArray Settings = CClientFixture::settingsOf(OrvxSeries, CClientFixture::korGasDetector(),
                                                       CClientFixture::fireAndGasSystems(FireItems));

// Five devices in two zones. Controllers 1 and 2 belong to the fire alarm system, controller 3 to
// gas extinguishing. Device 0200100101 has panel type 1 and so counts as multi-line although it
// has a loop number, and 02001001011 is eleven characters long to test searches inside a longer
// code.
QByteArray siteLayout()
{
    // A device row of the fire alarm series, in zone 1 unless told.
    const auto row = [](const QString &code, int loop, int address, int left, int top) {
        // These are only starting values: calls chained onto a row replace them, as with type 7
        // for the second device. The lambda returns a copy, not a reference to the temporary.
        return CTestLayout::Device(code, loop, address).type(5, QStringLiteral("感烟探测器")).at(left, top).image(9)
            .panelType(0).zoneNumber(QStringLiteral("000001"));
    };
    return CTestLayout(QStringLiteral("大楼"))
        .zone(QStringLiteral("一层"), QStringLiteral("f1.png"))
        .device(row(QStringLiteral("0100100101"), 1, 1, 90, 90).mark(QStringLiteral("东门")))
        .device(row(QStringLiteral("0100100102"), 2, 2, 190, 90).type(7, QStringLiteral("输入模块")).image(7)
                    .mark(QStringLiteral("西门")))
        .device(row(QStringLiteral("0200100101"), 1, 1, 290, 90).controller(2).panelType(1).mark(QStringLiteral("盘")))
        .zone(QStringLiteral("二层"), QStringLiteral("f2.png"))
        .device(row(QStringLiteral("02001001011"), 1, 11, 90, 190).controller(2).zoneNumber(QStringLiteral("000002"))
                    .mark(QStringLiteral("楼梯")))
        .device(row(QStringLiteral("0300100101"), 1, 1, 190, 190).controller(3)
                    .type(5, QStringLiteral("05-可燃气体探测器")).image(5).controllerType(31)
                    .zoneNumber(QStringLiteral("000002")).mark(QStringLiteral("气瓶间")))
        .xml();
}

const QString Fire = QStringLiteral("火灾报警系统");
const QString Gas = QStringLiteral("气体灭火系统");
const QString All = QStringLiteral("全部");

// Reads the model in row order, so comparisons check the order too. The expected lists in these
// tests are in ascending order of code.
QStringList listedCodes(const QDlgDeviceList &dialog)
{
    QStringList codes;
    for (const DeviceListStru &row : dialog.model()->rows())
        codes << row.m_strDeviceCode;
    return codes;
}

// Chooses a text as the operator does: only activated() runs the slots.
void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    // On failure this leaves choose() only; the calling test is marked as failed but runs on.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), so it is sent by hand. The box already shows
    // the new text when the slots run.
    emit box->activated(index);
}

// The layout read by the real reader into a model, a zone view and a tree.
struct LoadedLayout
{
    // Declared first and so destroyed last, after the view and the tree that were filled from it.
    CProject project;
    QZoneGraphicsView view;
    QProjectWidget tree;
    // The reader works on a pointer to this file, so the file is declared before it and outlives
    // it.
    QFile file;
    std::unique_ptr<XMLProject> reader;

    explicit LoadedLayout(const QString &path)
        : file(path)
    {
        // If the file cannot be opened, the reader stays null and the project empty; the device
        // count in initTestCase() then fails.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        reader.reset(new XMLProject(&file));
        // Replaces the reader's pause with a function that returns at once, so that loading does
        // not wait.
        reader->setPause([](unsigned int) {});
        reader->read(&project, &view, nullptr, nullptr, nullptr);
        // The tree is made from the project, so it can only be built once read() has filled it.
        tree.buildTree(&project);
        // The connections form a ring: the view signals to the project and to the tree, and the
        // tree's sendZoneView leads back to the view and changes the zone shown.
        // findingShowsTheDevicesZone relies on it.
        QObject::connect(&view, &QZoneGraphicsView::FindDevice, &project, &CProject::onFindDevice);
        QObject::connect(&view, &QZoneGraphicsView::FindTreeItem, &tree, &QProjectWidget::OnFindTreeItem);
        QObject::connect(&view, &QZoneGraphicsView::treeItemClicked, &tree, &QProjectWidget::onItemClicked);
        QObject::connect(&tree, &QProjectWidget::sendZoneView, &view, &QZoneGraphicsView::onZoneView);
    }
};
}

class tst_DeviceList : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<LoadedLayout> m_layout;

    // A new dialog starts with the gas system, as boxesAfterConstruction shows. Most tests want
    // the fire alarm system, which is therefore chosen here unless the box already shows the
    // system asked for.
    std::unique_ptr<QDlgDeviceList> dialog(const QString &system = Fire)
    {
        auto made = std::make_unique<QDlgDeviceList>(&m_layout->project, m_layout->reader.get());
        if (made->systemBox()->currentText() != system)
            choose(made->systemBox(), system);
        return made;
    }

private slots:
    void initTestCase()
    {
        // The settings are loaded before the layout is read, and the layout is written before
        // LoadedLayout opens it.
        m_fixture.load(CClientFixture::catalogue(), Settings);
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        m_layout.reset(new LoadedLayout(m_fixture.layoutPath()));
        // Stops the run if the layout was not read in full: when initTestCase() fails, Qt Test
        // runs none of the test functions.
        QCOMPARE(m_layout->project.m_hashDevices.size(), 5);
    }

    void init() { CSysConfig::instance().m_bEnglishUi = false; }

    void boxesAfterConstruction()
    {
        QDlgDeviceList list(&m_layout->project, m_layout->reader.get());
        QCOMPARE(list.windowTitle(), QStringLiteral("设备信息列表"));
        // The first system is the chosen one. It narrows the controllers to 3 and the types to the
        // gas detector, while the loop and zone boxes offer the values of the whole layout: loop 2
        // occurs only on a fire alarm device, and 一层 holds no gas device.
        QCOMPARE(itemTexts(list.systemBox()), (QStringList{Gas, Fire}));
        QCOMPARE(itemTexts(list.controllerBox()), (QStringList{All, "3"}));
        QCOMPARE(itemTexts(list.loopBox()), (QStringList{All, "1", "2", "多线制"}));
        QCOMPARE(itemTexts(list.zoneBox()), (QStringList{All, "一层", "二层"}));
        QCOMPARE(itemTexts(list.deviceTypeBox()), (QStringList{All, "05-可燃气体探测器"}));
        QCOMPARE(listedCodes(list), QStringList{"0300100101"});
        QCOMPARE(list.model()->rows().first().m_nRow, 1);
        QCOMPARE(list.model()->rows().first().m_strZone, QStringLiteral("二层"));
        QCOMPARE(list.model()->rows().first().m_strController, QStringLiteral("3"));
    }

    void englishHasNoMultiLineChoice()
    {
        // Set before the dialog is built, because the constructor already fills the boxes.
        CSysConfig::instance().m_bEnglishUi = true;
        QDlgDeviceList list(&m_layout->project, m_layout->reader.get());
        QCOMPARE(itemTexts(list.loopBox()), (QStringList{All, "1", "2"}));
    }

    void layoutWithoutSystemsListsNothing()
    {
        // Without a reader there are no systems to choose from, so the other boxes keep just 全部
        // and no row is listed, although the project holds five devices.
        QDlgDeviceList list(&m_layout->project, static_cast<const XMLProject *>(nullptr));
        QCOMPARE(list.systemBox()->count(), 0);
        QCOMPARE(itemTexts(list.controllerBox()), QStringList{All});
        QCOMPARE(itemTexts(list.deviceTypeBox()), QStringList{All});
        QVERIFY(listedCodes(list).isEmpty());
    }

    // Three-digit type numbers under controller type 250.
    void systemChoiceResetsControllerAndType()
    {
        auto list = dialog(Gas);
        // Controller 3 exists only in the gas system, so this choice cannot survive the change of
        // system and the box has to fall back to 全部.
        choose(list->controllerBox(), "3");
        choose(list->systemBox(), Fire);
        QCOMPARE(list->controllerBox()->currentText(), All);
        QCOMPARE(itemTexts(list->controllerBox()), (QStringList{All, "1", "2"}));
        QCOMPARE(itemTexts(list->deviceTypeBox()),
                 (QStringList{All, "005-感烟探测器", "007-输入模块", "123-三位类型"}));
        QCOMPARE(list->deviceTypeBox()->currentText(), All);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("loop");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("everything of the system") << All << All << All << All
                                                  << QStringList{"0100100101", "0100100102", "0200100101", "02001001011"};
        QTest::newRow("controller 1") << "1" << All << All << All << QStringList{"0100100101", "0100100102"};
        // Three fire alarm devices carry loop number 1, but 0200100101 is a multi-line panel and
        // appears under 多线制 instead.
        QTest::newRow("loop 1: loop devices only") << All << "1" << All << All
                                                   << QStringList{"0100100101", "02001001011"};
        QTest::newRow("multi-line panels") << All << "多线制" << All << All << QStringList{"0200100101"};
        QTest::newRow("zone") << All << All << "二层" << All << QStringList{"02001001011"};
        QTest::newRow("device type") << All << All << All << "007-输入模块" << QStringList{"0100100102"};
        QTest::newRow("all together") << "1" << "1" << "一层" << "005-感烟探测器" << QStringList{"0100100101"};
        // Both devices of controller 2 are on loop 1, so each choice is valid by itself but
        // together they match nothing.
        QTest::newRow("nothing left") << "2" << "2" << All << All << QStringList();
    }

    void filters()
    {
        QFETCH(QString, controller);
        QFETCH(QString, loop);
        QFETCH(QString, zone);
        QFETCH(QString, type);
        QFETCH(QStringList, codes);
        auto list = dialog();
        // Each choice runs the filter again, and the boxes work together: a row must satisfy all
        // four. The table is checked after the last choice.
        choose(list->controllerBox(), controller);
        choose(list->loopBox(), loop);
        choose(list->zoneBox(), zone);
        choose(list->deviceTypeBox(), type);
        QCOMPARE(listedCodes(*list), codes);
        // Row numbers count from 1 without gaps in the filtered list. The comparison above has
        // already ended the test if the lengths differ, so at(row) stays in range.
        for (int row = 0; row < codes.size(); ++row)
            QCOMPARE(list->model()->rows().at(row).m_nRow, row + 1);
        // Another choice keeps the others.
        QCOMPARE(list->controllerBox()->currentText(), controller);
        QCOMPARE(list->loopBox()->currentText(), loop);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("codes");
        const QString ten = QStringLiteral("Please enter 10 device code!");
        // What the table shows before the search: the only fire alarm device in 二层. A refused
        // search must leave it standing.
        const QStringList untouched{"02001001011"};
        QTest::newRow("empty") << "" << All << ten << untouched;
        QTest::newRow("blanks") << "   " << All << ten << untouched;
        QTest::newRow("nine characters") << "010010010" << All << ten << untouched;
        QTest::newRow("eleven characters") << "01001001011" << All << ten << untouched;
        QTest::newRow("exact code") << "0100100102" << All << "" << QStringList{"0100100102"};
        // Unlike a wildcard without a match, an unknown exact code empties the table and shows no
        // message.
        QTest::newRow("unknown exact code: empty, no message") << "9999999999" << All << "" << QStringList();
        // Exactly ten characters with the star counted. In 02001001011 the star stands for the 2,
        // and the final 1 is left over, so the pattern need not reach the end of the code.
        // 0300100101 would match too but belongs to the gas system.
        QTest::newRow("wildcard, also inside a longer code") << "0*00100101" << All << ""
                                                              << QStringList{"0100100101", "0200100101", "02001001011"};
        QTest::newRow("wildcard honours the controller") << "0*00100101" << "1" << "" << QStringList{"0100100101"};
        QTest::newRow("wildcard without match") << "9*99999999" << All << "输入的设备编码不存在，请重新输入！"
                                                << untouched;
        // The device is in the project, but a search stays within the chosen system, so this ends
        // like an unknown code.
        QTest::newRow("other system's device not listed") << "0300100101" << All << "" << QStringList();
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, controller);
        QFETCH(QString, message);
        QFETCH(QStringList, codes);
        // Collects the messages the search shows, so it has to exist before SearchRecord() runs.
        CRecordingMessageSink sink;
        auto list = dialog();
        choose(list->controllerBox(), controller);
        // A search ignores the zone: the table before it shows one zone.
        choose(list->zoneBox(), QStringLiteral("二层"));
        // setText() puts in text that the validator would refuse while typing, so the blanks do
        // reach SearchRecord().
        list->codeEdit()->setText(text);
        list->SearchRecord();
        QCOMPARE(listedCodes(*list), codes);
        if (message.isEmpty()) {
            QVERIFY(sink.messages().isEmpty());
            return;
        }
        QCOMPARE(sink.messages().size(), 1);
        const CMessageSink::Message shown = sink.messages().first();
        QCOMPARE(shown.icon, CMessageSink::Critical);
        QCOMPARE(shown.title, QStringLiteral("提示"));
        QCOMPARE(shown.text, message);
        QCOMPARE(shown.buttons, QStringList{QStringLiteral("确定")});
    }

    void codeFieldTakesDigitsAndStars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("digits and stars") << "01*0100101" << true;
        // The field takes up to twelve characters even though the search itself insists on ten.
        QTest::newRow("twelve") << "012345678901" << true;
        QTest::newRow("thirteen") << "0123456789012" << false;
        QTest::newRow("letter") << "01a" << false;
    }

    void codeFieldTakesDigitsAndStars()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        auto list = dialog();
        int position = 0;
        // Anything other than Acceptable counts as refused, so the false rows do not tell Invalid
        // from Intermediate.
        QCOMPARE(list->codeEdit()->validator()->validate(text, position) == QValidator::Acceptable, acceptable);
    }

    void doubleClickChoosesTheRow()
    {
        auto list = dialog();
        // An invalid index chooses nothing, so the result stays at Rejected, which is also its
        // starting value.
        list->viewdevice(QModelIndex());
        QCOMPARE(list->result(), int(QDialog::Rejected));
        // Second row, third column: any cell may be clicked, and the code still comes from the
        // row.
        const QModelIndex second = list->model()->index(1, 2);
        list->table()->setCurrentIndex(second);
        // The table has to be shown and laid out before visualRect() gives the place to click.
        list->show();
        const QPoint point = list->table()->visualRect(second).center();
        // Qt's item views take a double click only on the cell that was pressed before; without
        // this click it would count as a plain press.
        QTest::mouseClick(list->table()->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(list->table()->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(list->result(), int(QDialog::Accepted));
        QCOMPARE(list->deviceCode, QStringLiteral("0100100102"));
    }

    // The dialog holds the device while it is open; a device removed from
    // the project meanwhile is refused when chosen.
    void deviceGoneWhileTheDialogIsOpen()
    {
        CRecordingMessageSink sink;
        auto list = dialog();
        // take() removes the entry but leaves the device alive, so the pointer held by the open
        // dialog stays valid.
        CDevice *gone = m_layout->project.m_hashDevices.take(QStringLiteral("0100100101"));
        list->table()->setCurrentIndex(list->model()->index(0, 1));
        list->viewdevice(list->model()->index(0, 1));
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("设备编码不存在，请重新打开！")});
        QCOMPARE(list->result(), int(QDialog::Rejected));
        // The project is shared with the other tests, so the device goes back under its code.
        m_layout->project.m_hashDevices.insert(gone->m_strDeviceCode, gone);
    }

    void deletedDeviceIsSkipped()
    {
        auto *orphan = new CDevice;
        orphan->m_strDeviceCode = QStringLiteral("0100100199");
        // The device has to be in the project while the dialog is built, so that the dialog learns
        // of it before it is deleted.
        m_layout->project.m_hashDevices.insert(orphan->m_strDeviceCode, orphan);
        auto withOrphan = dialog();
        m_layout->project.m_hashDevices.remove(orphan->m_strDeviceCode);
        delete orphan;
        // Choosing the entry already shown still emits activated(), which makes the dialog build
        // its rows again after the deletion.
        choose(withOrphan->loopBox(), All);
        QVERIFY(!listedCodes(*withOrphan).contains(QStringLiteral("0100100199")));
        withOrphan->codeEdit()->setText(QStringLiteral("0100100199"));
        withOrphan->SearchRecord();
        QVERIFY(listedCodes(*withOrphan).isEmpty());
    }

    // The zone view's "查找设备": the chosen device's zone is shown and the
    // device selected.
    void findingShowsTheDevicesZone()
    {
        QZoneGraphicsView &view = m_layout->view;
        // Starts in the other zone, so that zone 2 can only be on show because the search switched
        // to it.
        view.onZoneView(1);
        view.setDeviceChooser([this] {
            return QDlgDeviceList::choose(&m_layout->project, m_layout->reader.get(), nullptr);
        });
        // The chooser runs a modal dialog and returns only when that closes, so the operator's
        // part is queued beforehand. The timer fires inside the dialog's own event loop, where the
        // dialog is the active modal widget.
        QTimer::singleShot(0, [] {
            auto *list = qobject_cast<QDlgDeviceList *>(QApplication::activeModalWidget());
            QVERIFY(list);
            choose(list->systemBox(), Fire);
            const int row = listedCodes(*list).indexOf(QStringLiteral("02001001011"));
            QVERIFY(row >= 0);
            list->table()->setCurrentIndex(list->model()->index(row, 1));
            list->viewdevice(list->model()->index(row, 1));
        });
        // Blocks until the queued function has chosen a row. On return the zone change and the
        // selection are already done.
        view.onFindDevice();
        QZoneGraphicsScene *shown = view.shownScene();
        QVERIFY(shown);
        QCOMPARE(shown->zoneNumber(), 2);
        QVERIFY(shown->findDeviceItem(QStringLiteral("02001001011"))->isSelected());
    }

    void modelKeepsToItsRoles()
    {
        QDeviceListModel model;
        // Watches the model's signals during the whole test and reports a wrong or missing row
        // announcement as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.insertRows(0, 5));
        // Numbers the rows 1 to 5, so that the removals below show which rows are left.
        for (int row = 0; row < 5; ++row)
            QVERIFY(model.setData(model.index(row, 0), row + 1));
        // Writing and reading use different roles: setData() works through its default
        // Qt::EditRole and refuses DisplayRole, while data() answers its default DisplayRole and
        // gives nothing for EditRole.
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x"), Qt::DisplayRole));
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("0100100101")));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("0100100101"));
        QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);
        // The last of six columns; section 6 is already past the end.
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("控制器号"));
        QVERIFY(!model.headerData(6, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        // The table is flat, so a cell has no rows below it.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        // These two fields were never set, so they show the values a new row starts with.
        QCOMPARE(model.rows().first().m_strValidity, QStringLiteral("9999-12-31 23:59:59"));
        QCOMPARE(model.rows().first().m_strController, QStringLiteral("0"));

        // Takes out the rows numbered 3, 4 and 5, leaving 1 and 2.
        QVERIFY(model.removeRows(2, 3));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1, 0)).toInt(), 2);
        // Past the end: refused, nothing announced.
        QVERIFY(!model.removeRows(2, 1));
        // The start is valid but the count reaches too far, so it is cut to what is there: of two
        // rows, only the one at index 1 goes.
        QVERIFY(model.removeRows(1, 5));
        QCOMPARE(model.rowCount(), 1);
        // With one row left, position 3 lies beyond the end and would leave a gap.
        QVERIFY(!model.insertRows(3, 1));
    }

    void findDeviceDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "  " << false;
        QTest::newRow("zeros only are not empty") << "0" << true;
        QTest::newRow("a code") << "0100100101" << true;
    }

    void findDeviceDialog()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        CRecordingMessageSink sink;
        // A known value that must still be there after a refused input; only an accepted code may
        // replace it.
        CSysConfig::instance().m_strFindDeviceCode = QStringLiteral("before");
        // The pointer turns null if the dialog is destroyed earlier, so the delete at the end
        // cannot hit it a second time.
        QPointer<FindDeviceDlg> find = new FindDeviceDlg;
        QCOMPARE(find->windowTitle(), QStringLiteral("请输入设备编码"));
        QCOMPARE(find->codeEdit()->maxLength(), 12);
        find->codeEdit()->setText(text);
        find->onBtnOkClicked();
        QCOMPARE(find->result() == QDialog::Accepted, accepted);
        QCOMPARE(CSysConfig::instance().m_strFindDeviceCode, accepted ? text : QStringLiteral("before"));
        // A refused input brings one warning and keeps the text in the field, so it can be
        // corrected.
        if (!accepted) {
            QCOMPARE(sink.messages().size(), 1);
            QCOMPARE(sink.messages().first().icon, CMessageSink::Warning);
            QCOMPARE(sink.messages().first().title, QStringLiteral("提示"));
            QCOMPARE(sink.messages().first().text, QStringLiteral("请输入正确的设备码"));
            QCOMPARE(find->codeEdit()->text(), text);
        }
        delete find;
    }

    void findDeviceDialogTakesDigitsOnly()
    {
        FindDeviceDlg *find = new FindDeviceDlg;
        QPointer<FindDeviceDlg> guard(find);
        QString letters = QStringLiteral("12a");
        int position = 0;
        // A letter can never become valid, whereas zeros alone are Intermediate: they may be
        // typed, but the input is not finished.
        QCOMPARE(find->codeEdit()->validator()->validate(letters, position), QValidator::Invalid);
        QString zeros = QStringLiteral("000");
        QCOMPARE(find->codeEdit()->validator()->validate(zeros, position), QValidator::Intermediate);
        find->show();
        find->onBtnCancleClicked();
        // Deferred deletion waits for an event loop, which this test does not run, so the pending
        // deletions are carried out by hand before the guard is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }
};

QTEST_MAIN(tst_DeviceList)
#include "tst_devicelist.moc"
