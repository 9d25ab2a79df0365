/*
 * Checks that what CLinkCounts is told about a link survives the trip through the linkcount table,
 * and how it reads rows it cannot fully use. A CLinkCounts is opened on the database, takes a
 * link's state through note and stores it with write; the tests then call the static read, so what
 * they compare comes from the table. Other tests skip note and insert rows by hand, to stand for
 * older tables or for damaged columns. The SQLite database is in memory and made anew for each
 * test, so no test sees another's rows.
 */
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
        // The connection has a name of its own, so the default connection stays untouched;
        // cleanup() removes it by that same name.
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("counts"));
        m_database.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(m_database.open());
    }

    void cleanup()
    {
        m_database.close();
        // The member must let go of the connection before removeDatabase, or Qt warns that it is
        // still in use.
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("counts"));
    }

    void tableOfAnEarlierVersionGainsTheHeartbeats()
    {
        QSqlQuery query(m_database);
        QVERIFY(query.exec(QStringLiteral("Create Table linkcount (com Integer Primary Key, place Integer)")));
        // 66000 is beyond 16 bits: a place cut to that width would come back as 66000 - 65536 =
        // 464 and fail the comparison below.
        QVERIFY(query.exec(QStringLiteral("Insert Into linkcount (com, place) Values (4, 66000)")));
        CLinkCounts counts;
        QVERIFY(counts.open(m_database));
        for (const QString &column : {QStringLiteral("beats"), QStringLiteral("doubts"), QStringLiteral("held"),
                                      QStringLiteral("oldcount")})
            QVERIFY2(m_database.record(QStringLiteral("linkcount")).contains(column), qPrintable(column));
        // For a link without a row, value() would give a default Kept, so the place compared next
        // also shows that the old row was found.
        const CLinkCounts::Kept kept = CLinkCounts::read(m_database).value(4);
        QCOMPARE(kept.place, qint64(66000));
        QVERIFY(kept.beats.isEmpty());
        QVERIFY(kept.doubts.isEmpty());
        // Nothing says what was kept as history: the rows alone do.
        QVERIFY(!kept.heldKnown);
        // Opened again, nothing changes.
        QVERIFY(CLinkCounts().open(m_database));
    }

    void whatIsKeptComesBackAsItWasWritten()
    {
        CLinkCounts counts;
        QVERIFY(counts.open(m_database));
        const CLinkCounts::Beats beats{{66001, QStringLiteral("1|0|0|0|0|0|||1|0")}, {66003, QStringLiteral("1|x")}};
        // The four doubts cover the forms to be kept: with and without an end place and a list
        // behind it, with an empty second text, and with settled true or false. They run from the
        // highest place down, and that order must come back too.
        const CLinkCounts::Doubts doubts{
            {66012, QStringLiteral("2|1|4|5"), QStringLiteral("1.1|1.4|1"), 65500, false, 0, 66004, {2, 3}},
            {66011, QStringLiteral("7|1|2|5"), QString(), 0, false, 0},
            {66009, QStringLiteral("2|1|3|5"), QStringLiteral("1.1|1.3|1"), 65497, true, 65497},
            {66008, QStringLiteral("2|1|2|5"), QStringLiteral("1.1|1.2|1"), 65496, true, 0}};
        // Two entries share the place 66002 with different texts, so keeping these by place alone
        // would lose one of them.
        const CLinkCounts::Beats held{{66002, QStringLiteral("2|1|4|5")}, {66002, QStringLiteral("9|1|4|5")},
                                      {65990, QStringLiteral("11|0")}};
        counts.note(4, {66010, beats, doubts, held, true});
        counts.note(5, {70000, {}, {}, {}, true});
        CLinkCounts::Kept restarted{70600, {}, {}, {}, true};
        restarted.countFrom = 70598;
        restarted.before = {{70080, QStringLiteral("2|1|4|5")}, {70081, QStringLiteral("11|0")},
                            {70090, QStringLiteral("1|0")}};
        // How many messages the link numbered after each (the last one
        // restored from a table that did not count), to the count's sure place.
        restarted.numberedAfter = {241, 240, CLinkCounts::Kept::NotCounted};
        restarted.surePlace = 70599;
        counts.note(6, restarted);
        // The caller owns the transaction: write runs inside it, and settled is called only once
        // the commit has succeeded, since a failed check leaves the test before that.
        QVERIFY(m_database.transaction());
        QVERIFY(counts.write(m_database));
        QVERIFY(m_database.commit());
        counts.settled();
        const CLinkCounts::Kept kept = CLinkCounts::read(m_database).value(4);
        QCOMPARE(kept.place, qint64(66010));
        QCOMPARE(kept.beats, beats);
        QCOMPARE(kept.doubts, doubts);
        QCOMPARE(kept.held, held);
        QVERIFY(kept.heldKnown);
        // A link noted without an earlier count reads back 0 here, which is also what an unusable
        // oldcount column gives.
        QCOMPARE(kept.countFrom, qint64(0));
        // Link 6 is compared as a whole, so its first place, earlier places, their counts and its
        // sure place are meant to return together.
        QCOMPARE(CLinkCounts::read(m_database).value(6), restarted);
        const CLinkCounts::Kept other = CLinkCounts::read(m_database).value(5);
        QVERIFY(other.beats.isEmpty());
        QVERIFY(other.doubts.isEmpty());
        // Nothing kept as history is known, not unknown.
        QVERIFY(other.heldKnown);
        QVERIFY(other.held.isEmpty());
        // The next place of the link replaces what was kept with it.
        counts.note(4, {66020, {beats.last()}, {}, {}, true});
        // This write has no transaction around it. The new beats replace the old ones instead of
        // joining them: of 66001 and 66003 only 66003 is left, and the doubts are gone.
        QVERIFY(counts.write(m_database));
        QCOMPARE(CLinkCounts::read(m_database).value(4).beats, CLinkCounts::Beats{beats.last()});
        QVERIFY(CLinkCounts::read(m_database).value(4).doubts.isEmpty());
    }

    // A doubt written before the place of what ends its state was kept
    // comes back with none.
    void doubtOfAnEarlierVersionComesBack()
    {
        QVERIFY(CLinkCounts().open(m_database));
        QSqlQuery insert(m_database);
        // The six values are the place, two texts, the old place, whether it is settled, and the
        // state's place. A seventh, the end's place, is missing and must be read as 0.
        QVERIFY(insert.exec(QStringLiteral("Insert Into linkcount (com, place, doubts) Values "
                                           "(4, 66010, '[[66001,\"2|1\",\"1.1|1.4|1\",65500,false,0]]')")));
        const CLinkCounts::Doubts expected{{66001, QStringLiteral("2|1"), QStringLiteral("1.1|1.4|1"), 65500, false, 0, 0}};
        QCOMPARE(CLinkCounts::read(m_database).value(4).doubts, expected);
    }

    // What is kept must be the server's own writing: anything else in a
    // column keeps nothing (and of the history, the rows alone then say
    // what was kept, as before the column existed).
    void columnNotOfTheServersWritingKeepsNothing_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        const QString beats = QStringLiteral("beats");
        const QString doubts = QStringLiteral("doubts");
        const QString held = QStringLiteral("held");
        // Three faults common to these columns, giving nine rows. An object is wrong here, while
        // oldcount further down has to be one.
        for (const QString &column : {beats, doubts, held}) {
            QTest::addRow("%s: empty", qPrintable(column)) << column << QString();
            QTest::addRow("%s: not JSON", qPrintable(column)) << column << QStringLiteral("66001|beat");
            QTest::addRow("%s: an object", qPrintable(column)) << column << QStringLiteral("{\"66001\":\"beat\"}");
        }
        // A place written as text is refused, not converted, even though "66001" would make a
        // valid number.
        QTest::newRow("beats: a place that is text") << beats << QStringLiteral("[[\"66001\",\"beat\"]]");
        QTest::newRow("beats: a place of 0") << beats << QStringLiteral("[[0,\"beat\"]]");
        QTest::newRow("beats: three fields") << beats << QStringLiteral("[[66001,\"beat\",1]]");
        // Six values are the least a doubt may have; with five the state's place is missing and
        // the column gives nothing.
        QTest::newRow("doubts: five fields") << doubts << QStringLiteral("[[66001,\"2|1\",\"1.1|1.4|1\",65500,false]]");
        QTest::newRow("doubts: a place that is text")
            << doubts << QStringLiteral("[[\"66001\",\"2|1\",\"1.1|1.4|1\",65500,false,0]]");
        QTest::newRow("doubts: a place of 0") << doubts << QStringLiteral("[[0,\"2|1\",\"1.1|1.4|1\",65500,false,0]]");
        QTest::newRow("doubts: an old place below 0")
            << doubts << QStringLiteral("[[66001,\"2|1\",\"1.1|1.4|1\",-1,false,0]]");
        // Settled must be a JSON bool: 1 is not taken for true.
        QTest::newRow("doubts: settled as a number")
            << doubts << QStringLiteral("[[66001,\"2|1\",\"1.1|1.4|1\",65500,1,0]]");
        QTest::newRow("doubts: a state's place below 0")
            << doubts << QStringLiteral("[[66001,\"2|1\",\"1.1|1.4|1\",65500,true,-5]]");
        QTest::newRow("doubts: an end that is text")
            << doubts << QStringLiteral("[[66001,\"2|1\",\"1.1|1.4|1\",65500,false,0,\"66004\"]]");
        QTest::newRow("doubts: an end below 0")
            << doubts << QStringLiteral("[[66001,\"2|1\",\"1.1|1.4|1\",65500,false,0,-1]]");
        // The eighth value here is a plain number; the doubt with the most members in the round
        // trip above has a list in that position.
        QTest::newRow("doubts: eight fields")
            << doubts << QStringLiteral("[[66001,\"2|1\",\"1.1|1.4|1\",65500,false,0,66004,1]]");
        // This column holds an object with the first place under "from" and the earlier ones under
        // "places"; without a usable "from" the places are dropped as well.
        const QString earlier = QStringLiteral("oldcount");
        QTest::newRow("oldcount: empty") << earlier << QString();
        QTest::newRow("oldcount: an array") << earlier << QStringLiteral("[[70080,\"2|1\"]]");
        QTest::newRow("oldcount: no first place") << earlier << QStringLiteral("{\"places\":[[70080,\"2|1\"]]}");
        QTest::newRow("oldcount: a first place below 0")
            << earlier << QStringLiteral("{\"from\":-1,\"places\":[[70080,\"2|1\"]]}");
        QTest::newRow("oldcount: a place that is text")
            << earlier << QStringLiteral("{\"from\":70598,\"places\":[[\"70080\",\"2|1\"]]}");
        QTest::newRow("held: places alone") << held << QStringLiteral("[66001,66002]");
        // One bad entry spoils the whole column: 66001 is well formed, yet it must not be kept, as
        // half a history would pass for a known one.
        QTest::newRow("held: one place that is text") << held << QStringLiteral("[[66001,\"2|1\"],[\"66002\",\"2|1\"]]");
        QTest::newRow("held: one place of 0") << held << QStringLiteral("[[66001,\"2|1\"],[0,\"2|1\"]]");
    }

    // The earlier counts' places of a table that did not count what the link
    // numbered after them (or counted them wrong) come back with nothing
    // counted: none is forgotten for it.
    void earlierPlacesNotCounted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("an earlier version") << QStringLiteral("{\"from\":70598,\"places\":[[70080,\"2|1\"]]}");
        // Two places but one count: nothing tells which place the 5 belongs to, so it must not be
        // given to either.
        QTest::newRow("one count for two places")
            << QStringLiteral("{\"from\":70598,\"places\":[[70080,\"2|1\"],[70081,\"1|0\"]],\"numbered\":[5]}");
        QTest::newRow("a count that is text")
            << QStringLiteral("{\"from\":70598,\"places\":[[70080,\"2|1\"]],\"numbered\":[\"5\"]}");
    }

    void earlierPlacesNotCounted()
    {
        QFETCH(QString, text);
        QVERIFY(CLinkCounts().open(m_database));
        QSqlQuery insert(m_database);
        QVERIFY(insert.prepare(QStringLiteral("Insert Into linkcount (com, place, oldcount) Values (4, 70600, ?)")));
        // The JSON is bound as a value, so its quotes need no escaping in the SQL.
        insert.addBindValue(text);
        QVERIFY(insert.exec());
        const CLinkCounts::Kept kept = CLinkCounts::read(m_database).value(4);
        QCOMPARE(kept.countFrom, qint64(70598));
        QVERIFY(!kept.before.isEmpty());
        // Passes without a check when the list is empty; the size check after it rules out a list
        // that covers only some of the places.
        for (int index = 0; index < kept.numberedAfter.size(); ++index)
            QCOMPARE(kept.numberedAfter.at(index), CLinkCounts::Kept::NotCounted);
        QVERIFY(kept.numberedAfter.isEmpty() || kept.numberedAfter.size() == kept.before.size());
    }

    void columnNotOfTheServersWritingKeepsNothing()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QVERIFY(CLinkCounts().open(m_database));
        QSqlQuery insert(m_database);
        // A column's name cannot be bound as a value, so it is put into the statement's text; the
        // names come from the rows above.
        QVERIFY(insert.prepare(QStringLiteral("Insert Into linkcount (com, place, %1) Values (4, 66010, ?)").arg(column)));
        insert.addBindValue(text);
        QVERIFY(insert.exec());
        const CLinkCounts::Kept kept = CLinkCounts::read(m_database).value(4);
        // The damage stays within its column: the link's place is still read, so the count itself
        // is not lost. The checks below can be the same for every row, since the columns not named
        // in the insert hold nothing.
        QCOMPARE(kept.place, qint64(66010));
        QVERIFY(kept.beats.isEmpty());
        QVERIFY(kept.doubts.isEmpty());
        QVERIFY(kept.held.isEmpty());
        QVERIFY(!kept.heldKnown);
        QCOMPARE(kept.countFrom, qint64(0));
        QVERIFY(kept.before.isEmpty());
    }

private:
    // A handle that shares the named connection, opened by init() and dropped by cleanup().
    // Queries in a test are local, so they are gone before the connection is removed.
    QSqlDatabase m_database;
};

QTEST_GUILESS_MAIN(TestLinkCounts)
#include "tst_linkcounts.moc"
