// The place a monitoring client keeps in its server's system log, with the
// real server and client: stopped right after a login, moved to another
// server and back, facing a server whose database was restored from a
// backup, another server at the same address or a place edited by hand, the
// client files every event of each gap once, and says so where the log is
// not the one its place was in.  Whatever the new server's clock says
// beside the station's, and whatever the station kept of its place, the
// gap's rows are filed once with the server's times and the station tells
// how many it filed.

#include "CAlarmSite.h"
#include "CSerialEventSender.h"
#include "DrillShots.h"
#include "SerialSiteSteps.h"

#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace SerialSiteSteps;

namespace {
// Serial codes: a device back to normal, an isolation, a controller's reset.
constexpr quint8 Restored = 9;
constexpr quint8 Isolation = 8;
constexpr quint8 ControllerReset = 11;
const QString IsolationAction = QStringLiteral("屏蔽");
// Generous: two cores shared with other test programs.
constexpr int Patience = 60000;
// How long a stopped client may still take to file a gap it holds.
constexpr int FilingPatience = 20000;
const QString StopText = QStringLiteral("系统关机");
const QString OtherLogText = QStringLiteral("不是本站上次所在的记录");
const QString ClockOffsetVariable = QStringLiteral("ZYN_SERVER_CLOCK_OFFSET_S");
const QRegularExpression FiledCountText(QStringLiteral("(\\d+)条事件已补入运行日志"));

// A controller's six time bytes (year of the century first) of that moment.
QByteArray timeBytes(const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    QByteArray bytes;
    for (const int part : {date.year() % 100, date.month(), date.day(), time.hour(), time.minute(), time.second()})
        bytes.append(char(part));
    return bytes;
}

// Past the server's margin for a gap measured on another clock.
constexpr int AliveMarginSecs = 10;

// When the station last wrote that it was alive (invalid before it did).
QDateTime lastAlive(const CAlarmSite &site)
{
    QFile file(site.folder().filePath(QStringLiteral("config1.cfg")));
    if (!file.open(QIODevice::ReadOnly))
        return QDateTime();
    return QDateTime::fromString(QString::fromLatin1(file.read(19)), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The counts of filed events the station's screen shows now.
QList<int> filedCountsShown(const CAlarmSite &site)
{
    QList<int> counts;
    for (const QJsonValue &text : site.clientScreen().value(QStringLiteral("texts")).toArray()) {
        const QRegularExpressionMatch found = FiledCountText.match(text.toString());
        if (found.hasMatch())
            counts << found.captured(1).toInt();
    }
    return counts;
}

// (atime, action) of every row of the run log, oldest first.
QList<QPair<QString, QString>> timedRunLog(const CAlarmSite &site)
{
    QList<QPair<QString, QString>> rows;
    const QString file = site.folder().filePath(QStringLiteral("EventRec.db"));
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("timed"));
        reader.setDatabaseName(file);
        if (reader.open()) {
            QSqlQuery query(QStringLiteral("Select atime, action, content From EventRecord Order By id"), reader);
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("timed"));
    return rows;
}

// The lines of the shared config.ini that hold the client's places in its
// servers' logs.
QStringList placeLines(const CAlarmSite &site)
{
    QFile file(site.folder().filePath(QStringLiteral("config.ini")));
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("cursor"), Qt::CaseInsensitive))
            lines << line.trimmed();
    return lines;
}

// How often each device event (action and content) is in the run log.
QMap<QString, int> filedDeviceEvents(const CAlarmSite &site)
{
    QMap<QString, int> filed;
    for (const auto &row : site.runLog())
        if (row.first == FaultAction || row.first == FireAction)
            ++filed[row.first + QLatin1Char(' ') + row.second];
    return filed;
}

int rowsHolding(const CAlarmSite &site, const QString &text)
{
    int rows = 0;
    for (const auto &row : site.runLog())
        rows += row.second.contains(text) ? 1 : 0;
    return rows;
}

// The rows a gap added: those not filed before it.
QStringList addedSince(const QMap<QString, int> &before, const QMap<QString, int> &now)
{
    QStringList added;
    for (auto row = now.cbegin(); row != now.cend(); ++row)
        if (!before.contains(row.key()))
            added << row.key();
    return added;
}

QStringList filedMoreThanOnce(const QMap<QString, int> &filed)
{
    QStringList twice;
    for (auto row = filed.cbegin(); row != filed.cend(); ++row)
        if (row.value() > 1)
            twice << row.key();
    return twice;
}

void setPlacesTo(const CAlarmSite &site, const QString &value)
{
    QSettings settings(site.folder().filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        if (key.endsWith(QLatin1String("cursor")))
            settings.setValue(key, value);
}

void setServerAddress(const CAlarmSite &site, const QString &address)
{
    QSettings settings(site.folder().filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Setting/ServerIP"), address);
}
} // namespace

class tst_ClientPlace : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<CAlarmSite> m_site;
    QScopedPointer<CFakeSerialController> m_controller;
    QScopedPointer<CSerialEventSender> m_sender;
    // Device addresses not used yet: every event of a drill is of its own device.
    int m_nextAddress = 2;

    bool startSite(bool quickRunLog)
    {
        if (!prepareWithSerialController(*m_site, *m_controller))
            return false;
        if (quickRunLog)
            writeRunLogQuickly(*m_site);
        // The client shows its window on the drill's own screen.
        if (DrillShots::wanted())
            m_site->setClientEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        m_sender.reset(new CSerialEventSender(*m_controller, Patience));
        return m_site->startServer() && waitUntilServerAnswers(*m_controller, Patience) && startClientWithPlace();
    }

    // The client started, logged in and its place in the server's log stored.
    bool startClientWithPlace()
    {
        const QStringList before = placeLines(*m_site);
        return startClient() && m_site->client()->waitUntil([&] { return placeLines(*m_site) != before; }, Patience);
    }

    // The client started and logged in.
    bool startClient()
    {
        const int logins = runLogContents(*m_site).count(LoggedIn);
        return m_site->startClient()
               && m_site->client()->waitUntil([&] { return runLogContents(*m_site).count(LoggedIn) > logins; }, Patience);
    }

    bool deviceEvents(int count)
    {
        for (int event = 0; event < count; ++event)
            if (!m_sender->send(Fault, 1, m_nextAddress++))
                return false;
        return true;
    }

    // Faults that come and go: the list of current events a login brings
    // holds none of them, only the server's record of the gap does.
    bool passingFaults(int count)
    {
        for (int event = 0; event < count; ++event, ++m_nextAddress)
            if (!m_sender->send(Fault, 1, m_nextAddress) || !m_sender->send(Restored, 1, m_nextAddress))
                return false;
        return true;
    }

    // Live events the client is running to see: filed before the call returns.
    bool liveEvents(int count)
    {
        const int filed = int(filedDeviceEvents(*m_site).size());
        return deviceEvents(count)
               && m_site->client()->waitUntil([&] { return filedDeviceEvents(*m_site).size() >= filed + count; },
                                             Patience);
    }

    // A device event whose frame carries that time (six bytes, from the year).
    bool sendWithTime(quint8 code, int address, const char *timeHex)
    {
        QByteArray data = CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, address);
        data.replace(7, 6, QByteArray::fromHex(timeHex));
        return sendAcknowledged(code, data);
    }

    bool sendAcknowledged(quint8 code, const QByteArray &data)
    {
        const int acknowledged = acknowledgements(*m_controller);
        m_controller->sendFrame(code, data);
        return waitForAcks(*m_controller, acknowledged + 1, Patience);
    }

    // A device event, or with the address 0 the controller's reset, stamped
    // with the time of a controller whose clock is that far ahead of the
    // machine's (set so by its server); its time as the server logs it.
    QString sendAtClock(quint8 code, int address, int aheadSecs)
    {
        const QDateTime moment = QDateTime::currentDateTime().addSecs(aheadSecs);
        QByteArray data = address == 0 ? CAlarmSite::controllerEventData(CAlarmSite::SerialControllerId)
                                       : CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, 1, address);
        data.replace(address == 0 ? 0 : 7, 6, timeBytes(moment));
        return sendAcknowledged(code, data) ? moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
    }

    bool restartServer(const std::function<void()> &whileStopped)
    {
        m_site->killServer();
        if (!m_site->server()->waitForExit(Patience))
            return false;
        whileStopped();
        return startServerAnswering(*m_site, *m_controller, Patience);
    }

    // A gap while the client is switched off, filled at its next start:
    // every event of it filed once, nothing filed twice.
    void checkGapIsFiled(const std::function<void()> &whileAway)
    {
        m_site->client()->stop();
        QVERIFY(m_site->client()->waitForExit(Patience));
        const QMap<QString, int> before = filedDeviceEvents(*m_site);
        whileAway();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(passingFaults(2), qPrintable(m_site->diagnostics()));
        QVERIFY2(startClient(), qPrintable(m_site->diagnostics()));
        m_site->client()->waitUntil([&] { return addedSince(before, filedDeviceEvents(*m_site)).size() >= 4; },
                                   FilingPatience);
        QVERIFY2(addedSince(before, filedDeviceEvents(*m_site)).size() == 4,
                 qPrintable(addedSince(before, filedDeviceEvents(*m_site)).join(QLatin1Char('\n'))));
        QVERIFY2(filedMoreThanOnce(filedDeviceEvents(*m_site)).isEmpty(),
                 qPrintable(filedMoreThanOnce(filedDeviceEvents(*m_site)).join(QLatin1Char('\n'))));
    }

private slots:
    void init()
    {
        m_sender.reset();
        m_site.reset(new CAlarmSite);
        m_controller.reset(new CFakeSerialController);
        m_nextAddress = 2;
    }

    // Killed as soon as a login stored its new place, the client loses
    // nothing of the gap that login filled; the stop the next start files
    // is filed once.
    void gapSurvivesAKillRightAfterTheLogin()
    {
        // The run log at its own pace: written every five seconds.
        QVERIFY2(startSite(false), qPrintable(m_site->diagnostics()));
        QVERIFY2(liveEvents(1), qPrintable(m_site->diagnostics()));
        m_site->client()->stop();
        QVERIFY(m_site->client()->waitForExit(Patience));
        const QMap<QString, int> before = filedDeviceEvents(*m_site);
        QVERIFY(passingFaults(2));

        // Killed as soon as the place is stored, whatever the run log holds.
        const QStringList place = placeLines(*m_site);
        QVERIFY2(m_site->startClient(), qPrintable(m_site->diagnostics()));
        QVERIFY2(m_site->client()->waitUntil([&] { return placeLines(*m_site) != place; }, Patience),
                 qPrintable(m_site->diagnostics()));
        m_site->client()->kill();
        QVERIFY(m_site->client()->waitForExit(Patience));

        QVERIFY2(startClient(), qPrintable(m_site->diagnostics()));
        m_site->client()->waitUntil([&] { return addedSince(before, filedDeviceEvents(*m_site)).size() >= 4; },
                                   FilingPatience);
        QVERIFY2(addedSince(before, filedDeviceEvents(*m_site)).size() == 4,
                 qPrintable(addedSince(before, filedDeviceEvents(*m_site)).join(QLatin1Char('\n'))));
        QVERIFY(filedMoreThanOnce(filedDeviceEvents(*m_site)).isEmpty());
        // Each stop the starts found is filed once, whatever its time.
        QMap<QString, int> stops;
        for (const auto &row : timedStops())
            ++stops[row];
        QVERIFY2(filedMoreThanOnce(stops).isEmpty(), qPrintable(filedMoreThanOnce(stops).join(QLatin1Char('\n'))));
        QVERIFY(rowsHolding(*m_site, OtherLogText) == 0);
    }

    // A client moved to another server and back goes on where it stood in
    // the first one's log.  The second server is the same program reached
    // at another of its addresses: the client cannot tell them apart.
    void placeIsKeptForEachServer()
    {
        QVERIFY2(startSite(true), qPrintable(m_site->diagnostics()));
        QVERIFY2(liveEvents(1), qPrintable(m_site->diagnostics()));
        m_site->client()->stop();
        QVERIFY(m_site->client()->waitForExit(Patience));
        setServerAddress(*m_site, QStringLiteral("127.0.0.2"));
        QVERIFY2(startClientWithPlace(), qPrintable(m_site->diagnostics()));
        QVERIFY2(liveEvents(1), qPrintable(m_site->diagnostics()));
        checkGapIsFiled([&] { setServerAddress(*m_site, QStringLiteral("127.0.0.1")); });
        QVERIFY(rowsHolding(*m_site, OtherLogText) == 0);
    }

    // A controller reports its isolations again after its reset, each with
    // the time it reports it: the client files the isolation once live, and
    // once also when the server's record of a gap tells it again.
    void isolationReportedAgainAfterResetIsFiledOnce()
    {
        QVERIFY2(startSite(true), qPrintable(m_site->diagnostics()));
        const int isolated = m_nextAddress++;
        QVERIFY(sendWithTime(Isolation, isolated, "180305070809"));
        QVERIFY2(m_site->client()->waitUntil([&] { return m_site->runLogActions().count(IsolationAction) == 1; },
                                             Patience),
                 qPrintable(m_site->diagnostics()));
        QVERIFY(sendAcknowledged(ControllerReset, CAlarmSite::controllerEventData(CAlarmSite::SerialControllerId)));
        QVERIFY(sendWithTime(Isolation, isolated, "180305070a00"));
        // Live, the report after the reset is the same isolation.
        QVERIFY2(liveEvents(1), qPrintable(m_site->diagnostics()));
        QCOMPARE(m_site->runLogActions().count(IsolationAction), 1);
        checkGapIsFiled([] {});
        QCOMPARE(m_site->runLogActions().count(IsolationAction), 1);
    }

    // A place in another log, or edited by hand, is not taken for a place
    // in the server's log: the client files the gap from where its record
    // of the log ended, says so, and files the next gap as any other.
    void placeInAnotherLogIsNotTaken_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("database restored from a backup") << "restored";
        QTest::newRow("another server at the same address") << "other server";
        QTest::newRow("place edited to a huge number") << "99999999999";
        QTest::newRow("place edited to text") << "end";
    }

    void placeInAnotherLogIsNotTaken()
    {
        QFETCH(QString, change);
        QVERIFY2(startSite(true), qPrintable(m_site->diagnostics()));
        QVERIFY2(liveEvents(1), qPrintable(m_site->diagnostics()));
        const QString database = m_site->folder().filePath(QStringLiteral("ZynServerSet.db"));
        const QString backup = database + QStringLiteral(".backup");
        std::function<void()> whileAway = [&] { setPlacesTo(*m_site, change); };
        const bool restored = change == QLatin1String("restored");
        if (restored || change == QLatin1String("other server")) {
            if (restored) {
                const QStringList place = placeLines(*m_site);
                QVERIFY(restartServer([&] { QVERIFY(QFile::copy(database, backup)); }));
                // Back with the client: what follows is filed live.
                QVERIFY2(m_site->client()->waitUntil([&] { return placeLines(*m_site) != place; }, Patience),
                         qPrintable(m_site->diagnostics()));
            }
            // The client's place moves past these at its next login, beyond
            // the rows the other log will hold.
            QVERIFY2(liveEvents(8), qPrintable(m_site->diagnostics()));
            m_site->client()->stop();
            QVERIFY(m_site->client()->waitForExit(Patience));
            QVERIFY2(startClientWithPlace(), qPrintable(m_site->diagnostics()));
            // The backup, or a new server of the same site: the shipped
            // database with the site's controller, as its operator adds it.
            whileAway = [&] {
                QVERIFY(restartServer([&] {
                    if (restored) {
                        QFile::remove(database);
                        QVERIFY(QFile::copy(backup, database));
                    } else {
                        QVERIFY(m_site->folder().copyFromStaged(QStringLiteral("ZynServerSet.db")));
                        m_site->addControllerInWindow(CAlarmSite::SerialControllerId, QStringLiteral("serial"),
                                                      m_controller->portPath());
                    }
                }));
            };
        }
        checkGapIsFiled(whileAway);
        QCOMPARE(rowsHolding(*m_site, OtherLogText), 1);
        QVERIFY(DrillShots::take(QStringLiteral("client place ") + QTest::currentDataTag()));
        // The next gap is filled from the place the server handed now.
        checkGapIsFiled([] {});
        QCOMPARE(rowsHolding(*m_site, OtherLogText), 1);
    }

    // The station comes back to another server at its address (one that
    // logged a little before the gap, its clock ten minutes behind the
    // station's or ahead), to its own server's database restored on a clock
    // set back, or with its place kept without the mark: the gap's fire,
    // reset and fault are each filed once with the server's times, what that
    // server logged before the gap is not filed, and the count the station
    // shows is the number of the server's rows it filed.
    void gapIsFiledWhateverTheClocks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("serverAheadSecs");
        QTest::newRow("another server, its clock 10 min behind") << "other server" << -600;
        QTest::newRow("another server, its clock 10 min ahead") << "other server" << 600;
        QTest::newRow("database restored, the clock set back 10 min") << "restored" << -600;
        QTest::newRow("another server, the place's mark lost") << "mark lost" << 0;
        QTest::newRow("another server, a place of the earlier version") << "earlier version" << 0;
    }

    void gapIsFiledWhateverTheClocks()
    {
        QFETCH(QString, change);
        QFETCH(int, serverAheadSecs);
        const bool restored = change == QLatin1String("restored");
        QVERIFY(prepareWithSerialController(*m_site, *m_controller));
        writeRunLogQuickly(*m_site);
        m_site->watchClientScreen();
        m_sender.reset(new CSerialEventSender(*m_controller, Patience));
        const QString database = m_site->folder().filePath(QStringLiteral("ZynServerSet.db"));
        const QString kept = database + QStringLiteral(".kept");
        QStringList loggedBefore;
        QDateTime aliveAfter = QDateTime::currentDateTime().addSecs(AliveMarginSecs);
        if (!restored) {
            // The other server's own log, a little before the gap.
            m_site->setServerEnvironment(ClockOffsetVariable, QString::number(serverAheadSecs));
            QVERIFY2(startServerAnswering(*m_site, *m_controller, Patience), qPrintable(m_site->diagnostics()));
            // A fault that came and went: only a record of the gap could tell it.
            loggedBefore << sendAtClock(Fault, m_nextAddress, serverAheadSecs);
            QVERIFY(!sendAtClock(Restored, m_nextAddress++, serverAheadSecs).isEmpty());
            QVERIFY(!loggedBefore.contains(QString()));
            aliveAfter = QDateTime::currentDateTime().addSecs(AliveMarginSecs);
            m_site->killServer();
            QVERIFY(m_site->server()->waitForExit(Patience));
            QVERIFY(QFile::rename(database, kept));
            QVERIFY(m_site->folder().copyFromStaged(QStringLiteral("ZynServerSet.db")));
            m_site->addControllerInWindow(CAlarmSite::SerialControllerId, QStringLiteral("serial"),
                                          m_controller->portPath());
            m_site->setServerEnvironment(ClockOffsetVariable, QStringLiteral("0"));
        }
        QVERIFY2(startServerAnswering(*m_site, *m_controller, Patience), qPrintable(m_site->diagnostics()));
        QVERIFY2(startClientWithPlace(), qPrintable(m_site->diagnostics()));
        if (restored) {
            const QStringList place = placeLines(*m_site);
            QVERIFY(restartServer([&] { QVERIFY(QFile::copy(database, kept)); }));
            QVERIFY2(m_site->client()->waitUntil([&] { return placeLines(*m_site) != place; }, Patience),
                     qPrintable(m_site->diagnostics()));
        }
        // Past what the other log holds: the place moves there at the next login.
        for (int event = 0; event < 8; ++event)
            QVERIFY(!sendAtClock(Fault, m_nextAddress++, 0).isEmpty());
        QVERIFY2(m_site->client()->waitUntil([&] { return filedDeviceEvents(*m_site).size() >= 8; }, Patience),
                 qPrintable(m_site->diagnostics()));
        m_site->client()->stop();
        QVERIFY(m_site->client()->waitForExit(Patience));
        QVERIFY2(startClientWithPlace(), qPrintable(m_site->diagnostics()));
        // A station that ran a while, later than what the other server
        // logged before the gap by more than two clocks' seconds and a
        // message's way, and heard from its server then: its record was
        // current until that word, the moment it tells at the next login.
        QVERIFY(m_site->client()->waitUntil(
            [&] { return lastAlive(*m_site).isValid() && lastAlive(*m_site) >= aliveAfter; }, Patience));
        const int heardBefore = int(filedDeviceEvents(*m_site).size());
        QVERIFY(!sendAtClock(Fault, m_nextAddress++, 0).isEmpty());
        QVERIFY2(m_site->client()->waitUntil([&] { return filedDeviceEvents(*m_site).size() > heardBefore; }, Patience),
                 qPrintable(m_site->diagnostics()));
        m_site->client()->stop();
        QVERIFY(m_site->client()->waitForExit(Patience));

        // The gap: the station is off, its server is replaced.
        m_site->setServerEnvironment(ClockOffsetVariable, QString::number(serverAheadSecs));
        QVERIFY(restartServer([&] {
            QFile::remove(database);
            QVERIFY(QFile::copy(kept, database));
        }));
        forgetMarks(change);
        const QStringList inTheGap{sendAtClock(FireAlarm, m_nextAddress++, serverAheadSecs) + QStringLiteral(" 火警"),
                                   sendAtClock(ControllerReset, 0, serverAheadSecs) + QStringLiteral(" 控制器事件 控制器复位"),
                                   sendAtClock(Fault, m_nextAddress++, serverAheadSecs) + QStringLiteral(" 故障")};
        QVERIFY(inTheGap.filter(QRegularExpression(QStringLiteral("^ "))).isEmpty());
        const QList<QPair<QString, QString>> before = timedRunLog(*m_site);

        QVERIFY2(startClient(), qPrintable(m_site->diagnostics()));
        QVERIFY2(m_site->client()->waitUntil([&] { return !filedCountsShown(*m_site).isEmpty(); }, Patience),
                 qPrintable(m_site->diagnostics()));
        const int shown = filedCountsShown(*m_site).constFirst();
        const QList<QPair<QString, QString>> after = timedRunLog(*m_site);
        checkGapFiled(before, after, inTheGap, loggedBefore, shown);
    }

private:
    // The mark a place kept is lost, or the place is as the earlier
    // version kept it: one place, of the server last used, without a mark.
    void forgetMarks(const QString &change)
    {
        QSettings settings(m_site->folder().filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        for (const QString &key : settings.allKeys()) {
            if (change == QLatin1String("mark lost") && key.endsWith(QLatin1String("/mark")))
                settings.remove(key);
            if (change == QLatin1String("earlier version") && key.endsWith(QLatin1String("/cursor"))) {
                settings.setValue(QStringLiteral("ServerRecord/host"), key.section(QLatin1Char('/'), 1, 1));
                settings.setValue(QStringLiteral("ServerRecord/cursor"), settings.value(key));
            }
        }
        if (change == QLatin1String("earlier version"))
            settings.remove(QStringLiteral("ServerRecords"));
    }

    // Each of the gap's rows (time, action and content) filed once at the
    // server's time, none of what the server logged before the gap, and the
    // count shown is the rows the run log took that the station did not
    // write itself.
    static void checkGapFiled(const QList<QPair<QString, QString>> &before,
                              const QList<QPair<QString, QString>> &after, const QStringList &inTheGap,
                              const QStringList &loggedBefore, int shown)
    {
        QStringList added;
        QList<QPair<QString, QString>> left = before;
        for (const auto &row : after)
            if (!left.removeOne(row))
                added << row.first + QLatin1Char(' ') + row.second;
        const QString text = QString::number(shown) + QLatin1Char('\n') + added.join(QLatin1Char('\n'));
        for (const QString &row : inTheGap) {
            const auto filed = std::count_if(added.cbegin(), added.cend(),
                                             [&](const QString &line) { return line.startsWith(row); });
            QVERIFY2(filed == 1, qPrintable(row + QStringLiteral(" filed ") + QString::number(filed) + "\n" + text));
        }
        for (const QString &time : loggedBefore)
            QVERIFY2(added.filter(time + QStringLiteral(" 故障")).isEmpty(), qPrintable(time + "\n" + text));
        const QStringList own = added.filter(QRegularExpression(QStringLiteral("^\\S+ \\S+ (系统事件|控制器事件 网络通讯)")));
        QVERIFY2(shown == added.size() - own.size(), qPrintable(text));
    }

private:
    QStringList timedStops() const
    {
        QStringList times;
        const QString file = m_site->folder().filePath(QStringLiteral("EventRec.db"));
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stops"));
            reader.setDatabaseName(file);
            if (reader.open()) {
                QSqlQuery query(reader);
                query.prepare(QStringLiteral("Select atime From EventRecord Where content = ?"));
                query.addBindValue(StopText);
                if (query.exec())
                    while (query.next())
                        times << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stops"));
        return times;
    }
};

QTEST_MAIN(tst_ClientPlace)
#include "tst_clientplace.moc"
