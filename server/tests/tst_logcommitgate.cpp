#include "CLogCommitGate.h"
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CSysLog.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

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
        QSqlQuery(CServerContext::instance().database).exec("PRAGMA busy_timeout = 0");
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
            // The gate's commit runs on the next pass of the event loop, and
            // fails (the warnings above must come).
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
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
