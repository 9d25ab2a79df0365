/*
 * Checks how device symbols, the bobbing arrow and the stretched picture look and react. Painting
 * tests draw a single item into a small transparent image and read pixels back; the others call
 * the items directly or send events through a QGraphicsScene. The usual path is to build a
 * CDevice, set its type and controller type, attach it to a QDeviceGraphicsItem and then look at
 * both sides, because the item writes its size, position and test state into the device. The
 * device therefore has to outlive its item.
 */
#include "CClientFixture.h"
#include "CDevice.h"
#include "CSysConfig.h"
#include "DeviceSvgGraphicsItem.h"
#include "LocationGraphicsItem.h"
#include "QDeviceGraphicsItem.h"
#include "QZoneGraphicsScene.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>

class tst_DeviceItems : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

    // Each device prepared here gets the same code, so two of them cannot be told apart by it. The
    // type id is narrowed to quint8; the ids used below (1, 13 and 51) fit.
    static void placeDevice(CDevice &device, int typeId = 1, int controllerType = 1)
    {
        device.m_uchDeviceType = quint8(typeId);
        device.m_nControllerType = controllerType;
        device.m_strDeviceCode = QStringLiteral("010010001");
    }

    // Paints the item alone into a 64 x 64 image centred on it.
    static QImage render(QDeviceGraphicsItem &item, bool selected)
    {
        // A new QImage holds undefined pixels, so it is cleared first. The alpha channel then
        // tells painted pixels from untouched ones.
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Items have their origin in their centre. With this shift an item 20 wide covers x from
        // 22 to 42 in the image.
        painter.translate(32, 32);
        QStyleOptionGraphicsItem option;
        // The item is on no scene here, so the style option is the way the selection reaches
        // paint().
        if (selected)
            option.state |= QStyle::State_Selected;
        item.paint(&painter, &option, nullptr);
        // Ends the painting before the image is handed out, so that no painter is still active on
        // it.
        painter.end();
        return image;
    }

    // A device's symbol alone on a scene, double-clicked as the operator
    // does; the scene lets the symbol go before either is destroyed.
    struct ClickedSymbol
    {
        explicit ClickedSymbol(CDevice &device)
        {
            // The device comes first because setSize() also writes the size into the attached
            // device.
            item.setDevice(&device);
            item.setSize(20, 20);
            scene.addItem(&item);
            click.setButton(Qt::LeftButton);
        }
        // Members are destroyed in reverse order, so the scene goes before the item, and a scene
        // deletes the items it still holds. As the item is a member and not a heap object, it
        // would be destroyed twice without this call.
        ~ClickedSymbol() { scene.removeItem(&item); }
        ClickedSymbol(const ClickedSymbol &) = delete;
        ClickedSymbol &operator=(const ClickedSymbol &) = delete;

        // Delivers the event straight to the item, without a view or a hit test. The item must be
        // on this scene. The same event object serves repeated calls.
        void doubleClick() { scene.sendEvent(&item, &click); }

        QDeviceGraphicsItem item;
        QGraphicsScene scene;
        QGraphicsSceneMouseEvent click{QEvent::GraphicsSceneMouseDoubleClick};
    };

    // Any alpha above 0 counts as painted, so even a faint edge makes the image not blank.
    static bool isBlank(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return false;
        return true;
    }

private slots:
    void initTestCase() { m_fixture.loadDefaults(); }
    // The language flag sits in an object shared by all tests, and the first-alarm test leaves it
    // on true. Qt Test runs init() before each test and each data row.
    void init() { CSysConfig::instance().m_bEnglishUi = false; }

    void handleSizeFollowsWidth_data()
    {
        // The two widths lie on either side of the limit: 12 still gives handles of 2, 13 already
        // gives 4.
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("handle");
        QTest::newRow("12") << 12.0 << 2;
        QTest::newRow("13") << 13.0 << 4;
    }

    void handleSizeFollowsWidth()
    {
        QFETCH(double, width);
        QFETCH(int, handle);
        // The first size given to an item decides its handle size for good, so each row needs a
        // fresh item.
        QDeviceGraphicsItem item;
        item.setSize(width, 20);
        QCOMPARE(item.handleSize(), handle);
        item.setSize(40, 40);   // a larger size later keeps the small handles
        QCOMPARE(item.handleSize(), handle);
    }

    void handlesSitInsideTheFrame()
    {
        QDeviceGraphicsItem item;
        item.setSize(32, 32);
        // The sets fold equal edges together. A frame of 32 runs from -16 to 16, so handles of 4
        // start at -16, at -2 (centred) and at 12, since 12 + 4 = 16. Three columns by three rows
        // give nine places for the eight handles.
        QSet<double> lefts, tops;
        for (const QRectF &handle : item.handleRects()) {
            lefts.insert(handle.left());
            tops.insert(handle.top());
            QCOMPARE(handle.size(), QSizeF(4, 4));
        }
        QCOMPARE(item.handleRects().size(), 8);
        QCOMPARE(lefts, (QSet<double>{-16, -2, 12}));
        QCOMPARE(tops, (QSet<double>{-16, -2, 12}));
    }

    void sizeIsWrittenIntoTheDevice()
    {
        CDevice device;
        QDeviceGraphicsItem item;
        item.setDevice(&device);
        // The device keeps whole numbers with the fraction cut off: 24.7 becomes 24, not 25. The
        // item itself keeps the exact size, hence half widths of 12.35 and 9.1.
        item.setSize(24.7, 18.2);
        QCOMPARE(device.m_nWidth, 24);
        QCOMPARE(device.m_nHeight, 18);
        QCOMPARE(item.boundingRect(), QRectF(-12.35, -9.1, 24.7, 18.2));
        // QGraphicsItem::UserType is 65536, so this is UserType + 2.
        QCOMPARE(item.type(), 65538);
    }

    void doubleClickTogglesTestState_data()
    {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<int>("testState");
        QTest::newRow("detector") << 1 << 1;
        QTest::newRow("detector 51") << 51 << 1;
        QTest::newRow("module") << 13 << 7;
    }

    void doubleClickTogglesTestState()
    {
        QFETCH(int, typeId);
        QFETCH(int, testState);
        CDevice device;
        placeDevice(device, typeId);
        ClickedSymbol symbol(device);
        // The first double click adds the test state for the device's type, the second takes it
        // away again. With an empty state list, state() gives 9000.
        symbol.doubleClick();
        QCOMPARE(device.state(), testState);
        symbol.doubleClick();
        QCOMPARE(device.state(), 9000);
        QVERIFY(device.m_listStates.isEmpty());
    }

    void doubleClickLeavesAnAlarmAlone_data()
    {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<int>("alarm");
        // In the first and last rows the alarm has the same number as the test state for that
        // type, so the symbol must tell its own test state from one that was there before.
        QTest::newRow("detector in fire") << 1 << 1;
        QTest::newRow("detector in fault") << 1 << 7;
        QTest::newRow("module in fault") << 13 << 7;
    }

    void doubleClickLeavesAnAlarmAlone()
    {
        QFETCH(int, typeId);
        QFETCH(int, alarm);
        CDevice device;
        placeDevice(device, typeId);
        QVERIFY(device.addState(alarm, 0));
        ClickedSymbol symbol(device);
        // Three clicks cover both halves of a toggle: neither the odd nor the even ones may add or
        // remove anything.
        for (int i = 0; i < 3; ++i) {
            symbol.doubleClick();
            QCOMPARE(device.state(), alarm);
            QCOMPARE(device.m_listStates, QList<int>{alarm});
        }
    }

    void alarmFillOnlyInTheOnPhase()
    {
        CDevice device;
        placeDevice(device);
        QDeviceGraphicsItem item;
        item.setDevice(&device);
        item.setSize(20, 20);
        QVERIFY(isBlank(render(item, false)));   // a normal device paints nothing
        device.addState(1, 0);
        QVERIFY(isBlank(render(item, false)));   // off phase
        item.setBlink(true);
        const QImage on = render(item, false);
        // Both sides drop the alpha, so only the colour is compared; the next check makes sure
        // that something was painted at all.
        QCOMPARE(QColor(on.pixel(32, 32)).rgb(), QColor(device.m_color.red(), device.m_color.green(),
                                                          device.m_color.blue()).rgb());
        QVERIFY(qAlpha(on.pixel(32, 32)) > 0);
        QCOMPARE(qAlpha(on.pixel(5, 5)), 0);     // only its own rectangle
    }

    void selectionFrameIsDrawn()
    {
        CDevice device;
        placeDevice(device);
        QDeviceGraphicsItem item;
        item.setDevice(&device);
        item.setSize(32, 32);
        const QImage selected = render(item, true);
        // The frame covers pixels 16 to 48 and its corner handle 16 to 20, so pixel 17 lies inside
        // the handle. The device is normal, so no fill covers the centre.
        QCOMPARE(QColor(selected.pixel(32 - 15, 32 - 15)).rgb(), QColor(Qt::white).rgb());   // corner handle
        QVERIFY(qAlpha(selected.pixel(32, 32)) == 0);                                        // inside stays clear
    }

    void reservedControllerTypePaintsNothing()
    {
        CDevice device;
        placeDevice(device, 1, QDeviceGraphicsItem::OutsideControllerType);
        // Alarm, first-alarm mark, blink phase and selection are all on, so a blank image can only
        // come from the controller type.
        device.addState(1, 0);
        device.m_bFirstFireAlarm = true;
        QDeviceGraphicsItem item;
        item.setDevice(&device);
        item.setSize(32, 32);
        item.setBlink(true);
        QVERIFY(isBlank(render(item, true)));
    }

    void firstAlarmMarkOnlyWithChineseInterface()
    {
        CDevice device;
        placeDevice(device);
        device.m_bFirstFireAlarm = true;
        QDeviceGraphicsItem item;
        item.setDevice(&device);
        item.setSize(40, 40);
        // No state is listed and the blink is off, so the mark is the only thing painted. The same
        // item then goes blank once the flag changes, which shows that paint() reads the flag
        // anew.
        QVERIFY(!isBlank(render(item, false)));
        CSysConfig::instance().m_bEnglishUi = true;
        QVERIFY(isBlank(render(item, false)));
    }

    void positionIsClampedIntoTheScene()
    {
        CDevice device;
        placeDevice(device);
        // The scene takes ownership and deletes the item. The device is declared before the scene
        // and so is destroyed after it.
        auto *item = new QDeviceGraphicsItem;
        item->setDevice(&device);
        item->setSize(10, 10);
        QGraphicsScene scene(0, 0, 100, 80);
        scene.addItem(item);
        // Beyond the right edge and above the top of the 100 x 80 scene: x is cut to 100 and y
        // raised to 0. The position is the item's centre, so half the symbol may still stand
        // outside.
        item->setPos(150, -20);
        QCOMPARE(item->pos(), QPointF(100, 0));
        QCOMPARE(device.m_nCenterX, 100);
        QCOMPARE(device.m_nCenterY, 0);
        item->setPos(40.7, 30.2);
        QCOMPARE(device.m_nCenterX, 40);
        QCOMPARE(device.m_nCenterY, 30);
    }

    void arrowBobsAwayFromTheDevice_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QPointF>("away");
        // Each point lies 5 units from (100, 50), against the arrow's direction. As y grows
        // downwards, the down arrow moves up to 45.
        QTest::newRow("down") << 0 << QPointF(100, 45);
        QTest::newRow("up") << 1 << QPointF(100, 55);
        QTest::newRow("right") << 2 << QPointF(95, 50);
        QTest::newRow("left") << 3 << QPointF(105, 50);
    }

    void arrowBobsAwayFromTheDevice()
    {
        QFETCH(int, direction);
        QFETCH(QPointF, away);
        LocationGraphicsItem arrow(QStringLiteral(":/images/arrow_down.svg"));
        QCOMPARE(arrow.boundingRect(), QRectF(-24, -24, 48, 48));
        arrow.setDirection(direction);
        arrow.setPosition(100, 50);
        arrow.setShown(true);
        QVERIFY(arrow.isVisible());
        QVERIFY(arrow.isBobbing());
        // Runs one timer step by name; the call returns false if no such slot exists. The test
        // never returns to the event loop, so the real timer cannot add a step in between. Odd
        // steps lead away, even steps lead back.
        QVERIFY(QMetaObject::invokeMethod(&arrow, "onTimeoutUpdateItems"));
        QCOMPARE(arrow.pos(), away);
        QVERIFY(QMetaObject::invokeMethod(&arrow, "onTimeoutUpdateItems"));
        QCOMPARE(arrow.pos(), QPointF(100, 50));
        QVERIFY(QMetaObject::invokeMethod(&arrow, "onTimeoutUpdateItems"));
        QCOMPARE(arrow.pos(), away);
        arrow.setShown(false);
        QVERIFY(!arrow.isVisible());
        QVERIFY(!arrow.isBobbing());
    }

    void symbolIsStretchedOverTheDevice()
    {
        DeviceSvgGraphicsItem icon(QZoneGraphicsScene::iconPath(1, 1));
        icon.setSize(40, 20);
        QCOMPARE(icon.boundingRect(), QRectF(-20, -10, 40, 20));
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The image has exactly the item's size, so the item's corner (-20, -10) falls on pixel
        // (0, 0).
        painter.translate(20, 10);
        QStyleOptionGraphicsItem option;
        icon.paint(&painter, &option, nullptr);
        painter.end();
        QVERIFY(!isBlank(image));
        QVERIFY(qAlpha(image.pixel(20, 1)) > 0);   // reaches the top edge: stretched, not kept square
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it has to be
// included below or linking fails.
QTEST_MAIN(tst_DeviceItems)
#include "tst_deviceitems.moc"
