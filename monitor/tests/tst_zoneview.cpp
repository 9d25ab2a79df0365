/*
 * Exercises QZoneGraphicsView with a published site of three zones, read from disk by the real
 * XMLProject reader. The fixture's pictures and layout are written once; each test then gets a new
 * LoadedView, which holds project, view and zoom label together and starts on zone 1. Input is
 * sent as Qt events to the viewport, and results are read from the view's state, its label, its
 * pop-up and the signals caught by QSignalSpy. Interface flags live in the shared CSysConfig
 * instance, so they are reset before each view is built. Zone 0 stands for the overview picture,
 * other numbers for the zones in layout order.
 */
#include "CClientFixture.h"
#include "CTestLayout.h"
#include "CDevice.h"
#include "CInfoPopup.h"
#include "CProject.h"
#include "CRecordingMessageSink.h"
#include "CSysConfig.h"
#include "CommandClicks.h"
#include "CZoomSlider.h"
#include "LocationGraphicsItem.h"
#include "QDeviceGraphicsItem.h"
#include "QDialogRealCurve.h"
#include "QZoneGraphicsScene.h"
#include "QZoneGraphicsView.h"
#include "XMLProject.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidgetItem>
#include <memory>

// Needed to take a tree item pointer out of a QVariant, as is done with the arguments QSignalSpy
// records. The macro has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(QTreeWidgetItem *)

namespace {
// The site most tests rely on. Zone 1 has a drawing, zone 2 a bitmap and zone 3 a picture that is
// never written. D1 has a value to read, D2 has none, G1 reports gas values, and D3 sits on
// controller 2.
QByteArray siteLayout()
{
    using Device = CTestLayout::Device;
    // Order matters in this chain: a device belongs to the zone named before it. at(90, 90) leads
    // to an item at (100, 100), 10 further along each axis.
    return CTestLayout(QStringLiteral("大楼"))
        .backPicture(QStringLiteral("over.png"))
        .zone(QStringLiteral("一层"), QStringLiteral("f1.svg"))
        .device(Device(QStringLiteral("D1"), 2, 3).type(5, QStringLiteral("感烟")).at(90, 90).panelType(0)
                    .zoneNumber(QStringLiteral("000001")).mark(QStringLiteral("东门")))
        .device(Device(QStringLiteral("D2"), 2, 4).type(60, QStringLiteral("输入模块")).at(290, 190).image(5).panelType(0))
        .device(Device(QStringLiteral("G1"), 1, 9).controller(4).type(5, QStringLiteral("可燃")).at(490, 290).image(10)
                    .controllerType(31).panelType(0))
        .zone(QStringLiteral("二层"), QStringLiteral("f2.png"))
        .device(Device(QStringLiteral("D3"), 1, 1).controller(2).type(1, QStringLiteral("光电")).at(40, 40).panelType(1))
        .zone(QStringLiteral("三层"), QStringLiteral("missing.png"))
        .xml();
}
}

// A zone view filled by the real layout reader from a published project.
struct LoadedView
{
    // Members are destroyed in reverse order, so the view goes before the project it is connected
    // to.
    CProject project;
    QZoneGraphicsView view;
    QLabel zoomLabel;

    // When the layout cannot be opened the constructor stops early: the view then has no scenes,
    // is not shown, and item() returns null.
    LoadedView(const QString &layoutPath)
    {
        view.setZoomLabel(&zoomLabel);
        QFile file(layoutPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        XMLProject reader(&file);
        // Replaces the reader's pause with one that returns at once, so loading does not wait.
        reader.setPause([](unsigned int) {});
        reader.read(&project, &view, nullptr, nullptr, nullptr);
        // The view looks for a device by emitting FindDevice, and this connection lets the project
        // answer.
        QObject::connect(&view, &QZoneGraphicsView::FindDevice, &project, &CProject::onFindDevice);
        // Smaller than the 1004x704 scene of zone 1 on purpose: the scroll bars get a range, and
        // G1 at (500, 300) starts out of sight.
        view.resize(400, 300);
        view.show();
    }

    // Null for an unknown zone, and also for a code the scene does not know. Most tests use the
    // result directly, so the zone and code must match the layout.
    QDeviceGraphicsItem *item(int zone, const QString &code) const
    {
        QZoneGraphicsScene *scene = view.findScene(zone);
        return scene ? static_cast<QDeviceGraphicsItem *>(scene->findDeviceItem(code)) : nullptr;
    }
};

class tst_ZoneView : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<LoadedView> m_loaded;

    // Sends one wheel event at the viewport's centre; 120 is one notch of an ordinary wheel,
    // positive for away from the user. sendEvent delivers at once, so the effect can be checked on
    // return.
    void sendWheel(int delta, Qt::KeyboardModifiers modifiers)
    {
        // A scroll area handles mouse, wheel and touch input through its viewport, so the events
        // go there and not to the view itself.
        QWidget *viewport = m_loaded->view.viewport();
        const QPoint centre = viewport->rect().center();
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }

    // Two fingers lie on a horizontal line around (200, 150), and the zoom factor is toGap divided
    // by fromGap. With 100 and 200 they start at x = 150 and 250 and end at 100 and 300, a factor
    // of 2.
    void sendPinch(QEvent::Type type, Qt::TouchPointState state, double fromGap, double toGap)
    {
        // Static, so a single touch device is registered for the whole run however many pinches
        // are sent.
        static QTouchDevice *device = QTest::createTouchDevice();
        QList<QTouchEvent::TouchPoint> points;
        for (int id = 0; id < 2; ++id) {
            QTouchEvent::TouchPoint point(id);
            const double side = id == 0 ? -0.5 : 0.5;
            point.setStartPos(QPointF(200 + side * fromGap, 150));
            point.setPos(QPointF(200 + side * toGap, 150));
            point.setState(state);
            points.append(point);
        }
        QTouchEvent touch(type, device, Qt::NoModifier, state, points);
        QApplication::sendEvent(m_loaded->view.viewport(), &touch);
    }

    // An item's position is its centre, so the point hits the device. It holds for the zone now
    // shown at its present zoom and scroll, so take it after switching zones.
    QPoint viewportPointOf(QGraphicsItem *item) const
    {
        return m_loaded->view.mapFromScene(item->pos());
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy needs the type registered at run time to record it as a signal argument.
        qRegisterMetaType<QTreeWidgetItem *>();
        m_fixture.loadDefaults();
        QImage bitmap(640, 480, QImage::Format_RGB32);
        bitmap.fill(Qt::darkGreen);
        QVERIFY(bitmap.save(m_fixture.path() + QStringLiteral("/Project/Client/f2.png")));
        QFile svg(m_fixture.path() + QStringLiteral("/Project/Client/f1.svg"));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 700\" width=\"1000\" height=\"700\">"
                  "<rect width=\"1000\" height=\"700\" fill=\"#e0e8f0\"/></svg>");
        // Closing flushes the drawing to disk before a view reads it.
        svg.close();
        QVERIFY(bitmap.save(m_fixture.path() + QStringLiteral("/Project/Client/over.png")));
        // The layout names missing.png as well, which is deliberately not created here.
        QVERIFY(m_fixture.writeLayout(siteLayout()));
    }

    void init()
    {
        // The flags are shared by the whole process and some tests change them. They are reset
        // before the view is built because the device menu's entries depend on the language at
        // that moment.
        CSysConfig::instance().m_bEnglishUi = false;
        CSysConfig::instance().m_bShowInfo = false;
        m_loaded = std::make_unique<LoadedView>(m_fixture.layoutPath());
        m_loaded->view.onZoneView(1);
    }

    // Qt Test calls this after a failed test too, so no view is carried into the next one.
    void cleanup() { m_loaded.reset(); }

    void layoutGivesOneScenePerZone()
    {
        QCOMPARE(m_loaded->view.scenes().size(), 3);
        QZoneGraphicsScene *first = m_loaded->view.findScene(1);
        QVERIFY(first);
        QCOMPARE(m_loaded->view.shownScene(), first);
        QCOMPARE(first->deviceItems().size(), 3);
        QCOMPARE(m_loaded->item(1, "D1")->pos(), QPointF(100, 100));
        QCOMPARE(m_loaded->item(1, "G1")->pos(), QPointF(500, 300));
        QCOMPARE(m_loaded->item(2, "D3")->pos(), QPointF(50, 50));
        QVERIFY(first->isSvgBackground());
        // The 640x480 bitmap is smaller than the zone, so the zone's 800x600 plus the margins
        // decides.
        QCOMPARE(m_loaded->view.findScene(2)->sceneRect(), QRectF(-2, -2, 804, 604));
        QCOMPARE(m_loaded->view.missingPictures(),
                 QStringList{m_fixture.path() + QStringLiteral("/Project/Client/missing.png")});
        QVERIFY(!m_loaded->view.findScene(4));
    }

    void preparationRendersEverySvgLevel()
    {
        QZoneGraphicsScene *svgScene = m_loaded->view.findScene(1);
        // The zone shown renders its level 1 itself; the preparation adds the rest.
        QCOMPARE(svgScene->images().keys(), QList<int>{1});
        m_loaded->view.prepareSceneImages();
        // Level 3 is added to the level 1 already there. At 1000x700 the drawing is small enough
        // for a threefold image.
        QCOMPARE(svgScene->images().keys(), (QList<int>{1, 3}));
        QCOMPARE(svgScene->sceneRect(), QRectF(-2, -2, 1004, 704));
        // A bitmap is left to be decoded when its zone is shown.
        QVERIFY(m_loaded->view.findScene(2)->images().isEmpty());
    }

    void ctrlWheelZoomsWithinBounds()
    {
        // One notch from 4.5 would reach or pass the upper limit, so the zoom ends at exactly 5.0.
        // In the same way 0.21 ends at the lower limit, 0.2.
        m_loaded->view.setZoom(4.5);
        sendWheel(120, Qt::ControlModifier);
        QCOMPARE(m_loaded->view.zoom(), 5.0);
        QCOMPARE(m_loaded->zoomLabel.text(), QStringLiteral("缩放:500%"));
        // Emptied so that a rewrite of the label, even with the same text, would show.
        m_loaded->zoomLabel.clear();
        sendWheel(120, Qt::ControlModifier);
        QCOMPARE(m_loaded->view.zoom(), 5.0);
        QCOMPARE(m_loaded->zoomLabel.text(), QString());   // no change, no update
        m_loaded->view.setZoom(0.21);
        sendWheel(-120, Qt::ControlModifier);
        QCOMPARE(m_loaded->view.zoom(), 0.2);
        // The transform is checked as well, since it decides what is drawn and could differ from
        // the stored zoom.
        QCOMPARE(m_loaded->view.transform().m11(), 0.2);
    }

    void otherWheelsNeitherZoomNorScroll_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("plain") << int(Qt::NoModifier);
        QTest::newRow("shift") << int(Qt::ShiftModifier);
        QTest::newRow("ctrl+shift") << int(Qt::ControlModifier | Qt::ShiftModifier);
    }

    void otherWheelsNeitherZoomNorScroll()
    {
        QFETCH(int, modifiers);
        QScrollBar *vertical = m_loaded->view.verticalScrollBar();
        // Without room to scroll, a position of 0 at the end would prove nothing.
        QVERIFY(vertical->maximum() > 0);
        sendWheel(-120, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_loaded->view.zoom(), 1.0);
        QCOMPARE(vertical->value(), 0);
    }

    // A pinch works in two stages: while the fingers move, just the view's transform follows, and
    // on release the zoom, label and slider are set.
    void pinchZoomsOnRelease()
    {
        sendPinch(QEvent::TouchBegin, Qt::TouchPointPressed, 100, 100);
        sendPinch(QEvent::TouchUpdate, Qt::TouchPointMoved, 100, 200);
        QCOMPARE(m_loaded->view.transform().m11(), 2.0);   // the picture follows the fingers
        QCOMPARE(m_loaded->view.zoom(), 1.0);               // the zoom is taken on release
        sendPinch(QEvent::TouchEnd, Qt::TouchPointReleased, 100, 200);
        QCOMPARE(m_loaded->view.zoom(), 2.0);
        QCOMPARE(m_loaded->zoomLabel.text(), QStringLiteral("缩放:200%"));
        QCOMPARE(m_loaded->view.zoomSlider()->value(), 5);
        // 1000 / 10 asks for a factor of 100, and the preview stops at 5.0. The release then
        // carries its own distances, 10 / 1000 = 0.01, and is held at 0.2.
        sendPinch(QEvent::TouchUpdate, Qt::TouchPointMoved, 10, 1000);
        QCOMPARE(m_loaded->view.transform().m11(), 5.0);
        sendPinch(QEvent::TouchEnd, Qt::TouchPointReleased, 1000, 10);
        QCOMPARE(m_loaded->view.zoom(), 0.2);
    }

    void zoomDisplayTruncatesThePercentage()
    {
        // 0.8333 gives 83.33, shown as 83%.
        m_loaded->view.setZoom(0.8333);
        QCOMPARE(m_loaded->zoomLabel.text(), QStringLiteral("缩放:83%"));
        QCOMPARE(m_loaded->view.zoomSlider()->value(), 2);
        // 1.2 has no exact binary form; the check makes sure that cutting off the fraction does
        // not turn 120 into 119.
        m_loaded->view.setZoom(1.2);
        QCOMPARE(m_loaded->zoomLabel.text(), QStringLiteral("缩放:120%"));
    }

    // Going to another zone sets the zoom back to 1.0 unless the slider already stands on its 100
    // % step; then the exact zoom is kept. Here 2.0 is reset and 1.2 survives.
    void switchingZonesResetsZoomOffTheMiddleStep()
    {
        m_loaded->view.zoomSlider()->setZoomPercent(100);
        m_loaded->view.setZoom(2.0);
        // Scrolled away from 0 first, so that the zeros checked below show a real reset.
        m_loaded->view.horizontalScrollBar()->setValue(50);
        m_loaded->view.onZoneView(2);
        QCOMPARE(m_loaded->view.shownScene(), m_loaded->view.findScene(2));
        QCOMPARE(m_loaded->view.zoom(), 1.0);
        QCOMPARE(m_loaded->view.horizontalScrollBar()->value(), 0);
        QCOMPARE(m_loaded->view.verticalScrollBar()->value(), 0);

        m_loaded->view.setZoom(1.2);   // on the 100 % step already
        m_loaded->view.onZoneView(1);
        QCOMPARE(m_loaded->view.zoom(), 1.2);

        // The zone already shown keeps its scroll position.
        m_loaded->view.verticalScrollBar()->setValue(40);
        m_loaded->view.onZoneView(1);
        QCOMPARE(m_loaded->view.verticalScrollBar()->value(), 40);
        m_loaded->view.onZoneView(99);   // unknown zone: nothing changes
        QCOMPARE(m_loaded->view.shownScene(), m_loaded->view.findScene(1));
    }

    // The filter for system 2 leaves G1 visible and hides D1 and D3, and system 0 lifts it. The
    // symbol is an item of its own, so it has to be hidden and shown along with its device.
    void systemFilterHidesOtherSystems()
    {
        m_loaded->view.onSysChanged(2, QStringLiteral("气体灭火系统"));
        QVERIFY(!m_loaded->item(1, "D1")->isVisible());
        QVERIFY(!m_loaded->item(1, "D1")->icon()->isVisible());
        QVERIFY(m_loaded->item(1, "G1")->isVisible());
        QVERIFY(m_loaded->item(1, "G1")->icon()->isVisible());
        m_loaded->view.onZoneView(2);   // filtered when shown
        QVERIFY(!m_loaded->item(2, "D3")->isVisible());
        m_loaded->view.onSysChanged(0, QString());
        QVERIFY(m_loaded->item(2, "D3")->isVisible());
        QVERIFY(m_loaded->item(2, "D3")->icon()->isVisible());
    }

    void abnormalDevicesInSightBlink()
    {
        CSysConfig &config = CSysConfig::instance();
        // The phase is shared and may hold either value when the test begins, so the checks
        // compare with it instead of assuming 0.
        const quint8 phase = config.m_uchBlink;
        m_loaded->view.onTimeoutUpdateItems();
        QCOMPARE(config.m_uchBlink, phase);   // a normal zone does not tick

        CDevice *alarmed = m_loaded->item(1, "D1")->device();
        alarmed->addState(1, 1);
        m_loaded->view.onTimeoutUpdateItems();
        // One tick must flip the shared phase: to non-zero if it was 0, and otherwise back to 0.
        QCOMPARE(config.m_uchBlink != 0, phase == 0);
        QCOMPARE(m_loaded->item(1, "D1")->blink(), config.m_uchBlink != 0);
        QVERIFY(!m_loaded->item(1, "D2")->blink());   // normal devices keep their phase
        // A second tick checks that the item follows the phase both ways.
        m_loaded->view.onTimeoutUpdateItems();
        QCOMPARE(m_loaded->item(1, "D1")->blink(), config.m_uchBlink != 0);

        // Out of sight (scrolled away) an item keeps its phase.
        CDevice *far = m_loaded->item(1, "G1")->device();
        far->addState(7, 1);
        // At zoom 1 the view shows about 400x300 units from the top left, so G1 at (500, 300) is
        // outside it even though its device is now abnormal.
        const bool before = m_loaded->item(1, "G1")->blink();
        m_loaded->view.onTimeoutUpdateItems();
        QCOMPARE(m_loaded->item(1, "G1")->blink(), before);
        alarmed->removeState(1, 1);
        far->removeState(7, 1);
    }

    // One byte carries two scales. Up to 127 the value is %LEL as it stands; from 128 it is (value
    // - 128) * 10 ppm, so 252 gives 1240ppm; from 253 it is shown as over range.
    void gasValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0%LEL";
        QTest::newRow("127") << 127 << "127%LEL";
        QTest::newRow("128") << 128 << "0ppm";
        QTest::newRow("252") << 252 << "1240ppm";
        QTest::newRow("253") << 253 << "超量程";
        QTest::newRow("255") << 255 << "超量程";
    }

    void gasValues()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(QZoneGraphicsView::gasValueText(value), text);
    }

    void deviceInformationLines()
    {
        CDevice *device = m_loaded->item(1, "D1")->device();
        QString text = QZoneGraphicsView::deviceInfoText(device);
        QVERIFY(text.startsWith(QStringLiteral("<li><b>设备编码：D1</b></li><li><b>设备类型：感烟</b></li>")));
        QVERIFY(text.contains(QStringLiteral("<li><b>回路号：2</b></li>")));
        QVERIFY(text.contains(QStringLiteral("<li><b>一次码：3</b></li>")));
        QVERIFY(text.contains(QStringLiteral("<li><b>设备状态：正常</b></li>")));
        // Two states at once share one line, and each name is followed by a space, the last one
        // too.
        device->addState(3, 1);
        device->addState(1, 1);
        text = QZoneGraphicsView::deviceInfoText(device);
        QVERIFY(text.contains(QStringLiteral("<li><b>设备状态：火警 监管 </b></li>")));
        QVERIFY(!text.contains(QStringLiteral("实时值")));
        // D3 has panel type 1, so its text names a panel number, where D1 with panel type 0 gives
        // loop and primary code.
        QVERIFY(QZoneGraphicsView::deviceInfoText(m_loaded->item(2, "D3")->device())
                    .contains(QStringLiteral("直控盘号：1")));

        CDevice *gas = m_loaded->item(1, "G1")->device();
        // Both values are on the ppm scale: (130 - 128) * 10 is 20ppm and (140 - 128) * 10 is
        // 120ppm.
        gas->m_nValue = 130;
        gas->m_nAlarmValue = 140;
        text = QZoneGraphicsView::deviceInfoText(gas);
        QVERIFY(!text.contains(QStringLiteral("报警值")));
        QVERIFY(text.endsWith(QStringLiteral("<li><b>实时值：20ppm</b></li>")));
        // The alarm value line appears once the gas device has a state; before that just the live
        // value is given.
        gas->addState(2, 1);
        QVERIFY(QZoneGraphicsView::deviceInfoText(gas).contains(QStringLiteral("<li><b>报警值：120ppm</b></li>")));
        device->clearStates(0);
        gas->clearStates(0);
    }

    // A tooltip event over a device stands for hovering. It sends a request if the information
    // display is on and the device has a value, so D2 causes none.
    void hoverAsksForValuesOnlyOfValueDevices()
    {
        CSysConfig::instance().m_bShowInfo = true;
        QSignalSpy sent(&m_loaded->view, &QZoneGraphicsView::sendDataToServer);
        QWidget *viewport = m_loaded->view.viewport();
        const QPoint plain = viewportPointOf(m_loaded->item(1, "D2"));
        QHelpEvent plainTip(QEvent::ToolTip, plain, viewport->mapToGlobal(plain));
        QApplication::sendEvent(viewport, &plainTip);
        QCOMPARE(sent.count(), 0);

        const QPoint valued = viewportPointOf(m_loaded->item(1, "D1"));
        QHelpEvent valuedTip(QEvent::ToolTip, valued, viewport->mapToGlobal(valued));
        QApplication::sendEvent(viewport, &valuedTip);
        QCOMPARE(sent.count(), 1);
        // The command is built from D1's loop 2 and code 3 in the layout.
        QCOMPARE(sent.first().at(0).toString(), QStringLiteral("ReadValue 2 3"));
        QCOMPARE(sent.first().at(1).value<QVariant>().toInt(), 3);

        CSysConfig::instance().m_bShowInfo = false;
        // The same event over the same device sends nothing once the display is off, so the count
        // stays at 1.
        QApplication::sendEvent(viewport, &valuedTip);
        QCOMPARE(sent.count(), 1);
    }

    // The pop-up shows the information and, for a valued device, follows it.
    void hoverShowsThePopup()
    {
        CSysConfig::instance().m_bShowInfo = true;
        QWidget *viewport = m_loaded->view.viewport();
        const QPoint plain = viewportPointOf(m_loaded->item(1, "D2"));
        QHelpEvent plainTip(QEvent::ToolTip, plain, viewport->mapToGlobal(plain));
        QApplication::sendEvent(viewport, &plainTip);
        CInfoPopup *popup = m_loaded->view.infoPopup();
        QVERIFY(popup->isVisible());
        // A device without a value is shown as fixed text, and the pop-up keeps no link to it.
        QVERIFY(!popup->device());
        QCOMPARE(popup->labelText(), QZoneGraphicsView::deviceInfoText(m_loaded->item(1, "D2")->device()));

        CDevice *valued = m_loaded->item(1, "D1")->device();
        const QPoint point = viewportPointOf(m_loaded->item(1, "D1"));
        QHelpEvent valuedTip(QEvent::ToolTip, point, viewport->mapToGlobal(point));
        QApplication::sendEvent(viewport, &valuedTip);
        QCOMPARE(popup->device(), valued);
        // No second hover follows: the pop-up has to pick up the new value from the device by
        // itself.
        valued->setValue(12);
        QVERIFY(popup->labelText().endsWith(QStringLiteral("<li><b>当前值：12℃</b></li>")));
        m_loaded->view.onZoneView(2);
        QVERIFY(!popup->isVisible());
    }

    void curveActionOpensTheCurveOfTheMenuDevice()
    {
        QSignalSpy sent(&m_loaded->view, &QZoneGraphicsView::sendDataToServer);
        bool shown = false;
        // Armed before the menu is used, because the dialog is modal and blocks the click below
        // until it is closed. The handler therefore closes it with accept().
        CommandClicks::whenModal<QDialogRealCurve>(&m_loaded->view, [&shown](QDialogRealCurve *curve) {
            shown = true;
            QVERIFY(!curve->parent());
            curve->queryReal();
            curve->accept();
        });
        QWidget *viewport = m_loaded->view.viewport();
        QVERIFY(CommandClicks::chooseFromContextMenu(viewport, viewportPointOf(m_loaded->item(1, "D1")), "曲线"));
        // Proves the handler ran. A failed check inside the lambda leaves just the lambda, and
        // without this flag a dialog that never opened would go unnoticed.
        QVERIFY(shown);
        QCOMPARE(m_loaded->view.menuDevice(), m_loaded->item(1, "D1")->device());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().at(0).toString(), QStringLiteral("ReadValue 2 3"));
    }

    void deviceMenuOnlyWhereItOffersSomething()
    {
        QZoneGraphicsView &view = m_loaded->view;
        // A refusal must also leave menuDevice() null, so a later action cannot reach a device
        // whose menu was not offered.
        QVERIFY(!view.prepareDeviceMenu(m_loaded->item(1, "D2")->device()));   // no value, Chinese interface
        QVERIFY(!view.menuDevice());
        QVERIFY(view.prepareDeviceMenu(m_loaded->item(1, "D1")->device()));
        QCOMPARE(view.menuDevice(), m_loaded->item(1, "D1")->device());
        QCOMPARE(view.deviceMenu()->actions().size(), 1);   // only the curve
        QCOMPARE(view.generalMenu()->actions().first()->text(), QStringLiteral("查找设备"));
    }

    void englishMenuSendsDeviceCommandsAfterRights()
    {
        CSysConfig::instance().m_bEnglishUi = true;
        // A second view is needed: the one from init() was built with the Chinese interface and
        // has just the curve entry. No translator is installed, so the command texts are still
        // Chinese.
        LoadedView english(m_fixture.layoutPath());
        QZoneGraphicsView &view = english.view;
        QStringList texts;
        for (QAction *action : view.deviceMenu()->actions())
            texts.append(action->text());
        QCOMPARE(texts, (QStringList{"启动", "停动", "隔离", "释放", "曲线"}));

        view.onZoneView(2);
        const QPoint detector = view.mapFromScene(english.item(2, "D3")->pos());
        QSignalSpy commands(&view, &QZoneGraphicsView::sendCmdToTop);
        bool allowed = false;
        // Captured by reference, so setting allowed later changes the answer without installing
        // the check again.
        view.setRightsCheck([&allowed] { return allowed; });
        QVERIFY(CommandClicks::chooseFromContextMenu(view.viewport(), detector, "隔离"));
        QCOMPARE(view.menuDevice(), english.item(2, "D3")->device());
        // Start and stop are hidden for the detector D3, while isolate is offered. The indexes
        // follow the order of the texts compared above.
        QVERIFY(!view.deviceMenu()->actions().at(0)->isVisible());
        QVERIFY(!view.deviceMenu()->actions().at(1)->isVisible());
        QVERIFY(view.deviceMenu()->actions().at(2)->isVisible());
        QVERIFY(!view.deviceMenu()->actions().at(4)->isVisible());   // no value unit
        // The entry could be chosen, but the rights check refused, so nothing was sent.
        QCOMPARE(commands.count(), 0);
        allowed = true;
        QVERIFY(CommandClicks::chooseFromContextMenu(view.viewport(), detector, "隔离"));
        QCOMPARE(commands.count(), 1);
        QCOMPARE(commands.first().at(0).toString(), QStringLiteral("SetControl"));
        // The command travels as a CEvent packed in a QVariant and is unpacked here to compare its
        // fields. Controller 2 comes from D3's layout entry.
        const CEvent command = CEvent::fromVariant(commands.first().at(1).value<QVariant>());
        QCOMPARE(command.m_nEventType, 146);
        QCOMPARE(command.m_nEventCode, 146);
        QCOMPARE(command.m_strDeviceCode, QStringLiteral("D3"));
        QCOMPARE(command.m_nControllerId, 2);

        // Not a detector: the start is offered.
        view.onZoneView(1);
        QVERIFY(CommandClicks::chooseFromContextMenu(view.viewport(), view.mapFromScene(english.item(1, "D2")->pos()),
                                                     "启动"));
        QCOMPARE(commands.count(), 2);
    }

    // The English interface a site can have: the build stages its
    // translation beside translations/, where the client does not look, so
    // the Chinese interface stays the default; copied up, it gives the
    // commands of the device menu in English, and they still reach the
    // controller.
    void stagedEnglishTranslationGivesEnglishDeviceCommands()
    {
        const QString staged = QStringLiteral(ZYN_APP_DIR "/translations/en/ZynMonitor.qm");
        QVERIFY2(QFile::exists(staged), qPrintable(staged));
        QVERIFY(!QFile::exists(QStringLiteral(ZYN_APP_DIR "/translations/ZynMonitor.qm")));
        QVERIFY(QDir().mkpath(m_fixture.path() + QStringLiteral("/translations")));
        const QString placed = m_fixture.path() + QStringLiteral("/translations/ZynMonitor.qm");
        // QFile::copy does not overwrite, so a file left from before would make the copy fail.
        QFile::remove(placed);
        QVERIFY(QFile::copy(staged, placed));
        QTranslator translator;
        // As the client looks for it at start.
        QVERIFY(translator.load(QStringLiteral("ZynMonitor"), m_fixture.path() + QStringLiteral("/translations")));
        // Installed before the view is built, because the menu texts are translated at that time.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        CSysConfig::instance().m_bEnglishUi = true;
        LoadedView english(m_fixture.layoutPath());
        // The actions keep the texts they were given, so the translator can go already. Later
        // tests then get the Chinese texts again.
        QCoreApplication::removeTranslator(&translator);
        QStringList texts;
        for (QAction *action : english.view.deviceMenu()->actions())
            texts.append(action->text());
        QCOMPARE(texts, (QStringList{"Start", "Stop", "Isolate", "Release", "Curve"}));

        english.view.onZoneView(2);
        english.view.setRightsCheck([] { return true; });
        QSignalSpy commands(&english.view, &QZoneGraphicsView::sendCmdToTop);
        QVERIFY(CommandClicks::chooseFromContextMenu(english.view.viewport(),
                                                     english.view.mapFromScene(english.item(2, "D3")->pos()),
                                                     QStringLiteral("Isolate")));
        QCOMPARE(commands.count(), 1);
        // The same code as for the Chinese entry: the command depends on the action, not on its
        // translated text.
        QCOMPARE(CEvent::fromVariant(commands.first().at(1).value<QVariant>()).m_nEventCode, 146);
    }

    void overviewPictureIsAddedOnce()
    {
        m_loaded->view.onZoneView(0);
        QGraphicsScene *overview = m_loaded->view.scene();
        QVERIFY(overview);
        QVERIFY(overview != m_loaded->view.findScene(1));
        // Leaving and coming back checks that the overview scene is kept and that its picture is
        // not added a second time.
        m_loaded->view.onZoneView(1);
        m_loaded->view.onZoneView(0);
        QCOMPARE(m_loaded->view.scene(), overview);
        int pictures = 0;
        for (QGraphicsItem *item : overview->items())
            if (auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(item)) {
                ++pictures;
                QCOMPARE(pixmap->pixmap().size(), QSize(640, 480));
            }
        QCOMPARE(pictures, 1);
    }

    void overviewOutsideTheProjectFolderIsRefused()
    {
        QZoneGraphicsView view;
        // The relative path climbs out of the project's folder. The loop below accepts either no
        // picture item or one with an empty pixmap.
        view.setProjectPicture(QStringLiteral("../../over.png"), 800, 600);
        view.onZoneView(0);
        for (QGraphicsItem *item : view.scene()->items())
            if (auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(item))
                QVERIFY(pixmap->pixmap().isNull());
    }

    void findingAnUnknownDeviceTellsTheOperator()
    {
        // Created before the search so that it is in place to record the message the view raises.
        CRecordingMessageSink sink;
        m_loaded->view.locateDevice(QStringLiteral("NOPE"));
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("监控页面中没有设备:NOPE")});
    }

    void findingADeviceSelectsAndPointsAtIt()
    {
        QTreeWidgetItem treeItem;
        QSignalSpy asked(&m_loaded->view, &QZoneGraphicsView::FindTreeItem);
        QSignalSpy clicked(&m_loaded->view, &QZoneGraphicsView::treeItemClicked);
        // FindTreeItem returns a value, which with a direct connection comes from the slot. The
        // lambda thus plays the tree and hands back a known item for the view to pass on.
        connect(&m_loaded->view, &QZoneGraphicsView::FindTreeItem, this,
                [&treeItem](int) { return &treeItem; });
        m_loaded->item(1, "D1")->setSelected(true);
        // Takes the place of asking the operator, so onFindDevice() goes straight on with D3.
        m_loaded->view.setDeviceChooser([] { return QStringLiteral("D3"); });
        m_loaded->view.onFindDevice();
        QCOMPARE(asked.count(), 1);
        // The tree is asked for zone 2, where D3 lies, although zone 1 is the one shown when the
        // search starts.
        QCOMPARE(asked.first().first().toInt(), 2);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().value<QTreeWidgetItem *>(), &treeItem);
        QVERIFY(m_loaded->item(2, "D3")->isSelected());
        QZoneGraphicsScene *scene = m_loaded->view.findScene(2);
        QVERIFY(scene->arrow(LocationGraphicsItem::Down)->isVisible());
        // D3's item is at (50, 50), and the Down arrow stands 15 above it.
        QCOMPARE(scene->arrow(LocationGraphicsItem::Down)->pos(), QPointF(50, 35));
    }
};

QTEST_MAIN(tst_ZoneView)
#include "tst_zoneview.moc"
