/*
 * Checks the remote query protocol at two levels: the static functions of CRemoteQuery are given
 * bytes and a folder directly, and a RemoteSearch service is driven through real loopback sockets.
 * initTestCase builds one folder with a run log and two documents for the tests to share, while
 * tests that need other rows write a log into a temporary folder of their own. The service runs on
 * the test's own event loop, so waits must let that loop turn, except where a test blocks on
 * purpose. Expected warnings are registered before the action that causes them, because Qt Test
 * fails a test whose registered message never comes.
 */
#include "CCentreAddresses.h"
#include "CFakeRemoteCentre.h"
#include "CRemoteQuery.h"
#include "CStrangerSockets.h"
#include "RemoteSearch.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

// The remote query service: requests, run-log answers from EventRec.db,
// documents, and bad requests, against a fake query client on loopback.
class TestRemoteQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frames_data();
    void frames();
    void requests_data();
    void requests();
    void runLog_data();
    void runLog();
    void missingRunLogIsNotCreated();
    void answers_data();
    void answers();
    void badRequestsClose_data();
    void badRequestsClose();
    void connectionsBeyondTheCapRefused();
    void idleConnectionsHoldNoQueryThread();
    void waitingCaps_data();
    void waitingCaps();
    void refusals_data();
    void refusals();
    void kindsAnswerTheirOwnRows_data();
    void kindsAnswerTheirOwnRows();
    void largeAnswerIsBoundedAndStreamed();
    void slowReaderNeverHoldsTheRunLog();
    void oneAddressHoldsOnlyItsShareOfThreads();
    void requestInTheSystemIsReadBeforeItsPlaceGoes();
    void onlyTheNamedCentreIsAnswered();

private:
    static bool writeRunLog(const QString &path, const QList<QStringList> &rows);

    // Holds EventRec.db and ManageDoc for the tests that share them, and is deleted with the test
    // object.
    QTemporaryDir m_folder;
    // At 5000 bytes it is longer than the 1023 bytes a request may have, so it also shows that
    // answer frames are not held to the request limit.
    const QByteArray m_document = QByteArray(5000, 'P');
};

// Creates the table itself, so the path must not already hold an EventRecord table, and each row
// must carry exactly three values in the order action, content, atime. The first step that fails
// turns the result false and skips the rest.
bool TestRemoteQuery::writeRunLog(const QString &path, const QList<QStringList> &rows)
{
    // Lives outside the block because the block must end first: the database and query handles
    // have to be gone before removeDatabase, or Qt warns that the connection is still in use.
    bool done = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("runlog"));
        database.setDatabaseName(path);
        QSqlQuery query(database);
        // All rows go into one transaction. Left to itself SQLite commits every insert separately,
        // which would make the logs of ten thousand rows very slow to write.
        done = database.open()
               && query.exec(QStringLiteral("create table EventRecord (action text, content text, atime text)"))
               && database.transaction();
        for (int i = 0; done && i < rows.size(); ++i) {
            query.prepare(QStringLiteral("insert into EventRecord values (?, ?, ?)"));
            for (const QString &value : rows.at(i))
                query.addBindValue(value);
            done = query.exec();
        }
        // After a failed insert there is no commit, and closing the connection drops the rows
        // written so far.
        done = done && database.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("runlog"));
    return done;
}

// Qt Test runs this once before the other slots, and a failure here keeps them from running on a
// half-built folder.
void TestRemoteQuery::initTestCase()
{
    QVERIFY(m_folder.isValid());
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        database.setDatabaseName(m_folder.filePath(QStringLiteral("EventRec.db")));
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("create table EventRecord (action text, content text, atime text)")));
        // The rows sit on the edges of the ranges asked later: 2024-05-31 23:59:59 is the last
        // second of May and 2024-06-01 00:00:00 the first one outside it. 传感器故障 contains 故障, so a
        // query that matched part of the action would return too much.
        const QList<QStringList> rows{{"火警", "烟感 1", "2024-05-01 00:00:00"}, {"火警", "烟感 2", "2024-05-31 23:59:59"},
                                      {"火警", "烟感 3", "2024-06-01 00:00:00"}, {"故障", "模块 4", "2024-05-10 10:00:00"},
                                      {"传感器故障", "探头 5", "2024-05-11 11:00:00"}, {"复位", "控制器", "2024-05-01 08:00:00"}};
        for (const QStringList &row : rows) {
            query.prepare(QStringLiteral("insert into EventRecord values (?, ?, ?)"));
            for (const QString &value : row)
                query.addBindValue(value);
            QVERIFY(query.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    // QFile creates a file but not its directory, so the directory has to come first.
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("ManageDoc")));
    QFile document(m_folder.filePath(QStringLiteral("ManageDoc/应急预案.pdf")));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(m_document);
    document.close();
    // Opening for writing is enough to create a file of length zero. It stands for a document that
    // exists but has no content, unlike one that is missing.
    QFile empty(m_folder.filePath(QStringLiteral("ManageDoc/值班制度.pdf")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
}

// A frame is a four-byte length, lowest byte first, followed by that many bytes of text. 07000000
// announces 7, which is the size of "1||a||b"; with 04000000 before the same text only "1||a"
// belongs to the frame.
void TestRemoteQuery::frames_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("text");
    // The states are kept as int so that they fit a plain test column and can be printed when a
    // comparison fails.
    const int incomplete = CRemoteQuery::Frame::Incomplete;
    const int refused = CRemoteQuery::Frame::Refused;
    const int complete = CRemoteQuery::Frame::Complete;
    QTest::newRow("part of the header") << QByteArray::fromHex("0700") << incomplete << QByteArray();
    QTest::newRow("part of the text") << QByteArray::fromHex("07000000") + "1||a" << incomplete << QByteArray();
    QTest::newRow("whole") << QByteArray::fromHex("07000000") + "1||a||b" << complete << QByteArray("1||a||b");
    QTest::newRow("more than the length") << QByteArray::fromHex("04000000") + "1||a||b" << complete
                                          << QByteArray("1||a");
    // ff030000 is 1023, the greatest length taken. The next row announces 1024 and is refused from
    // the header alone, before any text has come.
    QTest::newRow("longest") << QByteArray::fromHex("ff030000") + QByteArray(1023, 'x') << complete
                             << QByteArray(1023, 'x');
    QTest::newRow("one byte too long") << QByteArray::fromHex("00040000") << refused << QByteArray();
    QTest::newRow("length 0") << QByteArray::fromHex("00000000") << refused << QByteArray();
    // The length reads as 0x80000005. Were the top bit dropped, it would be 5 and match the five
    // bytes of "1||||", so this row catches a reader that masks or ignores the sign.
    QTest::newRow("top bit set") << QByteArray::fromHex("05000080") + "1||||" << refused << QByteArray();
}

void TestRemoteQuery::frames()
{
    QFETCH(QByteArray, received);
    const CRemoteQuery::Frame frame = CRemoteQuery::cutFrame(received);
    QTEST(int(frame.status), "status");
    QTEST(frame.text, "text");
}

// Here valid means only that the text has a kind, a from and a to. Whether the kind exists and the
// dates make sense is a separate question, put to refusal().
void TestRemoteQuery::requests_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("fire alarms") << QByteArray("5||2024-05-01||2024-05-31") << true << 5 << "设备火警";
    // Text that is no number parses as kind 0, which is also the number for everything. The parsed
    // kind alone therefore cannot tell the two apart.
    QTest::newRow("not a number") << QByteArray("abc||a||b") << true << 0 << "全部";
    // The explicit size of 16 keeps the zero byte and "junk" in the array; without it QByteArray
    // would stop at the zero byte, after 11 bytes.
    QTest::newRow("extra fields, zero byte") << QByteArray("11||x||y||z\0junk", 16) << true << 11 << "设备故障";
    QTest::newRow("document") << QByteArray("1005||||") << true << 1005 << "应急预案";
    QTest::newRow("system") << QByteArray("1021||||") << true << 1021 << "消防电源";
    QTest::newRow("above the list") << QByteArray("1022||||") << true << 1022 << "全部";
    // For the invalid rows the kind and name are fillers, since requests() returns before it
    // compares them.
    QTest::newRow("one part") << QByteArray("1005") << false << 0 << "";
    QTest::newRow("two parts") << QByteArray("1005||x") << false << 0 << "";
}

void TestRemoteQuery::requests()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    const CRemoteQuery::Request request = CRemoteQuery::parseRequest(text);
    QCOMPARE(request.valid, valid);
    if (!valid)
        return;
    QTEST(request.kind, "kind");
    QTEST(CRemoteQuery::requestName(request.kind), "name");
}

// The answers are listed newest first, and each line starts with an empty field before the action.
void TestRemoteQuery::runLog_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fire alarms of May, newest first")
        << "5||2024-05-01||2024-05-31"
        << QStringList{"||火警||烟感 2||2024-05-31 23:59:59", "||火警||烟感 1||2024-05-01 00:00:00"};
    QTest::newRow("kind 6 and 11 are faults") << "11||2024-05-01||2024-05-31" << QStringList{"||故障||模块 4||2024-05-10 10:00:00"};
    QTest::newRow("name without 设备 kept") << "14||2024-05-01||2024-05-31"
                                          << QStringList{"||传感器故障||探头 5||2024-05-11 11:00:00"};
    // Both dates are whole days and the last one counts in full: from and to on 2024-05-01 include
    // the row of 08:00:00 as well as the one of midnight.
    QTest::newRow("everything of one day") << "0||2024-05-01||2024-05-01"
                                           << QStringList{"||复位||控制器||2024-05-01 08:00:00",
                                                          "||火警||烟感 1||2024-05-01 00:00:00"};
    // The quote would end an SQL string early and make the condition true for every row. The range
    // must be refused with a warning and give no lines.
    QTest::newRow("quote in a date refused") << "0||2024-05-01' or '1'='1||2024-05-31" << QStringList{};
    // The dates match rows in the log, yet a system kind must return none of them.
    QTest::newRow("system kind: nothing") << "1010||2024-05-01||2024-05-31" << QStringList{};
}

void TestRemoteQuery::runLog()
{
    QFETCH(QString, request);
    QFETCH(QStringList, lines);
    // Only the row with the quote may register the warning; in the other rows it would never
    // arrive and the test would fail.
    if (request.contains(QLatin1Char('\'')))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("date range .* refused")));
    QCOMPARE(CRemoteQuery::collectAnswer(CRemoteQuery::parseRequest(request.toUtf8()), m_folder.path(),
                                         QDateTime::currentDateTime(), nullptr),
             lines);
}

// SQLite by default creates a file that is not there when it is opened. A query on a folder
// without a log must give a warning and an empty answer, and must not leave a new empty
// EventRec.db behind.
void TestRemoteQuery::missingRunLogIsNotCreated()
{
    QTemporaryDir empty;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("run log .* missing")));
    QVERIFY(CRemoteQuery::collectAnswer(CRemoteQuery::parseRequest("0||2024-05-01||2024-05-01"), empty.path(),
                                        QDateTime::currentDateTime(), nullptr)
                .isEmpty());
    QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("EventRec.db"))));
}

// The file column tells three cases apart: bytes for a document with content, an empty but
// non-null array for an empty document, and a null array where no document frame may come.
void TestRemoteQuery::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("file");
    // The request is sent in pieces of 3 bytes, so even the four-byte length arrives split and the
    // service has to collect the frame over several reads.
    QTest::newRow("run log, request split") << QByteArray("5||2024-05-01||2024-05-31") << 3
                                            << QStringList{"||火警||烟感 2||2024-05-31 23:59:59",
                                                           "||火警||烟感 1||2024-05-01 00:00:00"}
                                            << QByteArray();
    // The expected line stops after its last separator because the time that follows is not known
    // beforehand; answers() checks that part by its format.
    QTest::newRow("document") << QByteArray("1005||||") << 0 << QStringList{"||系统文件||应急预案.pdf||"} << m_document;
    // QByteArray("") is empty but not null, so answers() still expects a second frame here, one
    // without content. The default QByteArray() in the next row is null and expects none.
    QTest::newRow("empty document") << QByteArray("1006||||") << 0 << QStringList{"||系统文件||值班制度.pdf||"}
                                    << QByteArray("");
    QTest::newRow("missing document") << QByteArray("1000||||") << 0 << QStringList{} << QByteArray();
    QTest::newRow("system kind") << QByteArray("1008||||") << 0 << QStringList{} << QByteArray();
}

void TestRemoteQuery::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, pieceSize);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, file);
    RemoteSearchTiming timing;
    timing.requestWaitMs = 1000;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    // The spy is attached before the service listens, so no signal caused by the connection can be
    // missed.
    QSignalSpy lamp(&service, &RemoteSearch::indicateRemoteLight);
    // Port 0 lets the system pick a free port, which the client then learns from serverPort().
    // Runs side by side do not collide this way.
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    CFakeRemoteCentre client;
    QVERIFY(client.connectTo(service.serverPort()));
    client.sendFrame(request, pieceSize);
    QVERIFY(client.waitForDisconnected());
    QList<QByteArray> frames = client.rawFrames();
    // This must ask isNull and not isEmpty, or the empty document would pass for a missing one.
    const bool document = !file.isNull();
    QCOMPARE(frames.size(), lines.size() + (document ? 1 : 0));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(frames.at(i));
        QVERIFY2(line.startsWith(lines.at(i)), qPrintable(line));
        // What follows the known start must be a complete date and time; any other trailing text
        // makes the parse fail.
        if (document)
            QVERIFY(QDateTime::fromString(line.mid(lines.at(i).size()), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }
    if (document)
        QCOMPARE(frames.last(), file);
    // The signal may reach the spy only after the client has seen the connection close, so both
    // checks keep trying. The last value has to be 1, whatever was sent before it.
    QTRY_VERIFY(!lamp.isEmpty());
    QTRY_COMPARE(lamp.last().at(0).value<uchar>(), uchar(1));
}

// The log column is a regular expression for the one warning that each case must leave.
void TestRemoteQuery::badRequestsClose_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("log");
    // ffffff7f is 2147483647, the largest signed 32-bit number, where adding the four header bytes
    // would already overflow. It has to be refused by its value, without waiting for the text.
    QTest::newRow("huge length") << QByteArray::fromHex("ffffff7f") + "1||a||b" << "request of 2147483647 bytes refused";
    QTest::newRow("length 0") << QByteArray::fromHex("00000000") << "request of 0 bytes refused";
    QTest::newRow("two parts") << CFakeRemoteCentre::frame("1005||x") << "without kind, from and to";
    // 20000000 announces 32 bytes and only 7 follow, so the request never becomes whole and the
    // deadline has to end it.
    QTest::newRow("truncated") << QByteArray::fromHex("20000000") + "5||2024" << "request incomplete";
    QTest::newRow("nothing") << QByteArray() << "no request";
    // Refused at once, unanswered: the protocol has no refusal of its own.
    QTest::newRow("kind 22") << CFakeRemoteCentre::frame("22||2024-05-01||2024-05-31") << "kind 22 is not a kind";
    QTest::newRow("kind 99") << CFakeRemoteCentre::frame("99||2024-05-01||2024-05-31") << "kind 99 is not a kind";
    QTest::newRow("kind -1") << CFakeRemoteCentre::frame("-1||2024-05-01||2024-05-31") << "kind -1 is not a kind";
    QTest::newRow("kind abc") << CFakeRemoteCentre::frame("abc||2024-05-01||2024-05-31") << "not a number";
    QTest::newRow("bad date") << CFakeRemoteCentre::frame("5||2024-02-30||2024-05-31") << "date range .* refused";
    QTest::newRow("date with a time") << CFakeRemoteCentre::frame("5||2024-05-01 08:00:00||2024-05-31")
                                      << "date range .* refused";
    QTest::newRow("from after to") << CFakeRemoteCentre::frame("5||2024-05-31||2024-05-01")
                                   << "ends before it starts; request refused";
}

void TestRemoteQuery::badRequestsClose()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, log);
    RemoteSearchTiming timing;
    // The truncated request and the connection that sends nothing are ended only by this deadline,
    // so it is kept short.
    timing.requestWaitMs = 200;
    // A refusal must not wait for the answer's closing pause.
    timing.endPauseMs = 20000;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(log));
    CFakeRemoteCentre client;
    QVERIFY(client.connectTo(service.serverPort()));
    // In the "nothing" case the client connects and stays silent.
    if (!bytes.isEmpty())
        client.sendRaw(bytes);
    QVERIFY(client.waitForDisconnected());
    QVERIFY(client.rawFrames().isEmpty());
}

// Connections still sending their request have their own cap: beyond it
// the longest-waiting one is closed unserved for the newcomer, no query
// thread is taken, and the closings leave one line.
void TestRemoteQuery::connectionsBeyondTheCapRefused()
{
    RemoteSearchTiming timing;
    // Far longer than the 5 seconds allowed for each closing below, so a connection that closes in
    // time was pushed out by a newcomer and not ended by its deadline.
    timing.requestWaitMs = 20000;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    service.setWaitingLimits(2, 2);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QList<CFakeRemoteCentre *> idle;
    for (int i = 0; i < 2; ++i) {
        idle << new CFakeRemoteCentre;
        QVERIFY(idle.last()->connectTo(service.serverPort()));
    }
    // Both places must be taken before the next client comes, otherwise it would find room and
    // push nobody out.
    QTRY_COMPARE(service.waitingCount(), 2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Remote query: no request from 127.0.0.1: its place went to a newer"));
    // Clients 2, 3 and 4 arrive in turn and push out 0, 1 and 2, the longest-waiting one each
    // time. That leaves 3 and 4 connected, which is checked at the end.
    for (int i = 0; i < 3; ++i) {
        idle << new CFakeRemoteCentre;
        QVERIFY(idle.last()->connectTo(service.serverPort()));
        QVERIFY(idle.at(i)->waitForDisconnected(5000));
    }
    QCOMPARE(service.waitingCount(), 2);
    QCOMPARE(service.threadCount(), 0);
    QVERIFY(idle.at(3)->isConnected() && idle.at(4)->isConnected());
    qDeleteAll(idle);
}

// A hundred idle connections from another machine hold no query thread: a
// query from elsewhere is answered at once, and the idle ones are closed at
// their deadline.
void TestRemoteQuery::idleConnectionsHoldNoQueryThread()
{
    RemoteSearchTiming timing;
    timing.requestWaitMs = 1500;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    // With only two threads, a service that gave a thread to each idle connection would have none
    // left for the real query.
    service.setMaxThreads(2);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    // Two different warnings are due: one for connections that lose their place to newer ones, and
    // one for those that keep it until the deadline without sending a request.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Remote query: no request from 127.0.0.2: its place went"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Remote query: no request from 127.0.0.2: none whole"));
    CStrangerSockets idle(service.serverPort());
    for (int i = 0; i < 100; ++i)
        QVERIFY(idle.open(QHostAddress(QStringLiteral("127.0.0.2"))));
    // Makes sure the service has begun to take in the idle connections before the real query joins
    // them.
    QTRY_VERIFY(service.waitingCount() > 0);
    CFakeRemoteCentre client;
    QVERIFY(client.connectTo(service.serverPort()));
    client.sendFrame("5||2024-05-01||2024-05-31");
    QVERIFY(client.waitForDisconnected(10000));
    QCOMPARE(client.rawFrames().size(), 2);
    // The query's own thread may still be finishing after the client has been disconnected, so one
    // is allowed.
    QVERIFY(service.threadCount() <= 1);
    // The deadline is 1.5 seconds; the 10 seconds only leave room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(service.waitingCount(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(idle.connectedCount(), 0, 10000);
}

void TestRemoteQuery::waitingCaps_data()
{
    // The rows have to provide the columns addresses and admitted, and their expected counts have
    // to suit the limits 3 and 2 that waitingCaps() sets.
    CStrangerSockets::addCapsRows();
}

// Connections waiting for their request are kept up to their caps; those
// beyond are closed at once.
void TestRemoteQuery::waitingCaps()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, admitted);
    RemoteSearchTiming timing;
    timing.requestWaitMs = 20000;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    service.setWaitingLimits(3, 2);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    // A row in which every connection is admitted causes no warning and must not register one.
    if (admitted < addresses.size())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Remote query: no request from .*: its place went"));
    CStrangerSockets strangers(service.serverPort());
    for (const QString &address : qAsConst(addresses)) {
        QVERIFY(strangers.connect(QHostAddress(address)));
        // The list already contains the new socket, so this is the number that came before it.
        const int before = strangers.size() - 1;
        // Lets each connection settle before the next one opens, so the order of arrival is fixed.
        // With 2 admitted, the first waits for a count above 0 and the second for a count above 1.
        // From the third on the target stays at above 1, since the count cannot grow past the cap.
        QTRY_VERIFY(service.waitingCount() > std::min(before, admitted - 1)
                    || strangers.sockets().last()->state() == QAbstractSocket::UnconnectedState);
    }
    QCOMPARE(service.waitingCount(), admitted);
    // The service drops a connection before the other end notices, so the client side is given
    // time to catch up.
    QTRY_COMPARE(strangers.connectedCount(), admitted);
}

// An empty refusal means the request is accepted. The kinds lie on both sides of the limits: 21
// and 22, then 999, then 1021 and 1022.
void TestRemoteQuery::refusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("all of a day") << QByteArray("0||2024-05-01||2024-05-01") << "";
    QTest::newRow("maintenance") << QByteArray("21||2024-05-01||2024-05-31") << "";
    // Documents and system kinds may leave their dates empty, while the same empty dates are
    // refused for a run-log kind such as 5.
    QTest::newRow("document without dates") << QByteArray("1005||||") << "";
    QTest::newRow("system without dates") << QByteArray("1021||||") << "";
    QTest::newRow("kind 22") << QByteArray("22||2024-05-01||2024-05-01") << "kind 22 is not a kind";
    QTest::newRow("kind 999") << QByteArray("999||2024-05-01||2024-05-01") << "kind 999 is not a kind";
    QTest::newRow("kind 1022") << QByteArray("1022||||") << "kind 1022 is not a kind";
    QTest::newRow("kind -1") << QByteArray("-1||2024-05-01||2024-05-01") << "kind -1 is not a kind";
    // "abc" parses as kind 0, which on its own is valid. The refusal must therefore look at the
    // text as it was sent, and it quotes that text.
    QTest::newRow("kind abc") << QByteArray("abc||2024-05-01||2024-05-01") << "kind \"abc\" is not a number";
    QTest::newRow("empty kind") << QByteArray("||2024-05-01||2024-05-01") << "is not a number";
    QTest::newRow("no such day") << QByteArray("5||2024-02-30||2024-03-01") << "date range";
    // atime is a text column, and as text "2024-5-1" sorts after "2024-05-31", because "5" comes
    // after "0". Only dates with leading zeros keep the order of the days.
    QTest::newRow("short date") << QByteArray("5||2024-5-1||2024-05-31") << "date range";
    QTest::newRow("date with a time") << QByteArray("5||2024-05-01||2024-05-31 12:00:00") << "date range";
    QTest::newRow("empty dates") << QByteArray("5||||") << "date range";
    QTest::newRow("from after to") << QByteArray("5||2024-05-02||2024-05-01") << "ends before it starts";
}

void TestRemoteQuery::refusals()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, refusal);
    const QString found = CRemoteQuery::refusal(CRemoteQuery::parseRequest(text));
    // Every string contains the empty string, so without a branch of its own an accepted request
    // would pass even if it had been refused.
    if (refusal.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(refusal), qPrintable(found));
}

// The contents are listed newest first, like the answer, so the times in kindsAnswerTheirOwnRows()
// decide the order expected here.
void TestRemoteQuery::kindsAnswerTheirOwnRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("contents");
    const QStringList faults{"控制器:1 设备事件:回路短路 编码:0101002 类型:模块 备注:",
                             "控制器:1 设备事件:故障 编码:0101001 类型:探测器 备注:"};
    QTest::newRow("1 reset: the operator's and the controller's") << 1 << QStringList{"控制器复位", "用户点击复位按钮"};
    QTest::newRow("2 silence") << 2 << QStringList{"控制器消音"};
    QTest::newRow("3 time") << 3 << QStringList{"用户点击对时按钮"};
    // Resets, silencing and link changes are all filed under 控制器事件, so the action alone cannot
    // sort them and the content has to be looked at too.
    QTest::newRow("4 link") << 4 << QStringList{"控制器通讯正常", "控制器通讯故障"};
    QTest::newRow("5 fire alarms without their restorations")
        << 5 << QStringList{"控制器:1 设备事件:火警 编码:0101003 类型:探测器 备注:"};
    QTest::newRow("6 faults without their restorations") << 6 << faults;
    QTest::newRow("11 the same name as 6") << 11 << faults;
    QTest::newRow("17 disables") << 17 << QStringList{"控制器:1 设备事件:屏蔽 编码:0101004 类型:模块 备注:"};
    // The end of a disable is filed in two ways: as 取消屏蔽, or as 屏蔽 with 屏蔽解除 in its content. Kind
    // 18 needs both, and kind 17 must leave out the second.
    QTest::newRow("18 ends of disables")
        << 18 << QStringList{"Code:0101005", "控制器:1 设备事件:屏蔽解除 编码:0101004 类型:模块 备注:"};
    // Restorations are filed under the action of the event they end, so this kind gathers rows
    // from both 火警 and 故障.
    QTest::newRow("19 restorations")
        << 19 << QStringList{"控制器:1 设备事件:火警恢复 编码:0101003 类型:探测器 备注:",
                             "控制器:1 设备事件:回路短路恢复 编码:0101002 类型:模块 备注:",
                             "控制器:1 设备事件:故障恢复 编码:0101001 类型:探测器 备注:"};
    QTest::newRow("21 maintenance") << 21 << QStringList{"更换探测器"};
}

// Rows as the monitoring client files them, one day: each kind gets the rows
// it names and no others.
void TestRemoteQuery::kindsAnswerTheirOwnRows()
{
    QFETCH(int, kind);
    QFETCH(QStringList, contents);
    QTemporaryDir folder;
    // Every row has its own time, so the newest-first order is never in doubt. 主电故障 and 系统启动
    // belong to none of the kinds asked here, and turn up as extra rows if a match is too wide.
    const QList<QStringList> rows{
        {"控制器事件", "控制器复位", "2024-05-01 08:00:01"},
        {"复位", "用户点击复位按钮", "2024-05-01 08:00:00"},
        {"控制器事件", "控制器消音", "2024-05-01 08:01:00"},
        {"对时", "用户点击对时按钮", "2024-05-01 08:02:00"},
        {"控制器事件", "控制器通讯故障", "2024-05-01 08:03:00"},
        {"控制器事件", "控制器通讯正常", "2024-05-01 08:04:00"},
        {"控制器事件", "主电故障", "2024-05-01 08:05:00"},
        {"系统事件", "系统启动", "2024-05-01 08:06:00"},
        {"故障", "控制器:1 设备事件:故障 编码:0101001 类型:探测器 备注:", "2024-05-01 09:00:00"},
        {"故障", "控制器:1 设备事件:故障恢复 编码:0101001 类型:探测器 备注:", "2024-05-01 09:01:00"},
        {"故障", "控制器:1 设备事件:回路短路 编码:0101002 类型:模块 备注:", "2024-05-01 09:02:00"},
        {"故障", "控制器:1 设备事件:回路短路恢复 编码:0101002 类型:模块 备注:", "2024-05-01 09:03:00"},
        {"火警", "控制器:1 设备事件:火警 编码:0101003 类型:探测器 备注:", "2024-05-01 09:04:00"},
        {"火警", "控制器:1 设备事件:火警恢复 编码:0101003 类型:探测器 备注:", "2024-05-01 09:05:00"},
        {"屏蔽", "控制器:1 设备事件:屏蔽 编码:0101004 类型:模块 备注:", "2024-05-01 09:06:00"},
        {"屏蔽", "控制器:1 设备事件:屏蔽解除 编码:0101004 类型:模块 备注:", "2024-05-01 09:07:00"},
        {"取消屏蔽", "Code:0101005", "2024-05-01 09:08:00"},
        {"维保记录", "更换探测器", "2024-05-01 09:09:00"},
    };
    QVERIFY(writeRunLog(folder.filePath(QStringLiteral("EventRec.db")), rows));
    const QStringList lines = CRemoteQuery::collectAnswer(
        CRemoteQuery::parseRequest(QByteArray::number(kind) + "||2024-05-01||2024-05-01"), folder.path(),
        QDateTime::currentDateTime(), nullptr);
    QStringList found;
    // A line such as "||复位||控制器||time" splits into an empty part, the action, the content and the
    // time, which puts the content at index 2.
    for (const QString &line : lines)
        found << line.split(QStringLiteral("||")).value(2);
    QCOMPARE(found, contents);
}

// A month of rows: the answer holds the newest lines up to the bound, sent
// without a pause per line, and says in the log that it was cut.
void TestRemoteQuery::largeAnswerIsBoundedAndStreamed()
{
    QTemporaryDir folder;
    // Fifty rows more than an answer may hold, so the cut must happen.
    const int rows = CRemoteQuery::kMaxAnswerLines + 50;
    QList<QStringList> log;
    const QDateTime start(QDate(2024, 5, 1), QTime(0, 0));
    // One row a minute: 10050 minutes are just under seven days, so all rows lie inside the May
    // range and only the bound can drop any.
    for (int i = 0; i < rows; ++i)
        log << QStringList{"火警", QStringLiteral("控制器:1 设备事件:火警 编码:%1 类型:探测器 备注:").arg(i),
                           start.addSecs(i * 60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    QVERIFY(writeRunLog(folder.filePath(QStringLiteral("EventRec.db")), log));
    RemoteSearchTiming timing;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, folder.path(), timing);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cut at its newest 10000 lines"));
    CFakeRemoteCentre client;
    QVERIFY(client.connectTo(service.serverPort()));
    client.sendFrame("0||2024-05-01||2024-05-31");
    QVERIFY(client.waitForDisconnected(120000));
    const QList<QByteArray> frames = client.rawFrames();
    QCOMPARE(frames.size(), CRemoteQuery::kMaxAnswerLines);
    // With 10050 rows numbered from 0, the newest is 10049 and the last one kept is 50. The space
    // after the number stops 50 from matching 500 or 5012.
    QVERIFY2(QString::fromUtf8(frames.first()).contains(QStringLiteral("编码:%1 ").arg(rows - 1)),
             frames.first().constData());
    QVERIFY2(QString::fromUtf8(frames.last()).contains(QStringLiteral("编码:%1 ").arg(rows - CRemoteQuery::kMaxAnswerLines)),
             frames.last().constData());
}

// A remote party that takes the answer slowly holds nothing of the client's
// run log: the client writes it meanwhile without waiting, and the answer
// still comes whole.
void TestRemoteQuery::slowReaderNeverHoldsTheRunLog()
{
    QTemporaryDir folder;
    // Exactly the bound, so the answer is full but not cut, and the count at the end can be
    // compared with the rows written.
    const int rows = CRemoteQuery::kMaxAnswerLines;
    QList<QStringList> log;
    const QDateTime start(QDate(2024, 5, 1), QTime(0, 0));
    // Far more than the system's socket buffers hold.
    const QString padding(900, QLatin1Char('p'));
    for (int i = 0; i < rows; ++i)
        log << QStringList{"火警", QString::number(i) + padding,
                           start.addSecs(i * 60).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    const QString path = folder.filePath(QStringLiteral("EventRec.db"));
    QVERIFY(writeRunLog(path, log));
    RemoteSearchTiming timing;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, folder.path(), timing);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QTcpSocket reader;
    // Qt stops reading from the system once this many bytes are buffered. The system's own buffers
    // then fill up and the service can no longer send, which makes this a slow reader.
    reader.setReadBufferSize(1024);
    reader.connectToHost(QHostAddress::LocalHost, service.serverPort());
    QVERIFY(reader.waitForConnected(5000));
    reader.write(CFakeRemoteCentre::frame("0||2024-05-01||2024-05-31"));
    // The first bytes show that the answer is under way, while most of its roughly nine million
    // bytes still cannot leave. The write below falls into that time.
    QTRY_VERIFY_WITH_TIMEOUT(reader.bytesAvailable() >= 1024, 30000);

    bool written = false;
    QString error;
    QElapsedTimer writing;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        database.setDatabaseName(path);
        // If the service held a lock on the log, the insert would fail after 200 ms instead of
        // waiting through Qt's longer default.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
        QVERIFY(database.open());
        QSqlQuery insert(database);
        writing.start();
        written = insert.exec(QStringLiteral("insert into EventRecord values ('复位', '控制器', '2024-06-01 00:00:00')"));
        error = insert.lastError().text();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    QVERIFY2(written, qPrintable(error));
    // The clock is read after the connection was closed, so closing has to fit into the 200 ms as
    // well.
    QVERIFY2(writing.elapsed() < 200, qPrintable(QString::number(writing.elapsed())));

    // Zero lifts the limit, and the rest of the answer can flow.
    reader.setReadBufferSize(0);
    QByteArray answer;
    QVERIFY(QTest::qWaitFor([&] {
        answer += reader.readAll();
        return reader.state() == QAbstractSocket::UnconnectedState;
    }, 30000));
    // Takes whatever arrived between the last read and the moment the state changed.
    answer += reader.readAll();
    int frames = 0;
    // Steps from header to header: a text of 900 bytes moves the position on by 904. The loop ends
    // when fewer than four bytes are left.
    for (int at = 0; at + 4 <= answer.size(); ++frames)
        at += 4 + int(qFromLittleEndian<quint32>(answer.constData() + at));
    QCOMPARE(frames, rows);
}

// One address asking again and again holds a quarter of the threads (two
// of eight), however many of its queries wait: another address is answered
// at once.
void TestRemoteQuery::oneAddressHoldsOnlyItsShareOfThreads()
{
    RemoteSearchTiming timing;
    // Each answer holds its thread this long (its bytes leave after it).
    timing.endPauseMs = 6000;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    service.setMaxThreads(8);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("from 127.0.0.2 refused: 2 queries of its address served already"));
    QList<CFakeRemoteCentre *> loop;
    for (int i = 0; i < 6; ++i) {
        loop << new CFakeRemoteCentre;
        QVERIFY(loop.last()->connectTo(service.serverPort(), 3000, QHostAddress(QStringLiteral("127.0.0.2"))));
        loop.last()->sendFrame("1008||||");
        // Each request has to be read before the next client connects, so the limits on waiting
        // connections play no part here.
        QTRY_VERIFY(service.waitingCount() == 0);
    }
    // Two of the six queries are served and four are refused. The 3 seconds allowed are shorter
    // than the 6-second pause, so the two served ones are still connected when the closed ones are
    // counted.
    QTRY_COMPARE_WITH_TIMEOUT(int(std::count_if(loop.cbegin(), loop.cend(),
                                                [](const CFakeRemoteCentre *query) { return !query->isConnected(); })),
                              4, 3000);
    QCOMPARE(service.threadCount(), 2);
    CFakeRemoteCentre other;
    QVERIFY(other.connectTo(service.serverPort(), 3000, QHostAddress(QStringLiteral("127.0.0.3"))));
    other.sendFrame("1005||||");
    // The answer consists of the line naming the document and the document itself. It gets 20
    // seconds because the bytes leave only after the closing pause.
    QTRY_COMPARE_WITH_TIMEOUT(other.rawFrames().size(), 2, 20000);
    QCOMPARE(other.rawFrames().last(), m_document);
    qDeleteAll(loop);
}

// A query connects and sends its request while the service is busy; a
// stranger connects right after it.  Both are taken in one go, and the one
// place of the pool must not go to the stranger before the request that
// came first was read: the query is answered.
void TestRemoteQuery::requestInTheSystemIsReadBeforeItsPlaceGoes()
{
    RemoteSearchTiming timing;
    timing.requestWaitMs = 20000;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    // With a single place, the stranger can be admitted only if the query gives its place up,
    // either by being read or by being pushed out.
    service.setWaitingLimits(1, 1);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    // Blocking calls: the service's own events wait until both are in.
    QTcpSocket query;
    query.connectToHost(QHostAddress::LocalHost, service.serverPort());
    QVERIFY(query.waitForConnected(5000));
    query.write(CFakeRemoteCentre::frame("1005||||"));
    QVERIFY(query.waitForBytesWritten(5000));
    QTcpSocket stranger;
    // Without the bind the stranger would have the same address as the query.
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    stranger.connectToHost(QHostAddress::LocalHost, service.serverPort());
    QVERIFY(stranger.waitForConnected(5000));
    QByteArray answer;
    // Only here does the event loop turn again, and the service finds both connections and the
    // request waiting for it.
    QVERIFY(QTest::qWaitFor([&] {
        answer += query.readAll();
        return query.state() == QAbstractSocket::UnconnectedState;
    }, 10000));
    answer += query.readAll();
    // The bytes are read raw, with frame headers and the document's line in front, so only the end
    // is compared. On failure no more than the first 200 bytes are printed.
    QVERIFY2(answer.endsWith(m_document), answer.left(200).constData());
    // The stranger is not refused either: once the query has been read, the stranger holds the one
    // place and goes on waiting.
    QCOMPARE(stranger.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(service.waitingCount(), 1);
}

// With the centre's address named, a query from anywhere else is closed
// unanswered (and told in the log) before it takes any place.
void TestRemoteQuery::onlyTheNamedCentreIsAnswered()
{
    RemoteSearchTiming timing;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    service.setCentreAddresses(CCentreAddresses::parse(QStringLiteral("127.0.0.5")));
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("from 127.0.0.1 refused: not an address the site names for its remote"));
    CFakeRemoteCentre stranger;
    // The system can complete the connection before the service has looked at the address, so the
    // refusal shows as a closing without any frame.
    stranger.connectTo(service.serverPort());
    stranger.sendFrame("1005||||");
    QVERIFY(stranger.waitForDisconnected());
    QVERIFY(stranger.rawFrames().isEmpty());
    QCOMPARE(service.waitingCount(), 0);
    // The same request from the named address brings the line and the document, so it was the
    // address that decided and not the request.
    CFakeRemoteCentre centre;
    QVERIFY(centre.connectTo(service.serverPort(), 3000, QHostAddress(QStringLiteral("127.0.0.5"))));
    centre.sendFrame("1005||||");
    QVERIFY(centre.waitForDisconnected());
    QCOMPARE(centre.rawFrames().size(), 2);
    QCOMPARE(centre.rawFrames().last(), m_document);
}

// Supplies a main() with a QCoreApplication, which gives the sockets and timers their event loop
// without needing a display. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRemoteQuery)
#include "tst_remotequery.moc"
