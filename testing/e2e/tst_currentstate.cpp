#include "CFakeMonitorClient.h"
#include "CSerialEventSender.h"
#include "SerialSiteSteps.h"
#include "SystemPorts.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QtTest>

#include <algorithm>

using namespace SerialSiteSteps;

namespace {
// Generous: two cores shared with other test programs.
constexpr int Patience = 90000;

// What a device is told to do, as the serial controller's event codes.
constexpr quint8 FaultEnds = 9;
constexpr quint8 Isolation = 8;
constexpr quint8 IsolationEnds = 38;

// The event numbers the clients are sent, beside the fire's and the fault's.
constexpr int IsolationNumber = 8;
constexpr int LinkNumber = 17;
constexpr int MarkerNumber = -1;

// A state as a client is told it: event number and device code.
using State = QPair<int, QString>;

// The device code the server makes of a device of the site's serial
// controller: controller, loop, the unused byte, address, device type.
QString deviceCode(int loop, int address)
{
    return QStringLiteral("%1%2%3%4%5")
        .arg(CAlarmSite::SerialControllerId, 2, 10, QLatin1Char('0'))
        .arg(loop, 2, 10, QLatin1Char('0'))
        .arg(0, 2, 10, QLatin1Char('0'))
        .arg(address, 3, 10, QLatin1Char('0'))
        .arg(5, 3, 10, QLatin1Char('0'));
}

// What the site should show, worked out here from the steps as an operator
// reads them: a fire stays, a fault and an isolation last until their own
// restoration; nothing else ends them.
class CExpectedSite
{
public:
    void apply(quint8 step, const QString &device)
    {
        switch (step) {
        case FireAlarm:
            m_states.insert({FireNumber, device});
            break;
        case Fault:
            m_states.insert({FaultNumber, device});
            break;
        case FaultEnds:
            m_states.remove({FaultNumber, device});
            break;
        case Isolation:
            m_states.insert({IsolationNumber, device});
            break;
        case IsolationEnds:
            m_states.remove({IsolationNumber, device});
            break;
        default:
            break;
        }
    }
    QSet<State> states() const { return m_states; }

private:
    QSet<State> m_states;
};

// What a client holds after the messages it was sent: the list opens on a
// clean screen, an occurrence adds its state, a restoration ends its own.
// A state told while the client holds it was sent twice.
class CClientView
{
public:
    explicit CClientView(const QList<QJsonObject> &messages)
    {
        for (const QJsonObject &message : messages) {
            if (message.value(QStringLiteral("b")).toString() != QLatin1String("NewEvent"))
                continue;
            const int number = message.value(QStringLiteral("g")).toInt();
            const int property = message.value(QStringLiteral("h")).toInt();
            const State state{number, message.value(QStringLiteral("m")).toString()};
            if (number == MarkerNumber) {
                if (property == 1) {
                    m_states.clear();
                    m_listOrder.clear();
                    m_listOpen = true;
                } else {
                    m_listOpen = false;
                    ++m_listsClosed;
                }
                continue;
            }
            if (number == LinkNumber) {
                m_linkVerdicts << property % 2;
                if (m_listOpen)
                    m_listOrder << number;
                continue;
            }
            if (number != FireNumber && number != FaultNumber && number != IsolationNumber)
                continue;
            if (property % 2 == 0) {
                m_states.remove(state);
                continue;
            }
            if (m_states.contains(state))
                m_twice << QStringLiteral("%1 %2").arg(number).arg(state.second);
            m_states.insert(state);
            if (m_listOpen)
                m_listOrder << number;
        }
    }

    QSet<State> states() const { return m_states; }
    QStringList sentTwice() const { return m_twice; }
    int listsClosed() const { return m_listsClosed; }
    // The last verdict on the link a client was told is a fault: lost, or
    // not heard yet.
    bool linkFault() const { return !m_linkVerdicts.isEmpty() && m_linkVerdicts.last() == 1; }
    bool linkNormal() const { return !m_linkVerdicts.isEmpty() && m_linkVerdicts.last() == 0; }
    // Every verdict on the link the client was told, in order: 1 a fault, 0 normal.
    QString linkVerdicts() const
    {
        QStringList texts;
        for (const int verdict : m_linkVerdicts)
            texts << QString::number(verdict);
        return texts.join(QLatin1Char(','));
    }
    // Event numbers in the order the last list sent them.
    QList<int> listOrder() const { return m_listOrder; }

private:
    QSet<State> m_states;
    QStringList m_twice;
    QList<int> m_listOrder;
    bool m_listOpen = false;
    int m_listsClosed = 0;
    QList<int> m_linkVerdicts;
};

QString describe(const QSet<State> &states)
{
    QStringList texts;
    for (const State &state : states)
        texts << QStringLiteral("%1 %2").arg(state.first).arg(state.second);
    std::sort(texts.begin(), texts.end());
    return texts.join(QLatin1Char(',')).left(1500);
}

QString difference(const QSet<State> &shown, const QSet<State> &expected)
{
    return QStringLiteral("missing: %1 | extra: %2")
        .arg(describe(expected - shown), describe(shown - expected));
}

// Every order of the steps given: one sequence per device.
QList<QList<quint8>> everyOrder(QList<quint8> steps)
{
    QList<QList<quint8>> orders;
    std::sort(steps.begin(), steps.end());
    do
        orders << steps;
    while (std::next_permutation(steps.begin(), steps.end()));
    return orders;
}
} // namespace

// The server's current state with the real server: devices with fires,
// faults and isolations and their restorations in every order, as a client
// logged in all along sees them, as a client logging in later is sent them,
// and after the server ends and starts again; a client logging in while
// events come; a link's loss while many faults wait for the pace.
class tst_CurrentState : public QObject
{
    Q_OBJECT

private:
    // One device per order of the steps, with a fire and without one; the
    // devices' steps interleave.
    static bool sendTable(CSerialEventSender &sender, CExpectedSite &expected)
    {
        QList<QList<quint8>> sequences = everyOrder({FireAlarm, Fault, FaultEnds, Isolation, IsolationEnds});
        sequences << everyOrder({Fault, FaultEnds, Isolation, IsolationEnds});
        for (int step = 0; step < 5; ++step) {
            for (int device = 0; device < sequences.size(); ++device) {
                const QList<quint8> &sequence = sequences.at(device);
                if (step >= sequence.size())
                    continue;
                const int loop = 1 + device / 100;
                const int address = 1 + device % 100;
                expected.apply(sequence.at(step), deviceCode(loop, address));
                if (!sender.sendBatched(sequence.at(step), loop, address))
                    return false;
            }
        }
        return sender.waitForAcks();
    }

    // Rows of the operator's event lists, by list.
    static QMap<QString, int> shownRows(const CAlarmSite &site)
    {
        QMap<QString, int> rows;
        for (const QJsonValue &row : site.clientScreen().value(QStringLiteral("events")).toArray())
            ++rows[row.toObject().value(QStringLiteral("tab")).toString()];
        return rows;
    }

    static QMap<QString, int> expectedRows(const QSet<State> &states)
    {
        QMap<QString, int> rows;
        for (const State &state : states) {
            if (state.first == FireNumber)
                ++rows[FireAction];
            else if (state.first == FaultNumber)
                ++rows[FaultAction];
            else if (state.first == IsolationNumber)
                ++rows[QStringLiteral("屏蔽")];
        }
        return rows;
    }

    static QString rowsText(const QMap<QString, int> &rows)
    {
        QStringList texts;
        for (auto row = rows.cbegin(); row != rows.cend(); ++row)
            texts << QStringLiteral("%1 %2").arg(row.key()).arg(row.value());
        return texts.join(QLatin1String(", "));
    }

    static bool login(CFakeMonitorClient &client, const QString &user)
    {
        return client.connectAndLogIn(SystemPorts::clientProtocol, user, QStringLiteral("pw"), Patience);
    }

    // The client's list is through and what it holds is what the site shows.
    static bool holds(const CFakeMonitorClient &client, const QSet<State> &expected)
    {
        const CClientView view(client.messages());
        return view.listsClosed() > 0 && view.states() == expected;
    }

    static bool waitToHold(const CFakeMonitorClient &client, const QSet<State> &expected)
    {
        return QTest::qWaitFor([&] { return holds(client, expected); }, Patience);
    }

    static QString report(const CFakeMonitorClient &client, const QSet<State> &expected)
    {
        const CClientView view(client.messages());
        return QStringLiteral("lists closed %1, %2, twice: %3")
            .arg(view.listsClosed())
            .arg(difference(view.states(), expected), view.sentTwice().join(QLatin1Char(',')).left(500));
    }

    static bool linkTold(const CFakeMonitorClient &client)
    {
        const QList<QJsonObject> messages = client.messages();
        return std::any_of(messages.cbegin(), messages.cend(), [](const QJsonObject &message) {
            return message.value(QStringLiteral("g")).toInt() == LinkNumber;
        });
    }

    // The controller speaks once a second (a time request, which raises no
    // event) until the client is told its link is normal: until a
    // supervision pass has heard the controller, the verdict the clients
    // hold is "not heard yet", a fault as well.
    static bool speakUntilToldNormal(CFakeSerialController &controller, const CFakeMonitorClient &client)
    {
        const auto toldNormal = [&] { return CClientView(client.messages()).linkNormal(); };
        QElapsedTimer waited;
        waited.start();
        while (!toldNormal() && waited.elapsed() < Patience) {
            controller.sendFrame(TimeRequest, QByteArray());
            if (QTest::qWaitFor(toldNormal, 1000))
                break;
        }
        return toldNormal();
    }

    static QString linkReport(const CFakeMonitorClient &live, const CFakeMonitorClient &late, CAlarmSite &site)
    {
        return QStringLiteral("link verdicts told (1 a fault): live %1, late %2\n%3")
            .arg(CClientView(live.messages()).linkVerdicts(), CClientView(late.messages()).linkVerdicts(),
                 site.diagnostics());
    }

    // A late client's list: the whole state once, fires first, the links'
    // states before any other event.
    static void checkLateLogin(CFakeMonitorClient &late, const QSet<State> &expected, CAlarmSite &site)
    {
        QVERIFY2(login(late, QStringLiteral("watch")), qPrintable(site.diagnostics()));
        QVERIFY2(waitToHold(late, expected), qPrintable(report(late, expected)));
        const CClientView view(late.messages());
        QVERIFY2(view.sentTwice().isEmpty(), qPrintable(view.sentTwice().join(QLatin1Char(','))));
        const QList<int> order = view.listOrder();
        const int lastFire = int(order.lastIndexOf(FireNumber));
        const auto firstOther = std::find_if(order.cbegin(), order.cend(), [](int number) {
            return number == FaultNumber || number == IsolationNumber;
        });
        const int firstOtherIndex = firstOther == order.cend() ? int(order.size()) : int(firstOther - order.cbegin());
        QVERIFY(lastFire < firstOtherIndex);
        const int link = int(order.indexOf(LinkNumber));
        QVERIFY2(link >= 0 && link < firstOtherIndex, qPrintable(QString::number(link)));
    }

private slots:
    void currentStateIsWhatIsActive_data()
    {
        QTest::addColumn<QString>("restart");
        QTest::newRow("running") << QString();
        QTest::newRow("SIGTERM") << QStringLiteral("term");
        QTest::newRow("SIGKILL") << QStringLiteral("kill");
    }

    // One device per order of the steps: with a fire and without one.
    void currentStateIsWhatIsActive()
    {
        QFETCH(QString, restart);
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        paceQuickly(site);
        superviseQuickly(site);
        QVERIFY2(startServerAnswering(site, controller, Patience), qPrintable(site.diagnostics()));
        CFakeMonitorClient live;
        QVERIFY2(login(live, QStringLiteral("duty")), qPrintable(site.diagnostics()));
        QVERIFY(waitToHold(live, {}));

        CExpectedSite expected;
        CSerialEventSender sender(controller, Patience);
        QVERIFY2(sendTable(sender, expected), qPrintable(site.diagnostics()));
        const QSet<State> states = expected.states();

        QVERIFY2(waitToHold(live, states), qPrintable(report(live, states)));
        QVERIFY2(CClientView(live.messages()).sentTwice().isEmpty(), qPrintable(report(live, states)));
        // The server judges its link at a supervision pass, seconds after it
        // started: the late client's list carries the verdict once there is one.
        QVERIFY2(QTest::qWaitFor([&] { return linkTold(live); }, Patience), qPrintable(site.diagnostics()));

        if (restart == QLatin1String("term"))
            site.killServer();
        else if (restart == QLatin1String("kill"))
            site.killServerHard();
        if (!restart.isEmpty()) {
            QVERIFY(QTest::qWaitFor([&] { return !site.server()->isRunning(); }, Patience));
            QVERIFY2(startServerAnswering(site, controller, Patience), qPrintable(site.diagnostics()));
            // A restarted server knows its link once it has judged it:
            // the operator logged in again is told so.
            CFakeMonitorClient again;
            QVERIFY2(login(again, QStringLiteral("duty")), qPrintable(site.diagnostics()));
            QVERIFY2(waitToHold(again, states), qPrintable(report(again, states)));
            QVERIFY2(QTest::qWaitFor([&] { return linkTold(again); }, Patience), qPrintable(site.diagnostics()));
        }
        CFakeMonitorClient late;
        checkLateLogin(late, states, site);
    }

    // What the operator sees: the monitoring client's event lists hold the
    // table's active fires, faults and isolations, and again once the
    // server, killed and started under it, has sent it its list.
    void operatorSeesTheActiveStates()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        paceQuickly(site);
        site.watchClientScreen();
        QVERIFY2(startServerAndClient(site, controller, Patience), qPrintable(site.diagnostics()));

        CExpectedSite expected;
        CSerialEventSender sender(controller, Patience);
        QVERIFY2(sendTable(sender, expected), qPrintable(site.diagnostics()));
        QMap<QString, int> rows = expectedRows(expected.states());
        QVERIFY2(site.client()->waitUntil([&] { return shownRows(site) == rows; }, Patience),
                 qPrintable(rowsText(shownRows(site)) + " expected " + rowsText(rows)));

        const int reconnections = int(runLogContents(site).count(NetworkNormal));
        site.killServerHard();
        QVERIFY2(startServerAnswering(site, controller, Patience), qPrintable(site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return runLogContents(site).count(NetworkNormal) > reconnections; },
                                          Patience),
                 qPrintable(site.diagnostics()));
        // A fire after the restart: once it is shown, so is the list the
        // client was sent at its new login, which comes before it.
        expected.apply(FireAlarm, deviceCode(9, 1));
        QVERIFY(sender.sendBatched(FireAlarm, 9, 1));
        QVERIFY(sender.waitForAcks());
        rows = expectedRows(expected.states());
        QVERIFY2(site.client()->waitUntil([&] { return shownRows(site) == rows; }, Patience),
                 qPrintable(rowsText(shownRows(site)) + " expected " + rowsText(rows)));
    }

    // A client logs in while restorations and new alarms come: what its
    // list sends is current when it goes, and nothing reaches it twice
    // across the login answer, the list and the live events.
    void loginWhileEventsCome()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        paceQuickly(site);
        // The list goes slowly enough for the controller to speak meanwhile.
        site.setServerEnvironment(QStringLiteral("ZYN_LIST_MS"), QStringLiteral("25"));
        site.setServerEnvironment(QStringLiteral("ZYN_LIST_BATCH"), QStringLiteral("1"));
        QVERIFY2(startServerAnswering(site, controller, Patience), qPrintable(site.diagnostics()));
        CFakeMonitorClient live;
        QVERIFY2(login(live, QStringLiteral("duty")), qPrintable(site.diagnostics()));
        QVERIFY(waitToHold(live, {}));

        const int faults = 240;
        CExpectedSite expected;
        CSerialEventSender sender(controller, Patience);
        for (int address = 1; address <= faults; ++address) {
            expected.apply(Fault, deviceCode(1 + address / 100, address % 100));
            QVERIFY(sender.sendBatched(Fault, 1 + address / 100, address % 100));
        }
        QVERIFY(sender.waitForAcks());
        QVERIFY2(waitToHold(live, expected.states()), qPrintable(report(live, expected.states())));

        CFakeMonitorClient late;
        QVERIFY2(login(late, QStringLiteral("watch")), qPrintable(site.diagnostics()));
        // While the list goes out: the later half of the faults end, and
        // fires and faults of other devices come.
        for (int address = faults; address > faults / 2; --address) {
            expected.apply(FaultEnds, deviceCode(1 + address / 100, address % 100));
            QVERIFY(sender.sendBatched(FaultEnds, 1 + address / 100, address % 100));
            if (address % 4 == 0) {
                expected.apply(FireAlarm, deviceCode(5, address % 100));
                QVERIFY(sender.sendBatched(FireAlarm, 5, address % 100));
                expected.apply(Fault, deviceCode(6, address % 100));
                QVERIFY(sender.sendBatched(Fault, 6, address % 100));
            }
        }
        QVERIFY(sender.waitForAcks());
        const QSet<State> states = expected.states();
        QVERIFY2(waitToHold(late, states), qPrintable(report(late, states)));
        QVERIFY2(CClientView(late.messages()).sentTwice().isEmpty(), qPrintable(report(late, states)));
        QVERIFY2(waitToHold(live, states), qPrintable(report(live, states)));
        QVERIFY2(CClientView(live.messages()).sentTwice().isEmpty(), qPrintable(report(live, states)));
    }

    // The controller falls silent after a storm of faults: the link's loss
    // reaches the client logged in, and a client logging in later has it
    // first in its list, ahead of every fault.
    void linkLossOvertakesWaitingFaults()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        site.setSilenceLimitSecs(2);
        QVERIFY2(startServerAnswering(site, controller, Patience), qPrintable(site.diagnostics()));
        CFakeMonitorClient live;
        QVERIFY2(login(live, QStringLiteral("duty")), qPrintable(site.diagnostics()));
        QVERIFY(waitToHold(live, {}));
        // The loss awaited below is the one after the storm, not the verdict
        // of a link the server has not judged yet.
        QVERIFY2(speakUntilToldNormal(controller, live), qPrintable(linkReport(live, live, site)));

        // The pacing spreads these over a couple of seconds.
        const int faults = 600;
        CSerialEventSender sender(controller, Patience);
        for (int address = 1; address <= faults; ++address)
            QVERIFY(sender.sendBatched(Fault, 1 + address / 100, address % 100));
        QVERIFY(sender.waitForAcks());
        const auto faultsAt = [](const CFakeMonitorClient &client) {
            const QList<QJsonObject> messages = client.messages();
            return int(std::count_if(messages.cbegin(), messages.cend(), [](const QJsonObject &message) {
                return message.value(QStringLiteral("g")).toInt() == FaultNumber;
            }));
        };
        QVERIFY2(QTest::qWaitFor([&] { return CClientView(live.messages()).linkFault(); }, Patience),
                 qPrintable(linkReport(live, live, site)));

        CFakeMonitorClient late;
        QVERIFY2(login(late, QStringLiteral("watch")), qPrintable(site.diagnostics()));
        QVERIFY2(QTest::qWaitFor([&] { return CClientView(late.messages()).listsClosed() > 0; }, Patience),
                 qPrintable(site.diagnostics()));
        const CClientView view(late.messages());
        QVERIFY2(view.linkFault(), qPrintable(linkReport(live, late, site)));
        QCOMPARE(view.listOrder().first(), LinkNumber);
        QCOMPARE(faultsAt(late), faults);
    }
};

QTEST_GUILESS_MAIN(tst_CurrentState)
#include "tst_currentstate.moc"
