/*
 * Checks on a real SQLite file that a group of statements is kept whole or not at all. init()
 * opens a new database under the connection name "guard" before each test, and cleanup() removes
 * it again, so the tests fetch it by that name. A guard that ends its life without a commit rolls
 * back, which is why guards sit in inner blocks and the rows are counted after them.
 */
#include "CTransactionGuard.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestTransactionGuard : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row too, so each starts with an empty table. The folder lasts for the
    // whole run; only the file in it is new.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "guard");
        database.setDatabaseName(m_dir.filePath("guard.db"));
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec("CREATE TABLE t (v INTEGER NOT NULL)"));
    }
    void cleanup()
    {
        // The handle is a temporary that is gone after this statement. One still alive would make
        // removeDatabase() warn that the connection is in use.
        QSqlDatabase::database("guard").close();
        QSqlDatabase::removeDatabase("guard");
        // A file left behind would make the next CREATE TABLE fail.
        QFile::remove(m_dir.filePath("guard.db"));
    }

    void outcomeDecidesWhatStays_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("spoil");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<int>("rows");
        const QStringList two{"INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)"};
        QTest::newRow("committed") << two << false << true << true << 2;
        QTest::newRow("never committed") << two << false << false << false << 0;
        QTest::newRow("spoiled by a reason") << two << true << true << false << 0;
        // NULL breaks the NOT NULL rule in the second statement, and the good first row has to go
        // with it.
        QTest::newRow("a failing statement")
            << QStringList{"INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (NULL)"} << false
            << true << false << 0;
    }
    void outcomeDecidesWhatStays()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, spoil);
        QFETCH(bool, commit);
        QFETCH(bool, committed);
        QFETCH(int, rows);
        {
            CTransactionGuard guard(QSqlDatabase::database("guard"), "test");
            QVERIFY(guard.isActive());
            // The results of exec() are not looked at: the guard has to remember a failure until
            // commit().
            for (const QString &statement : statements)
                guard.exec(statement);
            if (spoil)
                guard.fail("checked outside SQL");
            if (commit)
                QCOMPARE(guard.commit(), committed);
        }
        QCOMPARE(rowCount(), rows);
    }

    // The inner guard ends without a commit, so row 2 goes, while row 1 stays for the outer
    // commit: one row is left.
    void innerGroupRollsBackAloneInsideAnOuterOne()
    {
        QSqlDatabase database = QSqlDatabase::database("guard");
        CTransactionGuard outer(database, "outer");
        QVERIFY(outer.exec("INSERT INTO t VALUES (1)"));
        {
            CTransactionGuard inner(database, "inner");
            QVERIFY(inner.exec("INSERT INTO t VALUES (2)"));
        }
        QVERIFY(outer.commit());
        QCOMPARE(rowCount(), 1);
    }

    // A commit refused for another connection's lock ends the transaction
    // all the same: the next group's commit is a real one, which a second
    // connection (another program, the server after a restart) sees.
    void refusedCommitLeavesNoTransactionOpen()
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
        reader.setDatabaseName(m_dir.filePath("guard.db"));
        QVERIFY(reader.open());
        {
            QSqlQuery read(reader);
            QVERIFY(read.exec("BEGIN"));
            // A plain BEGIN takes no lock in SQLite. It is this SELECT that takes the shared lock,
            // and the open transaction keeps it, so the writer cannot commit.
            QVERIFY(read.exec("SELECT COUNT(*) FROM t"));
            QVERIFY(read.next());
            // Without a timeout the commit fails at once. Waiting could not help, as the reader
            // lets go only later in this same thread.
            QSqlQuery(QSqlDatabase::database("guard")).exec("PRAGMA busy_timeout = 0");
            // Both warnings are also required: QtTest fails a test when an announced message does
            // not come.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed:.*locked"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rolled back, commit failed"));
            CTransactionGuard refused(QSqlDatabase::database("guard"), "refused");
            QVERIFY(refused.exec("INSERT INTO t VALUES (1)"));
            QVERIFY(!refused.commit());
            // Ending the SELECT and then the transaction frees the shared lock; otherwise the
            // later commit would be refused as well.
            read.finish();
            QVERIFY(read.exec("COMMIT"));
        }
        {
            CTransactionGuard later(QSqlDatabase::database("guard"), "later");
            QVERIFY(later.exec("INSERT INTO t VALUES (2)"));
            QVERIFY(later.commit());
        }
        {
            QSqlQuery count(reader);
            // The second connection sees committed rows only: 2 must be there, and 1 must have
            // gone with the refused commit.
            QVERIFY(count.exec("SELECT v FROM t"));
            QVERIFY(count.next());
            QCOMPARE(count.value(0).toInt(), 2);
            QVERIFY(!count.next());
        }
        reader.close();
        // Drops the last handle, so that removeDatabase() finds the connection unused.
        reader = QSqlDatabase();
        QSqlDatabase::removeDatabase("reader");
    }

    void closedDatabaseIsNeverActive()
    {
        QSqlDatabase database = QSqlDatabase::database("guard");
        database.close();
        CTransactionGuard guard(database, "closed");
        QVERIFY(!guard.isActive());
        QVERIFY(!guard.exec("INSERT INTO t VALUES (1)"));
        QVERIFY(!guard.commit());
    }

private:
    // Gives -1 when the query fails, so a failure cannot pass for an empty table.
    int rowCount()
    {
        QSqlQuery query(QSqlDatabase::database("guard"));
        return query.exec("SELECT COUNT(*) FROM t") && query.next() ? query.value(0).toInt() : -1;
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestTransactionGuard)
#include "tst_transactionguard.moc"
