/*
 * Checks the daily log's line text, its choice of file by date, its encoding, its byte caps and
 * its use from several threads. The tests that inspect a file write into a temporary folder under
 * a clock set by setClock(), then read the day's file back as raw bytes, so line endings and
 * encoding are checked too. The line-format tests call the static formatLine() and touch no file.
 */
#include "CDailyLog.h"
#include "CTempAppFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

class tst_DailyLog : public QObject
{
    Q_OBJECT

private:
    // The values go in by position: folder, name prefix, date pattern, suffix, a flag and the
    // codec. The server's format further down passes false for the flag, and there an info message
    // is left out. The folder is a function holding its own copy of the text, so the format may
    // outlive the argument.
    static CDailyLog::Format toolFormat(const QString &folder)
    {
        return {[folder] { return folder; }, QString(), QStringLiteral("yyyy.MM.dd"),
                QStringLiteral(".log"), true, "UTF-8"};
    }

    static QDateTime at(const QString &text)
    {
        // The texts carry no offset, so they are read as local time.
        return QDateTime::fromString(text, Qt::ISODate);
    }

private slots:
    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");

        // The day name from "ddd" can follow the machine's locale, so the expected time is
        // formatted here and not spelt out.
        const QString time = at("2026-03-04T09:05:07").toString("yyyy-MM-dd hh:mm:ss ddd");
        QTest::newRow("debug") << int(QtDebugMsg) << "opened"
                               << "Debug: File:(a.cpp) Line:(12) opened (" + time + ")";
        QTest::newRow("warning") << int(QtWarningMsg) << "w"
                                 << "Warning: File:(a.cpp) Line:(12) w (" + time + ")";
        QTest::newRow("critical") << int(QtCriticalMsg) << "c"
                                  << "Critical: File:(a.cpp) Line:(12) c (" + time + ")";
        QTest::newRow("fatal") << int(QtFatalMsg) << "f" << "Fatal: File:(a.cpp) Line:(12) f (" + time + ")";
        // With no level the line still keeps the blank that follows it, hence the leading space in
        // the expected text.
        QTest::newRow("info has empty level") << int(QtInfoMsg) << "i"
                                              << " File:(a.cpp) Line:(12) i (" + time + ")";
        // One message can therefore take up more than one line of the file; whatever counts lines
        // must use messages without breaks.
        QTest::newRow("line breaks kept") << int(QtDebugMsg) << "a\nb"
                                          << "Debug: File:(a.cpp) Line:(12) a\nb (" + time + ")";
    }

    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, line);
        // The function and the category are filled in, yet the expected lines show neither.
        const QMessageLogContext context("a.cpp", 12, "f()", "default");
        QCOMPARE(CDailyLog::formatLine(QtMsgType(type), context, message, at("2026-03-04T09:05:07")), line);
    }

    void noContextGivesEmptyNameAndZero()
    {
        const QMessageLogContext context;
        QVERIFY(CDailyLog::formatLine(QtDebugMsg, context, "m", at("2026-03-04T09:05:07"))
                    .startsWith("Debug: File:() Line:(0) m ("));
    }

    void oneFilePerDay()
    {
        CTempAppFolder folder;
        CDailyLog log(toolFormat(folder.path()));
        QDateTime now = at("2026-03-04T23:59:59");
        // The clock reads the variable by reference, so setting it later moves the same log object
        // over midnight.
        log.setClock([&now] { return now; });
        const QMessageLogContext context("x.cpp", 1, "f", "c");
        log.write(QtDebugMsg, context, "before midnight");
        now = at("2026-03-05T00:00:00");
        log.write(QtDebugMsg, context, "after midnight");

        const QByteArray first = folder.readFile("2026.03.04.log");
        const QByteArray second = folder.readFile("2026.03.05.log");
        QVERIFY(first.contains("before midnight"));
        QVERIFY(!first.contains("after midnight"));
        QVERIFY(second.contains("after midnight"));
        QVERIFY(first.endsWith(")\r\n"));
        // One message, one line end: a second would mean a stray blank line or a message in the
        // wrong file.
        QCOMPARE(first.count("\r\n"), 1);
    }

    void serverFormatSkipsInfoAndWritesGbk()
    {
        CTempAppFolder folder;
        // The folder function refers to the temporary folder, which is declared first and so
        // outlives the log.
        CDailyLog log({[&folder] { return folder.path(); }, QStringLiteral("log-"),
                       QStringLiteral("yyyy-MM-dd"), QStringLiteral(".txt"), false, "GBK"});
        log.setClock([] { return at("2026-12-13T10:00:00"); });
        const QMessageLogContext context("s.cpp", 5, "f", "c");
        log.write(QtInfoMsg, context, "not written");
        log.write(QtWarningMsg, context, "报警");
        const QByteArray content = folder.readFile("log-2026-12-13.txt");
        QVERIFY(!content.contains("not written"));
        // Compared as encoded bytes: the same two characters written as UTF-8 would not match.
        QVERIFY(content.contains(QTextCodec::codecForName("GBK")->fromUnicode("报警")));
    }

    void missingFolderLosesLineQuietly()
    {
        // The folder must not be created on the way; reaching the check also shows that write()
        // came back.
        CDailyLog log(toolFormat("/nonexistent/log"));
        log.write(QtDebugMsg, QMessageLogContext(), "lost");
        QVERIFY(!QFile::exists("/nonexistent/log"));
    }

    // A flood of messages: the day's file stops at the default cap with one
    // note, instead of growing until the disk is full.
    void floodStopsAtTheDefaultCap()
    {
        CTempAppFolder folder;
        CDailyLog log(toolFormat(folder.path()));
        log.setClock([] { return at("2026-12-13T10:00:00"); });
        const QMessageLogContext context("f.cpp", 1, "f", "c");
        // Plain ASCII, so the message is 1 MiB in the file too. The loop offers four such messages
        // more than the cap holds.
        const QString message(1024 * 1024, QLatin1Char('x'));
        const qint64 cap = CDailyLog::defaultMaxBytesPerDay;
        for (qint64 written = 0; written < cap + 4 * message.size(); written += message.size())
            log.write(QtWarningMsg, context, message);
        const QString path = folder.filePath("2026.12.13.log");
        // The 1024 bytes above the cap leave room for the closing note.
        QVERIFY(QFileInfo(path).size() <= cap + 1024);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads just the tail, where the note must stand, instead of loading the whole file.
        QVERIFY(file.seek(file.size() - 1024));
        const QByteArray tail = file.readAll();
        QVERIFY2(tail.contains("log stopped") && tail.endsWith(")\r\n"), tail.right(300).constData());
    }

    void stopsAtItsCapWithOneNote()
    {
        CTempAppFolder folder;
        CDailyLog::Format format = toolFormat(folder.path());
        // A line below takes roughly 170 bytes, so about two dozen of the hundred fit.
        format.maxBytesPerDay = 4096;
        QDateTime now = at("2026-12-13T10:00:00");
        const QMessageLogContext context("f.cpp", 1, "f", "c");
        {
            // The block ends this log before the next one takes up the same file.
            CDailyLog log(format);
            log.setClock([&now] { return now; });
            for (int i = 0; i < 100; ++i)
                log.write(QtWarningMsg, context, QStringLiteral("line %1 ").arg(i) + QString(100, 'x'));
        }
        // A later run of the program on the same day adds nothing either.
        CDailyLog later(format);
        later.setClock([&now] { return now; });
        later.write(QtWarningMsg, context, QStringLiteral("after the restart"));
        const QByteArray content = folder.readFile("2026.12.13.log");
        // The margin of 200 is more than one line: the log must fill the file until the next line
        // no longer fits, not stop early.
        QVERIFY(content.size() > 4096 - 200);
        QVERIFY(content.size() <= 4096 + 300);
        QCOMPARE(content.count("log stopped"), 1);
        // The note has to name the cap, and no other line holds that number.
        QCOMPARE(content.count("4096"), 1);
        QVERIFY(content.contains("line 0 "));
        QVERIFY(!content.contains("line 99 "));
        QVERIFY(!content.contains("after the restart"));
        const QList<QByteArray> lines = content.split('\n');
        // The content ends with a line break, so the last piece of the split is empty and the note
        // is the one before it.
        QVERIFY(lines.at(lines.size() - 2).contains("log stopped"));

        // The next day has a file of its own.
        now = at("2026-12-14T00:00:01");
        // The same object that refused a line a moment ago writes again once the date has moved
        // on.
        later.write(QtWarningMsg, context, QStringLiteral("next day"));
        QVERIFY(folder.readFile("2026.12.14.log").contains("next day"));
    }

    // Outsiders' lines of every kind fill the day together only up to their
    // share: the site's own lines after them are written all the same, and
    // the stop of the outsiders' is noted once.
    void outsidersKeepToTheirShare()
    {
        CTempAppFolder folder;
        CDailyLog::Format format = toolFormat(folder.path());
        format.maxBytesPerDay = 64 * 1024;
        CDailyLog log(format);
        log.setClock([] { return at("2026-12-13T10:00:00"); });
        // The fourth argument is the category, which sets the outsiders' context apart from the
        // site's own below. The 2000 lines come to about five times the cap.
        const QMessageLogContext outsider("f.cpp", 1, "f", "zyn.outsider");
        for (int i = 0; i < 2000; ++i)
            log.write(QtWarningMsg, outsider, QStringLiteral("stranger %1 ").arg(i) + QString(100, QLatin1Char('x')));
        const QMessageLogContext own("f.cpp", 2, "f", "zyn.ops");
        log.write(QtDebugMsg, own, QStringLiteral("controller 3 link lost"));
        const QByteArray content = folder.readFile("2026.12.13.log");
        QVERIFY2(content.contains("controller 3 link lost"), content.right(500).constData());
        QVERIFY(content.contains("stranger 0 "));
        // Half the cap is 32768 bytes; the outsiders' share, its note and the site's line together
        // must stay below that.
        QVERIFY(content.size() < format.maxBytesPerDay / 2);
        QCOMPARE(content.count("outsiders' lines stopped"), 1);
    }

    // The stop is told once where an installer looks, not only inside the
    // file that no longer grows.
    void capIsToldOnceToTheListener()
    {
        CTempAppFolder folder;
        CDailyLog::Format format = toolFormat(folder.path());
        format.maxBytesPerDay = 2048;
        CDailyLog log(format);
        log.setClock([] { return at("2026-12-13T10:00:00"); });
        QStringList notes;
        log.setCapListener([&notes](const QString &note) { notes.append(note); });
        const QMessageLogContext context("f.cpp", 1, "f", "c");
        // About a dozen lines fit into 2048 bytes, so the cap is met again by well over a hundred
        // later ones, which must add no further note.
        for (int i = 0; i < 200; ++i)
            log.write(QtWarningMsg, context, QString(100, QLatin1Char('x')));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(folder.filePath("2026.12.13.log")), qPrintable(notes.first()));
        QVERIFY(notes.first().contains("2048"));
    }

    void linesFromThreadsNeverInterleave()
    {
        CTempAppFolder folder;
        CDailyLog log(toolFormat(folder.path()));
        log.setClock([] { return at("2026-12-13T10:00:00"); });
        const int perThread = 300;
        // Both threads share the one log by reference, so they must be finished before it goes out
        // of scope.
        auto writer = [&log](const QString &tag) {
            const QMessageLogContext context("t.cpp", 1, "f", "c");
            for (int i = 0; i < perThread; ++i)
                log.write(QtDebugMsg, context, tag + QString::number(i) + QString(200, QLatin1Char('x')));
        };
        QThread *a = QThread::create(writer, QStringLiteral("A"));
        QThread *b = QThread::create(writer, QStringLiteral("B"));
        a->start();
        b->start();
        QVERIFY(a->wait(30000));
        QVERIFY(b->wait(30000));
        delete a;
        delete b;

        const QList<QByteArray> lines = folder.readFile("2026.12.13.log").split('\n');
        // 600 lines that each end in a line break split into 601 pieces, the last one empty.
        QCOMPARE(lines.size(), 2 * perThread + 1);
        // The exact run of 200 letters and the anchors make a line cut or mixed by the other
        // thread fail; the "\r" remains because the split is at "\n" alone.
        const QRegularExpression shape("^Debug: File:\\(t\\.cpp\\) Line:\\(1\\) [AB]\\d+x{200} \\(.*\\)\r$");
        for (int i = 0; i < 2 * perThread; ++i)
            QVERIFY2(shape.match(QString::fromUtf8(lines[i])).hasMatch(), lines[i].constData());
    }
};

QTEST_GUILESS_MAIN(tst_DailyLog)
#include "tst_dailylog.moc"
