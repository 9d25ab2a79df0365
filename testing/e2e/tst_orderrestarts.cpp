#include "CAlarmSite.h"
#include "CClientPicture.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "OrderCodes.h"
#include "SystemPorts.h"

#include <QJsonObject>
#include <QtTest>

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 30000;
constexpr int ResendMs = 200;
constexpr quint8 Panel = 1;
constexpr int Link = CAlarmSite::NetworkControllerId;
// Where a numbered message keeps what its row names (CFakeUdpController::message,
// deviceRest): code, panel, sequence byte, then loop and address.
constexpr int CodeOffset = 5;
constexpr int PanelOffset = 6;
constexpr int SequenceOffset = 7;
constexpr int AddressOffset = 10;

// "fire 21" or "fault 21" as a client is told it of the site's controller.
QString stateOf(const QString &label)
{
    const int number = label.startsWith(QLatin1String("fire")) ? CClientPicture::FireNumber : CClientPicture::FaultNumber;
    return CClientPicture::stateOf(Link, Panel, label.section(QLatin1Char(' '), -1).toInt(), number);
}

QString describe(QSet<QString> states)
{
    QStringList sorted = states.values();
    sorted.sort();
    return QLatin1Char('{') + sorted.join(QLatin1String(", ")) + QLatin1Char('}');
}

// "link:panel:sequence:address" of a message as the controller numbered it.
QString placeOfMessage(const QByteArray &bytes)
{
    const quint8 code = quint8(bytes.at(CodeOffset));
    const bool device = code != OrderCodes::Reset && code != OrderCodes::StartReport;
    const int address = device ? (quint8(bytes.at(AddressOffset)) << 8) | quint8(bytes.at(AddressOffset + 1)) : 0;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(Link)
        .arg(quint8(bytes.at(PanelOffset)))
        .arg(quint8(bytes.at(SequenceOffset)))
        .arg(address);
}

// The same of a system-log row: its controller column and the detail it ends with.
QString placeOfRow(const QStringList &line)
{
    const QJsonObject detail = CAlarmSite::syslogDetail(line.value(2));
    if (!detail.contains(QStringLiteral("seq")))
        return QString();
    return QStringLiteral("%1:%2:%3:%4")
        .arg(detail.value(QStringLiteral("com")).toInt())
        .arg(line.value(1))
        .arg(detail.value(QStringLiteral("seq")).toInt())
        .arg(detail.value(QStringLiteral("address")).toInt());
}
} // namespace

// The real server of a network site (mode 2, its controller added by the
// operator in the server's window) restarted in the middle of a
// controller's history, ended as a service manager stops it (SIGTERM) or
// with SIGKILL, while the controller numbers its heartbeats and messages in
// one count: started again, the server goes on from where the controller's
// count really stands.  What a fresh login lists and what a client logged
// in throughout shows are the genuine fires and faults, never an ended
// one, and every message the server acknowledged has its system-log row.
class tst_OrderRestarts : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_site.reset(new CAlarmSite);
        m_controller.reset(new CFakeUdpController);
        m_picture = CClientPicture();
    }

    void cleanup()
    {
        m_watching.reset();
        m_site.reset();
        m_controller.reset();
    }

    void restartGoesOnFromTheControllersPlace_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        // SERVER is the server's restart: stopped or killed once every
        // message is acknowledged, then started again.
        const auto rows = [](const char *name, const QStringList &steps, const QStringList &shown) {
            for (const char *how : {"stopped", "killed"}) {
                QStringList expanded;
                for (const QString &step : steps)
                    expanded << QString(step).replace(QLatin1String("SERVER"), QLatin1String("server ") + how);
                QTest::addRow("%s (server %s)", name, how) << expanded << shown;
            }
        };
        // The heartbeats the controller numbers while the server is down stop
        // where its window shuts (64 of the 200), and go again once the
        // server is back: the fire lands 215 places past the reset's row.
        rows("fire, reset, 150 heartbeats, the server away while 200 go by, fire",
             {"fire 21", "reset", "beats 150", "SERVER, away 200", "fire 21"}, {"fire 21"});
        rows("fire, reset, 200 heartbeats, the server away while 50 go by, fire",
             {"fire 21", "reset", "beats 200", "SERVER, away 50", "fire 21"}, {"fire 21"});
        rows("fire, reset, 230 heartbeats, a fire sent while the server is away and sent again",
             {"fire 21", "reset", "beats 230", "SERVER, fire 22 away"}, {"fire 22"});
        rows("fire, reset, 253 heartbeats, restart, two fires",
             {"fire 21", "reset", "beats 253", "SERVER", "fire 21", "fire 22"}, {"fire 21", "fire 22"});
        // The second lands on the first fire's place with its very bytes (the
        // clock stands still): a copy only to a server that lost the count.
        rows("fire, reset, 253 heartbeats, restart, another detector's fire, the first one's again",
             {"fire 21", "reset", "beats 253", "SERVER", "fire 22", "fire 21"}, {"fire 21", "fire 22"});
        rows("fault, 230 heartbeats, restart, its restoration first",
             {"fault 21", "beats 230", "SERVER", "fault end 21"}, {});
        rows("fire, 230 heartbeats, restart, a reset first", {"fire 21", "beats 230", "SERVER", "reset"}, {});
        rows("fire, 200 heartbeats, reset, restart, the same detector's fire",
             {"fire 21", "beats 200", "reset", "SERVER", "fire 21"}, {"fire 21"});
        // The first fire lands on its own old place with its old bytes; the
        // second, on the reset's place, proves the controller's restart.
        rows("the server's restart, the controller's restart with its first heartbeat lost, three fires",
             {"beats 1", "fire 21", "reset", "SERVER", "restart unheard", "fire 21", "fire 22", "fire 23"},
             {"fire 21", "fire 22", "fire 23"});
        // What proves a restart nobody reported outlives the server's restart:
        // the copy kept as history is judged again once a message on the
        // reset's place proves it, and a heartbeat's place still shows other
        // bytes.
        rows("a restart unheard, the same fire kept as a copy, the server's restart, the next message proves it",
             {"beats 1", "fire 21", "reset", "restart unheard", "fire 21", "SERVER", "fault 22"},
             {"fault 22", "fire 21"});
        rows("heartbeats, a reset, the server's restart, a restart unheard, a fire on a heartbeat's place",
             {"beats 3", "reset", "SERVER", "restart unheard", "fire 21"}, {"fire 21"});
    }

    void restartGoesOnFromTheControllersPlace()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        m_controller->setResendMs(ResendMs);
        QVERIFY(m_controller->bind(QHostAddress::LocalHost, CAlarmSite::NetworkControllerPort));
        QVERIFY(m_site->prepareWithNetworkController(m_controller->address().toString()));
        // Quiet spells are the controller's heartbeats, never a lost link.
        m_site->setSilenceLimitSecs(24 * 3600);
        QVERIFY2(m_site->startServer(), qPrintable(m_site->diagnostics()));
        logInWatching();
        if (QTest::currentTestFailed())
            return;

        for (const QString &step : qAsConst(steps)) {
            runStep(step);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("at \"%1\"\n%2").arg(step, m_site->diagnostics())));
        }
        settle();
        if (QTest::currentTestFailed())
            return;

        QSet<QString> expected;
        for (const QString &label : qAsConst(shown))
            expected << stateOf(label);
        const QSet<QString> listed = freshLogin();
        QVERIFY2(listed == expected, qPrintable(QStringLiteral("a fresh login lists %1, the controller made %2")
                                                   .arg(describe(listed), describe(expected))));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         feedWatching();
                         return !m_picture.listOpen() && m_picture.states() == expected;
                     },
                     Patience),
                 qPrintable(QStringLiteral("the client logged in throughout shows %1, the controller made %2")
                                .arg(describe(m_picture.states()), describe(expected))));
        const QStringList missing = rowsMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("acknowledged without a row: ") + missing.join(QLatin1String(", "))));
        QVERIFY2(m_site->server()->isRunning(), qPrintable(m_site->diagnostics()));
    }

private:
    // Steps: "fire 21", "fault 21", "fault end 21", "reset", "beats 230"
    // (heartbeats, numbered from the controller's one count), "restart
    // unheard" (the controller's count from 0, its first heartbeat lost), "server
    // stopped" or "server killed" (once every message is acknowledged),
    // with ", away 50" (the heartbeats the controller tries to send while the
    // server is down) or ", fire 22 away" (sent while it is down, sent again
    // until the server, started again, acknowledges it).
    void runStep(const QString &step)
    {
        const int number = step.section(QLatin1Char(' '), -1).toInt();
        if (step.startsWith(QLatin1String("fault end")))
            m_controller->sendDeviceEvent(OrderCodes::FaultEnd, Panel, number);
        else if (step.startsWith(QLatin1String("fault")))
            m_controller->sendDeviceEvent(OrderCodes::Fault, Panel, number);
        else if (step.startsWith(QLatin1String("fire")))
            m_controller->sendDeviceEvent(OrderCodes::Fire, Panel, number);
        else if (step == QLatin1String("reset"))
            m_controller->sendControllerEvent(OrderCodes::Reset, Panel);
        else if (step.startsWith(QLatin1String("beats")))
            sendBeats(number);
        else if (step.startsWith(QLatin1String("server ")))
            restartServer(step);
        else if (step == QLatin1String("restart unheard"))
            restartUnheard();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
    }

    // The window lets the heartbeats go as fast as the server acknowledges them.
    void sendBeats(int count)
    {
        for (int beat = 0; beat < count; ++beat)
            QVERIFY(QTest::qWaitFor([this] { return m_controller->sendBeat(Panel); }, Patience));
    }

    // Every event and the newest heartbeat acknowledged: the server took
    // the count as far as the controller numbered it.
    void settle()
    {
        QVERIFY2(QTest::qWaitFor(
                     [this] { return m_controller->unacknowledged() == 0 && m_controller->newestAcknowledged(); },
                     Patience),
                 qPrintable(QStringLiteral("%1 messages never acknowledged\n%2")
                                .arg(m_controller->unacknowledged())
                                .arg(m_site->diagnostics())));
    }

    void restartServer(const QString &step)
    {
        settle();
        feedWatching();
        m_watching.reset();
        const bool killed = step.startsWith(QLatin1String("server killed"));
        if (killed)
            m_site->killServerHard();
        else
            m_site->killServer();
        QVERIFY(m_site->server()->waitForExit(Patience));
        QCOMPARE(m_site->server()->exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit);
        const QString away = step.section(QLatin1String(", "), 1);
        if (away.startsWith(QLatin1String("away"))) {
            // Those the window holds back are not numbered at all.
            for (int beat = 0; beat < away.section(QLatin1Char(' '), 1).toInt(); ++beat)
                m_controller->sendBeat(Panel);
        } else if (away.startsWith(QLatin1String("fire"))) {
            m_controller->sendDeviceEvent(OrderCodes::Fire, Panel, away.section(QLatin1Char(' '), 1, 1).toInt());
        }
        QVERIFY2(m_site->startServer(), qPrintable(m_site->diagnostics()));
        logInWatching();
    }

    // The controller's count from 0 with no report of its start, and the
    // heartbeat it starts with lost on the way.
    void restartUnheard()
    {
        settle();
        m_controller->loseNextBeats(1);
        m_controller->restart(CFakeUdpController::StartReport::Unreported, Panel);
    }

    // Logged in again after each restart of the server, as the monitoring
    // client does; its picture goes on from what it was told before.
    void logInWatching()
    {
        QVERIFY2(QTest::qWaitFor(
                     [this] {
                         m_watching.reset(new CFakeMonitorClient);
                         return m_watching->connectAndLogIn(SystemPorts::clientProtocol,
                                                            QLatin1String(CAlarmSite::DutyOperator),
                                                            QLatin1String(CAlarmSite::OperatorsPassword), 3000);
                     },
                     Patience),
                 "the client logged in throughout could not log in again");
        m_watching->keepBeating();
    }

    void feedWatching()
    {
        if (!m_watching)
            return;
        QCoreApplication::processEvents();
        for (const QJsonObject &message : m_watching->messages())
            m_picture.apply(message);
        m_watching->clear();
    }

    QSet<QString> freshLogin()
    {
        CFakeMonitorClient fresh;
        if (!fresh.connectAndLogIn(SystemPorts::clientProtocol, QLatin1String(CAlarmSite::WatchOperator),
                                   QLatin1String(CAlarmSite::OperatorsPassword), Patience))
            return {QStringLiteral("(no login)")};
        CClientPicture picture;
        const bool listed = picture.applyUntilListed(fresh, Patience);
        fresh.disconnectFromServer();
        return listed ? picture.states() : QSet<QString>{QStringLiteral("(no list)")};
    }

    // Every message the server acknowledged, at least as many rows at its
    // place as messages the controller numbered there.
    QStringList rowsMissing() const
    {
        QMap<QString, int> rows;
        for (const QStringList &line : m_site->syslogLines())
            ++rows[placeOfRow(line)];
        QMap<QString, int> acknowledged;
        for (const QByteArray &message : m_controller->acknowledgedMessages())
            ++acknowledged[placeOfMessage(message)];
        QStringList missing;
        for (auto place = acknowledged.cbegin(); place != acknowledged.cend(); ++place) {
            if (rows.value(place.key()) < place.value())
                missing << QStringLiteral("%1 (%2 acknowledged, %3 rows)")
                               .arg(place.key())
                               .arg(place.value())
                               .arg(rows.value(place.key()));
        }
        return missing;
    }

    QScopedPointer<CAlarmSite> m_site;
    QScopedPointer<CFakeUdpController> m_controller;
    QScopedPointer<CFakeMonitorClient> m_watching;
    CClientPicture m_picture;
};

QTEST_GUILESS_MAIN(tst_OrderRestarts)
#include "tst_orderrestarts.moc"
