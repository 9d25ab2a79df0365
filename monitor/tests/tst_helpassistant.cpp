/*
 * Runs the help launcher against a shell script in place of the real viewer, checking the
 * arguments, the page request on its input and the script's end once the launcher is destroyed. A
 * second case names a program that does not exist and expects one message to the operator.
 */
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "HelpAssistant.h"

#include <QFile>
#include <QtTest>

class tst_HelpAssistant : public QObject
{
    Q_OBJECT

private slots:
    void pagesGoToTheViewerInput()
    {
        CTempAppFolder folder;
        // Stands in for the viewer: records its arguments and its input.
        QVERIFY(folder.writeFile("assistant", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args\"\n"
                                              "echo $$ > \"$(dirname \"$0\")/pid\"\n"
                                              "cat > \"$(dirname \"$0\")/received\"\n"
                                              "sleep 30\n"));
        QFile::setPermissions(folder.filePath("assistant"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            // The block ends this object's life before the folder's, so the script's files can
            // still be read afterwards.
            HelpAssistant help(folder.path());
            QCOMPARE(help.programPath(), folder.filePath("assistant"));
            QVERIFY(help.showDocumentation("index.html"));
            // The script writes args and pid before cat starts, so once this line has arrived both
            // are complete.
            QTRY_COMPARE(folder.readFile("received"),
                         QByteArray("SetSource qthelp://Zyn.ZynFireClient.help/doc/index.html\n"));
        }
        // The viewer ends with the client.
        const QByteArray pid = folder.readFile("pid").trimmed();
        QVERIFY(!pid.isEmpty());
        // The script sleeps after its input closes, so end of input alone would not remove its
        // process entry within the default five-second wait.
        QTRY_VERIFY(!QFile::exists("/proc/" + QString::fromLatin1(pid)));
        QCOMPARE(folder.readFile("args").trimmed(),
                 "-collectionFile " + folder.filePath("help/ZynFireClienthelp.qhc").toUtf8() + " -enableRemoteControl");
    }

    void missingViewerIsReported()
    {
        CTempAppFolder folder;
        CRecordingMessageSink sink;
        HelpAssistant help(folder.path(), folder.filePath("no-viewer"));
        QVERIFY(!help.showDocumentation("index.html"));
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(sink.messages().at(0).title, QStringLiteral("ZynFireClient"));
        QCOMPARE(sink.messages().at(0).text, "无法打开 Qt Assistant (" + folder.filePath("no-viewer") + ")");
        QCOMPARE(sink.messages().at(0).buttons, QStringList{QStringLiteral("确定")});
    }
};

QTEST_MAIN(tst_HelpAssistant)
#include "tst_helpassistant.moc"
