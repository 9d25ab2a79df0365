// The monitoring client stopped from outside (a service manager, a shutdown:
// SIGTERM) ends as at a close: the run-log rows still waiting for the next
// write batch are in EventRec.db when the process is gone.

#include "CPortProbe.h"
#include "CProgramRun.h"
#include "CTempAppFolder.h"
#include "SystemPorts.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
QStringList storedContents(const QString &path)
{
    QStringList contents;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("log reader"));
        reader.setDatabaseName(path);
        if (reader.open()) {
            QSqlQuery query(QStringLiteral("select action, content from EventRecord order by id"), reader);
            while (query.next())
                contents << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("log reader"));
    return contents;
}
} // namespace

class tst_ClientEnding : public QObject
{
    Q_OBJECT

private slots:
    // The start row is queued when the window is built, the first batch
    // goes 5 s later: a stop as soon as the client holds its instance port
    // finds it waiting.
    void stopSignalWritesTheWaitingRows()
    {
        CTempAppFolder folder;
        QVERIFY(folder.copyFromStaged(QStringLiteral("ZynFireClient")));
        QVERIFY(!CPortProbe::isListening(SystemPorts::clientGuard));
        CProgramRun client(folder, QStringLiteral("ZynFireClient"));
        client.setEnvironment(QStringLiteral("ZYN_LOGIN_USER"), QStringLiteral("duty"));
        client.setEnvironment(QStringLiteral("ZYN_LOGIN_PASSWORD"), QStringLiteral("pw"));
        QVERIFY(client.start());
        QVERIFY(client.waitUntil([] { return CPortProbe::isListening(SystemPorts::clientGuard); }, 30000));
        QVERIFY(client.isRunning());
        client.stop();
        QVERIFY(!client.isRunning());
        QVERIFY2(client.exitStatus() == QProcess::NormalExit, client.output().right(3000).constData());
        const QStringList rows = storedContents(folder.filePath(QStringLiteral("EventRec.db")));
        QVERIFY2(rows.contains(QStringLiteral("系统事件|系统开机")), qPrintable(rows.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(tst_ClientEnding)
#include "tst_clientending.moc"
