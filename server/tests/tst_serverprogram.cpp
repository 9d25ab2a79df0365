/*
 * Runs the server as a process of its own and judges it from outside: by the ports it holds, the
 * files in its folder, the message boxes it raises and the answers it gives a TCP client. Each
 * test fills a temporary folder with the program and its event catalogue before starting it. The
 * port numbers are the fixed ones of SystemPorts, so two of these runs cannot share a machine at
 * the same time.
 */
#include "CPortProbe.h"
#include "CProgramRun.h"
#include "CTempAppFolder.h"
#include "SystemPorts.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// The real ZynServer started from a temporary application folder.
class tst_ServerProgram : public QObject
{
    Q_OBJECT

private:
    // One port not yet listening is enough for false, so a caller polls this until the server has
    // opened the last of the four.
    static bool allPortsHeld()
    {
        for (quint16 port : {SystemPorts::instanceGuard, SystemPorts::remoteCentre, SystemPorts::remoteQuery,
                             SystemPorts::clientProtocol}) {
            if (!CPortProbe::isListening(port))
                return false;
        }
        return true;
    }

    static void prepare(CTempAppFolder &folder)
    {
        QVERIFY(folder.isValid());
        QVERIFY(folder.copyFromStaged("ZynServer"));
        QVERIFY(folder.copyFromStaged("EventConfig.xml"));
    }

private slots:
    void startsWithNothingButItself()
    {
        CTempAppFolder folder;
        prepare(folder);
        CProgramRun run(folder, "ZynServer");
        QVERIFY(run.start());
        QVERIFY2(run.waitUntil([&] { return folder.readFile("crt.lock") == "1" && allPortsHeld(); }),
                 run.output().constData());
        QVERIFY(run.isRunning());
        QVERIFY(run.messages().isEmpty());
        QVERIFY(!QFile::exists(folder.filePath("ZynServerSet.db")));
        QVERIFY(!QFile::exists(folder.filePath("ZynFireSystem.mdb")));
        run.stop();
    }

    // The stations' and the remote centre's ports accept from the server's
    // first moments, before it reads back its state: a station reconnecting
    // meanwhile is queued, not refused until its next attempt.
    void itsPortsAcceptBeforeItsStateIsReadBack()
    {
        CTempAppFolder folder;
        prepare(folder);
        CProgramRun run(folder, "ZynServer");
        QVERIFY(run.start());
        // Held still the moment it guards its instance, before its window
        // and state exist.
        QElapsedTimer waited;
        waited.start();
        // Polls without sleeping, so that the stop below follows the guard port's opening as
        // closely as it can. The loop also ends when the process dies or after 30 seconds.
        while (!CPortProbe::isListening(SystemPorts::instanceGuard) && run.isRunning() && waited.elapsed() < 30000) {
        }
        // A process stopped by SIGSTOP runs no code, but the system still completes connections to
        // ports that are already listening. A successful connect below therefore proves that the
        // port was open before the stop.
        QVERIFY2(::kill(pid_t(run.processId()), SIGSTOP) == 0, "the server could not be held");
        // The results are only stored here and checked after SIGCONT: a failing QVERIFY would
        // leave the test while the server was still held.
        const bool clientPort = CPortProbe::isListening(SystemPorts::clientProtocol);
        const bool centrePort = CPortProbe::isListening(SystemPorts::remoteCentre);
        const bool queryPort = CPortProbe::isListening(SystemPorts::remoteQuery);
        // A station reconnecting meanwhile: its login is read once the
        // server runs on (refused here, as no such account exists).
        QTcpSocket station;
        station.connectToHost(QHostAddress::LocalHost, SystemPorts::clientProtocol);
        const bool connected = station.waitForConnected(5000);
        station.write(QJsonDocument(QJsonObject{{"b", "Login"}, {"t", "nobody"}, {"u", "pw"}, {"q", 1}}).toJson());
        station.waitForBytesWritten(5000);
        ::kill(pid_t(run.processId()), SIGCONT);
        QVERIFY(clientPort);
        QVERIFY(centrePort);
        QVERIFY(queryPort);
        QVERIFY(connected);
        QByteArray answer;
        // The answer may arrive in pieces, so they are gathered until the refusal is complete.
        QVERIFY2(run.waitUntil([&] {
            station.waitForReadyRead(20);
            answer += station.readAll();
            return answer.contains("LogFailed");
        }), answer.constData());
        run.stop();
    }

    void takenRemotePortEndsWithABoxAndNothingSaved()
    {
        CTempAppFolder folder;
        prepare(folder);
        // Holding the port before the start makes the server meet it taken. It has to end by
        // itself with exit code 0 after one box, not crash or wait.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::Any, SystemPorts::remoteCentre));
        CProgramRun run(folder, "ZynServer");
        QVERIFY(run.start());
        QVERIFY(run.waitForExit());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        const QList<CMessageSink::Message> boxes = run.messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("提示"));
        QCOMPARE(boxes.first().text, QStringLiteral("不能同时运行两个实例，可能系统已经运行."));
        QVERIFY(!QFile::exists(folder.filePath("FireServerInfo.cfg")));
    }
};

QTEST_GUILESS_MAIN(tst_ServerProgram)
#include "tst_serverprogram.moc"
