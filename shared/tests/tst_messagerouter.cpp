/*
 * Checks where CMessageRouter sends Qt's log messages. One test asks goesToTerminal() about pairs
 * of type and category. The other installs the router with a CDailyLog in a temporary folder, logs
 * through the usual macros and reads the file back. Message handler and filter rules belong to the
 * whole process, so that test sets both and puts them back before it compares.
 */
#include "CDailyLog.h"
#include "CMessageRouter.h"
#include "CMyApplication.h"
#include "COperationLog.h"
#include "CTempAppFolder.h"

#include <QLoggingCategory>
#include <QtTest>

Q_LOGGING_CATEGORY(lcTrace, "zyn.sometrace")

// Operational lines go to the daily log and never to the terminal; warnings
// go to both.
class tst_MessageRouter : public QObject
{
    Q_OBJECT

private slots:
    void terminalGetsWarningsAndTracesOnly_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<bool>("toTerminal");
        QTest::newRow("operational line") << int(QtDebugMsg) << QByteArray("zyn.ops") << false;
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray("default") << false;
        // This row and the first are both debug messages; the category alone makes the difference.
        QTest::newRow("switched-on trace") << int(QtDebugMsg) << QByteArray("zyn.sometrace") << true;
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("default") << true;
        QTest::newRow("operational warning") << int(QtWarningMsg) << QByteArray("zyn.ops") << true;
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("default") << true;
    }

    void terminalGetsWarningsAndTracesOnly()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(bool, toTerminal);
        // The context keeps only the pointer to the category, so the byte array has to outlive it.
        const QMessageLogContext context("f.cpp", 1, "f", category.constData());
        QCOMPARE(CMessageRouter::goesToTerminal(QtMsgType(type), context), toTerminal);
    }

    // The programs' rules switch their traces off and keep the operational
    // lines on, so the daily log has them in a normal run.
    void operationalLinesReachTheDailyLog()
    {
        QLoggingCategory::setFilterRules(CMyApplication::logRules());
        CTempAppFolder folder;
        CDailyLog log({[&folder] { return folder.path(); }, QString(), QStringLiteral("yyyy.MM.dd"),
                       QStringLiteral(".log"), false, "UTF-8"});
        // The fixed clock settles the name of the log file that is read back below.
        log.setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(10, 0)); });
        CMessageRouter::install(&log);
        qCDebug(lcOperation, "controller 3 linked");
        qCDebug(lcTrace, "a trace nobody asked for");
        qWarning("a warning");
        // The router lets go of the log before the log is destroyed at the end of the function.
        // The next two lines bring back Qt's own handler and clear the rules.
        CMessageRouter::install(nullptr);
        qInstallMessageHandler(nullptr);
        QLoggingCategory::setFilterRules(QString());
        const QByteArray content = folder.readFile("2026.12.13.log");
        QVERIFY2(content.contains("controller 3 linked"), content.constData());
        QVERIFY(content.contains("a warning"));
        QVERIFY(!content.contains("a trace nobody asked for"));
    }
};

QTEST_GUILESS_MAIN(tst_MessageRouter)
#include "tst_messagerouter.moc"
