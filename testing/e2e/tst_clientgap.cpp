// A monitoring client away from its server while the controller reports,
// with the real server and client: switched off while a fault comes and
// goes and a fire begins, the client files at its next start every event
// the server's system log took meanwhile, with the server's times, once.

#include "CAlarmSite.h"
#include "CSerialEventSender.h"
#include "SerialSiteSteps.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace SerialSiteSteps;

namespace {
// The serial code of a device back to normal.
constexpr quint8 Restored = 9;
// Generous: two cores shared with other test programs.
constexpr int Patience = 60000;

// (time, content) of every row of a table, oldest first.
QList<QPair<QString, QString>> timedRows(const QString &file, const QString &statement)
{
    QList<QPair<QString, QString>> rows;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gap reader"));
        reader.setDatabaseName(file);
        if (reader.open()) {
            QSqlQuery query(statement, reader);
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gap reader"));
    return rows;
}
} // namespace

class tst_ClientGap : public QObject
{
    Q_OBJECT

private slots:
    void clientAwayIsFilledFromTheServersRecord()
    {
        CFakeSerialController controller;
        CAlarmSite site;
        QVERIFY(prepareWithSerialController(site, controller));
        writeRunLogQuickly(site);
        QVERIFY2(startServerAndClient(site, controller, Patience), qPrintable(site.diagnostics()));
        CSerialEventSender sender(controller, Patience);
        QVERIFY(sender.send(Fault, 1, 2));
        QVERIFY2(site.client()->waitUntil([&] { return site.runLogActions().count(FaultAction) == 1; }, Patience),
                 qPrintable(site.diagnostics()));

        // The station is switched off; the controller goes on.
        site.client()->stop();
        const QString serverLog = site.folder().filePath(QStringLiteral("ZynServerSet.db"));
        // The device events the server logged; its log holds the link's
        // verdicts too, taken at its own supervision passes, also in the gap.
        const auto serverRows = [&] {
            return timedRows(serverLog, QStringLiteral("Select atime, content From syslog Where Action In (%1, %2, %3) "
                                                       "Order By rowid")
                                            .arg(Fault)
                                            .arg(Restored)
                                            .arg(FireAlarm));
        };
        const int before = int(serverRows().size());
        QVERIFY(sender.send(Restored, 1, 2));
        QVERIFY(sender.send(Fault, 1, 3));
        QVERIFY(sender.send(Restored, 1, 3));
        QVERIFY(sender.send(FireAlarm, 1, 2));
        QVERIFY(site.server()->waitUntil([&] { return serverRows().size() >= before + 4; }, Patience));
        const QList<QPair<QString, QString>> inTheGap = serverRows().mid(before);

        const int logins = runLogContents(site).count(LoggedIn);
        QVERIFY2(site.startClient(), qPrintable(site.diagnostics()));
        QVERIFY2(site.client()->waitUntil([&] { return runLogContents(site).count(LoggedIn) > logins; }, Patience),
                 qPrintable(site.diagnostics()));
        const QString runLogFile = site.folder().filePath(QStringLiteral("EventRec.db"));
        const auto filed = [&] {
            return timedRows(runLogFile,
                             QStringLiteral("Select atime, action From EventRecord Where action In ('火警', '故障') "
                                            "Order By id"));
        };
        QVERIFY2(site.client()->waitUntil([&] { return filed().size() >= 5; }, Patience),
                 qPrintable(site.diagnostics()));
        // A new fault filed live comes after whatever the gap brought.
        QVERIFY(sender.send(Fault, 1, 4));
        QVERIFY2(site.client()->waitUntil([&] { return filed().size() >= 6; }, Patience),
                 qPrintable(site.diagnostics()));
        const QList<QPair<QString, QString>> rows = filed().mid(0, 5);
        QCOMPARE(filed().size(), 6);
        // After the fault filed live, the gap's four events with the times
        // the server logged them at.
        QStringList expectedTimes;
        for (const auto &row : inTheGap)
            expectedTimes << row.first;
        QStringList filedTimes;
        for (const auto &row : rows.mid(1))
            filedTimes << row.first;
        QCOMPARE(filedTimes, expectedTimes);
        QCOMPARE(rows.last().second, FireAction);
        QCOMPARE(filed().last().second, FaultAction);
    }
};

QTEST_MAIN(tst_ClientGap)
#include "tst_clientgap.moc"
