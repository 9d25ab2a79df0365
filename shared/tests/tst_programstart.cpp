/*
 * Runs the programs as separate processes in temporary folders and judges them from outside: by
 * crt.lock, the guard port, the message boxes reported, the output and the exit code. A guarded
 * program that starts holds the port and writes its number into crt.lock. One that finds the port
 * taken shows a refusal, whose text depends on the number in that file, and exits. The port
 * belongs to the whole machine and not to a folder, so these tests cannot run beside each other or
 * beside an installed program that holds it.
 */
#include "CPortProbe.h"
#include "CProgramRun.h"
#include "CTempAppFolder.h"
#include "SystemPorts.h"

#include <QDir>
#include <QTcpServer>
#include <QtTest>

// Starts the real programs from a temporary application folder: the guard
// between every pair of the three guarded programs, and the start of each.
class tst_ProgramStart : public QObject
{
    Q_OBJECT

private:
    struct Program
    {
        QString name;
        int number;
    };

    // The number is what the program writes into crt.lock. A name that is not in the table gives
    // 0, which stands for none of the three.
    static Program program(const QString &name)
    {
        static const QHash<QString, int> numbers{{"ZynServer", 1}, {"NZynCfg", 2}, {"TavoMap", 3}};
        return {name, numbers.value(name)};
    }

    // True tells only that somebody listens on the port, not who, so the tests also compare
    // crt.lock to know that the program they started is the holder.
    static bool portHeld()
    {
        return CPortProbe::isListening(SystemPorts::instanceGuard);
    }

    // The list may name a program twice, as in the row "tool, tool", so copying over an earlier
    // copy has to succeed. Both spellings of the log folder are made because they are two folders
    // on a case-sensitive file system.
    static void prepare(CTempAppFolder &folder, const QStringList &programs)
    {
        QVERIFY(folder.isValid());
        for (const QString &name : programs)
            QVERIFY2(folder.copyFromStaged(name), qPrintable(name));
        QVERIFY(folder.makeFolder("log"));
        QVERIFY(folder.makeFolder("Log"));
    }

    static void addGuardedPrograms()
    {
        QTest::addColumn<QString>("program");
        for (const char *name : {"NZynCfg", "ZynServer", "TavoMap"})
            QTest::newRow(name) << QString(name);
    }

private slots:
    void startHoldsGuardAndWritesLock_data() { addGuardedPrograms(); }

    void startHoldsGuardAndWritesLock()
    {
        QFETCH(QString, program);
        CTempAppFolder folder;
        prepare(folder, {program});
        // Leftover content in the lock file must not stop a start while the port is free; the
        // program overwrites it with its own number.
        QVERIFY(folder.writeFile("crt.lock", "garbage"));
        CProgramRun run(folder, program);
        QVERIFY(run.start());
        // The class name is needed here because the fetched variable "program" hides the static
        // method.
        const QByteArray expected = QByteArray::number(tst_ProgramStart::program(program).number);
        // The file and the port are separate signs that another process sets in its own time, so
        // the wait ends only when both are there.
        QVERIFY2(run.waitUntil([&] { return folder.readFile("crt.lock") == expected && portHeld(); }),
                 run.output().constData());
        QVERIFY(run.isRunning());
        QVERIFY(run.messages().isEmpty());
        run.stop();
    }

    void secondStartIsRefused_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");

        // The title and the button follow the program that is refused, the second one; the text
        // depends on both programs.
        QTest::newRow("tool, tool") << "NZynCfg" << "NZynCfg" << "Notice" << "ZYNNDef program Running Already" << "OK";
        // The texts are compared exactly, so the space at the end of this one counts.
        QTest::newRow("server, tool") << "ZynServer" << "NZynCfg" << "Notice"
                                      << "服务器正在运行，无法启动ZYNNDef program " << "OK";
        QTest::newRow("designer, tool") << "TavoMap" << "NZynCfg" << "Notice"
                                        << "图形组态工具在运行，无法启动ZYNNDef program " << "OK";
        QTest::newRow("server, server") << "ZynServer" << "ZynServer" << "提示" << "服务器已经运行" << "确定";
        QTest::newRow("tool, server") << "NZynCfg" << "ZynServer" << "提示"
                                      << "配置管理工具在运行，无法启动服务器" << "确定";
        QTest::newRow("designer, server") << "TavoMap" << "ZynServer" << "提示"
                                          << "图形组态工具在运行，无法启动服务器" << "确定";
        QTest::newRow("designer, designer") << "TavoMap" << "TavoMap" << "提示" << "图形组态工具已经运行" << "确定";
        QTest::newRow("server, designer") << "ZynServer" << "TavoMap" << "提示"
                                          << "服务器正在运行，无法启动图形组态工具" << "确定";
        QTest::newRow("tool, designer") << "NZynCfg" << "TavoMap" << "提示"
                                        << "配置管理工具在运行，无法启动图形组态工具" << "确定";
    }

    void secondStartIsRefused()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, button);

        CTempAppFolder folder;
        prepare(folder, {first, second});
        CProgramRun holder(folder, first);
        QVERIFY(holder.start());
        const QByteArray lock = QByteArray::number(program(first).number);
        // The second program may start only now. Earlier it could take the port itself, or find no
        // number in the file to tell who holds it.
        QVERIFY(holder.waitUntil([&] { return folder.readFile("crt.lock") == lock && portHeld(); }));

        CProgramRun refused(folder, second);
        QVERIFY(refused.start());
        QVERIFY(refused.waitForExit());
        // A refusal is an orderly end: no crash and no error code.
        QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
        QCOMPARE(refused.exitCode(), 0);
        const auto boxes = refused.messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, title);
        QCOMPARE(boxes.first().text, text);
        QCOMPARE(boxes.first().buttons, QStringList{button});
        // The refused program must leave the holder's number alone. If a refused server wrote 1
        // over the tool's 2, the next refusal would name the wrong program.
        QCOMPARE(folder.readFile("crt.lock"), lock);
        QVERIFY(holder.isRunning());
        holder.stop();
    }

    // In these rows the lock file names none of the three programs: it is absent, holds an
    // unlisted number, or holds bytes that are no number. The text then says only that the start
    // failed, without naming a holder.
    void foreignHolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<QString>("text");

        QTest::newRow("tool, no lock") << "NZynCfg" << QByteArray() << "无法启动";
        QTest::newRow("tool, seven") << "NZynCfg" << QByteArray("7") << "无法启动";
        QTest::newRow("server, garbage") << "ZynServer" << QByteArray("x\xff") << "无法启动服务器";
        QTest::newRow("designer, no lock") << "TavoMap" << QByteArray() << "无法启动图形组态工具";
    }

    void foreignHolder()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, lock);
        QFETCH(QString, text);

        QTcpServer foreign;
        // The test itself takes the port, and does so before the program starts, so the program
        // meets a holder that is none of the three.
        QVERIFY(foreign.listen(QHostAddress::Any, SystemPorts::instanceGuard));
        CTempAppFolder folder;
        prepare(folder, {program});
        if (!lock.isEmpty())
            QVERIFY(folder.writeFile("crt.lock", lock));
        CProgramRun run(folder, program);
        QVERIFY(run.start());
        QVERIFY(run.waitForExit());
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(run.messages().size(), 1);
        QCOMPARE(run.messages().first().text, text);
        // For the rows without a lock file this expects an empty read, so a refused program must
        // not leave its own number behind either.
        QCOMPARE(folder.readFile("crt.lock"), lock);
    }

    // The sink variable is read only by the programs' test builds: in the
    // shipped program the refusal box is really shown and waits for a click.
    void shippedProgramIgnoresTheSinkVariable()
    {
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::Any, SystemPorts::instanceGuard));
        CTempAppFolder folder;
        QVERIFY(folder.isValid());
        QVERIFY(QFile::copy(CTempAppFolder::stagedFolder() + "/NZynCfg", folder.filePath("NZynCfg")));
        QVERIFY(folder.makeFolder("log"));
        CProgramRun run(folder, "NZynCfg");
        QVERIFY(run.start());
        // In foreignHolder() the refused program exits by itself. Here it must still run after 1.5
        // seconds with no message reported, which is how an open box looks from outside.
        QVERIFY(!run.waitForExit(1500));
        QVERIFY(run.isRunning());
        QVERIFY(run.messages().isEmpty());
        run.stop();
    }

    // A catalogue nested 25,000 levels deep behind a construct a second
    // reading of the bytes once got wrong crashed every program that read
    // it at start; now the file is refused and the program goes on.
    void deepCatalogueBehindAConstructIsRefusedAtStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("refusal");
        // 25,000 times three bytes and 25,000 times four: 175,000 bytes of properly closed
        // elements.
        const QByteArray deep = QByteArray("<a>").repeated(25000) + QByteArray("</a>").repeated(25000);
        // The subset ends at the first "]>", before <R>. A reading that takes the quote in the
        // first comment as the start of a literal finds its end in the last comment, and so counts
        // all the deep elements as part of the subset.
        QTest::newRow("server, document type subset")
            << "ZynServer" << "<!DOCTYPE R [<!-- \" -->]><R>" + deep + "</R><!-- \" ]> -->"
            << QByteArray("document type declarations are not accepted");
        // Between the two escape sequences the bytes 0x30 0x22 are one two-byte character. A
        // reading that takes 0x22 for a quote ends the attribute there, and the real closing quote
        // then seems to open a new value that hides the deep elements.
        QTest::newRow("client, quote inside an escape sequence")
            << "ZynFireClient"
            << "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><R x=\"\x1b$B\x30\x22\x1b(B\">" + deep + "</R>"
            << QByteArray("elements nested deeper than");
    }
    void deepCatalogueBehindAConstructIsRefusedAtStart()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, refusal);
        CTempAppFolder folder;
        prepare(folder, {program});
        QVERIFY(folder.writeFile("EventConfig.xml", content));
        CProgramRun run(folder, program);
        QVERIFY(run.start());
        // The server logs into Log/, the client to its error output.
        const auto refused = [&] {
            if (run.output().contains(refusal))
                return true;
            const QDir log(folder.filePath("Log"));
            // The server's log file has the date in its name, so all files are searched rather
            // than one name worked out here, which could be wrong around midnight.
            for (const QString &name : log.entryList(QDir::Files)) {
                if (folder.readFile("Log/" + name).contains(refusal))
                    return true;
            }
            return false;
        };
        QVERIFY2(run.waitUntil(refused, 60000), run.output().right(2000).constData());
        // The refusal in the log is not enough: the program must also outlive it by 1.5 seconds.
        QVERIFY2(!run.waitForExit(1500), run.output().right(2000).constData());
        QVERIFY(run.isRunning());
        run.stop();
    }

    // This program is not in the table of guarded ones, so its folders are the sign of a finished
    // start instead of the lock and the port. prepare() has already made Log; the other three must
    // come from the program.
    void monitoringClientStartsAndMakesWorkingFolders()
    {
        CTempAppFolder folder;
        prepare(folder, {"ZynFireClient"});
        CProgramRun run(folder, "ZynFireClient");
        QVERIFY(run.start());
        const QStringList folders{"BackData", "Data", "Log", "sound"};
        QVERIFY(run.waitUntil([&] {
            for (const QString &name : folders)
                if (!QDir(folder.filePath(name)).exists())
                    return false;
            return true;
        }));
        QVERIFY(run.isRunning());
        run.stop();
    }
};

QTEST_GUILESS_MAIN(tst_ProgramStart)
#include "tst_programstart.moc"
