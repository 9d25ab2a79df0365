/*
 * Drives a QBottomWidget through loadControllers(), the controller list and onSystemEvent(), then
 * checks two results: what the labels show and what is stored in the ControllerStatus records of
 * CSysConfig. Those records belong to a singleton that outlives the panels, so init() files fresh
 * ones before every test. The catalogue is loaded once, before the first test. Each test builds
 * its own panel and calls loadControllers() on it before it chooses a controller or sends events.
 */
#include "CClientFixture.h"
#include "CSysConfig.h"
#include "ControllerStatus.h"
#include "QBottomWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace {
// The power and mode labels are expected to show a catalogue text without its first two
// characters: 主电故障 becomes 故障, 主电正常 becomes 正常 and 喷洒禁止 becomes 禁止. Changing a text here therefore
// changes what the tests must expect.
const QByteArray Catalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<EventConfig>
  <EventType>
    <DevEvent EventData="1" name="火警" Color="#ff0000"><Event name="火警" EventData="1" EventProperty="1"/></DevEvent>
  </EventType>
  <EventType>
    <SysEvent EventData="11" EventProperty="1" name="系统复位" EventPropertyName="复位完成"/>
    <SysEvent EventData="13" EventProperty="1" name="主电故障" EventPropertyName="主电正常"/>
    <SysEvent EventData="14" EventProperty="1" name="备电故障" EventPropertyName="备电正常"/>
    <SysEvent EventData="25" EventProperty="1" name="自动允许" EventPropertyName="自动允许"/>
    <SysEvent EventData="24" EventProperty="1" name="手动允许" EventPropertyName="手动允许"/>
    <SysEvent EventData="26" EventProperty="1" name="喷洒允许" EventPropertyName="喷洒允许"/>
    <SysEvent EventData="31" EventProperty="1" name="喷洒禁止" EventPropertyName="喷洒禁止"/>
  </EventType>
</EventConfig>
)";
const QColor Yellow(255, 255, 0);
}

class tst_BottomWidget : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

    // Replaces the singleton's controllers. Each pair is the controller number, used as the key,
    // and the controller type.
    static void fileControllers(std::initializer_list<std::pair<int, int>> numbersAndTypes)
    {
        // Must be a reference: with a copy, the singleton would keep pointers to the records
        // deleted on the next line.
        auto &controllers = CSysConfig::instance().m_hashControllers;
        qDeleteAll(controllers);
        // qDeleteAll() frees the records but leaves their dangling pointers in the container, so
        // it has to be emptied before anything reads it.
        controllers.clear();
        for (const auto &entry : numbersAndTypes) {
            auto *status = new ControllerStatus;
            status->m_uchControllerType = quint8(entry.second);
            controllers.insert(entry.first, status);
        }
    }

    // Reads the palette role in which a QLabel draws its text, so a colour set by other means,
    // such as a style sheet, is not what this helper is for.
    static QColor textColour(QLabel *label) { return label->palette().color(QPalette::WindowText); }

private slots:
    void initTestCase() { m_fixture.load(Catalogue, CClientFixture::settings()); }

    // Filed out of order on purpose of the sorting check: by number the list reads 1, 3, 12, while
    // sorting as text would give 1, 12, 3. Runs again before each data row, so no row sees faults
    // or modes left by another.
    void init() { fileControllers({{3, 1}, {1, 1}, {12, 31}}); }

    void controllersAreListedInOrder()
    {
        QBottomWidget panel;
        panel.loadControllers();
        QCOMPARE(panel.controllerList()->count(), 3);
        QCOMPARE(panel.controllerList()->itemText(0), QStringLiteral("1"));
        QCOMPARE(panel.controllerList()->itemText(2), QStringLiteral("12"));
        // The selection is stored as a controller number, not as a list index: index 0 gives 1
        // here, and index 2 gives 12 below.
        QCOMPARE(CSysConfig::instance().m_nSelectedController, 1);
        panel.controllerList()->setCurrentIndex(2);
        QCOMPARE(CSysConfig::instance().m_nSelectedController, 12);
        QCOMPARE(panel.label(1)->text(), QStringLiteral("    状态：—|"));
        QCOMPARE(panel.height(), 20);
    }

    void faultOfAnotherControllerShowsWhenChosen()
    {
        QBottomWidget panel;
        panel.loadControllers();
        // Type 13 occurs on controller 3 while controller 1 is on show, so the label stays normal
        // and only the record of controller 3 takes the fault.
        panel.onSystemEvent(13, 1, 3, 1);
        QCOMPARE(panel.label(3)->text(), QStringLiteral("正常"));
        QVERIFY(CSysConfig::instance().m_hashControllers.value(3)->m_uchStatus1);
        panel.onSystemEvent(14, 0, 3, 1);   // backup power leaves the main-power fault stored
        QVERIFY(CSysConfig::instance().m_hashControllers.value(3)->m_uchStatus1);
        // Index 1 is controller 3. No new event arrives, so the fault shown next can only come
        // from the stored record.
        panel.controllerList()->setCurrentIndex(1);
        QCOMPARE(panel.label(3)->text(), QStringLiteral("故障"));
        QCOMPARE(textColour(panel.label(3)), Yellow);
        QCOMPARE(panel.label(5)->text(), QStringLiteral("正常"));   // catalogue text without its first two
        QCOMPARE(textColour(panel.label(5)), QColor(Qt::white));
    }

    // Each mode has its own label and its own field: 25 goes to label 7 and m_nValue2, 24 to label
    // 9 and m_nValue3, 31 to label 11 and m_nValue4. The fields keep the event type itself, not a
    // flag.
    void modesOfTheChosenController()
    {
        QBottomWidget panel;
        panel.loadControllers();
        panel.controllerList()->setCurrentIndex(0);
        QVERIFY(panel.label(7)->text().isEmpty());   // no mode reported yet
        panel.onSystemEvent(25, 1, 1, 1);
        panel.onSystemEvent(24, 1, 1, 1);
        panel.onSystemEvent(31, 1, 1, 1);
        QCOMPARE(panel.label(7)->text(), QStringLiteral("允许"));
        QCOMPARE(panel.label(9)->text(), QStringLiteral("允许"));
        QCOMPARE(panel.label(11)->text(), QStringLiteral("禁止"));
        const ControllerStatus *stored = CSysConfig::instance().m_hashControllers.value(1);
        QCOMPARE(stored->m_nValue2, 25);
        QCOMPARE(stored->m_nValue3, 24);
        QCOMPARE(stored->m_nValue4, 31);
    }

    void otherEventTypesChangeNothing_data()
    {
        QTest::addColumn<int>("type");
        // None of these types is in the catalogue above; 10, 12, 15 and 23 lie right beside types
        // that are.
        for (int type : {10, 12, 15, 19, 23, 35, 200})
            QTest::newRow(qPrintable(QString::number(type))) << type;
    }

    void otherEventTypesChangeNothing()
    {
        QFETCH(int, type);
        QBottomWidget panel;
        panel.loadControllers();
        panel.onSystemEvent(UCHAR(type), 1, 1, 1);
        // Keys 3 and 5 are the power labels, which read normal without a fault; 7, 9 and 11 are
        // the mode labels, which stay empty until a mode is reported.
        for (int key : {3, 5, 7, 9, 11})
            QCOMPARE(panel.label(key)->text(), key < 7 ? QStringLiteral("正常") : QString());
        const ControllerStatus *stored = CSysConfig::instance().m_hashControllers.value(1);
        QVERIFY(!stored->m_uchStatus1 && !stored->m_uchStatus2 && !stored->m_nValue2 && !stored->m_nValue3
                && !stored->m_nValue4);
    }

    void resetClearsPowerFaultsOnly()
    {
        QBottomWidget panel;
        panel.loadControllers();
        panel.onSystemEvent(13, 1, 1, 2);
        panel.onSystemEvent(14, 1, 1, 2);
        panel.onSystemEvent(25, 1, 1, 2);
        // Controller 3 reports over link 5, so the reset over link 2 must leave its fault
        // standing.
        panel.onSystemEvent(13, 1, 3, 5);
        QCOMPARE(textColour(panel.label(5)), Yellow);
        // The reset names controller 0, so the link alone decides whom it reaches. The mode set by
        // type 25 has to survive it.
        panel.onSystemEvent(11, 0, 0, 2);   // reset over link 2: controller 1 only
        QCOMPARE(panel.label(3)->text(), QStringLiteral("正常"));
        QCOMPARE(textColour(panel.label(3)), QColor(Qt::white));
        QCOMPARE(panel.label(5)->text(), QStringLiteral("正常"));
        QCOMPARE(panel.label(7)->text(), QStringLiteral("允许"));
        QVERIFY(CSysConfig::instance().m_hashControllers.value(3)->m_uchStatus1);
        panel.onSystemEvent(11, 0, 0, 0);   // every controller
        QVERIFY(!CSysConfig::instance().m_hashControllers.value(3)->m_uchStatus1);
    }

    void systemDecidesTheModeRows_data()
    {
        QTest::addColumn<int>("systemNo");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("2") << 2 << QList<bool>{true, false, false};
        QTest::newRow("3") << 3 << QList<bool>{true, true, false};
        QTest::newRow("6") << 6 << QList<bool>{false, false, false};
        QTest::newRow("other") << 1 << QList<bool>{true, true, true};
    }

    // One list entry stands for a caption and value pair: row 0 covers labels 6 and 7, row 2
    // covers labels 10 and 11.
    void systemDecidesTheModeRows()
    {
        QFETCH(int, systemNo);
        QFETCH(QList<bool>, shown);
        QBottomWidget panel;
        EventTypeInfo system;
        system.m_nSystemNo = systemNo;
        // Matches type 31, which init() files for controller 12, the controller chosen below.
        system.m_nEventCode = 31;
        panel.setSystemsInUse({{QStringLiteral("系统"), system}});
        panel.loadControllers();
        // isVisible() is false for every child of a window that is not shown, so without this the
        // rows expected to be visible would fail.
        panel.show();
        panel.controllerList()->setCurrentIndex(2);   // controller 12, type 31
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(panel.label(6 + 2 * row)->isVisible(), shown[row]);
            QCOMPARE(panel.label(7 + 2 * row)->isVisible(), shown[row]);
        }
        // The main-power label stays visible for every system, even number 6, which hides all
        // three mode rows.
        QVERIFY(panel.label(3)->isVisible());
    }
};

QTEST_MAIN(tst_BottomWidget)
#include "tst_bottomwidget.moc"
