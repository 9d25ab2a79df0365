/*
 * Tests the device list, legend and about dialogs of the top window against a small site read from
 * a layout file. The settings texts and siteLayout() feed the fixture, initTestCase() reads the
 * layout through XMLProject into one project and one window, and the tests open dialogs by menu or
 * slot and compare what they show. The window, its reader and the CSysConfig settings are shared,
 * so a test that opens dialogs on that window closes them or has them destroyed before it ends.
 */
#include "CClientFixture.h"
#include "CTestLayout.h"
#include "CDeviceInfoDialogs.h"
#include "CProject.h"
#include "CRecordingMessageSink.h"
#include "CSilentSound.h"
#include "CSysConfig.h"
#include "QTopWidget.h"
#include "SystemMenuClicks.h"
#include "WidgetTexts.h"
#include "XMLProject.h"

#include <QAction>
#include <QFile>
#include <QtTest>
#include <memory>

namespace {
// The published settings: the orvx series' device types and the systems
// the legend offers, one of them without numbers.
const QByteArray OrvxSeries = R"(    <ControllerType type="250"/>
    <DeviceType>
      <Type id="7" name="输入模块" show="0" type="0" picture="7"/>
      <Type id="5" name="感烟探测器" show="0" type="0" picture="9"/>
    </DeviceType>
)";
// Two controller types under one system: the legend has to list that system once, not twice.
const QByteArray FireItems = R"(      <Item Value="250" Name="B型"/>
      <Item Value="251" Name="C型"/>
)";
const QByteArray UnnumberedSystem = R"(    <System Data="0" name="无编号系统">
      <Item Value="40" Name="X型"/>
    </System>
)";
// Built during static initialisation from the three texts above. Constants of one source file are
// initialised in the order of their definition, so this one has to stay below them.
const QByteArray Settings = CClientFixture::settingsOf(OrvxSeries, CClientFixture::korGasDetector(),
                                                       CClientFixture::fireAndGasSystems(FireItems) + UnnumberedSystem);

// Three devices chosen for the search rows: two codes that differ in the case of their letters,
// and a third device on controller 2.
QByteArray siteLayout()
{
    // Later calls in a chain replace what is set here, as the second device does with its type and
    // image and the third with its controller.
    const auto row = [](const QString &code, int address, int left, const QString &zone, const QString &mark) {
        return CTestLayout::Device(code, 1, address).type(5, QStringLiteral("感烟探测器")).at(left, 90).image(9)
            .panelType(0).zoneNumber(zone).mark(mark);
    };
    return CTestLayout(QStringLiteral("大楼"))
        .zone(QStringLiteral("一层"), QStringLiteral("f1.png"))
        .device(row(QStringLiteral("AB00100101"), 1, 90, QStringLiteral("000001"), QStringLiteral("东门")))
        .device(row(QStringLiteral("ab00100102"), 2, 190, QStringLiteral("000001"), QStringLiteral("西门"))
                    .type(7, QStringLiteral("007-输入模块")).image(7))
        .device(row(QStringLiteral("0200100101"), 9, 290, QStringLiteral("000003"), QStringLiteral("北门")).controller(2))
        .xml();
}

// Dereferences the item of each cell, so the column must be filled in all rows.
QStringList column(const QTableWidget *table, int col)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, col)->text();
    // Sorting makes the result independent of the row order. Digits come before capitals and
    // capitals before small letters, so expected lists have to be written in that order: 02...,
    // AB..., ab....
    texts.sort();
    return texts;
}
}

class tst_InfoDialogs : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CProject> m_project;
    std::unique_ptr<QTopWidget> m_top;
    // Declared before the reader that holds a pointer to it, so it is destroyed after the reader.
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<XMLProject> m_reader;

private slots:
    // The layout has to be written before it is opened and read before the window gets its reader.
    // If a check fails here, Qt Test skips the test functions, which could not work without the
    // window.
    void initTestCase()
    {
        CSilentSound::install();
        m_fixture.load(CClientFixture::catalogue(), Settings);
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        m_project.reset(new CProject);
        m_top.reset(new QTopWidget(nullptr, nullptr, m_fixture.path()));
        m_file.reset(new QFile(m_fixture.layoutPath()));
        QVERIFY(m_file->open(QIODevice::ReadOnly | QIODevice::Text));
        m_reader.reset(new XMLProject(m_file.get()));
        m_reader->setPause([](unsigned int) {});
        m_reader->read(m_project.get(), nullptr, m_top.get(), nullptr, nullptr);
        m_top->setLayoutReader(m_reader.get());
        QCOMPARE(m_top->deviceTable().size(), 3);
        m_top->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_top.get()));
    }

    // The window goes first because it was given the reader, and the reader filled both it and the
    // project.
    void cleanupTestCase()
    {
        m_top.reset();
        m_reader.reset();
        m_project.reset();
    }

    void deviceInformationDialog()
    {
        QVERIFY(chooseFromSystemMenu(m_top.get(), QStringLiteral("设备信息")));
        CDeviceInfoDialogs *dialogs = m_top->infoDialogs();
        QVERIFY(dialogs->dialog() && dialogs->dialog()->isVisible());
        QCOMPARE(dialogs->dialog()->windowTitle(), QStringLiteral("设备信息列表"));
        QCOMPARE(dialogs->dialog()->size(), QSize(900, 600));
        QCOMPARE(dialogs->table()->rowCount(), 0);
        QStringList controllers = itemTexts(dialogs->controllerBox());
        // The entry for all controllers has to be the first one. The numbers after it are sorted
        // before the comparison, so their order is left open.
        QCOMPARE(controllers.takeFirst(), QStringLiteral("全部"));
        controllers.sort();
        QCOMPARE(controllers, (QStringList{"1", "2"}));
        dialogs->dialog()->close();
    }

    void search_data()
    {
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("everything") << "全部" << "" << QStringList{"0200100101", "AB00100101", "ab00100102"};
        QTest::newRow("blanks count as empty") << "全部" << "  " << QStringList{"0200100101", "AB00100101", "ab00100102"};
        // The text sits in the middle of each code: AB 0010010 1, ab 0010010 2 and 02 0010010 1.
        QTest::newRow("part anywhere") << "全部" << "0010010" << QStringList{"0200100101", "AB00100101", "ab00100102"};
        QTest::newRow("upper case") << "全部" << "AB" << QStringList{"AB00100101"};
        QTest::newRow("lower case") << "全部" << "ab" << QStringList{"ab00100102"};
        QTest::newRow("controller 1") << "1" << "" << QStringList{"AB00100101", "ab00100102"};
        // Both conditions have to hold: the code with AB exists, but on controller 1.
        QTest::newRow("controller 2, no match") << "2" << "AB" << QStringList();
    }

    void search()
    {
        QFETCH(QString, controller);
        QFETCH(QString, code);
        QFETCH(QStringList, codes);
        m_top->onDeviceInfo();
        CDeviceInfoDialogs *dialogs = m_top->infoDialogs();
        dialogs->controllerBox()->setCurrentText(controller);
        dialogs->codeEdit()->setText(code);
        m_top->onSearchRecord();
        QCOMPARE(column(dialogs->table(), 1), codes);
        // A second search replaces the rows.
        m_top->onSearchRecord();
        // Rows added to the old ones would give 6 here for the three codes of the first data row.
        QCOMPARE(dialogs->table()->rowCount(), codes.size());
        dialogs->dialog()->close();
    }

    void rowColumns()
    {
        m_top->onDeviceInfo();
        CDeviceInfoDialogs *dialogs = m_top->infoDialogs();
        // This text matches one device, so row 0 is known without sorting. The controller box is
        // left as the newly opened dialog sets it.
        dialogs->codeEdit()->setText(QStringLiteral("AB"));
        m_top->onSearchRecord();
        QStringList row;
        for (int col = 0; col < 8; ++col)
            row << dialogs->table()->item(0, col)->text();
        QCOMPARE(row, (QStringList{"1", "AB00100101", "感烟探测器", "东门", "000001", "1", DeviceListStru::DefaultMaker,
                                   "2020-10-26"}));
        QCOMPARE(dialogs->table()->horizontalHeaderItem(6)->text(), QStringLiteral("制造商"));
        dialogs->dialog()->close();
    }

    // Systems numbered 0 are not offered; a system of two controller types once.
    void legendShowsTheFirstSystemOfTheLayout()
    {
        QVERIFY(chooseFromSystemMenu(m_top.get(), QStringLiteral("图例说明")));
        CDeviceInfoDialogs *dialogs = m_top->infoDialogs();
        QCOMPARE(dialogs->dialog()->windowTitle(), QStringLiteral("图例设备说明"));
        QCOMPARE(dialogs->dialog()->size(), QSize(700, 500));
        // The gas system is listed first, yet the fire system is the current one, so the selection
        // does not simply follow the position in the box.
        QCOMPARE(itemTexts(dialogs->systemBox()), (QStringList{"气体灭火系统", "火灾报警系统"}));
        QCOMPARE(dialogs->systemBox()->currentText(), QStringLiteral("火灾报警系统"));
        // The settings name type 7 before type 5; the legend shows them by ascending type number.
        QCOMPARE(listTexts(dialogs->iconList()), (QStringList{"5感烟探测器", "7输入模块"}));
        QCOMPARE(dialogs->iconList()->item(0)->sizeHint(), QSize(110, 70));
        QVERIFY(!(dialogs->iconList()->item(0)->flags() & Qt::ItemIsEditable));
        // Choosing another system refills the list. Type 5 has a different name there, so a list
        // left over from the fire system would be noticed.
        dialogs->systemBox()->setCurrentText(QStringLiteral("气体灭火系统"));
        QCOMPARE(listTexts(dialogs->iconList()), QStringList{"5可燃气体探测器"});
        dialogs->dialog()->close();
    }

    void legendIcons_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("icons");
        // Picture 9 becomes 009 and picture 7 becomes 007. The order is that of the types 5 and 7,
        // not of the pictures.
        QTest::newRow("controller type 250: three digits")
            << "火灾报警系统" << QStringList{":/deviconpng/009.svg", ":/deviconpng/007.svg"};
        QTest::newRow("other types: two digits") << "气体灭火系统" << QStringList{":/deviconpng/05.svg"};
        QTest::newRow("unknown name: types of controller type 0") << "没有" << QStringList();
    }

    // Calls the static function directly, so no dialog is needed, just the settings loaded in
    // initTestCase().
    void legendIcons()
    {
        QFETCH(QString, system);
        QFETCH(QStringList, icons);
        QStringList made;
        for (const CDeviceInfoDialogs::LegendEntry &entry : CDeviceInfoDialogs::legendEntries(system))
            made << entry.icon;
        QCOMPARE(made, icons);
    }

    void legendWithoutLayoutChoosesNothing()
    {
        QTopWidget top(nullptr, nullptr, m_fixture.path());
        top.onDevicePic();
        QCOMPARE(top.infoDialogs()->systemBox()->currentIndex(), -1);
        QCOMPARE(top.infoDialogs()->iconList()->count(), 0);
    }

    void bothDialogsStayOpenAndTheLastIsRemembered()
    {
        m_top->onDeviceInfo();
        // A QPointer turns null when its dialog is destroyed, which the last checks of this test
        // rely on.
        QPointer<QDialog> info = m_top->infoDialogs()->dialog();
        m_top->onDevicePic();
        QVERIFY(info && info->isVisible());
        QVERIFY(m_top->infoDialogs()->dialog() != info);
        QVERIFY(m_top->infoDialogs()->iconList());
        QVERIFY(!m_top->infoDialogs()->table());
        // A fire alarm closes both.
        QPointer<QDialog> legend = m_top->infoDialogs()->dialog();
        m_top->onDevEventCountChanged(1, 1);
        // Objects given to deleteLater() are destroyed when their event is delivered. No event
        // loop runs here to do that, so the events are sent by hand before the pointers are
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!info && !legend);
        m_top->onSearchRecord();   // nothing left to fill: no crash
        // Takes the alarm back, because the tests that follow use the same window.
        m_top->onDevEventCountChanged(1, 0);
    }

    void about_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        // With both settings empty the built-in name stands alone, without a version line.
        QTest::newRow("built-in name") << "" << "" << "KV4170消防控制室图形显示装置系统软件";
        QTest::newRow("name and version") << "监控软件" << "2.1" << "监控软件\n版本：2.1";
    }

    void about()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QFETCH(QString, text);
        CSysConfig::instance().m_strSoftName = name;
        CSysConfig::instance().m_strSoftVer = version;
        CRecordingMessageSink sink;
        QVERIFY(chooseFromSystemMenu(m_top.get(), QStringLiteral("关于系统")));
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(sink.messages().first().title, QStringLiteral("关于系统"));
        QCOMPARE(sink.messages().first().text, text);
    }
};

QTEST_MAIN(tst_InfoDialogs)
#include "tst_infodialogs.moc"
