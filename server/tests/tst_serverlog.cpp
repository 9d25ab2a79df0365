/*
 * Checks the server's message handler against a temporary working folder: a critical message must
 * land in the day's file as one UTF-8 line, while an informational one must not. Each test moves
 * the process into its own folder, and cleanup() takes the process back and removes the handler
 * even when a check ended the test early.
 */
#include "CTempAppFolder.h"
#include "ServerLog.h"

#include <QDir>
#include <QTextCodec>
#include <QtTest>

// The server logs into Log/ of its working folder, log-yyyy-MM-dd.txt, in
// UTF-8 like every other text file of the machine.
class tst_ServerLog : public QObject
{
    Q_OBJECT

private:
    QString m_oldFolder;

private slots:
    void init() { m_oldFolder = QDir::currentPath(); }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        QDir::setCurrent(m_oldFolder);
    }

    void writesIntoLogOfWorkingFolder()
    {
        CTempAppFolder folder;
        QVERIFY(folder.makeFolder("Log"));
        QVERIFY(QDir::setCurrent(folder.path()));
        QVERIFY(serverLogFolderExists());

        qInstallMessageHandler(messageHandler);
        qCritical("控制器 %d 离线", 3);
        qInfo("informational lines are not written");
        qInstallMessageHandler(nullptr);

        const QByteArray content =
            folder.readFile("Log/log-" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt");
        QTextCodec::ConverterState state;
        const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(content.constData(), content.size(), &state);
        // Bytes in a local code page would be counted as invalid characters here. The text checks
        // below then compare properly decoded Chinese.
        QCOMPARE(state.invalidChars, 0);
        QVERIFY2(text.startsWith("Critical: File:("), qPrintable(text));
        QVERIFY(text.contains(" 控制器 3 离线 ("));
        QVERIFY(!text.contains("informational"));
        // One line ending for two messages: the informational one left not even an empty line.
        QCOMPARE(content.count("\r\n"), 1);
    }

    void noLogFolderNoHandler()
    {
        CTempAppFolder folder;
        QVERIFY(QDir::setCurrent(folder.path()));
        QVERIFY(!serverLogFolderExists());
    }
};

QTEST_GUILESS_MAIN(tst_ServerLog)
#include "tst_serverlog.moc"
