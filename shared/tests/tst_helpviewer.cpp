/*
 * Runs CHelpViewer against a shell script standing in a temporary folder under the name assistant,
 * then against a path where no program exists. The script leaves its arguments and its input in
 * two files beside itself, and the first test compares both with the exact text expected. The
 * second test catches the failure notice through a CMessageSink handler, so no window is needed.
 */
#include "CHelpViewer.h"
#include "CMessageSink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the viewer: one line per start with its arguments, and the
// input it receives.
bool writeFakeViewer(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Both files are appended to, so a second start would show as a second line. With exec, cat
    // takes over the started process and reads its input until that closes.
    file.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/starts\"\nexec cat >> \"$(dirname \"$0\")/received\"\n");
    file.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that is not there yet reads as empty, which lets the caller poll for it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHelpViewer : public QObject
{
    Q_OBJECT
private slots:
    void pagesGoToOneViewer();
    void missingViewerIsReported();
};

void TestHelpViewer::pagesGoToOneViewer()
{
    QTemporaryDir folder;
    QVERIFY(writeFakeViewer(folder.filePath("assistant")));
    {
        CHelpViewer help(folder.path(), "help/Tool.qhc", "qthelp://Zyn.Tool.help/doc/", "Tool");
        QCOMPARE(help.programPath(), folder.filePath("assistant"));
        QVERIFY(help.showDocumentation("index.html"));
        QVERIFY(help.showDocumentation("page two.html"));
        // The script writes from another process, so its output may come after showDocumentation()
        // has returned. The space in the page name is expected unescaped.
        QTRY_COMPARE(readFile(folder.filePath("received")),
                     QByteArray("SetSource qthelp://Zyn.Tool.help/doc/index.html\n"
                                "SetSource qthelp://Zyn.Tool.help/doc/page two.html\n"));
    }
    // One start for both pages, with the collection of the application folder.
    QCOMPARE(readFile(folder.filePath("starts")),
             "-collectionFile " + folder.filePath("help/Tool.qhc").toUtf8() + " -enableRemoteControl\n");
}

void TestHelpViewer::missingViewerIsReported()
{
    QTemporaryDir folder;
    QList<CMessageSink::Message> shown;
    CMessageSink::setHandler([&shown](const CMessageSink::Message &message) {
        shown.append(message);
        return 0;
    });
    CHelpViewer help(folder.path(), "help/Tool.qhc", "qthelp://Zyn.Tool.help/doc/", "Tool title",
                     folder.filePath("no-viewer"));
    QVERIFY(!help.showDocumentation("index.html"));
    CMessageSink::resetHandler();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).icon, CMessageSink::Critical);
    QCOMPARE(shown.at(0).title, QStringLiteral("Tool title"));
    QCOMPARE(shown.at(0).text, "无法打开 Qt Assistant (" + folder.filePath("no-viewer") + ")");
}

QTEST_GUILESS_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
