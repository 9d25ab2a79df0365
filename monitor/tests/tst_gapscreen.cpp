// What the operator sees on the real main window after the link to the
// server was cut while the controllers reset and fired again: the lists,
// the buttons, the first-alarm line, the symbols and their marks are what
// the server's list of current events says after the new login, and the
// run log holds every occurrence once.  The server is a fake peer on
// loopback that sends what the real server's routing sends.

#include "CClientFixture.h"
#include "CDevice.h"
#include "CFakeClientServer.h"
#include "CProject.h"
#include "CRecordingMessageSink.h"
#include "CRoutedEvent.h"
#include "CTestLayout.h"
#include "CStationWindowFixture.h"
#include "EventRecord.h"
#include "MainWindow.h"
#include "QClickedLabel.h"
#include "QProjectWidget.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "QZoneGraphicsScene.h"
#include "QZoneGraphicsView.h"

#include <QAbstractItemModel>
#include <QGraphicsItem>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

namespace {
constexpr int FireCategory = 1;
constexpr int SupervisionCategory = 3;
constexpr int FaultCategory = 7;
const QString CodeA = QStringLiteral("0000010101");
const QString CodeB = QStringLiteral("0000010201");
const QString CodeTwin = QStringLiteral("0000010301");
// Zone 2 of the controller's numbering: the code's first six digits.
const QString CodeSupervised = QStringLiteral("0000020301");

// Two floors: on the first two detectors that fire, a twin of theirs that
// never does, and a device under supervision in zone 2 of the controller;
// on the second one detector.
QByteArray siteLayout()
{
    using Device = CTestLayout::Device;
    const auto detector = [](const QString &code, int loop, int address, int left) {
        return Device(code, loop, address).at(left, 40, 32).controllerType(240);
    };
    return CTestLayout(QStringLiteral("断线站点"), 640, 480)
        .zone(QStringLiteral("一层"))
        .device(detector(CodeA, 1, 1, 40))
        .device(detector(CodeB, 1, 2, 120))
        .device(detector(CodeTwin, 1, 3, 200))
        .device(detector(CodeSupervised, 3, 1, 280).type(4).image(4))
        .zone(QStringLiteral("二层"))
        .device(detector(QStringLiteral("0000030101"), 2, 1, 40))
        .xml();
}

// A device event of controller 1 (type 240) as the server routes it.
CRoutedEvent routed(const QString &device)
{
    return CRoutedEvent(device).source(0).controllerType(240);
}

// Fires of detector A (address 1) and B (address 2) at the given time.
QJsonObject fireA(const QString &time)
{
    return routed(CodeA).at(1, 1).time(time);
}

QJsonObject fireB(const QString &time)
{
    return routed(CodeB).at(1, 2).time(time);
}

QJsonObject fireUpstairs(const QString &time)
{
    return routed(QStringLiteral("0000030101")).at(2, 1).time(time);
}

QJsonObject controllerEvent(int code, int occurred, const QString &time)
{
    return CFakeClientServer::newEvent({{"c", 0}, {"d", 1}, {"e", 240}, {"g", code}, {"h", occurred}, {"o", time}});
}
} // namespace

class tst_GapScreen : public QObject, private CStationWindowFixture
{
    Q_OBJECT

private:
    QStringList rows(int category) const
    {
        return CClientFixture::shownRows(*m_window->eventWidget->tableView(category)->model());
    }

    QClickedLabel *firstAlarm() const { return m_window->topWidget()->firstAlarmLine(); }
    CDevice *device(const QString &code) const { return m_window->project()->onFindDevice(code); }

    // The link cut; meanwhile the controllers did what the server's list
    // tells after the client's own new login.
    bool cutAndLogInAgain(const QList<QJsonObject> &current)
    {
        return cut() && logInAgain(current);
    }

    // The symbol of the device as the zone picture shows it now.
    QImage symbol(const QString &code) const
    {
        QZoneGraphicsView *view = m_window->zoneView();
        QZoneGraphicsScene *scene = view->shownScene();
        if (!scene || !scene->findDeviceItem(code))
            return QImage();
        const QGraphicsItem *item = scene->findDeviceItem(code);
        const QRect area = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
        return view->viewport()->grab(area).toImage();
    }

private slots:
    void initTestCase() { prepareProgram(); }

    void init()
    {
        QVERIFY(prepareSite(siteLayout()));
        QVERIFY(open(false));
    }

    void cleanup() { close(); }

    // A and B burn; in the gap the controller resets and B, then A, fire
    // again.  The list holds the two new fires with their times: both are
    // listed with them and filed, the first-alarm line and its mark name B.
    // Told again at the next login, nothing is filed twice.
    void firesAgainInAGapAreNewOccurrences()
    {
        CRecordingMessageSink sink;
        m_server->sendJoined({fireA("2026-03-04 05:00:01"), fireB("2026-03-04 05:00:02")});
        QTRY_COMPARE(rows(FireCategory).size(), 2);
        QTRY_VERIFY(firstAlarm()->text().contains(CodeA));

        const QList<QJsonObject> current{fireB("2026-03-04 05:10:01"), fireA("2026-03-04 05:10:02")};
        QVERIFY(cutAndLogInAgain(current));
        const QString shown = rows(FireCategory).join(QLatin1Char('\n'));
        QCOMPARE(rows(FireCategory).size(), 2);
        QVERIFY2(shown.contains(QStringLiteral("05:10:01")) && shown.contains(QStringLiteral("05:10:02")),
                 qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("05:00:0")), qPrintable(shown));
        QVERIFY2(firstAlarm()->text().contains(CodeB), qPrintable(firstAlarm()->text()));
        QVERIFY(device(CodeB)->m_bFirstFireAlarm);
        QVERIFY(!device(CodeA)->m_bFirstFireAlarm);
        QCOMPARE(m_window->topWidget()->eventCount(FireCategory), 2);

        QVERIFY(cutAndLogInAgain(current));
        QCOMPARE(rows(FireCategory).size(), 2);
        const QString fireA = QStringLiteral("火警 编码:%1").arg(CodeA);
        const QString fireB = QStringLiteral("火警 编码:%1").arg(CodeB);
        QCOMPARE(filedTimes(fireA), (QStringList{"2026-03-04 05:00:01", "2026-03-04 05:10:02"}));
        QCOMPARE(filedTimes(fireB), (QStringList{"2026-03-04 05:00:02", "2026-03-04 05:10:01"}));
    }

    // The fire ended by a reset in the gap and nothing burns since: the
    // list is empty, and the fire button, the first-alarm line and the
    // symbol's mark show none, as after a reset the client saw.
    void resetInAGapUnlatchesTheFireButton()
    {
        CRecordingMessageSink sink;
        QPushButton *fireButton = m_window->topWidget()->categoryButton(FireCategory);
        QVERIFY(fireButton);
        m_server->send(fireA("2026-03-04 05:00:01"));
        QTRY_VERIFY(!fireButton->styleSheet().isEmpty());
        QVERIFY(cutAndLogInAgain({}));
        QCOMPARE(rows(FireCategory).size(), 0);
        QCOMPARE(m_window->topWidget()->eventCount(FireCategory), 0);
        QVERIFY2(fireButton->styleSheet().isEmpty(), qPrintable(fireButton->styleSheet()));
        QVERIFY(!firstAlarm()->isVisible());
        QVERIFY(!device(CodeA)->m_bFirstFireAlarm);
    }

    // The first alarm's fire ends while B's burns on: by the controller's
    // own reset the operator asked for with 复位 (B fires again after it),
    // or by a reset in a gap.  The mark leaves A and goes with the
    // first-alarm line to B.
    void firstAlarmMarkLeavesTheEndedFire_data()
    {
        QTest::addColumn<bool>("inAGap");
        QTest::newRow("controller's reset") << false;
        QTest::newRow("reset in a gap") << true;
    }

    void firstAlarmMarkLeavesTheEndedFire()
    {
        QFETCH(bool, inAGap);
        CRecordingMessageSink sink;
        m_server->sendJoined({fireA("2026-03-04 05:00:01"), fireB("2026-03-04 05:00:02")});
        QTRY_COMPARE(rows(FireCategory).size(), 2);
        QTRY_VERIFY(device(CodeA)->m_bFirstFireAlarm);
        QVERIFY(!device(CodeB)->m_bFirstFireAlarm);
        if (inAGap) {
            QVERIFY(cutAndLogInAgain({fireB("2026-03-04 05:00:02")}));
        } else {
            QTest::mouseClick(m_window->topWidget()->resetButton(), Qt::LeftButton);
            QTRY_VERIFY(m_server->commands().contains(QStringLiteral("SetControl")));
            m_server->sendJoined({controllerEvent(11, 1, "2026-03-04 05:01:00"), fireB("2026-03-04 05:01:05")});
            QTRY_COMPARE(rows(FireCategory).size(), 1);
        }
        QTRY_VERIFY2(firstAlarm()->text().contains(CodeB), qPrintable(firstAlarm()->text()));
        QVERIFY(!device(CodeA)->m_bFirstFireAlarm);
        QVERIFY(device(CodeB)->m_bFirstFireAlarm);
        QCOMPARE(device(CodeA)->state(), int(CDevice::NormalState));
    }

    // After the controller's reset the symbol of the first alarm looks as
    // its twin that never fired: nothing of the fire stays drawn.
    void firstAlarmSymbolReturnsToPlainAfterAReset()
    {
        CRecordingMessageSink sink;
        QProjectWidget *tree = m_window->projectTree();
        QTreeWidgetItem *floor = tree->OnFindTreeItem(1);
        QVERIFY(floor);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(floor).center());
        QTRY_VERIFY(m_window->zoneView()->shownScene() && m_window->zoneView()->shownScene()->zoneNumber() == 1);
        m_server->send(fireA("2026-03-04 05:00:01"));
        QTRY_COMPARE(device(CodeA)->state(), FireCategory);
        const QImage plain = symbol(CodeTwin);
        QVERIFY(!plain.isNull());
        QTRY_VERIFY(symbol(CodeA) != plain);
        m_server->send(controllerEvent(11, 1, "2026-03-04 05:01:00"));
        QTRY_COMPARE(rows(FireCategory).size(), 0);
        // The operator clicks beside the symbols: the located one is no
        // longer selected.
        QTest::mouseClick(m_window->zoneView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(symbol(CodeA) == plain);
    }

    // In the gap the fire downstairs was reset and one upstairs came: the
    // tree marks the upper floor as the first zone in alarm, not the lower.
    void firstAlarmZoneFollowsTheListAfterAGap()
    {
        CRecordingMessageSink sink;
        QProjectWidget *tree = m_window->projectTree();
        m_server->send(fireA("2026-03-04 05:00:01"));
        QTRY_VERIFY(tree->OnFindTreeItem(1)->text(0).endsWith(QStringLiteral("(首警分区)")));
        QVERIFY(cutAndLogInAgain({fireUpstairs("2026-03-04 05:10:00")}));
        QTRY_COMPARE(tree->OnFindTreeItem(2)->text(0), QStringLiteral("二层(首警分区)"));
        QCOMPARE(tree->OnFindTreeItem(1)->text(0), QStringLiteral("一层"));
    }

    // The controller reports the end of a supervision for the device's zone
    // (its number where the loop would stand, address 0): the device's
    // supervision leaves the list, the count and the symbol.
    void zoneRestorationEndsTheSupervision()
    {
        CRecordingMessageSink sink;
        m_server->send(
            routed(CodeSupervised).kind(SupervisionCategory).at(3, 1).deviceType(4).time("2026-03-04 05:00:01"));
        QTRY_COMPARE(rows(SupervisionCategory).size(), 1);
        QTRY_COMPARE(device(CodeSupervised)->state(), SupervisionCategory);
        m_server->send(routed(QString())
                           .kind(SupervisionCategory)
                           .occurred(0)
                           .at(2, 0)
                           .deviceType(0)
                           .time("2026-03-04 05:00:09"));
        QTRY_COMPARE(rows(SupervisionCategory).size(), 0);
        QCOMPARE(m_window->topWidget()->eventCount(SupervisionCategory), 0);
        QCOMPARE(device(CodeSupervised)->state(), int(CDevice::NormalState));
    }

    // The mains fault the server tells again in its list after each login
    // is filed once, with the server's time, and counted once.
    void restatedControllerStateIsFiledOnce()
    {
        CRecordingMessageSink sink;
        const QJsonObject mainsFault = controllerEvent(13, 1, "2026-03-04 04:59:00");
        m_server->send(mainsFault);
        QTRY_COMPARE(filedTimes(QStringLiteral("主电故障")).size(), 1);
        QVERIFY(cutAndLogInAgain({mainsFault}));
        QVERIFY(cutAndLogInAgain({mainsFault}));
        QCOMPARE(filedTimes(QStringLiteral("主电故障")), QStringList{"2026-03-04 04:59:00"});
        // Told three times, it is one fault: its end leaves none.
        QPushButton *faultButton = m_window->topWidget()->categoryButton(FaultCategory);
        QVERIFY(faultButton);
        QVERIFY(!faultButton->styleSheet().isEmpty());
        m_server->send(controllerEvent(13, 0, "2026-03-04 05:30:00"));
        QTRY_COMPARE(filedTimes(QStringLiteral("主电正常")).size(), 1);
        QCOMPARE(m_window->topWidget()->eventCount(FaultCategory), 0);
        QVERIFY2(faultButton->styleSheet().isEmpty(), qPrintable(faultButton->styleSheet()));
    }
};

QTEST_MAIN(tst_GapScreen)
#include "tst_gapscreen.moc"
