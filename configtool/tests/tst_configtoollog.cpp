/*
 * Sends Qt messages through the installed handler and looks at what reaches the log folder. The
 * handler writes only if that folder exists, so one test makes it first and the other checks that
 * it stays absent. Folder and handler both outlast a test, so they are reset around each one.
 */
#include "CDailyLog.h"
#include "ConfigToolLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

// The installed handler writes into log/ of the application folder (here the
// folder of this test program), one yyyy.MM.dd.log file a day.
class tst_ConfigToolLog : public QObject
{
    Q_OBJECT

private:
    QString logFolder() const { return QCoreApplication::applicationDirPath() + "/log"; }

private slots:
    void init() { QDir(logFolder()).removeRecursively(); }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        QDir(logFolder()).removeRecursively();
    }

    void handlerWritesTodaysFile()
    {
        QVERIFY(QDir().mkpath(logFolder()));
        qInstallMessageHandler(messageOutput);
        qWarning("disk %s", "full");
        // Taken out before the file is read, so that no later message adds a line and spoils the
        // check on how the text ends.
        qInstallMessageHandler(nullptr);

        QFile file(logFolder() + QDate::currentDate().toString("/yyyy.MM.dd") + ".log");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(file.readAll());
        QVERIFY2(line.startsWith("Warning: File:("), qPrintable(line));
        QVERIFY(line.contains("tst_configtoollog.cpp) Line:("));
        QVERIFY(line.contains(" disk full ("));
        QVERIFY(line.endsWith(")\r\n"));
    }

    void missingFolderWritesNothing()
    {
        qInstallMessageHandler(messageOutput);
        qDebug("nowhere to go");
        qInstallMessageHandler(nullptr);
        QVERIFY(!QDir(logFolder()).exists());
    }
};

QTEST_GUILESS_MAIN(tst_ConfigToolLog)
#include "tst_configtoollog.moc"
