#include "CLinkCounts.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Where each link's count stands and the heartbeats within its window, kept
// in the server's database: a database of an earlier version keeps its
// rows and gains the heartbeats' column.
class TestLinkCounts : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("counts"));
        m_database.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(m_database.open());
    }

    void cleanup()
    {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("counts"));
    }

    void tableOfAnEarlierVersionGainsTheHeartbeats()
    {
        QSqlQuery query(m_database);
        QVERIFY(query.exec(QStringLiteral("Create Table linkcount (com Integer Primary Key, place Integer)")));
        QVERIFY(query.exec(QStringLiteral("Insert Into linkcount (com, place) Values (4, 66000)")));
        CLinkCounts counts;
        QVERIFY(counts.open(m_database));
        QVERIFY(m_database.record(QStringLiteral("linkcount")).contains(QStringLiteral("beats")));
        QCOMPARE(CLinkCounts::read(m_database).value(4).place, qint64(66000));
        QVERIFY(CLinkCounts::read(m_database).value(4).beats.isEmpty());
        // Opened again, nothing changes.
        QVERIFY(CLinkCounts().open(m_database));
    }

    void heartbeatsComeBackAsTheyWereWritten()
    {
        CLinkCounts counts;
        QVERIFY(counts.open(m_database));
        const CLinkCounts::Beats beats{{66001, QStringLiteral("1|0|0|0|0|0|||1|0")}, {66003, QStringLiteral("1|x")}};
        counts.note(4, 66010, beats);
        counts.note(5, 70000);
        QVERIFY(m_database.transaction());
        QVERIFY(counts.write(m_database));
        QVERIFY(m_database.commit());
        counts.settled();
        QCOMPARE(CLinkCounts::read(m_database).value(4).place, qint64(66010));
        QCOMPARE(CLinkCounts::read(m_database).value(4).beats, beats);
        QVERIFY(CLinkCounts::read(m_database).value(5).beats.isEmpty());
        // The next place of the link replaces its heartbeats.
        counts.note(4, 66020, {beats.last()});
        QVERIFY(counts.write(m_database));
        QCOMPARE(CLinkCounts::read(m_database).value(4).beats, CLinkCounts::Beats{beats.last()});
    }

    void columnNotOfTheServersWritingHoldsNoHeartbeat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("not JSON") << QStringLiteral("66001|beat");
        QTest::newRow("an object") << QStringLiteral("{\"66001\":\"beat\"}");
        QTest::newRow("a place that is text") << QStringLiteral("[[\"66001\",\"beat\"]]");
        QTest::newRow("a place of 0") << QStringLiteral("[[0,\"beat\"]]");
        QTest::newRow("three fields") << QStringLiteral("[[66001,\"beat\",1]]");
    }

    void columnNotOfTheServersWritingHoldsNoHeartbeat()
    {
        QFETCH(QString, text);
        QVERIFY(CLinkCounts().open(m_database));
        QSqlQuery insert(m_database);
        QVERIFY(insert.prepare(QStringLiteral("Insert Into linkcount (com, place, beats) Values (4, 66010, ?)")));
        insert.addBindValue(text);
        QVERIFY(insert.exec());
        QCOMPARE(CLinkCounts::read(m_database).value(4).place, qint64(66010));
        QVERIFY(CLinkCounts::read(m_database).value(4).beats.isEmpty());
    }

private:
    QSqlDatabase m_database;
};

QTEST_GUILESS_MAIN(TestLinkCounts)
#include "tst_linkcounts.moc"
