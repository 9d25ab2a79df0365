/*
 * Checks how a device's value is requested, drawn as a curve and shown in a popup, with CDevice
 * objects built in memory and a fake server on the loopback address. The curve pulls: it reads the
 * device's m_nValue at each updateCurve and sends its request from a query timer. The popup is
 * pushed to: setValue on the device it was last shown for changes its text. Some tests destroy the
 * device first and expect both to cope. The type settings are loaded once, before the tests,
 * because the expected units depend on them.
 */
#include "CClientFixture.h"
#include "CClientSocket.h"
#include "StampedMessage.h"
#include "CDevice.h"
#include "CFakeClientServer.h"
#include "CInfoPopup.h"
#include "CRecordingMessageSink.h"
#include "CSysConfig.h"
#include "QDialogRealCurve.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// Type 7 reads in mA, type 8 in degrees, type 9 in an unknown unit, type 10
// shows no value; all under controller type 1.
const QByteArray Settings = CClientFixture::orvxSettings(
    R"(      <Type id="7" name="电流" show="1" type="1" picture="7"/>
      <Type id="8" name="温度" show="1" type="2" picture="8"/>
      <Type id="9" name="其它" show="1" type="5" picture="9"/>
      <Type id="10" name="按钮" show="0" type="1" picture="10"/>
)");

// The caller owns the device and can destroy it early with reset(), which the "device gone" tests
// rely on. The type must be one of those in Settings for a unit to be found.
std::unique_ptr<CDevice> device(int type, int loop = 2, int oneCode = 17)
{
    auto made = std::make_unique<CDevice>();
    made->m_nControllerType = 1;
    // The casts keep only the low eight bits, so 255 is the largest usable argument; 256 would
    // become 0.
    made->m_uchDeviceType = quint8(type);
    made->m_uchLoopNumber = quint8(loop);
    made->m_uchLoopAddress = quint8(oneCode);
    made->m_strDeviceCode = QStringLiteral("0100020017");
    // This text stays the same for each type, so the chart title ends in 07 even for a device of
    // type 8 or 9.
    made->m_strTypeText = QStringLiteral("07-电流");
    return made;
}

// A fixed start makes the time labels reproducible. The oldest label lies 20 seconds back, at
// 12:00:10.
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0, 30));

// Builds the expected message without its stamp. It is compared byte for byte, so the line breaks
// and the four-space indent matter as much as the command.
QString readValueBytes(const QString &command)
{
    return QStringLiteral("{\n    \"a\": \"1\",\n    \"b\": \"%1\"\n}").arg(command);
}
}

class tst_ValueCurve : public QObject
{
    Q_OBJECT

private:
    // A member, so that it outlives initTestCase and is still there for each test.
    CClientFixture m_fixture;

private slots:
    void initTestCase() { m_fixture.load(CClientFixture::catalogue(), Settings); }

    // Qt Test runs the slot of the same name without _data once per row. Column names and types
    // here must match the QFETCH calls there.
    void readValueCommand_data()
    {
        QTest::addColumn<int>("loop");
        QTest::addColumn<int>("oneCode");
        QTest::addColumn<QString>("command");
        QTest::newRow("loop 2, one-code 17") << 2 << 17 << "ReadValue 2 17";
        QTest::newRow("no leading zeros") << 0 << 5 << "ReadValue 0 5";
        QTest::newRow("byte limits") << 255 << 255 << "ReadValue 255 255";
    }

    void readValueCommand()
    {
        QFETCH(int, loop);
        QFETCH(int, oneCode);
        QFETCH(QString, command);
        QCOMPARE(QDialogRealCurve::readValueCommand(*device(7, loop, oneCode)), command);
    }

    // Nothing at opening; then the request at each period, byte for byte.
    void periodicRequestReachesTheServer()
    {
        CFakeClientServer server;
        QVERIFY(server.listen());
        CClientSocket socket(nullptr, QStringLiteral("127.0.0.1"), server.port());
        socket.connectToServer(QStringLiteral("127.0.0.1"), server.port());
        QVERIFY(server.waitForClient());
        auto valued = device(8);
        QDialogRealCurve curve(nullptr, valued.get());
        connect(&curve, &QDialogRealCurve::sendDataToServer, &socket, &CClientSocket::OnSendDataToServer);
        // The default period is checked before setIntervals replaces it. It is also far longer
        // than the 50 ms of silence below, so a message in that time could only come from opening
        // the curve.
        QCOMPARE(curve.queryTimerRef().interval(), 5000);
        QVERIFY(curve.queryTimerRef().isActive());
        QVERIFY(curve.refreshTimerId() != 0);
        QVERIFY(server.staysSilent(50));

        QSignalSpy sent(&curve, &QDialogRealCurve::sendDataToServer);
        // The 20 ms period lets two requests arrive without waiting twice for the 5000 ms default.
        // The spy is already in place, so it catches the first of them.
        curve.setIntervals(60000, 20);
        QVERIFY(server.waitForMessages(2));
        QCOMPARE(StampedMessage::unstamped(server.rawMessages().at(0)), readValueBytes(QStringLiteral("ReadValue 2 17")).toUtf8());
        QCOMPARE(StampedMessage::unstamped(server.rawMessages().at(1)), readValueBytes(QStringLiteral("ReadValue 2 17")).toUtf8());
        QCOMPARE(sent.first().at(1).value<QVariant>().toInt(), 2);
    }

    // The newest sample sits at x = 297 and each older one 33 further left, so three samples give
    // 231, 264 and 297. Ten fill the width from 0; with twelve, values 1 and 2 are gone and 3
    // moves to x = 0.
    void pointsAsTheCurveComputesThem_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::newRow("one second") << 1 << QList<QPointF>{{297, 1}};
        QTest::newRow("three seconds") << 3 << QList<QPointF>{{231, 1}, {264, 2}, {297, 3}};
        QList<QPointF> ten;
        for (int i = 0; i < 10; ++i)
            ten.append(QPointF(i * 33, i + 1));
        QTest::newRow("ten seconds") << 10 << ten;
        QList<QPointF> twelve;
        for (int i = 0; i < 10; ++i)
            twelve.append(QPointF(i * 33, i + 3));
        QTest::newRow("the oldest drop out") << 12 << twelve;
    }

    void pointsAsTheCurveComputesThem()
    {
        QFETCH(int, samples);
        QFETCH(QList<QPointF>, points);
        auto valued = device(7);
        QDialogRealCurve curve(nullptr, valued.get());
        // Without show() the curve would store the samples but produce no points, as
        // hiddenCurveSamplesWithoutDrawing checks.
        curve.show();
        for (int i = 1; i <= samples; ++i) {
            // Set directly, because the curve reads the field when updateCurve is called and needs
            // no notice of the change.
            valued->m_nValue = i;
            curve.updateCurve();
        }
        QCOMPARE(curve.splinePoints(), points);
        QCOMPARE(curve.scatterPoints(), points);
        QCOMPARE(curve.values().size(), qMin(samples, 10));
    }

    void hiddenCurveSamplesWithoutDrawing()
    {
        auto valued = device(7);
        QDialogRealCurve curve(nullptr, valued.get());
        valued->m_nValue = 9;
        curve.updateCurve();
        QCOMPARE(curve.values(), QList<double>{9});
        QVERIFY(curve.splinePoints().isEmpty());
    }

    void axes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("title");
        QTest::newRow("mA") << 7 << 3000.0 << "mA";
        QTest::newRow("degrees") << 8 << 255.0 << "℃";
        // The -1 is a marker, not a range: axes() then skips the range check and only expects an
        // empty title.
        QTest::newRow("other unit: left as made") << 9 << -1.0 << "";
    }

    void axes()
    {
        QFETCH(int, type);
        QFETCH(double, max);
        QFETCH(QString, title);
        auto valued = device(type);
        QDialogRealCurve curve(nullptr, valued.get());
        QCOMPARE(curve.windowTitle(), QStringLiteral("实时曲线"));
        // The device code 0100020017 followed by the 07 that begins the type text.
        QCOMPARE(curve.chartTitle(), QStringLiteral("设备编码：010002001707"));
        QCOMPARE(curve.valueTitle(), title);
        if (max > 0)
            QCOMPARE(curve.valueRange(), qMakePair(0.0, max));
    }

    // Five time labels at 60 .. 300, renewed with every sample; old ones
    // never pile up.
    void timeLabels()
    {
        auto valued = device(7);
        QDialogRealCurve curve(nullptr, valued.get());
        curve.show();
        QDateTime now = Noon;
        // The lambda holds a reference, so assigning to now in the loop moves the curve's clock.
        curve.setClock([&now] { return now; });
        for (int second = 0; second < 3; ++second) {
            now = Noon.addSecs(second);
            curve.updateCurve();
            QList<QPair<QString, double>> expected;
            // For i = 0 to 4 the labels lie 20, 15, 10, 5 and 0 seconds back. In the first round
            // that is 12:00:10 at 60 up to 12:00:30 at 300.
            for (int i = 0; i < 5; ++i)
                expected.append({now.addSecs(-5 * (4 - i)).toString(QStringLiteral("hh:mm:ss")), 60.0 * (i + 1)});
            QCOMPARE(curve.axisCategories(), expected);
        }
    }

    void closingStopsBothTimers()
    {
        auto valued = device(7);
        QDialogRealCurve curve(nullptr, valued.get());
        curve.show();
        curve.close();
        QVERIFY(!curve.queryTimerRef().isActive());
        // Qt never gives a running timer the id 0, so 0 can stand for "no timer".
        QCOMPARE(curve.refreshTimerId(), 0);
    }

    // The device goes while the curve is open: one message, no request, no crash.
    void deviceGoneWhileOpen()
    {
        // Made before the curve, so that it is in place when the loss of the device is reported.
        CRecordingMessageSink sink;
        auto valued = device(7);
        QDialogRealCurve curve(nullptr, valued.get());
        curve.show();
        QSignalSpy sent(&curve, &QDialogRealCurve::sendDataToServer);
        valued.reset();
        // Both paths meet the missing device, yet the sink must hold one text: the second call may
        // not report it again.
        curve.queryReal();
        curve.updateCurve();
        QVERIFY(sent.isEmpty());
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("设备已不在工程中，曲线停止更新。")});
        QVERIFY(!curve.queryTimerRef().isActive());
    }

    void popupFollowsTheValue_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("valueLine");
        QTest::newRow("mA") << 7 << "<li><b>当前值：42mA</b></li>";
        QTest::newRow("degrees") << 8 << "<li><b>当前值：42℃</b></li>";
        // Unlike the curve, which leaves its axis title empty for this type, the popup falls back
        // to degrees.
        QTest::newRow("other units read as degrees") << 9 << "<li><b>当前值：42℃</b></li>";
    }

    void popupFollowsTheValue()
    {
        QFETCH(int, type);
        QFETCH(QString, valueLine);
        auto valued = device(type);
        CInfoPopup popup;
        popup.showInfo(QPoint(10, 10), QStringLiteral("<li>信息</li>"), valued.get());
        QCOMPARE(popup.labelText(), QStringLiteral("<li>信息</li><li><b>当前值：正在读取，请稍后...</b></li>"));
        // The popup opens 1 to the right of and 16 below the point it is given.
        QCOMPARE(popup.pos(), QPoint(11, 26));
        QVERIFY(popup.hideTimerRef().isActive());
        QCOMPARE(popup.hideTimerRef().interval(), 10000);
        // Must go through setValue; writing m_nValue, as the curve tests do, would not be enough
        // to show that the popup is notified.
        valued->setValue(42);
        QCOMPARE(popup.labelText(), QStringLiteral("<li>信息</li>") + valueLine);
    }

    void hiddenPopupIgnoresValues()
    {
        auto valued = device(7);
        CInfoPopup popup;
        popup.showInfo(QPoint(10, 10), QStringLiteral("A"), valued.get());
        QTest::mouseClick(&popup, Qt::LeftButton);
        QVERIFY(!popup.isVisible());
        const QString before = popup.labelText();
        valued->setValue(7);
        QCOMPARE(popup.labelText(), before);
    }

    void onlyTheLastDeviceIsFollowed()
    {
        auto first = device(7);
        auto second = device(8);
        auto plain = device(10);
        CInfoPopup popup;
        popup.showInfo(QPoint(10, 10), QStringLiteral("A"), first.get());
        popup.showInfo(QPoint(10, 10), QStringLiteral("B"), second.get());
        first->setValue(1);
        QVERIFY(popup.labelText().endsWith(QStringLiteral("正在读取，请稍后...</b></li>")));
        second->setValue(2);
        QCOMPARE(popup.labelText(), QStringLiteral("B<li><b>当前值：2℃</b></li>"));
        // Type 10 has show="0", so no value line is added, and showing it must also end the link
        // to the second device.
        popup.showInfo(QPoint(10, 10), QStringLiteral("C"), plain.get());
        QCOMPARE(popup.labelText(), QStringLiteral("C"));
        second->setValue(3);
        QCOMPARE(popup.labelText(), QStringLiteral("C"));
    }

    void timeoutHides()
    {
        CInfoPopup popup;
        // A null device is allowed and gives a popup without a device to follow.
        popup.showInfo(QPoint(10, 10), QStringLiteral("A"), nullptr);
        QVERIFY(popup.isVisible());
        // Called directly to avoid waiting out the 10000 ms hide timer.
        popup.slotTimeout();
        QVERIFY(!popup.isVisible());
    }

    void deviceGoneWhilePopupShown()
    {
        auto valued = device(7);
        CInfoPopup popup;
        popup.showInfo(QPoint(10, 10), QStringLiteral("A"), valued.get());
        valued.reset();
        // Stands in for a value that arrives after the device is gone; the waiting text must stay.
        popup.slotReceiveValue(0, 5);
        QVERIFY(popup.labelText().endsWith(QStringLiteral("正在读取，请稍后...</b></li>")));
        popup.hide();
    }

    void keptOnScreen_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("placed");
        const QSize small(200, 150);
        QTest::newRow("room everywhere") << QPoint(100, 100) << small << QPoint(100, 100);
        QTest::newRow("right edge: opens to the left") << QPoint(950, 100) << small << QPoint(750, 100);
        // Opening above subtracts the height and 26 more: 750 - 150 - 26 = 574. To the left only
        // the width counts: 950 - 200 = 750.
        QTest::newRow("bottom edge: opens above") << QPoint(100, 750) << small << QPoint(100, 574);
        QTest::newRow("both edges") << QPoint(950, 750) << small << QPoint(750, 574);
        QTest::newRow("no room on the left: stays") << QPoint(950, 100) << QSize(1000, 150) << QPoint(950, 100);
        // The height alone would leave y = 10, but the further 26 gives -16, off the screen, so
        // the position is kept. On the left, 950 - 1000 = -50 is refused likewise.
        QTest::newRow("no room above: stays") << QPoint(100, 750) << QSize(200, 740) << QPoint(100, 750);
    }

    // On a 1000 x 800 screen.
    void keptOnScreen()
    {
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        QFETCH(QPoint, placed);
        QCOMPARE(CInfoPopup::keptOnScreen(position, size, QRect(0, 0, 1000, 800)), placed);
    }
};

QTEST_MAIN(tst_ValueCurve)
#include "tst_valuecurve.moc"
