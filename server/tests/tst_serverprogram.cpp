#include "CPortProbe.h"
#include "CProgramRun.h"
#include "CTempAppFolder.h"
#include "SystemPorts.h"

#include <QTcpServer>
#include <QtTest>

// The real ZynServer started from a temporary application folder.
class tst_ServerProgram : public QObject
{
    Q_OBJECT

private:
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

    void takenRemotePortEndsWithABoxAndNothingSaved()
    {
        CTempAppFolder folder;
        prepare(folder);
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
