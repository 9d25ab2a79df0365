#include "CProgramRun.h"
#include "CTempAppFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtTest>

// Starts each program as an operator does and reads what it prints: in
// normal use that is warnings and errors, never traces.
namespace {

// Every line of the default output starts with its kind.
const char *const kPattern = "%{type}|%{category}|%{message}";

// The client's layout: a zone with no picture, as most sites have some.
const QByteArray kClientLayout =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n"
    "<project name=\"Site\" width=\"1024\" height=\"768\" backpic=\"\" backcolor=\"255\" bIsDisplaybyUser=\"0\">\n"
    "<zone name=\"A\" type=\"3\" backcolor=\"0\" description=\"\" picpath=\"\" height=\"768\" left=\"10\" top=\"10\" "
    "width=\"1024\" username=\"\"/>\n"
    "<zone name=\"B\" type=\"3\" backcolor=\"0\" description=\"\" picpath=\"\" height=\"768\" left=\"40\" top=\"10\" "
    "width=\"1024\" username=\"\"/>\n"
    "</project>\n</Root>\n";

// What shows that a program has done the work of its start: the designer
// has loaded the project it found (and made its missing layout file).
bool startDone(const CTempAppFolder &folder, const QString &program)
{
    if (program == QLatin1String("ZynFireClient"))
        return QDir(folder.filePath("BackData")).exists() && QDir(folder.filePath("sound")).exists();
    if (program == QLatin1String("TavoMap"))
        return QFileInfo::exists(folder.filePath("Project/Server/config.xml"));
    static const QHash<QString, QByteArray> locks{{"ZynServer", "1"}, {"NZynCfg", "2"}};
    return folder.readFile("crt.lock") == locks.value(program);
}

QStringList linesOfKind(const QByteArray &output, const QString &kind)
{
    QStringList found;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (line.startsWith(kind + QLatin1Char('|')))
            found.append(line);
    }
    return found;
}

} // namespace

class tst_ProgramOutput : public QObject
{
    Q_OBJECT

private:
    // Starts the program in a fresh application folder, lets it finish its
    // start and a moment of work, and returns what it printed.
    static QByteArray outputOfStart(const QString &program, const QString &loggingRules)
    {
        CTempAppFolder folder;
        return outputOfStart(folder, program, loggingRules);
    }

    static QByteArray outputOfStart(CTempAppFolder &folder, const QString &program, const QString &loggingRules)
    {
        if (!folder.isValid() || !folder.copyFromStaged(program))
            return "copy failed";
        folder.makeFolder("log");
        folder.makeFolder("Log");
        folder.writeFile("Project/Client/config.xml", kClientLayout);
        folder.writeFile("Project/Server/Site.prj", "Site,NZynOrvxCfg_V1.0");
        CProgramRun run(folder, program);
        run.setEnvironment(QStringLiteral("QT_MESSAGE_PATTERN"), QLatin1String(kPattern));
        run.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        if (!run.start())
            return "start failed";
        const bool started = run.waitUntil([&] { return startDone(folder, program); });
        // Work queued behind the start (the first page, the first zone) has
        // printed what it prints once the output stays the same a while.
        QByteArray output = run.output();
        QElapsedTimer quiet;
        quiet.start();
        run.waitUntil([&] {
            const QByteArray now = run.output();
            if (now.size() != output.size()) {
                output = now;
                quiet.restart();
            }
            return quiet.elapsed() > 1000;
        }, 8000);
        run.stop();
        return started ? run.output() : "start not finished: " + run.output();
    }

private slots:
    void normalStartPrintsNoTraces_data()
    {
        QTest::addColumn<QString>("program");
        for (const char *name : {"NZynCfg", "ZynServer", "TavoMap", "ZynFireClient"})
            QTest::newRow(name) << QString(name);
    }

    void normalStartPrintsNoTraces()
    {
        QFETCH(QString, program);
        const QByteArray output = outputOfStart(program, QString());
        QVERIFY2(!output.startsWith("copy failed") && !output.startsWith("start"), output.constData());
        QCOMPARE(linesOfKind(output, QStringLiteral("debug")), QStringList());
        // A zone without a picture has nothing to open.
        QVERIFY2(!output.contains("No file name specified"), output.constData());
    }

    // What an installer needs to diagnose a site is in the day's file, while
    // the terminal stays quiet.
    void dailyLogKeepsOperationalLines_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<QString>("startLine");
        const QDate today = QDate::currentDate();
        QTest::newRow("server") << "ZynServer" << "Log/log-" + today.toString("yyyy-MM-dd") + ".txt"
                                << "Server started";
        QTest::newRow("configuration tool") << "NZynCfg" << "log/" + today.toString("yyyy.MM.dd") + ".log"
                                            << "Configuration tool started";
    }

    void dailyLogKeepsOperationalLines()
    {
        QFETCH(QString, program);
        QFETCH(QString, logFile);
        QFETCH(QString, startLine);
        CTempAppFolder folder;
        const QByteArray output = outputOfStart(folder, program, QString());
        QVERIFY2(!output.startsWith("copy failed") && !output.startsWith("start"), output.constData());
        QVERIFY2(!output.contains(startLine.toUtf8()), output.constData());
        const QByteArray log = folder.readFile(logFile);
        QVERIFY2(log.contains(startLine.toUtf8()), log.constData());
    }

    // The traces are only switched off: an engineer's logging rules bring
    // them back.
    void loggingRulesBringTracesBack()
    {
        const QByteArray output = outputOfStart(QStringLiteral("TavoMap"), QStringLiteral("zyn.designer.debug=true"));
        const QStringList traces = linesOfKind(output, QStringLiteral("debug"));
        QVERIFY2(!traces.isEmpty(), output.constData());
        QCOMPARE(traces.filter(QStringLiteral("|zyn.designer|")), traces);
    }
};

QTEST_GUILESS_MAIN(tst_ProgramOutput)
#include "tst_programoutput.moc"
