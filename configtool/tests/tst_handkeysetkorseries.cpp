/*
 * Drives the key definition widget as a user would and checks what ends up in the KeyInfo table,
 * the captions and the lists. Two static helpers, for the caption text and for putting a range in
 * order, are tested alone on plain records. The widget tests first add panels to the shared
 * project and then build the widget, which lists the panels of the selected controller. A choice
 * made through choose() goes to the selected key of the current panel, and stored() reads that
 * key's row back.
 */
#include "CHandKey.h"
#include "HandKeyTestProject.h"
#include "QWidgetHandKeySetKorSeries.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

using P = HandKeyTestProject;

// Fills only the assignment. Type, panel number and key number stay as CHandKey sets them, so a
// test that puts the result into a panel has to restore the number and type itself.
CHandKey makeKey(int keyType, int deviceType, const QString &z1, const QString &d1, const QString &z2,
                 const QString &d2)
{
    CHandKey key;
    key.keyType = keyType;
    key.deviceType = static_cast<quint8>(deviceType);
    key.zoneNo = z1;
    key.deviceNumber = d1;
    key.endZoneNo = z2;
    key.endDeviceNumber = d2;
    return key;
}

// Reads the database row rather than the object, for a key (type 2) on panel 1 of controller 1. A
// null column would turn the whole joined text into null, so the empty places in the expected
// texts stand for empty strings.
QString stored(int keyNo)
{
    return P::text(QStringLiteral("select KeyType || ',' || DeviceType || ',' || ZoneNo || ',' || DeviceNumber || "
                                  "',' || EndZoneNo || ',' || EndDeviceNumber from KeyInfo where Type = 2 and "
                                  "KeyNo = %1 and PanelNo = 1 and ControllerID = 1")
                       .arg(keyNo));
}

// What a person's pick in a list does: the item becomes current, then the
// list reports the activation.
void choose(QComboBox *box, const QString &text)
{
    // An empty item holds no text to find: it is always the first.
    const int index = text.isEmpty() ? 0 : box->findText(text);
    // An unknown text fails here and is printed as the message, before an index of -1 could clear
    // the current item.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // Changing the index from code does not emit activated, so a slot waiting for a user's choice
    // would not run without this.
    emit box->activated(index);
    // Emits the overload that carries the text. It is looked up by name at run time, so the line
    // compiles whether or not the Qt in use has that overload. The direct connection means the
    // slots are finished when choose() returns, and the row can be read at once.
    QMetaObject::invokeMethod(box, "activated", Qt::DirectConnection, Q_ARG(QString, box->itemText(index)));
}

} // namespace

class TestHandKeySetKorSeries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void captions_data();
    void captions();
    void rangesAreNormalised_data();
    void rangesAreNormalised();
    void showsThePanelsAndSelectsKeyOne();
    void clickedKeyIsSelected();
    void choicesAreStoredInTheKeyRow();
    void definedKeyFillsTheRangeFields();
    void noPanelMeansNoRecordTouched();
    void backButtonClosesAndLockDisables();

private:
    // Finds a list by its object name. The result is null if the name does not match, and the
    // callers use it unchecked, so a renamed list must be renamed here too.
    QComboBox *box(QWidget &widget, const char *name)
    {
        return widget.findChild<QComboBox *>(QLatin1String(name));
    }

    P m_project;
};

void TestHandKeySetKorSeries::initTestCase()
{
    QVERIFY(m_project.open());
    CGlobal::instance()->deviceTypeWidth = 2;
    QVERIFY(P::fillZones(9));
    // Type 12 in zones 2 (numbers 1 and 9) and 5 (number 3).
    QVERIFY(P::run(QStringLiteral("delete from DeviceInfo")));
    QVERIFY(P::run(QStringLiteral("insert into DeviceInfo (ControllerID, LoopID, DevOneCode, ZoneNo, ZoneLocalNo, "
                                  "DeviceType, Description, type) values (1, 1, 1, '000002', '1', 12, 'a', 0), "
                                  "(1, 1, 2, '000002', '9', 12, 'b', 0), (1, 1, 3, '000005', '3', 12, 'c', 0)")));
}

void TestHandKeySetKorSeries::init()
{
    QVERIFY(m_project.reset());
    CGlobal::instance()->setSelectedControllerId(1);
}

void TestHandKeySetKorSeries::captions_data()
{
    QTest::addColumn<int>("keyType");
    QTest::addColumn<QString>("z1");
    QTest::addColumn<QString>("d1");
    QTest::addColumn<QString>("z2");
    QTest::addColumn<QString>("d2");
    QTest::addColumn<QString>("caption");
    // Key type 0 decides alone: the zone and device number given here do not appear in the
    // caption.
    QTest::newRow("undefined") << 0 << "000002" << "01" << "" << "" << "UNDEFINE";
    QTest::newRow("all zones") << 5 << "" << "" << "" << "" << "全部 12";
    // An empty device number means the whole zone and is shown as a star. With no zone either, as
    // in the row above, the caption names all zones instead.
    QTest::newRow("whole zone") << 5 << "000002" << "" << "" << "" << "Z:000002 D:* 12";
    QTest::newRow("one device") << 5 << "000002" << "01" << "" << "" << "Z:000002 D:01 12";
    // An end zone adds a second line of the same form, with the device type repeated on both
    // lines.
    QTest::newRow("range") << 5 << "000002" << "01" << "000005" << "03" << "Z:000002 D:01 12\nZ:000005 D:03 12";
    QTest::newRow("zone range") << 5 << "000002" << "" << "000005" << "" << "Z:000002 D:* 12\nZ:000005 D:* 12";
}

void TestHandKeySetKorSeries::captions()
{
    QFETCH(int, keyType);
    QFETCH(QString, z1);
    QFETCH(QString, d1);
    QFETCH(QString, z2);
    QFETCH(QString, d2);
    QFETCH(QString, caption);
    QCOMPARE(QWidgetHandKeySetKorSeries::keyCaption(makeKey(keyType, 12, z1, d1, z2, d2)), caption);
}

void TestHandKeySetKorSeries::rangesAreNormalised_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // Without an end zone there is no range, so even a stray end number such as 09 is left alone.
    QTest::newRow("no end: unchanged") << QStringList{"000005", "03", "", "09"} << QStringList{"000005", "03", "", "09"};
    // A number belongs to its zone, so the two move together: 000005/03 to 000002/09 becomes
    // 000002/09 to 000005/03.
    QTest::newRow("zones swapped with their numbers")
        << QStringList{"000005", "03", "000002", "09"} << QStringList{"000002", "09", "000005", "03"};
    QTest::newRow("same device: the start alone")
        << QStringList{"000002", "09", "000002", "09"} << QStringList{"000002", "09", "", ""};
    QTest::newRow("start number copied to the end")
        << QStringList{"000002", "09", "000005", ""} << QStringList{"000002", "09", "000005", "09"};
    // Within one zone the numbers decide the order, so 09 to 01 is turned into 01 to 09.
    QTest::newRow("numbers in one zone swapped")
        << QStringList{"000002", "09", "000002", "01"} << QStringList{"000002", "01", "000002", "09"};
    // The end number follows the start before the zones are swapped. The start has no number, so
    // 03 is dropped first and both ends stay empty. Swapping first would make 03 the start number
    // and a range of single devices out of a range of zones.
    QTest::newRow("zone range swapped, end number dropped")
        << QStringList{"000005", "", "000002", "03"} << QStringList{"000002", "", "000005", ""};
    QTest::newRow("ordered range kept")
        << QStringList{"000002", "01", "000005", "03"} << QStringList{"000002", "01", "000005", "03"};
}

void TestHandKeySetKorSeries::rangesAreNormalised()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    CHandKey key = makeKey(5, 12, before[0], before[1], before[2], before[3]);
    // Works on the record in place and touches neither widget nor database.
    QWidgetHandKeySetKorSeries::normaliseRange(key);
    // The extra parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    QCOMPARE((QStringList{key.zoneNo, key.deviceNumber, key.endZoneNo, key.endDeviceNumber}), after);
}

void TestHandKeySetKorSeries::showsThePanelsAndSelectsKeyOne()
{
    // Added out of order and with one panel on controller 2, so the list has to sort them and
    // leave that one out: 1 and 3 remain.
    m_project.panel(1, 3);
    m_project.panel(1, 1);
    m_project.panel(2, 2);
    QWidgetHandKeySetKorSeries widget;
    QComboBox *panels = box(widget, "comboBox_handkey");
    QCOMPARE(panels->count(), 2);
    QCOMPARE(panels->itemText(0), QStringLiteral("1"));
    QCOMPARE(panels->itemText(1), QStringLiteral("3"));
    QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("label_Title"))->text(), QStringLiteral("HandKey Define - 1"));
    // The widget is never shown here, so isVisible() would be false for each label. isHidden()
    // tells whether this one was hidden on purpose.
    QVERIFY(widget.findChild<QLabel *>(QStringLiteral("label_21"))->isHidden());
    QCOMPARE(widget.currentPanel()->panelNo, quint8(1));
    QCOMPARE(widget.currentKey(), 1);
    QCOMPARE(widget.rowPitch(), 53);
    QCOMPARE(widget.selectionFrame()->geometry(), QRect(5, 5, 170, 55));
    QCOMPARE(widget.captionButton(16)->text(), QStringLiteral("UNDEFINE"));
    QComboBox *types = box(widget, "comboBox_devType");
    QCOMPARE(types->count(), 2);
    QCOMPARE(types->itemText(1).left(3), QStringLiteral("12 "));
    // The type number is kept as item data, so reading it does not depend on how the text is laid
    // out.
    QCOMPARE(types->itemData(1).toInt(), 12);

    // Changing the index is enough for the panel list. The type, zone and number lists are driven
    // through choose(), which also reports the activation.
    panels->setCurrentIndex(1);
    QCOMPARE(widget.currentPanel()->panelNo, quint8(3));
    QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("label_Title"))->text(), QStringLiteral("HandKey Define - 3"));
}

void TestHandKeySetKorSeries::clickedKeyIsSelected()
{
    m_project.panel(1, 1);
    QWidgetHandKeySetKorSeries widget;
    QTest::mouseClick(widget.captionButton(10), Qt::LeftButton);
    QCOMPARE(widget.currentKey(), 10);
    QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("label_handkeyNo"))->text(), QStringLiteral("10"));
    // Keys stand in two columns of eight. Key 10 is second in the right column, so y is 5 + 53 =
    // 58; key 8 is last in the left one, at 5 + 7 * 53 = 376.
    QCOMPARE(widget.selectionFrame()->pos(), QPoint(177, 5 + 53));
    widget.keyButton(8)->click();
    QCOMPARE(widget.selectionFrame()->pos(), QPoint(5, 5 + 7 * 53));
}

void TestHandKeySetKorSeries::choicesAreStoredInTheKeyRow()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    QWidgetHandKeySetKorSeries widget;
    // Selecting the key comes first, because the choices below are written to whichever key is
    // current.
    widget.keyButton(4)->click();
    choose(box(widget, "comboBox_devType"), box(widget, "comboBox_devType")->itemText(1));
    // Choosing a device type alone already defines the key: KeyType becomes 5, and the empty zone
    // means all zones.
    QCOMPARE(stored(4), QStringLiteral("5,12,,,,"));
    QCOMPARE(widget.captionButton(4)->text(), QStringLiteral("全部 12"));

    choose(box(widget, "comboBox_zoneNum"), QStringLiteral("000005"));
    QCOMPARE(stored(4), QStringLiteral("5,12,000005,,,"));
    // The zone is chosen before the number, since the test data has number 3 in zone 000005 only.
    choose(box(widget, "comboBox_devNum"), QStringLiteral("03"));
    QCOMPARE(stored(4), QStringLiteral("5,12,000005,03,,"));
    // An end zone below the start: the start number goes to the end, then
    // the two ends change places, and the fields show the stored order.
    choose(box(widget, "comboBox_zoneNum_1"), QStringLiteral("000002"));
    // The start was 000005/03 and the new end 000002 has no number, so it takes 03 and the two
    // swap. The number is kept although the test data has only devices 1 and 9 in zone 000002.
    QCOMPARE(stored(4), QStringLiteral("5,12,000002,03,000005,03"));
    // The record in memory must match the row, as the fields and the caption are expected to show
    // the swapped order too.
    QCOMPARE(panel->key(4)->zoneNo, QStringLiteral("000002"));
    QCOMPARE(box(widget, "comboBox_zoneNum")->currentText(), QStringLiteral("000002"));
    QCOMPARE(box(widget, "comboBox_zoneNum_1")->currentText(), QStringLiteral("000005"));
    QCOMPARE(box(widget, "comboBox_devNum_1")->currentText(), QStringLiteral("03"));
    QCOMPARE(widget.captionButton(4)->text(), QStringLiteral("Z:000002 D:03 12\nZ:000005 D:03 12"));
    // The same zone and number at both ends is the device alone.
    choose(box(widget, "comboBox_zoneNum_1"), QStringLiteral("000002"));
    QCOMPARE(stored(4), QStringLiteral("5,12,000002,03,,"));

    // Item 0 undefines the key.
    choose(box(widget, "comboBox_devType"), QString());
    // Undefining also clears the zone and number, so nothing of the old range can come back when a
    // type is chosen again.
    QCOMPARE(stored(4), QStringLiteral("0,0,,,,"));
    QCOMPARE(widget.captionButton(4)->text(), QStringLiteral("UNDEFINE"));
    // Only the selected key was ever written.
    QCOMPARE(P::text(QStringLiteral("select count(*) from KeyInfo where KeyType <> 0 or ZoneNo <> ''")),
             QStringLiteral("0"));
}

void TestHandKeySetKorSeries::definedKeyFillsTheRangeFields()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    *panel->key(2) = makeKey(5, 12, QString(), QString(), QString(), QString());
    // Assigning a whole record also overwrites its number and type, so both are put back. The
    // changes are made in memory only and before the widget is built, which is why its captions
    // can show them from the start.
    panel->key(2)->keyNo = 2;
    panel->key(2)->type = 2;
    *panel->key(3) = makeKey(5, 12, QStringLiteral("000002"), QStringLiteral("01"), QStringLiteral("000005"),
                             QStringLiteral("03"));
    panel->key(3)->keyNo = 3;
    panel->key(3)->type = 2;
    QWidgetHandKeySetKorSeries widget;
    QCOMPARE(widget.captionButton(2)->text(), QStringLiteral("全部 12"));
    widget.keyButton(2)->click();
    QCOMPARE(box(widget, "comboBox_devType")->currentData().toInt(), 12);
    // An empty zone is shown as "all" in the list, while the caption uses its own wording for the
    // same state.
    QCOMPARE(box(widget, "comboBox_zoneNum")->currentText(), QStringLiteral("all"));
    widget.keyButton(3)->click();
    QCOMPARE(box(widget, "comboBox_zoneNum")->currentText(), QStringLiteral("000002"));
    QCOMPARE(box(widget, "comboBox_devNum")->currentText(), QStringLiteral("01"));
    QCOMPARE(box(widget, "comboBox_zoneNum_1")->currentText(), QStringLiteral("000005"));
    QCOMPARE(box(widget, "comboBox_devNum_1")->currentText(), QStringLiteral("03"));
    // An undefined key puts every field on its first item.
    widget.keyButton(1)->click();
    QCOMPARE(box(widget, "comboBox_devType")->currentIndex(), 0);
    // With no device type there are no zones to offer, so the list is empty rather than set to a
    // first item.
    QCOMPARE(box(widget, "comboBox_zoneNum")->count(), 0);
}

// Controller 2 has no panels here, so the current panel is null and asking for panel 4 does not
// change that. Keys can still be selected and show as undefined.
void TestHandKeySetKorSeries::noPanelMeansNoRecordTouched()
{
    CGlobal::instance()->setSelectedControllerId(2);
    QWidgetHandKeySetKorSeries widget;
    QCOMPARE(box(widget, "comboBox_handkey")->count(), 0);
    QVERIFY(!widget.currentPanel());
    widget.showPanel(4);
    QVERIFY(!widget.currentPanel());
    widget.keyButton(6)->click();
    QCOMPARE(widget.currentKey(), 6);
    QCOMPARE(widget.captionButton(6)->text(), QStringLiteral("UNDEFINE"));
    QComboBox *types = box(widget, "comboBox_devType");
    types->setCurrentIndex(0);
    emit types->activated(0);
    // Constructing a panel is what creates rows, so an empty table shows that neither the click
    // nor the choice made a panel or wrote a record.
    QCOMPARE(P::text(QStringLiteral("select count(*) from KeyInfo")), QStringLiteral("0"));
}

void TestHandKeySetKorSeries::backButtonClosesAndLockDisables()
{
    m_project.panel(1, 1);
    // The widget deletes itself after it is closed, so it must live on the heap. QPointer turns
    // null at that moment, which the test can check without touching freed memory.
    QPointer<QWidgetHandKeySetKorSeries> widget = new QWidgetHandKeySetKorSeries;
    widget->show();
    widget->lockEditing(true);
    for (const char *name : {"comboBox_devType", "comboBox_zoneNum", "comboBox_devNum", "comboBox_zoneNum_1",
                             "comboBox_devNum_1"})
        QVERIFY(!box(*widget, name)->isEnabled());
    widget->lockEditing(false);
    QVERIFY(box(*widget, "comboBox_devNum_1")->isEnabled());
    widget->findChild<QPushButton *>(QStringLiteral("btnBack"))->click();
    // The deletion may come only once events are processed, so this keeps the event loop running
    // until the pointer is null or the time limit is reached.
    QTRY_VERIFY(!widget);
}

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestHandKeySetKorSeries)
#include "tst_handkeysetkorseries.moc"
