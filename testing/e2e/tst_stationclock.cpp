#include "CFakeMonitorClient.h"
#include "NetworkSiteStart.h"
#include "ProtocolKeys.h"
#include "SystemPorts.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
// How long the station's machine slept, its monotonic clock standing still.
constexpr qint64 SleptMs = 60000;
} // namespace

// A station's commands carry its monotonic clock.  The machine sleeps and
// wakes: its clock stood still, and every message after looks a minute
// late.  Its commands right after waking are refused as late, as the
// server cannot tell yet, but within seconds of its heartbeats they are
// carried out again, without a new login.
class tst_StationClock : public QObject
{
    Q_OBJECT

    QElapsedTimer m_clock;
    qint64 m_nStood = 0;

    qint64 stationNow() const { return m_clock.elapsed() + 1000000 - m_nStood; }
    QJsonObject stamped(QJsonObject message) const
    {
        message.insert(ProtocolKeys::StampKey, double(stationNow()));
        return message;
    }
    void sendReset(CFakeMonitorClient &station, int number) const
    {
        station.send(stamped(CFakeMonitorClient::message(
            QStringLiteral("SetControl"),
            {{QStringLiteral("d"), CAlarmSite::NetworkControllerId}, {QStringLiteral("g"), 11}, {ProtocolKeys::CommandNumberKey, number}})));
    }
    static QString answerTo(const CFakeMonitorClient &station, int number)
    {
        for (const QJsonObject &message : station.messages()) {
            if (message.value(ProtocolKeys::CommandNumberKey).toInt() == number)
                return message.value(ProtocolKeys::KeyB).toString();
        }
        return QString();
    }

private slots:
    void commandsAreCarriedOutSoonAfterTheStationsClockStoodStill()
    {
        m_clock.start();
        CFakeUdpController controller;
        CAlarmSite site;
        QVERIFY2(startNetworkSite(site, controller), qPrintable(site.diagnostics()));
        CFakeMonitorClient station;
        QVERIFY(station.connectTo(SystemPorts::clientProtocol));
        station.send(stamped(CFakeMonitorClient::message(
            QStringLiteral("Login"), {{QStringLiteral("t"), QStringLiteral("duty")}, {QStringLiteral("u"), QStringLiteral("pw")}})));
        QVERIFY(QTest::qWaitFor([&] { return station.commands().contains(QStringLiteral("LogOK")); }, Patience));
        QTimer beats;
        connect(&beats, &QTimer::timeout, this,
                [&] { station.send(stamped(CFakeMonitorClient::message(QStringLiteral("BEAT")))); });
        beats.start(1000);
        int number = 1;
        sendReset(station, number);
        QVERIFY(QTest::qWaitFor([&] { return !answerTo(station, number).isEmpty(); }, Patience));
        QCOMPARE(answerTo(station, number), ProtocolKeys::ControlDone);

        m_nStood = SleptMs;
        QElapsedTimer woken;
        woken.start();
        sendReset(station, ++number);
        QVERIFY(QTest::qWaitFor([&] { return !answerTo(station, number).isEmpty(); }, Patience));
        QCOMPARE(answerTo(station, number), ProtocolKeys::ControlLate);
        // The operator tries again now and then.
        while (answerTo(station, number) != ProtocolKeys::ControlDone && woken.elapsed() < Patience) {
            QTest::qWait(1000);
            sendReset(station, ++number);
            QTest::qWaitFor([&] { return !answerTo(station, number).isEmpty(); }, Patience);
        }
        qInfo("commands carried out again %lld ms after waking, %d tried", woken.elapsed(), number - 1);
        QCOMPARE(answerTo(station, number), ProtocolKeys::ControlDone);
        QVERIFY(woken.elapsed() <= 15000);
    }
};

QTEST_GUILESS_MAIN(tst_StationClock)
#include "tst_stationclock.moc"
