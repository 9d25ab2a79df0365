/*
 * Exercises the run log against a real SQLite file in a temporary folder. A record queued with
 * onWriteEventRec stays in memory until saveAll or the write timer puts the batch into the file;
 * the tests then read it back through a connection of their own, or through the log's table model
 * after a search. init builds a new log for each test, and that log queues a start record, 系统开机,
 * by itself. Many expected lists therefore begin with that row, and tests that want it out of the
 * way call saveAll first.
 */
#include "CClientFixture.h"
#include "CRecordingMessageSink.h"
#include "CSysConfig.h"
#include "EventRecord.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Fills all six texts, so a stored row can be compared column by column. The time is plain text
// and goes in as given, which lets a test place a record on an exact second or pass something that
// is no time.
EventRecordStru record(const QString &content, const QString &time = QStringLiteral("2026-01-02 03:04:05"),
                       const QString &controller = QStringLiteral("1"))
{
    EventRecordStru entry;
    entry.m_strAction = QStringLiteral("火警");
    entry.m_strTimeText = time;
    entry.m_strContent = content;
    entry.m_strController = controller;
    entry.m_strUser = QStringLiteral("值班员");
    entry.m_strSubsystem = QStringLiteral("火灾报警系统");
    return entry;
}

} // namespace

class tst_RunLog : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class and loaded once, in initTestCase. Neither init nor cleanup
    // restores what a test sets on CSysConfig, so such a value is still there for the tests after
    // it.
    CClientFixture m_fixture;
    // Declared before the log, so that even without cleanup the log is destroyed first, while the
    // folder of its file still exists.
    std::unique_ptr<CTempAppFolder> m_pFolder;
    std::unique_ptr<EventRecord> m_pLog;

    // The rows of the file in id order, read through a connection of its own
    // as the server does.
    QList<QStringList> storedRows(const QString &columns = QStringLiteral("action,atime,content,controller,user,msystem"))
    {
        // The inner block ends the life of the query and the database handle before removeDatabase
        // is called; Qt warns and leaves handles unusable when a connection is removed while they
        // still exist. A file that does not open, or a table that is missing, gives an empty list.
        QList<QStringList> rows;
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(m_pLog->databasePath());
            if (!reader.open())
                return rows;
            // The column list goes into the statement as written, so row.at(i) is the i-th name
            // the caller passed. Ordering by the growing key gives the order of insertion, which
            // the order tests rely on.
            QSqlQuery query(QStringLiteral("select %1 from EventRecord order by id").arg(columns), reader);
            while (query.next()) {
                QStringList row;
                // NULL gets a text of its own because toString() would turn it into an empty
                // string; the maintenance test expects a NULL subsystem where others expect an
                // empty one.
                for (int i = 0; i < query.record().count(); ++i)
                    row << (query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString());
                rows.append(row);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        return rows;
    }

    // Narrows the rows to their content, which is enough where a test only asks which records
    // arrived and in what order.
    QStringList storedContents()
    {
        QStringList contents;
        for (const QStringList &row : storedRows(QStringLiteral("content")))
            contents << row.at(0);
        return contents;
    }

    // Changes the file behind the log's back. A failing QVERIFY marks the test as failed but
    // returns only from this helper, not from the test that called it.
    void runOnOtherConnection(const QString &statement)
    {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(m_pLog->databasePath());
            QVERIFY(other.open());
            QSqlQuery query(other);
            QVERIFY(query.exec(statement));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

private slots:
    void initTestCase() { m_fixture.loadDefaults(); }

    // The folder has to exist before the log opens its file in it. The log gets no parent, so the
    // unique_ptr is its only owner and reset() decides when it goes. A failure here makes Qt Test
    // skip the test function.
    void init()
    {
        m_pFolder = std::make_unique<CTempAppFolder>();
        m_pLog = std::make_unique<EventRecord>(nullptr, QStringLiteral("EventRec.db"), m_pFolder->path());
        QVERIFY(m_pLog->isOpen());
    }

    void cleanup()
    {
        // The log goes first: its destruction still writes the pending records, so it needs the
        // folder and the file.
        m_pLog.reset();
        m_pFolder.reset();
    }

    void schemaAndStartRecord()
    {
        QCOMPARE(m_pLog->databasePath(), m_pFolder->filePath("EventRec.db"));
        // With five seconds between ticks, a test that finishes sooner sees only what its own
        // saveAll calls wrote.
        QCOMPARE(m_pLog->writeTimer().interval(), 5000);
        QVERIFY(m_pLog->writeTimer().isActive());
        m_pLog->saveAll();
        const QList<QStringList> rows = storedRows();
        QCOMPARE(rows.size(), 1);
        // mid(2) leaves out action and time: what remains is content, controller "1", user "1" and
        // an empty subsystem. The time comes from the clock, so below only its format is checked.
        QCOMPARE(rows.at(0).mid(2), (QStringList{"系统开机", "1", "1", ""}));
        QCOMPARE(rows.at(0).at(0), QStringLiteral("系统事件"));
        QVERIFY(QDateTime::fromString(rows.at(0).at(1), "yyyy-MM-dd hh:mm:ss").isValid());
        // The columns other programs read (the remote query of the server
        // among them): an integer key and the six texts of a record.
        QSqlQuery schema(QStringLiteral("pragma table_info(EventRecord)"));
        QStringList columns;
        // In table_info, value 1 is the name, 2 the declared type and 5 is non-zero for a primary
        // key column. The first row thus becomes "id INTEGER key" and the others have no suffix.
        while (schema.next())
            columns << schema.value(1).toString() + QLatin1Char(' ') + schema.value(2).toString()
                           + (schema.value(5).toInt() ? QStringLiteral(" key") : QString());
        QCOMPARE(columns, (QStringList{"id INTEGER key", "action varchar(50)", "atime varchar(50)",
                                       "content varchar(100)", "controller varchar(10)", "user varchar(50)",
                                       "msystem varchar(100)"}));
        // The plan's fourth value is its description. It mentions an index only if the time range
        // is looked up through one; a full scan of the table would fail the check.
        QSqlQuery plan(QStringLiteral("explain query plan select * from EventRecord where atime between "
                                      "'2026-01-01 00:00:00' and '2026-01-01 23:59:59'"));
        QVERIFY(plan.next());
        QVERIFY2(plan.value(3).toString().contains("INDEX"), qPrintable(plan.value(3).toString()));
    }

    // A test build shortens the write period: the records made afterwards
    // take it and write by their timer at that period.
    void shortenedWritePeriodIsTakenByLaterRecords()
    {
        m_pLog.reset();
        // The default is read when a log is constructed, so it must be set before the new one is
        // made. It is put back right after: the existing log keeps its 200 ms, and the logs of
        // later tests start at the normal period again.
        EventRecord::setDefaultWriteIntervalMs(200);
        m_pLog = std::make_unique<EventRecord>(nullptr, QStringLiteral("EventRec.db"), m_pFolder->path());
        EventRecord::setDefaultWriteIntervalMs(EventRecord::WriteIntervalMs);
        QCOMPARE(m_pLog->writeTimer().interval(), 200);
        QVERIFY(m_pLog->writeTimer().isActive());
        // The start record reaches the file at the short period, by the timer alone.
        QTRY_COMPARE_WITH_TIMEOUT(storedRows().size(), 1, 4000);
    }

    void recordsAreWrittenInOneBatchInArrivalOrder()
    {
        // Gets the start record into the file, so that the comparison after the loop proves that
        // queueing alone writes nothing.
        m_pLog->saveAll();
        for (const char *content : {"一", "二", "三"})
            m_pLog->onWriteEventRec(QVariant::fromValue(record(QString::fromUtf8(content))));
        QCOMPARE(storedContents(), QStringList{"系统开机"});
        m_pLog->saveAll();
        QCOMPARE(storedContents(), (QStringList{"系统开机", "一", "二", "三"}));
        QVERIFY(m_pLog->pendingRecords().isEmpty());
        QCOMPARE(storedRows().at(1), (QStringList{"火警", "2026-01-02 03:04:05", "一", "1", "值班员", "火灾报警系统"}));
    }

    void foreignVariantQueuesADefaultRecord()
    {
        // An int holds no EventRecordStru. The record is not dropped but filed with default
        // values: "1" for controller and user, empty text for the rest.
        m_pLog->onWriteEventRec(QVariant(5));
        m_pLog->saveAll();
        QCOMPARE(storedRows().at(1), (QStringList{"", "", "", "1", "1", ""}));
    }

    void quotesAreStoredAsTheyAre()
    {
        // Pasted into an insert statement, this text would close the value and the list and then
        // drop the table. Finding both rows afterwards shows that it was stored as data.
        const QString hostile = QStringLiteral("it's'); drop table EventRecord;--");
        EventRecordStru entry = record(hostile);
        entry.m_strUser = QStringLiteral("o'neil");
        m_pLog->onWriteEventRec(QVariant::fromValue(entry));
        m_pLog->saveAll();
        QCOMPARE(storedContents(), (QStringList{"系统开机", hostile}));
        QCOMPARE(storedRows().at(1).at(4), QStringLiteral("o'neil"));
    }

    void controllerZeroTakesTheSelectedController()
    {
        // Only the exact text "0" is replaced, here by "7"; "00" and the empty text stay as they
        // are. The leading "1" in the expected list is the start record's.
        CSysConfig::instance().m_nSelectedController = 7;
        for (const char *controller : {"0", "00", ""})
            m_pLog->onWriteEventRec(QVariant::fromValue(record("x", "t", QString::fromLatin1(controller))));
        m_pLog->saveAll();
        QStringList controllers;
        for (const QStringList &row : storedRows(QStringLiteral("controller")))
            controllers << row.at(0);
        QCOMPARE(controllers, (QStringList{"1", "7", "00", ""}));
    }

    // Another program reading the file inside a transaction (the server's
    // remote query, a second window) never holds the client's commit back.
    void recordsAreWrittenWhileAnotherConnectionReads()
    {
        CRecordingMessageSink sink;
        m_pLog->saveAll();
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("busy reader"));
            reader.setDatabaseName(m_pLog->databasePath());
            // Without a write-ahead log the commit would wait the busy time-out
            // and fail; the test need not wait that long to see it.
            reader.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
            QVERIFY(reader.open());
            QSqlQuery read(reader);
            // In SQLite a plain begin takes no lock yet. The read lock comes with the first row
            // fetched, so without the select and next() the log would have no reader to compete
            // with.
            QVERIFY(read.exec(QStringLiteral("begin")));
            QVERIFY(read.exec(QStringLiteral("select content from EventRecord")));
            QVERIFY(read.next());
            m_pLog->onWriteEventRec(QVariant::fromValue(record("while read")));
            QElapsedTimer clock;
            clock.start();
            m_pLog->saveAll();
            // An empty queue shows that the commit succeeded, the empty sink that no failure was
            // reported, and the elapsed time that it did not get there by waiting.
            QVERIFY2(m_pLog->pendingRecords().isEmpty(), "the commit waited for the reader");
            QVERIFY(sink.messages().isEmpty());
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
            // Releases the select before the commit ends the read transaction, so nothing is
            // active when the connection is removed.
            read.finish();
            QVERIFY(read.exec(QStringLiteral("commit")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("busy reader"));
        QCOMPARE(storedContents(), (QStringList{"系统开机", "while read"}));
        QSqlQuery mode(QStringLiteral("pragma journal_mode"));
        QVERIFY(mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
    }

    // A failed write keeps every record for the next tick and warns once,
    // however many ticks fail; the records land once the database takes them.
    void failedWritesKeepTheRecordsAndWarnOnce()
    {
        CRecordingMessageSink sink;
        // The start record is written now and disappears with the dropped table, which is why the
        // final list begins with "a" and not with 系统开机.
        m_pLog->saveAll();
        runOnOtherConnection(QStringLiteral("drop table EventRecord"));
        m_pLog->onWriteEventRec(QVariant::fromValue(record("a")));
        m_pLog->onWriteEventRec(QVariant::fromValue(record("b")));
        // Two failing writes in a row: both records stay queued and the second failure adds no
        // message.
        m_pLog->saveAll();
        m_pLog->saveAll();
        QCOMPARE(m_pLog->pendingRecords().size(), 2);
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(sink.messages().at(0).title, QStringLiteral("tableModel"));
        QVERIFY(sink.messages().at(0).text.startsWith("database error: "));
        // With the table back, the next save writes the kept records ahead of the new one, so the
        // order of arrival survives the failure. The message count stays at one.
        runOnOtherConnection(EventRecord::CreateStatement);
        m_pLog->onWriteEventRec(QVariant::fromValue(record("c")));
        m_pLog->saveAll();
        QCOMPARE(storedContents(), (QStringList{"a", "b", "c"}));
        QVERIFY(m_pLog->pendingRecords().isEmpty());
        QCOMPARE(sink.messages().size(), 1);
    }

    void pendingRecordsAreWrittenWhenTheLogGoes()
    {
        m_pLog->onWriteEventRec(QVariant::fromValue(record("系统退出")));
        const QString path = m_pLog->databasePath();
        // Destroying the log is what writes here; neither saveAll nor a tick comes before it. The
        // second log's own start record is still queued at the comparison, so the file holds just
        // the two rows of the first.
        m_pLog.reset();
        m_pLog = std::make_unique<EventRecord>(nullptr, QStringLiteral("EventRec.db"), m_pFolder->path());
        QCOMPARE(storedContents(), (QStringList{"系统开机", "系统退出"}));
    }

    void searchFilters_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QStringList>("contents");
        // An empty text leaves that column unrestricted. Results come newest first, so 23:59:59
        // precedes 12:00:00 and 00:00:00.
        QTest::newRow("everything of the day") << "" << "" << "" << QStringList{"late", "quote", "early"};
        QTest::newRow("action with a quote") << "O'Brien" << "" << "" << QStringList{"quote"};
        QTest::newRow("controller") << "" << "2" << "" << QStringList{"late"};
        QTest::newRow("subsystem") << "" << "" << "气体" << QStringList{"early"};
        // Each of the three values matches some row of the day, but no row has all three, so this
        // fails if the conditions were joined by "or".
        QTest::newRow("no match") << "火警" << "2" << "气体" << QStringList{};
    }

    void searchFilters()
    {
        QFETCH(QString, action);
        QFETCH(QString, controller);
        QFETCH(QString, subsystem);
        QFETCH(QStringList, contents);
        // The early and late records sit on the first and last second of the day and must be
        // found; their neighbours one second outside must not. This pins both ends of the range as
        // inclusive.
        EventRecordStru early = record("early", "2026-03-04 00:00:00");
        early.m_strSubsystem = QStringLiteral("气体");
        EventRecordStru quote = record("quote", "2026-03-04 12:00:00");
        quote.m_strAction = QStringLiteral("O'Brien");
        EventRecordStru late = record("late", "2026-03-04 23:59:59", "2");
        for (const EventRecordStru &entry : {record("day before", "2026-03-03 23:59:59"), early, quote, late,
                                             record("day after", "2026-03-05 00:00:00")})
            m_pLog->onWriteEventRec(QVariant::fromValue(entry));
        m_pLog->saveAll();
        m_pLog->search(m_pLog->filter("2026-03-04 00:00:00", "2026-03-04 23:59:59", action, controller, subsystem));
        QStringList shown;
        // Column 3 is the content, after id, action and atime.
        for (int row = 0; row < m_pLog->tableModel()->rowCount(); ++row)
            shown << m_pLog->tableModel()->index(row, 3).data().toString();
        QCOMPARE(shown, contents);
    }

    // Every search reads the table exactly once, also on a populated model,
    // and shows what is stored now.
    void searchReadsTheTableOnce()
    {
        m_pLog->onWriteEventRec(QVariant::fromValue(record("early", "2026-03-04 01:00:00")));
        m_pLog->saveAll();
        QSignalSpy resets(m_pLog->tableModel(), &QAbstractItemModel::modelReset);
        m_pLog->search(m_pLog->filter("2026-03-04 00:00:00", "2026-03-04 23:59:59"));
        // How many resets one read emits is Qt's affair, so the first search sets the measure for
        // the later ones. On a populated QSqlTableModel, setFilter already selects; a further
        // select() would raise the count above it.
        const int firstReads = resets.count();
        QVERIFY(firstReads > 0);
        QCOMPARE(m_pLog->tableModel()->rowCount(), 1);
        m_pLog->onWriteEventRec(QVariant::fromValue(record("late", "2026-03-04 23:00:00")));
        m_pLog->saveAll();
        // The same filter again shows the row written since; a new one
        // shows only its rows.
        const QList<QPair<QString, QStringList>> searches{
            {QStringLiteral("2026-03-04 23:59:59"), {QStringLiteral("late"), QStringLiteral("early")}},
            {QStringLiteral("2026-03-04 12:00:00"), {QStringLiteral("early")}}};
        for (const auto &search : searches) {
            resets.clear();
            m_pLog->search(m_pLog->filter("2026-03-04 00:00:00", search.first));
            QCOMPARE(resets.count(), firstReads);
            QStringList shown;
            for (int row = 0; row < m_pLog->tableModel()->rowCount(); ++row)
                shown << m_pLog->tableModel()->index(row, 3).data().toString();
            QCOMPARE(shown, search.second);
        }
    }

    void filterText()
    {
        // The range ends in a space and each condition given adds its own leading " and", hence
        // the two spaces before the first "and" below. Conditions left empty add nothing.
        QCOMPARE(m_pLog->filter("a", "b"), QStringLiteral("atime between 'a' and 'b' "));
        QCOMPARE(m_pLog->filter("a", "b", "x", "1", "s"),
                 QStringLiteral("atime between 'a' and 'b'  and action = 'x' and controller = '1' and msystem = 's'"));
    }

    void maintenanceRecordGoesInAtOnce()
    {
        CSysConfig::instance().m_strLastUser = QStringLiteral("维修员");
        // The single row proves that this record bypasses the queue: the start record is still
        // waiting there. The user is the last one from the configuration, and the subsystem is not
        // set, so it reads as NULL.
        QVERIFY(m_pLog->addMaintenanceRecord("2026-05-06 07:08:09", QStringLiteral("换了'探头'")));
        const QList<QStringList> rows = storedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0), (QStringList{"维保记录", "2026-05-06 07:08:09", "换了'探头'", "1", "维修员", "<null>"}));
    }

    void htmlEscapesEveryValue()
    {
        m_pLog->onWriteEventRec(QVariant::fromValue(record("<b>A & B</b>", "2026-03-04 01:00:00")));
        m_pLog->saveAll();
        m_pLog->search(m_pLog->filter("2026-03-04 00:00:00", "2026-03-04 23:59:59"));
        const QString html = m_pLog->recordsToHtml();
        // The first heading is empty because the first cell of a row is its running number, the
        // "1" checked below.
        QVERIFY(html.startsWith("<table width=100% border=1 cellspacing=0 text-align=center "
                                "style=border-collapse:collapse><tr><th></th><th>事件</th><th>时间</th>"));
        QVERIFY(html.contains("<tr><td align=left>1</td><td align=left>火警</td>"
                              "<td align=left>2026-03-04 01:00:00</td><td align=left>&lt;b&gt;A &amp; B&lt;/b&gt;</td>"));
        QVERIFY(!html.contains("<b>"));
        QVERIFY(html.endsWith("</tr></table>"));
        const QString path = m_pFolder->filePath("out.xls");
        QVERIFY(m_pLog->writeExport(path));
        // The .xls file is the HTML table itself, byte for byte in UTF-8. A folder that does not
        // exist makes the export return false.
        QCOMPARE(m_pFolder->readFile("out.xls"), html.toUtf8());
        QVERIFY(!m_pLog->writeExport(m_pFolder->filePath("missing/folder/out.xls")));
    }

    void exportNamesAndLimits()
    {
        // The suffix is recognised in either case and kept as typed. "a.xlsx" does not end in
        // ".xls", so it gets the suffix added like a bare name.
        QCOMPARE(EventRecord::exportFileName("a.XLS"), QStringLiteral("a.XLS"));
        QCOMPARE(EventRecord::exportFileName("a"), QStringLiteral("a.xls"));
        QCOMPARE(EventRecord::exportFileName("a.xlsx"), QStringLiteral("a.xlsx.xls"));
        // Zero rows are refused and 2000 is the last count accepted.
        QVERIFY(!EventRecord::isPrintableCount(0));
        QVERIFY(EventRecord::isPrintableCount(2000));
        QVERIFY(!EventRecord::isPrintableCount(2001));
    }
};

QTEST_MAIN(tst_RunLog)
#include "tst_runlog.moc"
