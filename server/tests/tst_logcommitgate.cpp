#include "CLogCommitGate.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CSysLog.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <atomic>

// The controllers' acknowledgements wait in the gate for the system log's
// commit: what an action sees when it runs is what a crash would leave.
class tst_LogCommitGate : public QObject
{
    Q_OBJECT

private:
    // Runs the gate's action and notes the syslog rows on disk at that moment.
    struct Acknowledgements
    {
        explicit Acknowledgements(const CServerFixture &fixture) : m_fixture(fixture) {}

        void expect(QObject *receiver, const QString &name)
        {
            CLogCommitGate::instance().afterCommit(receiver, [this, name] {
                sent << name;
                rowsOnDisk << int(m_fixture.syslogRows().size());
            });
        }

        QStringList sent;
        QList<int> rowsOnDisk;

    private:
        const CServerFixture &m_fixture;
    };

private slots:
    void acknowledgementsLeaveAfterOneCommitInOrder()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        QObject link;
        Acknowledgements acks(fixture);
        for (const char *code : {"a", "b", "c"}) {
            QVERIFY(log.writeEvent(CServerFixture::event(1, 1, code)));
            acks.expect(&link, QLatin1String(code));
        }
        QVERIFY(acks.sent.isEmpty());
        QCOMPARE(CLogCommitGate::instance().waitingCount(), 3);
        QTRY_COMPARE(acks.sent, (QStringList{"a", "b", "c"}));
        // One commit took all three rows before the first acknowledgement left.
        QCOMPARE(acks.rowsOnDisk, (QList<int>{3, 3, 3}));
        QCOMPARE(log.pendingCount(), 0);
    }

    // Messages that keep coming share their commits: each commit waits for
    // the disk, and so does the event loop, so a storm that asked for one
    // at every pass of the loop would spend its time waiting.  Every
    // acknowledgement still leaves after its own row is on disk.
    void acknowledgementsOfAStreamShareFewCommits()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        QObject link;
        Acknowledgements acks(fixture);
        const int count = 40;
        int fed = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer feeder;
        feeder.setInterval(5);
        connect(&feeder, &QTimer::timeout, this, [&] {
            log.writeEvent(CServerFixture::event(1, 1, QString::number(fed)));
            acks.expect(&link, QString::number(fed));
            if (++fed == count)
                feeder.stop();
        });
        feeder.start();
        QTRY_COMPARE_WITH_TIMEOUT(acks.sent.size(), count, 20000);
        const qint64 tookMs = clock.elapsed();
        for (int i = 0; i < count; ++i)
            QVERIFY2(acks.rowsOnDisk.at(i) > i, qPrintable(QStringLiteral("acknowledgement %1 left with %2 rows on disk")
                                                                .arg(i).arg(acks.rowsOnDisk.at(i))));
        const int commits = int(QSet<int>(acks.rowsOnDisk.cbegin(), acks.rowsOnDisk.cend()).size());
        const int most = int(tookMs / CSysLog::kCommitGapMs) + 2;
        QVERIFY2(commits <= most, qPrintable(QStringLiteral("%1 commits for %2 acknowledgements over %3 ms, at most %4")
                                                 .arg(commits).arg(count).arg(tookMs).arg(most)));
    }

    // A heartbeat leaves no row, only its link's count: its acknowledgement
    // still waits for a commit, made for the count alone.  Were it to leave
    // first, a crash would bring the server back at an older count than the
    // controller's, and the controller's next messages would look old.
    void countAloneIsCommittedBeforeItsAcknowledgement()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        CLinkCounts::Kept kept;
        kept.place = 300;
        log.noteCount(5, kept);
        QObject link;
        QList<qint64> placesOnDisk;
        CLogCommitGate::instance().afterCommit(&link, [&] {
            QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "countsReader");
            reader.setDatabaseName(fixture.appFolder().filePath("ZynServerSet.db"));
            placesOnDisk << (reader.open() ? CLinkCounts::read(reader).value(5).place : -1);
        });
        QVERIFY(placesOnDisk.isEmpty());
        QTRY_COMPARE(placesOnDisk, QList<qint64>{300});
        QCOMPARE(fixture.syslogRows().size(), 0);
        QSqlDatabase::removeDatabase("countsReader");
    }

    void nothingUncommittedMeansNoWait()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        QObject link;
        Acknowledgements acks(fixture);
        acks.expect(&link, "at once");
        QCOMPARE(acks.sent, QStringList{"at once"});
    }

    // A log that can never commit holds nothing back: the controller would
    // only send its message again and again.
    void logWithoutDatabaseHoldsNothingBack()
    {
        CServerFixture fixture(false);
        CSysLog log(fixture.folder());
        QVERIFY(!log.canCommit());
        QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "a")));
        QObject link;
        Acknowledgements acks(fixture);
        acks.expect(&link, "at once");
        QCOMPARE(acks.sent, QStringList{"at once"});
    }

    // A commit the database refuses for a while keeps the acknowledgement
    // back until a later commit takes the row.
    void failedCommitHoldsTheAcknowledgement()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        log.setBusyTimeoutMs(0);
        std::atomic<bool> commitTried{false};
        log.setBeforeCommit([&] { commitTried = true; });
        QObject link;
        Acknowledgements acks(fixture);
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
            reader.setDatabaseName(fixture.appFolder().filePath("ZynServerSet.db"));
            QVERIFY(reader.open());
            QSqlQuery read(reader);
            QVERIFY(read.exec("Begin"));
            QVERIFY(read.exec("Select count(*) From syslog"));
            QVERIFY(read.next());

            QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "a")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rolled back, commit failed"));
            acks.expect(&link, "a");
            // The gate's commit runs on the log's writer thread, and fails
            // (the warnings above must come).
            QTRY_VERIFY(commitTried && !log.commitInFlight());
            QVERIFY(acks.sent.isEmpty());
            QCOMPARE(log.pendingCount(), 1);

            read.finish();
            QVERIFY(read.exec("Commit"));
            reader.close();
        }
        QSqlDatabase::removeDatabase("reader");
        QTRY_COMPARE(acks.sent, QStringList{"a"});
        QCOMPARE(acks.rowsOnDisk, QList<int>{1});
    }

    // A log that refuses its commits for good holds the acknowledgements no
    // longer than the hold time: then they leave, the row stays to be
    // written, and the gate says the events are not stored until they are.
    void refusedCommitsHoldAcknowledgementsForABoundedTime()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        log.setBusyTimeoutMs(0);
        CLogCommitGate &gate = CLogCommitGate::instance();
        gate.setMaxHoldMs(200);
        QSignalSpy storing(&gate, &CLogCommitGate::storingChanged);
        QObject link;
        Acknowledgements acks(fixture);
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
            reader.setDatabaseName(fixture.appFolder().filePath("ZynServerSet.db"));
            QVERIFY(reader.open());
            QSqlQuery read(reader);
            // Another program holds the write lock.
            QVERIFY(read.exec("Begin Immediate"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("events are not being stored"));
            QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "a")));
            acks.expect(&link, "a");
            QTRY_COMPARE_WITH_TIMEOUT(acks.sent, QStringList{"a"}, 5000);
            QVERIFY(!gate.isStoring());
            QCOMPARE(storing.count(), 1);
            QCOMPARE(storing.first().first().toBool(), false);
            QCOMPARE(log.pendingCount(), 1);
            // Meanwhile nothing waits for the refusing log.
            acks.expect(&link, "b");
            QCOMPARE(acks.sent, (QStringList{"a", "b"}));
            read.finish();
            QVERIFY(read.exec("Commit"));
            reader.close();
        }
        QSqlDatabase::removeDatabase("reader");
        QTRY_VERIFY_WITH_TIMEOUT(gate.isStoring(), 5000);
        QCOMPARE(storing.count(), 2);
        QCOMPARE(log.pendingCount(), 0);
        QCOMPARE(fixture.syslogRows().size(), 1);
        gate.setMaxHoldMs(CLogCommitGate::kDefaultMaxHoldMs);
    }

    void goneReceiverDropsItsAcknowledgement()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        QObject stays;
        Acknowledgements acks(fixture);
        {
            QObject gone;
            QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "a")));
            acks.expect(&gone, "gone");
        }
        acks.expect(&stays, "stays");
        QTRY_COMPARE(acks.sent, QStringList{"stays"});
    }
};

QTEST_GUILESS_MAIN(tst_LogCommitGate)
#include "tst_logcommitgate.moc"
