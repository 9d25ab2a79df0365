// The station's run log after gaps in its link to the server, on the real
// main window: what the server logged while the station was away is filed
// with the server's times, once; an ending is never filed after a newer
// occurrence of the same device; the controllers' power states are the
// server's; an isolation told again after each reset is one row.  The
// server is a fake peer on loopback that keeps its own log of what it
// routed, the oracle of every check.

#include "CClientFixture.h"
#include "CFakeClientServer.h"
#include "CProject.h"
#include "CStationEvents.h"
#include "CStationWindowFixture.h"
#include "CTestLayout.h"
#include "ClientWindowSession.h"
#include "EventRecord.h"
#include "MainWindow.h"
#include "QBottomWidget.h"
#include "QTopWidget.h"
#include "StatusBar.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {
using namespace StationEventKinds;
constexpr int MainsCode = 13;
constexpr int MainsLabel = 3;
const QString CodeA = QStringLiteral("0000010101");
const QString CodeB = QStringLiteral("0000010201");
const QString CodeC = QStringLiteral("0000010301");
const QString CodeD = QStringLiteral("0000010401");
const QString Day = QStringLiteral("2026-03-04 ");
const CStationEvents Events(Day);

QByteArray siteLayout()
{
    const auto detector = [](const QString &code, int address) {
        return CTestLayout::Device(code, 1, address).at(40 + 80 * address, 40, 32).controllerType(240);
    };
    return CTestLayout(QStringLiteral("记录站点"), 640, 480)
        .zone(QStringLiteral("一层"))
        .device(detector(CodeA, 1))
        .device(detector(CodeB, 2))
        .device(detector(CodeC, 3))
        .device(detector(CodeD, 4))
        .xml();
}

QJsonObject fire(const QString &code, const QString &time)
{
    return Events.device(code, FireCategory, 1, time);
}

} // namespace

class tst_GapRecord : public QObject, private CStationWindowFixture
{
    Q_OBJECT

private:
    // The times of the day of the rows whose content holds the text, in the
    // order filed.
    QStringList filed(const QString &text) const
    {
        QStringList times;
        for (const QString &time : filedTimes(text))
            times << time.mid(Day.size());
        return times;
    }

    static QString occurrence(const QString &word, const QString &code)
    {
        return word + QStringLiteral(" 编码:") + code;
    }

    // The server logs the event and routes it to the station when it is there.
    void happen(const QJsonObject &event, bool stationThere)
    {
        m_server->log(event);
        if (stationThere)
            m_server->send(event);
    }

    QPushButton *faultButton() const { return m_window->topWidget()->categoryButton(FaultCategory); }

private slots:
    void initTestCase() { prepareProgram(); }

    void init()
    {
        QVERIFY(prepareSite(siteLayout()));
    }

    void cleanup() { close(); }

    // A fire that begins and is reset inside the gap, a fault that comes and
    // goes, an isolation, a mains fault and its end, and a run of fires: all
    // are filed with the server's times, once, also when the server tells
    // them in several answers; the operator is told how many were added.
    // Another gap with nothing new files nothing again.
    void gapEventsAreFiledWithTheServersTimes_data()
    {
        QTest::addColumn<int>("eventsPerAnswer");
        QTest::addColumn<int>("firesInTheGap");
        QTest::newRow("one answer") << 500 << 1;
        QTest::newRow("25 fires, answers of 4") << 4 << 25;
    }

    void gapEventsAreFiledWithTheServersTimes()
    {
        QFETCH(int, eventsPerAnswer);
        QFETCH(int, firesInTheGap);
        QVERIFY(open(true, eventsPerAnswer));
        happen(fire(CodeA, "06:30:00"), true);
        QTRY_COMPARE(filed(occurrence("火警", CodeA)), QStringList{"06:30:00"});

        QVERIFY(cut());
        QStringList fireTimes;
        QStringList resetTimes;
        for (int round = 0; round < firesInTheGap; ++round) {
            const QString fireAt = QStringLiteral("06:%1:23").arg(39 + round, 2, 10, QLatin1Char('0'));
            const QString resetAt = QStringLiteral("06:%1:25").arg(39 + round, 2, 10, QLatin1Char('0'));
            happen(fire(CodeB, fireAt), false);
            happen(Events.controller(ResetCode, 1, resetAt), false);
            fireTimes << fireAt;
            resetTimes << resetAt;
        }
        happen(Events.device(CodeC, FaultCategory, 1, "07:10:00"), false);
        happen(Events.device(CodeC, FaultCategory, 0, "07:10:10"), false);
        happen(Events.device(CodeD, IsolationCategory, 1, "07:11:00"), false);
        happen(Events.controller(MainsCode, 1, "07:12:00"), false);
        happen(Events.controller(MainsCode, 0, "07:13:00"), false);
        const int inTheGap = 2 * firesInTheGap + 5;
        QVERIFY(logInAgain({Events.device(CodeD, IsolationCategory, 1, "07:11:00")}));
        QTRY_VERIFY(m_window->clientSocket()->historyCursor() == QString::number(1 + inTheGap));

        const auto checkRecord = [&] {
            QCOMPARE(filed(occurrence("火警", CodeA)), QStringList{"06:30:00"});
            QCOMPARE(filed(occurrence("火警", CodeB)), fireTimes);
            QCOMPARE(filed(QStringLiteral("控制器复位")), resetTimes);
            QCOMPARE(filed(occurrence("故障", CodeC)), QStringList{"07:10:00"});
            QCOMPARE(filed(occurrence("故障恢复", CodeC)), QStringList{"07:10:10"});
            QCOMPARE(filed(occurrence("屏蔽", CodeD)), QStringList{"07:11:00"});
            QCOMPARE(filed(QStringLiteral("主电故障")), QStringList{"07:12:00"});
            QCOMPARE(filed(QStringLiteral("主电正常")), QStringList{"07:13:00"});
        };
        checkRecord();
        // The isolation still current came with the list before the record,
        // and is filed at its place in the record: the operator is told of
        // every event of the gap.
        const QString told = m_window->statusBar()->messageLabel()->text();
        QVERIFY2(told.contains(QStringLiteral("%1条事件").arg(inTheGap)), qPrintable(told));

        QVERIFY(cut());
        QVERIFY(logInAgain({Events.device(CodeD, IsolationCategory, 1, "07:11:00")}));
        QTRY_VERIFY(m_window->statusBar()->messageLabel()->text().contains(QStringLiteral("0条事件")));
        checkRecord();
    }

    // Events of one second in the gap (a fault that comes and goes, then a
    // fire still current, or a fault logged after the list was taken); the
    // list of current events, and the fault told live after it, reach the
    // station before the server's record of the gap.  The run log shows
    // rows of one time in the order filed: it holds each event once, in the
    // order the server logged them.
    void gapIsFiledInTheServersOrder_data()
    {
        QTest::addColumn<bool>("fireInTheList");
        QTest::addColumn<bool>("faultToldLive");
        QTest::newRow("fire current in the list") << true << false;
        QTest::newRow("fault told live before the record") << false << true;
        QTest::newRow("both") << true << true;
    }

    void gapIsFiledInTheServersOrder()
    {
        QFETCH(bool, fireInTheList);
        QFETCH(bool, faultToldLive);
        QVERIFY(open(true));
        QVERIFY(cut());
        const QString second = QStringLiteral("07:20:00");
        QList<QJsonObject> logged{Events.device(CodeC, FaultCategory, 1, second),
                                  Events.device(CodeC, FaultCategory, 0, second)};
        QStringList expected{occurrence("故障", CodeC), occurrence("故障恢复", CodeC)};
        QList<QJsonObject> current;
        if (fireInTheList) {
            current << fire(CodeB, second);
            logged << current.last();
            expected << occurrence("火警", CodeB);
        }
        QList<QJsonObject> live;
        if (faultToldLive) {
            live << Events.device(CodeD, FaultCategory, 1, second);
            logged << live.last();
            expected << occurrence("故障", CodeD);
        }
        for (const QJsonObject &event : qAsConst(logged))
            m_server->log(event);
        QVERIFY(logInAgain(current, live));
        QTRY_VERIFY(m_window->clientSocket()->historyCursor() == QString::number(logged.size()));

        QStringList filedInOrder;
        for (const GapSession::FiledRow &row : filedRows()) {
            if (row.time != Day + second)
                continue;
            const auto told = std::find_if(expected.cbegin(), expected.cend(),
                                           [&row](const QString &event) { return row.content.contains(event); });
            filedInOrder << (told == expected.cend() ? row.content : *told);
        }
        QCOMPARE(filedInOrder, expected);
    }

    // A burns; in the gap the controller is reset and A fires again.  The
    // end of the first fire is never filed after the new one: from the
    // server's record its reset is filed with its time; a server without
    // such a record leaves the station the time of the new occurrence at
    // the latest.
    void endingIsNeverFiledAfterTheNewerOccurrence_data()
    {
        QTest::addColumn<bool>("keepsRecord");
        QTest::newRow("server keeps a record") << true;
        QTest::newRow("server keeps none") << false;
    }

    void endingIsNeverFiledAfterTheNewerOccurrence()
    {
        QFETCH(bool, keepsRecord);
        QVERIFY(open(keepsRecord));
        happen(fire(CodeA, "05:00:01"), true);
        QTRY_COMPARE(filed(occurrence("火警", CodeA)), QStringList{"05:00:01"});
        QVERIFY(cut());
        happen(Events.controller(ResetCode, 1, "05:05:00"), false);
        happen(fire(CodeA, "05:10:00"), false);
        QVERIFY(logInAgain({fire(CodeA, "05:10:00")}));
        if (keepsRecord)
            QTRY_COMPARE(filed(QStringLiteral("控制器复位")), QStringList{"05:05:00"});
        QCOMPARE(filed(occurrence("火警", CodeA)), (QStringList{"05:00:01", "05:10:00"}));
        // Every ending of A is filed before the newer fire, and not later.
        const QList<GapSession::FiledRow> rows = filedRows();
        int newer = -1;
        for (int row = 0; row < rows.size(); ++row)
            if (rows.at(row).content.contains(occurrence("火警", CodeA)) && rows.at(row).time.endsWith("05:10:00"))
                newer = row;
        QVERIFY(newer >= 0);
        for (int row = 0; row < rows.size(); ++row) {
            if (!rows.at(row).content.contains(occurrence("火警恢复", CodeA)))
                continue;
            QVERIFY2(row < newer && rows.at(row).time <= Day + "05:10:00",
                     qPrintable(rows.at(row).time + QLatin1Char(' ') + rows.at(row).content));
        }
    }

    // The controllers' mains faults are counted as the server holds them:
    // its reset ends them, their end in a gap reaches the strip and the
    // count, and a device fault that comes and goes does not hide them.
    void powerStatesAreTheServers_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("reset ends the mains fault") << "reset";
        QTest::newRow("mains back in a gap") << "gap";
        QTest::newRow("device fault comes and goes") << "device";
    }

    void powerStatesAreTheServers()
    {
        QFETCH(QString, scenario);
        // Only the gap needs the server's record.
        QVERIFY(open(scenario == QLatin1String("gap")));
        QTopWidget *top = m_window->topWidget();
        QLabel *mains = m_window->bottomWidget()->label(MainsLabel);
        happen(Events.controller(MainsCode, 1, "06:00:00"), true);
        QTRY_COMPARE(top->eventCount(FaultCategory), 1);
        QVERIFY(!faultButton()->styleSheet().isEmpty());
        QTRY_COMPARE(mains->text(), QStringLiteral("故障"));
        if (scenario == QLatin1String("reset")) {
            happen(Events.controller(ResetCode, 1, "06:01:00"), true);
            QTRY_COMPARE(top->eventCount(FaultCategory), 0);
            QVERIFY2(faultButton()->styleSheet().isEmpty(), qPrintable(faultButton()->styleSheet()));
            QCOMPARE(mains->text(), QStringLiteral("正常"));
        } else if (scenario == QLatin1String("gap")) {
            QVERIFY(cut());
            happen(Events.controller(MainsCode, 0, "06:02:00"), false);
            QVERIFY(logInAgain({}));
            QTRY_COMPARE(filed(QStringLiteral("主电正常")), QStringList{"06:02:00"});
            QCOMPARE(top->eventCount(FaultCategory), 0);
            QVERIFY2(faultButton()->styleSheet().isEmpty(), qPrintable(faultButton()->styleSheet()));
            QCOMPARE(mains->text(), QStringLiteral("正常"));
        } else {
            happen(Events.device(CodeC, FaultCategory, 1, "06:03:00"), true);
            QTRY_COMPARE(top->eventCount(FaultCategory), 2);
            happen(Events.device(CodeC, FaultCategory, 0, "06:04:00"), true);
            QTRY_COMPARE(top->eventCount(FaultCategory), 1);
            QVERIFY(!faultButton()->styleSheet().isEmpty());
            happen(Events.controller(MainsCode, 0, "06:05:00"), true);
            QTRY_COMPARE(top->eventCount(FaultCategory), 0);
            QTRY_VERIFY(faultButton()->styleSheet().isEmpty());
            happen(Events.controller(MainsCode, 1, "06:06:00"), true);
            QTRY_COMPARE(top->eventCount(FaultCategory), 1);
            QVERIFY(!faultButton()->styleSheet().isEmpty());
        }
    }

    // A station of an earlier version kept one place, for the server it
    // last used: switched on again, it goes on from there.
    void placeOfAnEarlierVersionIsGoneOnFrom()
    {
        QVERIFY(open(true));
        happen(fire(CodeA, "04:00:00"), true);
        QTRY_COMPARE(filed(occurrence("火警", CodeA)), QStringList{"04:00:00"});
        const QString host = m_window->clientSocket()->host();
        m_window.reset();
        loginState = 0;
        {
            QSettings settings(m_fixture.path() + QStringLiteral("/config.ini"), QSettings::IniFormat);
            settings.remove(QStringLiteral("ServerRecords"));
            settings.setValue(QStringLiteral("ServerRecord/host"), host);
            settings.setValue(QStringLiteral("ServerRecord/cursor"), QStringLiteral("1"));
        }
        happen(Events.device(CodeC, FaultCategory, 1, "04:10:00"), false);
        happen(Events.device(CodeC, FaultCategory, 0, "04:10:10"), false);
        m_server->clear();
        m_window.reset(new MainWindow(nullptr, m_fixture.path()));
        QVERIFY(ClientWindowSession::start(*m_window, *m_server));
        QVERIFY(ClientWindowSession::logIn(*m_window, *m_server));
        m_window->runLog()->writeTimer().start(20);
        QTRY_COMPARE(filed(occurrence("故障", CodeC)), QStringList{"04:10:00"});
        QCOMPARE(filed(occurrence("故障恢复", CodeC)), QStringList{"04:10:10"});
        QCOMPARE(filed(occurrence("火警", CodeA)), QStringList{"04:00:00"});
    }

    // The server tells a controller's isolation again after each of its
    // resets, with the time it began: one row.
    void isolationToldAgainAfterResetsIsFiledOnce()
    {
        QVERIFY(open(false));
        const QJsonObject isolation = Events.device(CodeD, IsolationCategory, 1, "05:00:00");
        happen(isolation, true);
        QTRY_COMPARE(filed(occurrence("屏蔽", CodeD)), QStringList{"05:00:00"});
        for (int round = 0; round < 3; ++round) {
            happen(Events.controller(ResetCode, 1, QStringLiteral("05:0%1:00").arg(round + 1)), true);
            happen(isolation, true);
        }
        QTRY_COMPARE(filed(QStringLiteral("控制器复位")).size(), 3);
        QCOMPARE(filed(occurrence("屏蔽", CodeD)), QStringList{"05:00:00"});
    }
};

QTEST_MAIN(tst_GapRecord)
#include "tst_gaprecord.moc"
