/*
 * Drives a StatusBar directly through its slots and reads the labels back, with no window, server
 * or waiting for real time. What arrives through onConnectStatus() is sorted by its kind number to
 * the message, the duty user or the system user, while onSystemMessage() brings its own time
 * along. The tests share the CSysConfig singleton, whose language flag decides whether the duty
 * user is shown, so the flag is put back before each test.
 */
#include "CClientFixture.h"
#include "CSysConfig.h"
#include "StatusBar.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimerEvent>

class tst_StatusBar : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

private slots:
    void initTestCase() { m_fixture.loadDefaults(); }
    // The singleton outlives a test: without this, englishInterfaceHasNoDutyUser() would leave the
    // flag set for whatever runs after it.
    void init() { CSysConfig::instance().m_bEnglishUi = false; }

    void startsWithItsDefaultTexts()
    {
        StatusBar bar;
        // The label's text ends in four spaces that the tool tip does not have, so the two are
        // compared with different strings.
        QCOMPARE(bar.messageLabel()->text(), QStringLiteral("系统消息：控制器通讯状态未知    "));
        QCOMPARE(bar.messageLabel()->toolTip(), QStringLiteral("系统消息：控制器通讯状态未知"));
        QCOMPARE(bar.zoomLabel->text(), QStringLiteral("缩放：100%"));
        QCOMPARE(bar.systemUserLabel()->text(), QStringLiteral("当前系统用户：未登录"));
        QCOMPARE(bar.dutyUserLabel()->text(), QStringLiteral("当前值班用户：未登录"));
        QVERIFY(bar.clockLabel()->text().isEmpty());
        QCOMPARE(bar.height(), 25);
        QCOMPARE(bar.clockLabel()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }

    void clockTicksEverySecond()
    {
        StatusBar bar;
        // An id the bar does not own must leave the clock empty. sendEvent() delivers at once, so
        // neither half of the test waits a second for the real timer.
        QTimerEvent other(bar.clockTimerId() + 1000);
        QApplication::sendEvent(&bar, &other);
        QVERIFY(bar.clockLabel()->text().isEmpty());
        QTimerEvent tick(bar.clockTimerId());
        QApplication::sendEvent(&bar, &tick);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(bar.clockLabel()->text())
                    .hasMatch());
    }

    void zoneAndAlarmPosition()
    {
        StatusBar bar;
        bar.onZoneView(0, QStringLiteral("大楼"), QStringLiteral("0/2"));
        QCOMPARE(bar.zoneLabel()->text(), QStringLiteral("当前平面：大楼"));
        QCOMPARE(bar.zoneLabel()->toolTip(), QStringLiteral("当前平面：大楼"));
        QCOMPARE(bar.alarmZoneLabel()->text(), QStringLiteral("报警平面：0/2"));
        bar.onAlamZoneNumChanged(QStringLiteral("1/3"));
        QCOMPARE(bar.alarmZoneLabel()->text(), QStringLiteral("报警平面：1/3"));
    }

    void statusTextsByKind()
    {
        StatusBar bar;
        bar.onConnectStatus(QStringLiteral("控制器1通讯故障"), true, 1);
        // The message shows the time it came.
        QVERIFY2(QRegularExpression(QStringLiteral("^系统消息：\\d\\d:\\d\\d:\\d\\d 控制器1通讯故障$"))
                     .match(bar.messageLabel()->text())
                     .hasMatch(),
                 qPrintable(bar.messageLabel()->text()));
        QCOMPARE(bar.messageLabel()->styleSheet(), QStringLiteral("color:red"));
        bar.onConnectStatus(QStringLiteral("控制器1通讯正常"), false, 1);
        QCOMPARE(bar.messageLabel()->styleSheet(), QString());
        bar.onConnectStatus(QStringLiteral("值班员"), false, 2);
        QCOMPARE(bar.dutyUserLabel()->text(), QStringLiteral("当前值班用户：值班员"));
        bar.onConnectStatus(QStringLiteral("admin"), false, 3);
        QCOMPARE(bar.systemUserLabel()->text(), QStringLiteral("当前系统用户：admin"));
        const QString message = bar.messageLabel()->text();
        // 0 and 4 lie just outside the kinds 1 to 3 handled above. Neither the text nor the red
        // flag may reach a label.
        for (int kind : {0, 4}) {
            bar.onConnectStatus(QStringLiteral("x"), true, kind);
            QCOMPARE(bar.messageLabel()->text(), message);
            QCOMPARE(bar.systemUserLabel()->text(), QStringLiteral("当前系统用户：admin"));
            QCOMPARE(bar.dutyUserLabel()->text(), QStringLiteral("当前值班用户：值班员"));
        }
    }

    void systemMessageShowsWhenItCameAbout()
    {
        StatusBar bar;
        // A fixed time shows the split: the label has room for 05:06:07 only, the tool tip adds
        // the date 2026-03-04.
        bar.onSystemMessage(QStringLiteral("网络通讯故障"), true,
                            QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        QCOMPARE(bar.messageLabel()->text(), QStringLiteral("系统消息：05:06:07 网络通讯故障"));
        QCOMPARE(bar.messageLabel()->toolTip(), QStringLiteral("系统消息：2026-03-04 05:06:07 网络通讯故障"));
        QCOMPARE(bar.messageLabel()->styleSheet(), QStringLiteral("color:red"));
    }

    void englishInterfaceHasNoDutyUser()
    {
        CSysConfig::instance().m_bEnglishUi = true;
        StatusBar bar;
        // A child of a hidden window is never visible, so the check below proves something only
        // once the bar itself is shown.
        bar.show();
        QVERIFY(!bar.dutyUserLabel()->isVisible());
        bar.onConnectStatus(QStringLiteral("值班员"), false, 2);
        QCOMPARE(bar.dutyUserLabel()->text(), QStringLiteral("当前值班用户：未登录"));
    }
};

QTEST_MAIN(tst_StatusBar)
#include "tst_statusbar.moc"
