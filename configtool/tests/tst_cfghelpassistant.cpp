/*
 * Runs HelpAssistant with a small shell script in the place of the viewer program and checks how
 * the launcher finds, starts, commands and ends it. The script leaves its traces as files in its
 * own folder, and the tests read them back, polling where the other process may still be writing.
 * The remaining tests cover the fallback program name, the message for a failed start, and the
 * presence of the built help files.
 */
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "HelpAssistant.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

// The help launcher against a stand-in viewer that records its start, its
// arguments, the commands on its input and its end.
class tst_CfgHelpAssistant : public QObject
{
    Q_OBJECT

private:
    // False when the script cannot be created or made executable; the launcher needs the owner's
    // execute right to start it.
    static bool writeViewer(const QString &folder)
    {
        QFile viewer(folder + "/assistant");
        if (!viewer.open(QIODevice::WriteOnly))
            return false;
        // The shell gives a background command an empty input, so the real input is first kept as
        // descriptor 3 and cat reads from there. cat runs in the background because a shell holds
        // a trap back until its foreground command ends, while wait is interrupted at once.
        viewer.write("#!/bin/sh\n"
                     "d=\"$(dirname \"$0\")\"\n"
                     "echo started >> \"$d/starts\"\n"
                     "for a in \"$@\"; do echo \"$a\" >> \"$d/args\"; done\n"
                     "trap 'kill $reader 2>/dev/null; echo ended > \"$d/ended\"; exit 0' TERM\n"
                     "exec 3<&0\n"
                     "cat <&3 >> \"$d/received\" &\n"
                     "reader=$!\n"
                     "wait $reader\n");
        viewer.close();
        return viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A file that does not exist yet reads as empty, which lets QTRY_COMPARE poll for it.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void pagesReuseOneViewerThatEndsWithTheLauncher_data()
    {
        QTest::addColumn<QString>("subfolder");
        QTest::newRow("plain folder") << "app";
        QTest::newRow("folder outside Latin-1") << "帮助目录";
    }

    void pagesReuseOneViewerThatEndsWithTheLauncher()
    {
        QFETCH(QString, subfolder);
        CTempAppFolder temp;
        const QString folder = temp.filePath(subfolder);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeViewer(folder));
        CRecordingMessageSink sink;
        {
            HelpAssistant help(folder);
            QCOMPARE(help.programPath(), folder + "/assistant");
            help.showDocumentation("index.htm");
            help.showDocumentation("project.htm");
            // Waiting inside the block matters: the script sets its trap before it starts cat, so
            // text in received proves the trap is in place before the launcher is destroyed.
            QTRY_COMPARE(read(folder + "/received"),
                         QByteArray("SetSource qthelp://Zyn.NZynCfg.help/doc/index.htm\n"
                                    "SetSource qthelp://Zyn.NZynCfg.help/doc/project.htm\n"));
        }
        // One line for two pages: the second page went to the viewer already running.
        QCOMPARE(read(folder + "/starts"), QByteArray("started\n"));
        QCOMPARE(QString::fromUtf8(read(folder + "/args")),
                 "-collectionFile\n" + folder + "/help/ZynOrvxCfghelp.qhc\n-enableRemoteControl\n");
        // The TERM trap alone writes this file; a viewer whose input merely closed would not leave
        // it.
        QTRY_COMPARE(read(folder + "/ended"), QByteArray("ended\n"));
        QVERIFY(sink.messages().isEmpty());
    }

    void withoutALocalViewerTheInstalledOneIsUsed()
    {
        CTempAppFolder temp;
        HelpAssistant help(temp.path());
        // The temporary folder holds no assistant file, so the bare name is left for the system to
        // look up.
        QCOMPARE(help.programPath(), QString("assistant"));
        QCOMPARE(help.sourceCommand("index.htm"),
                 QByteArray("SetSource qthelp://Zyn.NZynCfg.help/doc/index.htm\n"));
    }

    void aViewerThatCannotStartIsReportedAndTriedAgain()
    {
        CTempAppFolder temp;
        CRecordingMessageSink sink;
        const QString missing = temp.filePath("no-viewer");
        HelpAssistant help(temp.path(), missing);
        help.showDocumentation("index.htm");
        help.showDocumentation("index.htm");
        // Compared without waiting, so each failed start has to be reported before
        // showDocumentation returns. Two calls give two messages: the first failure does not stop
        // the second attempt.
        QCOMPARE(sink.messages().size(), 2);
        QCOMPARE(sink.messages().at(0).icon, CMessageSink::Critical);
        QCOMPARE(sink.messages().at(0).title, QString("NZynCfg配置管理工具"));
        QCOMPARE(sink.messages().at(0).text, "无法打开 Qt Assistant (" + missing + ")");
    }

    void theBuiltCollectionHoldsTheHelpPages()
    {
        const QString collection = QStringLiteral(ZYN_APP_DIR) + "/help/ZynOrvxCfghelp.qhc";
        if (!QFile::exists(collection))
            QSKIP("the help collection was not built (no qhelpgenerator)");
        QVERIFY(QFile::exists(QStringLiteral(ZYN_APP_DIR) + "/help/NZynCfg.qch"));
    }
};

QTEST_MAIN(tst_CfgHelpAssistant)
#include "tst_cfghelpassistant.moc"
