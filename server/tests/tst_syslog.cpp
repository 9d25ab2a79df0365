/*
 * Checks how events become rows of the system log, how those rows reach the database, and how
 * events are rebuilt from them. In the database tests writeEvent puts a row among the pending
 * ones, flushPending moves them to the syslog table, and the fixture reads the table back. The
 * conversion tests need no database: they pass an event through rowFor and eventOf, or compare
 * CRowDetail's text with Qt's own JSON. The fixture and the log meet in the one CServerContext
 * instance, whose connection some tests close, reopen or make fail. The fixture is declared before
 * the log, so the log closes first, while the fixture is still there for its last write.
 */
#include "CServerContext.h"
#include "CServerFixture.h"
#include "CRowDetail.h"
#include "CSysLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

// Counts the warnings logged while it lives.
class CWarningCapture
{
public:
    // Qt takes a plain function as its handler, hence the static one. While it is installed
    // messages no longer reach the previous handler, Qt Test's own, so ignoreMessage cannot be
    // combined with a capture.
    CWarningCapture() { m_previous = qInstallMessageHandler(&CWarningCapture::handler); }
    ~CWarningCapture()
    {
        // The old handler goes back first and the list is emptied after, so the next capture
        // counts from zero.
        qInstallMessageHandler(m_previous);
        captured().clear();
    }
    // Counts messages that contain the text, case included; a message holding it twice counts
    // once.
    int matching(const QString &text) const { return captured().filter(text).size(); }

private:
    // The static handler has no object to store into, so the lines live here, shared by all
    // captures. Two alive at once would see each other's lines, and the first to end would clear
    // them for both.
    static QStringList &captured()
    {
        static QStringList lines;
        return lines;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            captured() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

// Most tests make a fixture and a log of their own, so they do not depend on the order they run
// in. Some read or set the log's nextId, pending and maxPending directly, so a change to how those
// count shows up here.
class tst_SysLog : public QObject
{
    Q_OBJECT

private:
    // An event with every field a row's detail keeps drawn at random, its
    // texts from pieces a JSON text escapes and pieces it does not.
    static CEvent randomEvent(QRandomGenerator &random)
    {
        // No low surrogate is among the pieces, so 0xd800 always stands alone in a text. The
        // comma, colon and digit would mislead a reader that looked for JSON marks inside a text.
        const QList<QChar> pieces{QChar('a'),  QChar('"'),  QChar('\\'), QChar('\t'), QChar(0x01),
                                  QChar(0x7f), QChar(0x20), QChar(0x8bbe), QChar(0xe9), QChar(0xd800),
                                  QChar('/'),  QChar('\n'), QChar('9'),  QChar(','),  QChar(':')};
        const auto text = [&] {
            QString made;
            // bounded(6) gives 0 to 5, so empty texts are drawn as well.
            for (int i = random.bounded(6); i > 0; --i)
                made += pieces.at(random.bounded(pieces.size()));
            return made;
        };
        // From -70000 to 69999, past 16 bits on both sides: a field narrowed on its way through
        // the row would come back changed.
        const auto number = [&] { return qint32(random.bounded(-70000, 70000)); };
        CEvent event;
        // A code the log knows a name for. The time, code and panelId stay as CEvent sets them,
        // since they are not part of the detail.
        event.eventCode = 1;
        event.com = quint8(random.bounded(256));
        event.panelType = number();
        event.eventProperty = number();
        event.loop = number();
        event.address = number();
        event.deviceType = number();
        event.auxValue = number();
        event.value = number();
        event.source = text();
        event.code2 = text();
        event.note = text();
        // From -1 to 255, where -1 stands for no sequence and 0 is a real one.
        event.sequence = random.bounded(-1, 256);
        // Half the events have no place, which is 0. The others reach 1073741823 * 8 = 8589934584,
        // past 32 bits; the cast comes before the multiplication so that it cannot overflow.
        event.place = random.bounded(2) ? qint64(random.bounded(1, 1 << 30)) * 8 : 0;
        event.startNumber = quint16(random.bounded(2) ? random.bounded(65536) : 0);
        event.timeReplaced = random.bounded(2);
        event.late = random.bounded(2);
        event.copy = random.bounded(2);
        event.held = random.bounded(2);
        for (int i = random.bounded(3); i > 0; --i)
            event.ends << text();
        return event;
    }

    static const QString &systemName()
    {
        static const QString name = QStringLiteral("ZYN火灾报警系统");
        return name;
    }

    // The rows as a person reads them: the detail after the line left out.
    static QStringList readable(const QStringList &rows)
    {
        // The detail runs from the first tab to the next '|': "1|t|line<tab>{...}|3|name" becomes
        // "1|t|line|3|name". This holds while the detail itself has no '|', so events compared
        // this way must not carry one. A row without a tab stays whole.
        QStringList lines;
        for (QString row : rows) {
            const int tab = row.indexOf('\t');
            if (tab >= 0)
                row.remove(tab, row.indexOf('|', tab) - tab);
            lines << row;
        }
        return lines;
    }

    // The expected row, built apart from the log's own code. Event code 1 with panelId 3, code
    // 0102003 and time T gives "1|T|T:  控制器:3 - 设备0102003 火警|3|ZYN火灾报警系统". An empty code leaves
    // nothing between 设备 and the space before the name.
    static QString row(const CEvent &event, const QString &name)
    {
        return QStringList{QString::number(event.eventCode), event.time,
                           event.time + ":  控制器:" + QString::number(event.panelId) + " - 设备" + event.code
                               + " " + name,
                           QString::number(event.panelId), systemName()}
            .join('|');
    }

private slots:
    // Qt Test calls this first and then runs the test of the same name once for each row.
    void writesOneRowPerKnownEvent_data()
    {
        QTest::addColumn<CEvent>("event");
        QTest::addColumn<QString>("name");
        QTest::newRow("device event") << CServerFixture::event(1, 1, "0102003", 3) << "火警";
        QTest::newRow("link state, empty code") << CServerFixture::event(17, 1, QString(), 255) << "通讯故障";
        // Told to the clients as normal: never logged under the catalogue's fault name.
        QTest::newRow("link normal without a text") << CServerFixture::event(17, 0, QString(), 3) << "通讯正常";
        CEvent linkBack = CServerFixture::event(17, 0, QString(), 3);
        linkBack.eventName = "通讯正常";
        QTest::newRow("link state logs its own text") << linkBack << "通讯正常";
        CEvent linkLost = CServerFixture::event(17, 1, QString(), 3);
        // Differs from 通讯故障, the name the same code and property get above, so this row shows that
        // the event's own text wins.
        linkLost.eventName = "通讯超时";
        QTest::newRow("link loss logs its own text") << linkLost << "通讯超时";
        CEvent quoted = CServerFixture::event(2, 2, "01'02\"03", 4);
        // Pasted into a statement, this time would end the text literal early. It must come back
        // unchanged, both in its own field and at the start of the line.
        quoted.time = "2026-12-13 08:30:00'); Drop Table syslog; --";
        QTest::newRow("quotes stored as they are") << quoted << "火警恢复";
    }

    void writesOneRowPerKnownEvent()
    {
        QFETCH(CEvent, event);
        QFETCH(QString, name);
        CServerFixture fixture;
        QVERIFY(fixture.isValid());
        CSysLog log(fixture.folder());
        QVERIFY(log.databaseOpen);
        QVERIFY(log.writeEvent(event));
        // writeEvent alone leaves the row waiting in memory; the table has it after the flush.
        // Comparing the whole list also shows that no second row was written.
        QVERIFY(log.flushPending());
        QCOMPARE(readable(fixture.syslogRows()), QStringList{row(event, name)});
    }

    // A restarted server rebuilds its events from the rows: each must give
    // back the event first sent, whatever its texts hold.
    void rowGivesBackTheEventItWasWrittenFor_data()
    {
        QTest::addColumn<CEvent>("event");
        CEvent placed = CServerFixture::event(1, 1, "0301000020", 3);
        placed.com = 2;
        placed.panelType = 250;
        placed.loop = 1;
        placed.address = 2;
        placed.deviceType = 5;
        // Unlike the code, so a reader that filled code2 from the line instead of the detail would
        // be caught.
        placed.code2 = "00000000000";
        placed.note = "一层 烟感";
        QTest::newRow("placed device") << placed;
        CEvent unplaced = CServerFixture::event(7, 1, "0102030405", 4);
        unplaced.com = 4;
        unplaced.panelType = 240;
        unplaced.loop = 200;
        unplaced.address = 300;
        unplaced.deviceType = 21;
        unplaced.code2 = "0102030499";
        // Repeats the marks the row is built with, the tab and the words around the device code. A
        // reader that split at the last such mark would cut the note and return wrong fields.
        unplaced.note = "note with\ttab, \"quotes\" and 控制器: - 设备x y";
        unplaced.value = -7;
        unplaced.auxValue = 9;
        unplaced.source = "ORVXController";
        QTest::newRow("unplaced device, hostile note") << unplaced;
        // A controller's report of its start: which start it is, and where
        // its link's count put it, order its copies after a restart.
        CEvent started = CServerFixture::event(12, 1, QString(), 1);
        started.com = 4;
        started.panelType = 240;
        started.source = "ORVXController";
        // Zero is a valid sequence and must not be read back as the -1 of an event without one.
        started.sequence = 0;
        started.place = 65536;
        // Above 32767, so it comes back wrong if it is ever read as a signed 16-bit number.
        started.startNumber = 40000;
        QTest::newRow("report of a start, its start number") << started;
        // The row added above holds its own copy, so this change does not reach it. A zero is
        // written as no key at all and has to be read back as zero.
        started.startNumber = 0;
        QTest::newRow("report of a start without a start number") << started;
    }

    // A row's detail is what a JSON document of the same object writes,
    // byte for byte, whatever the texts hold (quotes, controls, other
    // scripts, a lone surrogate) and whichever optional keys are there.
    void rowDetailIsTheJsonDocumentsText()
    {
        // New on each run. To repeat a failure, set the seed the message names here: the same seed
        // draws the same events in the same order.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 2000; ++round) {
            const CEvent event = randomEvent(random);
            // Not a field of the event: the caller of textOf tells it, so it is drawn apart.
            const bool uncatalogued = random.bounded(2);
            // QJsonObject keeps its keys sorted, so the order of the inserts here does not matter,
            // but textOf has to write in sorted order. For example the optional "at" belongs
            // between "address" and "aux".
            QJsonObject detail{{"com", int(event.com)},         {"panelType", event.panelType},
                               {"property", event.eventProperty}, {"loop", event.loop},
                               {"address", event.address},       {"deviceType", event.deviceType},
                               {"aux", event.auxValue},          {"value", event.value},
                               {"source", event.source},         {"code2", event.code2},
                               {"note", event.note}};
            if (event.sequence >= 0)
                detail.insert("seq", event.sequence);
            // The place is written as text, not as a JSON number. JSON numbers are commonly read
            // as doubles, which hold whole values exactly only up to 2^53.
            if (event.place > 0)
                detail.insert("at", QString::number(event.place));
            if (event.startNumber != 0)
                detail.insert("start", int(event.startNumber));
            const QList<QPair<const char *, bool>> flags{{"timeReplaced", event.timeReplaced},
                                                         {"late", event.late},
                                                         {"uncatalogued", uncatalogued},
                                                         {"copy", event.copy},
                                                         {"held", event.held}};
            for (const auto &flag : flags) {
                // A flag that is false leaves no key, so a missing key means false to the reader.
                if (flag.second)
                    detail.insert(QLatin1String(flag.first), true);
            }
            // An event without ends has no "ends" key, rather than an empty array.
            if (!event.ends.isEmpty())
                detail.insert("ends", QJsonArray::fromStringList(event.ends));
            const QString expected = QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact));
            const QString written = CRowDetail::textOf(event, uncatalogued);
            if (written != expected)
                QFAIL(qPrintable(QStringLiteral("seed %1, round %2: written %3, expected %4")
                                     .arg(seed)
                                     .arg(round)
                                     .arg(written, expected)));
        }
    }

    // Every row gives back the event it was written for, its texts read
    // directly or, holding escapes, by the JSON reader.
    void rowOfRandomEventGivesItBack()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int round = 0; round < 2000; ++round) {
            const CEvent event = randomEvent(random);
            // Goes through the row in memory alone, with no database between.
            const CEvent back = CSysLog::eventOf(CSysLog::rowFor(event));
            // The fields the detail carries, put in one list so that a single comparison covers
            // them. A field added to the detail has to be added here and in randomEvent, or its
            // loss goes unnoticed.
            const auto fields = [](const CEvent &one) {
                return QVariantList{one.com,        one.panelType, one.eventProperty, one.loop,
                                    one.address,    one.deviceType, one.auxValue,     one.value,
                                    one.source,     one.code2,     one.note,          one.sequence,
                                    one.place,      one.startNumber, one.timeReplaced, one.late,
                                    one.copy,       one.held,      one.ends};
            };
            if (fields(back) != fields(event))
                QFAIL(qPrintable(QStringLiteral("seed %1, round %2: row %3").arg(seed).arg(round).arg(
                    CSysLog::rowFor(event).content)));
        }
    }

    void rowGivesBackTheEventItWasWrittenFor()
    {
        QFETCH(CEvent, event);
        const CEvent back = CSysLog::eventOf(CSysLog::rowFor(event));
        QCOMPARE(back.eventCode, event.eventCode);
        QCOMPARE(back.eventProperty, event.eventProperty);
        QCOMPARE(back.panelId, event.panelId);
        QCOMPARE(back.com, event.com);
        QCOMPARE(back.panelType, event.panelType);
        QCOMPARE(back.loop, event.loop);
        QCOMPARE(back.address, event.address);
        QCOMPARE(back.deviceType, event.deviceType);
        QCOMPARE(back.value, event.value);
        QCOMPARE(back.auxValue, event.auxValue);
        QCOMPARE(back.source, event.source);
        QCOMPARE(back.code, event.code);
        QCOMPARE(back.code2, event.code2);
        QCOMPARE(back.note, event.note);
        QCOMPARE(back.time, event.time);
        QCOMPARE(back.sequence, event.sequence);
        QCOMPARE(back.place, event.place);
        QCOMPARE(back.startNumber, event.startNumber);
    }

    // Rows of a log written before the line carried its detail.
    void olderRowStillRead()
    {
        // The content has no tab and so no detail. The device code has to be found in the line
        // itself, between 设备 and the next space, and code2 is given the same value.
        SysLogRow row;
        row.action = "1";
        row.atime = "2026-12-13 08:30:00";
        row.content = "2026-12-13 08:30:00:  控制器:3 - 设备0301000020 火警";
        row.controller = "3";
        const CEvent event = CSysLog::eventOf(row);
        QCOMPARE(event.eventCode, 1);
        QCOMPARE(int(event.panelId), 3);
        QCOMPARE(event.code, QString("0301000020"));
        QCOMPARE(event.code2, event.code);
        QCOMPARE(event.time, row.atime);
        QVERIFY(!CSysLog::hasDetail(row));
    }

    void unknownCodeWritesNothing()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        // The event is refused before it takes an id, so nextId stays at 0. The flush after it
        // finds nothing waiting and still counts as a success.
        QVERIFY(!log.writeEvent(CServerFixture::event(4242, 1, "1")));
        QCOMPARE(log.pendingCount(), 0);
        QCOMPARE(log.nextId, 0);
        QVERIFY(log.flushPending());
        QVERIFY(fixture.syslogRows().isEmpty());
    }

    void rowsKeepTheirOrderAndIdsStartAgain()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        const QList<CEvent> events = {CServerFixture::event(1, 1, "a"), CServerFixture::event(7, 1, "b"),
                                      CServerFixture::event(2, 2, "c")};
        for (const CEvent &event : events)
            QVERIFY(log.writeEvent(event));
        // Despite its name, nextId holds the last id given out: three rows have taken 1, 2 and 3.
        // A flush that empties the pending rows sets it back to 0, so the next row is 1 again.
        QCOMPARE(log.nextId, 3);
        QVERIFY(log.flushPending());
        QCOMPARE(log.nextId, 0);
        QCOMPARE(log.pendingCount(), 0);
        QCOMPARE(readable(fixture.syslogRows()),
                 (QStringList{row(events[0], "火警"), row(events[1], "故障"), row(events[2], "火警恢复")}));
        QVERIFY(log.writeEvent(events[0]));
        QCOMPARE(log.pending.firstKey(), 1);
    }

    void databaseOpenedLaterStillGetsTheRows()
    {
        // Without its database file, so the log starts with nothing to write to.
        CServerFixture fixture(false);
        CSysLog log(fixture.folder());
        QVERIFY(!log.databaseOpen);
        QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "a")));
        // A failed flush keeps the row and its id, so the next event takes id 2.
        QVERIFY(!log.flushPending());
        QVERIFY(log.writeEvent(CServerFixture::event(7, 1, "b")));
        QCOMPARE(log.nextId, 2);

        QVERIFY(fixture.appFolder().copyFromStaged("ZynServerSet.db"));
        // The log is not told of the reopened connection. The flush below has to find it and set
        // databaseOpen by itself.
        CServerContext::instance().closeDatabase();
        QVERIFY(CServerContext::instance().openDatabase(fixture.folder()));
        QVERIFY(log.flushPending());
        QVERIFY(log.databaseOpen);
        QCOMPARE(fixture.syslogRows().size(), 2);
    }

    void failedStatementKeepsEveryRow()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        QSqlQuery query(CServerContext::instance().database);
        // With the table renamed the connection still works but the statement fails, which is the
        // case wanted here.
        QVERIFY(query.exec("Alter Table syslog Rename To syslog_away"));
        for (const char *code : {"a", "b", "c"})
            QVERIFY(log.writeEvent(CServerFixture::event(1, 1, code)));
        // The writer's connection may hold the schema from before: it finds
        // the table missing when it prepares, or when it inserts.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("System log cannot prepare|no row taken, all 3 rows wait: no such table"));
        QVERIFY(!log.flushPending());
        QCOMPARE(log.pendingCount(), 3);

        QVERIFY(query.exec("Alter Table syslog_away Rename To syslog"));
        QVERIFY(log.flushPending());
        QCOMPARE(fixture.syslogRows().size(), 3);
    }

    void failedCommitKeepsEveryRow()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        // No waiting for the lock: the commit fails at once instead of after the timeout.
        log.setBusyTimeoutMs(0);
        {
            // A reader holding its lock makes the commit fail.
            QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
            reader.setDatabaseName(fixture.appFolder().filePath("ZynServerSet.db"));
            QVERIFY(reader.open());
            QSqlQuery read(reader);
            // Begin takes no lock by itself; the Select takes a shared one and the open
            // transaction keeps it. In SQLite's rollback journal mode a writer can still insert
            // beside it, but its commit needs the file alone.
            QVERIFY(read.exec("Begin"));
            QVERIFY(read.exec("Select count(*) From syslog"));
            QVERIFY(read.next());

            for (const char *code : {"a", "b"})
                QVERIFY(log.writeEvent(CServerFixture::event(1, 1, code)));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("database is locked"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rolled back, commit failed"));
            QVERIFY(!log.flushPending());
            QCOMPARE(log.pendingCount(), 2);
            QCOMPARE(log.nextId, 2);

            // Ends the read before the Commit, since a statement still being read would hold the
            // shared lock past it.
            read.finish();
            QVERIFY(read.exec("Commit"));
            reader.close();
        }
        // The connection and its query went out of scope with the block above. Qt warns that a
        // connection is still in use if it is removed while such objects live.
        QSqlDatabase::removeDatabase("reader");
        QVERIFY(log.writeEvent(CServerFixture::event(7, 1, "c")));
        // The two rows kept their ids 1 and 2 through the failed commit, so the new one takes 3
        // and is written after them.
        QCOMPARE(log.pending.lastKey(), 3);
        QVERIFY(log.flushPending());
        const QStringList rows = fixture.syslogRows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].contains("设备a "));
        QVERIFY(rows[2].contains("设备c "));
    }

    void otherThreadLeavesTheConnectionAlone()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "a")));
        bool flushed = true;
        // Qt allows an SQL connection to be used only in the thread that made it. From another
        // thread flushPending has to return false and leave the row waiting for a flush in the
        // right one.
        QScopedPointer<QThread> thread(QThread::create([&] { flushed = log.flushPending(); }));
        thread->start();
        // The result may be read only once the thread has ended, as it writes the variable through
        // a reference.
        QVERIFY(thread->wait(10000));
        QVERIFY(!flushed);
        QCOMPARE(log.pendingCount(), 1);
        QVERIFY(log.flushPending());
    }

    void rowRefusedOnItsOwnIsSetAside()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        QSqlQuery query(CServerContext::instance().database);
        // The space after bad is the one the line puts behind the device code, so just that
        // device's row is refused.
        QVERIFY(query.exec("Create Trigger refuse Before Insert On syslog When New.content Like '%设备bad %' "
                           "Begin Select Raise(Abort, 'row refused'); End"));
        for (const char *code : {"a", "bad", "c"})
            QVERIFY(log.writeEvent(CServerFixture::event(1, 1, code)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("set aside.*设备bad .*row refused"));
        // True although one row did not reach the table. Success means that nothing waits any
        // more; a refused row shows in setAsideCount and in the warning.
        QVERIFY(log.flushPending());
        QCOMPARE(log.pendingCount(), 0);
        QCOMPARE(log.setAsideCount(), 1);
        const QStringList rows = fixture.syslogRows();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].contains("设备a "));
        QVERIFY(rows[1].contains("设备c "));
    }

    // When every row fails the database is at fault, not the rows: none is lost.
    void everyRowRefusedKeepsThemAll()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        QSqlQuery query(CServerContext::instance().database);
        // Has no When, so each insert fails, unlike the trigger of the test before.
        QVERIFY(query.exec("Create Trigger refuse Before Insert On syslog "
                           "Begin Select Raise(Abort, 'database refuses'); End"));
        for (const char *code : {"a", "b"})
            QVERIFY(log.writeEvent(CServerFixture::event(1, 1, code)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rolled back, no row taken, all 2 rows wait"));
        QVERIFY(!log.flushPending());
        QCOMPARE(log.pendingCount(), 2);
        // No row was taken, so none may be set aside: they all wait until the trigger is gone.
        QCOMPARE(log.setAsideCount(), 0);

        QVERIFY(query.exec("Drop Trigger refuse"));
        QVERIFY(log.flushPending());
        QCOMPARE(fixture.syslogRows().size(), 2);
    }

    void readOnlyDatabaseKeepsNoRows()
    {
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        // Taken while the database can still be written, so a row is already waiting when it turns
        // read-only.
        QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "before")));
        CServerContext &context = CServerContext::instance();
        // Connect options count from the next open, so the connection is closed before they are
        // set.
        context.database.close();
        context.database.setConnectOptions("QSQLITE_OPEN_READONLY");
        QVERIFY(context.openDatabase(fixture.folder()));
        QVERIFY(context.databaseReadOnly());

        CWarningCapture warnings;
        for (int i = 0; i < 50; ++i)
            QVERIFY(!log.writeEvent(CServerFixture::event(1, 1, QString::number(i))));
        // The result is not checked. What matters is that the row from before is gone too, the ids
        // are back at 0, and 50 refused events gave one warning instead of 50.
        log.flushPending();
        QCOMPARE(log.pendingCount(), 0);
        QCOMPARE(log.nextId, 0);
        QCOMPARE(warnings.matching("read-only"), 1);
    }

    void pendingRowsAreCapped()
    {
        CServerFixture fixture(false);
        CSysLog log(fixture.folder());
        // Set low so that 8 events pass it: 5 wait and 3 are lost, with a single warning for them.
        // Which ones stay is not checked.
        log.maxPending = 5;
        {
            CWarningCapture warnings;
            for (int i = 0; i < 8; ++i)
                log.writeEvent(CServerFixture::event(1, 1, QString::number(i)));
            QCOMPARE(log.pendingCount(), 5);
            QCOMPARE(warnings.matching("5 rows wait for the database"), 1);
        }
        QVERIFY(fixture.appFolder().copyFromStaged("ZynServerSet.db"));
        CServerContext::instance().closeDatabase();
        QVERIFY(CServerContext::instance().openDatabase(fixture.folder()));
        QVERIFY(log.flushPending());
        QCOMPARE(fixture.syslogRows().size(), 5);
        // The limit is on rows waiting, not on rows ever taken: after the flush there is room
        // again.
        QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "after")));
        QCOMPARE(log.pendingCount(), 1);
    }

    // Rows as "code/device", the log's written ones and the pending ones.
    static QStringList named(const QList<SysLogRow> &rows)
    {
        QStringList names;
        for (const SysLogRow &row : rows)
            names << row.action + '/' + CSysLog::deviceCodeOf(row);
        return names;
    }

    void startReadsEachRowOnceForTheStateAndTheOrder_data()
    {
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("pending");
        QTest::addColumn<int>("orderRows");
        QTest::addColumn<QStringList>("replay");
        // Code 11 is the reset and code 8 the one kept across it, as the test passes them to
        // startRows. So 1/a and 1/b drop out of the replay, while 8/i stays although it came
        // before the reset.
        const QStringList site{"1/a", "8/i", "1/b", "11/", "1/c", "1/d", "1/e", "1/f"};
        const QStringList sinceReset{"8/i", "11/", "1/c", "1/d", "1/e", "1/f", "1/g"};
        QTest::newRow("the order's rows all since the reset") << site << QStringList{"1/g"} << 3 << sinceReset;
        // The newest 6 written rows begin at 1/b, which the replay leaves out, so it has to come
        // through olderForOrder. The rest starts at the replay's 11/, past 8/i.
        QTest::newRow("the order's rows reach before the reset") << site << QStringList{"1/g"} << 6 << sinceReset;
        // Here 8/i is needed between 1/a and 1/b, so the older rows carry it as well and the order
        // again starts at 11/ in the replay.
        QTest::newRow("the order's rows more than the log") << site << QStringList{"1/g"} << 100 << sinceReset;
        QTest::newRow("no reset, nothing pending")
            << QStringList{"1/a", "7/b", "1/c"} << QStringList() << 2 << QStringList{"1/a", "7/b", "1/c"};
        QTest::newRow("only pending rows") << QStringList() << QStringList{"1/a", "7/b"} << 1
                                           << QStringList{"1/a", "7/b"};
    }

    // The order is rebuilt from the log's newest rows, as newestRows reads
    // them, though the start reads them with the replay's rows.
    void startReadsEachRowOnceForTheStateAndTheOrder()
    {
        QFETCH(QStringList, written);
        QFETCH(QStringList, pending);
        QFETCH(int, orderRows);
        QFETCH(QStringList, replay);
        CServerFixture fixture;
        CSysLog log(fixture.folder());
        // "8/i" becomes an event of code 8 for device i, and "11/" one with an empty code. A
        // QVERIFY that fails in here leaves just the lambda; the test runs on but is marked as
        // failed.
        const auto write = [&](const QStringList &rows) {
            for (const QString &row : rows)
                QVERIFY(log.writeEvent(CServerFixture::event(row.section('/', 0, 0).toInt(), 1, row.section('/', 1))));
        };
        write(written);
        // The flush between the two puts the first rows in the table and leaves the others in
        // memory, so startRows has to join both.
        QVERIFY(log.flushPending());
        write(pending);

        const CSysLog::StartRows read = log.startRows({11}, {8}, orderRows);
        QCOMPARE(named(read.replay), replay);
        // orderRows limits the written rows, and the pending ones come on top. With 8 written, 3
        // starts at index 5, giving 1/d, 1/e, 1/f and then 1/g; 100 would start at -92 and is held
        // at 0.
        QStringList newest = written.mid(qMax(0, int(written.size()) - orderRows)) + pending;
        QCOMPARE(named(read.olderForOrder) + named(read.replay.mid(read.orderFrom)), newest);
        QCOMPARE(named(log.newestRows(orderRows)), newest);
    }

    void pendingRowsAreWrittenWhenTheLogCloses()
    {
        CServerFixture fixture;
        {
            // No flush is called: the end of this block destroys the log, and that has to write
            // the waiting row.
            CSysLog log(fixture.folder());
            QVERIFY(log.writeEvent(CServerFixture::event(1, 1, "a")));
        }
        QCOMPARE(fixture.syslogRows().size(), 1);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_SysLog)
#include "tst_syslog.moc"
