#include "CFakeRemoteCentre.h"
#include "CRemoteQuery.h"
#include "RemoteSearch.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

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

private:
    QTemporaryDir m_folder;
    const QByteArray m_document = QByteArray(5000, 'P');
};

void TestRemoteQuery::initTestCase()
{
    QVERIFY(m_folder.isValid());
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        database.setDatabaseName(m_folder.filePath(QStringLiteral("EventRec.db")));
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("create table EventRecord (action text, content text, atime text)")));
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
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("ManageDoc")));
    QFile document(m_folder.filePath(QStringLiteral("ManageDoc/应急预案.pdf")));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(m_document);
    document.close();
    QFile empty(m_folder.filePath(QStringLiteral("ManageDoc/值班制度.pdf")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
}

void TestRemoteQuery::frames_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("text");
    const int incomplete = CRemoteQuery::Frame::Incomplete;
    const int refused = CRemoteQuery::Frame::Refused;
    const int complete = CRemoteQuery::Frame::Complete;
    QTest::newRow("part of the header") << QByteArray::fromHex("0700") << incomplete << QByteArray();
    QTest::newRow("part of the text") << QByteArray::fromHex("07000000") + "1||a" << incomplete << QByteArray();
    QTest::newRow("whole") << QByteArray::fromHex("07000000") + "1||a||b" << complete << QByteArray("1||a||b");
    QTest::newRow("more than the length") << QByteArray::fromHex("04000000") + "1||a||b" << complete
                                          << QByteArray("1||a");
    QTest::newRow("longest") << QByteArray::fromHex("ff030000") + QByteArray(1023, 'x') << complete
                             << QByteArray(1023, 'x');
    QTest::newRow("one byte too long") << QByteArray::fromHex("00040000") << refused << QByteArray();
    QTest::newRow("length 0") << QByteArray::fromHex("00000000") << refused << QByteArray();
    QTest::newRow("top bit set") << QByteArray::fromHex("05000080") + "1||||" << refused << QByteArray();
}

void TestRemoteQuery::frames()
{
    QFETCH(QByteArray, received);
    const CRemoteQuery::Frame frame = CRemoteQuery::cutFrame(received);
    QTEST(int(frame.status), "status");
    QTEST(frame.text, "text");
}

void TestRemoteQuery::requests_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("fire alarms") << QByteArray("5||2024-05-01||2024-05-31") << true << 5 << "设备火警";
    QTest::newRow("not a number") << QByteArray("abc||a||b") << true << 0 << "全部";
    QTest::newRow("extra fields, zero byte") << QByteArray("11||x||y||z\0junk", 16) << true << 11 << "设备故障";
    QTest::newRow("document") << QByteArray("1005||||") << true << 1005 << "应急预案";
    QTest::newRow("system") << QByteArray("1021||||") << true << 1021 << "消防电源";
    QTest::newRow("above the list") << QByteArray("1022||||") << true << 1022 << "全部";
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
    QTest::newRow("everything of one day") << "0||2024-05-01||2024-05-01"
                                           << QStringList{"||复位||控制器||2024-05-01 08:00:00",
                                                          "||火警||烟感 1||2024-05-01 00:00:00"};
    QTest::newRow("quote in a date refused") << "0||2024-05-01' or '1'='1||2024-05-31" << QStringList{};
    QTest::newRow("system kind: nothing") << "1010||2024-05-01||2024-05-31" << QStringList{};
}

void TestRemoteQuery::runLog()
{
    QFETCH(QString, request);
    QFETCH(QStringList, lines);
    if (request.contains(QLatin1Char('\'')))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("date range .* refused")));
    QCOMPARE(CRemoteQuery::collectAnswer(CRemoteQuery::parseRequest(request.toUtf8()), m_folder.path(),
                                         QDateTime::currentDateTime(), nullptr),
             lines);
}

void TestRemoteQuery::missingRunLogIsNotCreated()
{
    QTemporaryDir empty;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("run log .* missing")));
    QVERIFY(CRemoteQuery::collectAnswer(CRemoteQuery::parseRequest("0||2024-05-01||2024-05-01"), empty.path(),
                                        QDateTime::currentDateTime(), nullptr)
                .isEmpty());
    QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("EventRec.db"))));
}

void TestRemoteQuery::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("run log, request split") << QByteArray("5||2024-05-01||2024-05-31") << 3
                                            << QStringList{"||火警||烟感 2||2024-05-31 23:59:59",
                                                           "||火警||烟感 1||2024-05-01 00:00:00"}
                                            << QByteArray();
    QTest::newRow("document") << QByteArray("1005||||") << 0 << QStringList{"||系统文件||应急预案.pdf||"} << m_document;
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
    QSignalSpy lamp(&service, &RemoteSearch::indicateRemoteLight);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    CFakeRemoteCentre client;
    QVERIFY(client.connectTo(service.serverPort()));
    client.sendFrame(request, pieceSize);
    QVERIFY(client.waitForDisconnected());
    QList<QByteArray> frames = client.rawFrames();
    const bool document = !file.isNull();
    QCOMPARE(frames.size(), lines.size() + (document ? 1 : 0));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(frames.at(i));
        QVERIFY2(line.startsWith(lines.at(i)), qPrintable(line));
        if (document)
            QVERIFY(QDateTime::fromString(line.mid(lines.at(i).size()), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }
    if (document)
        QCOMPARE(frames.last(), file);
    QTRY_VERIFY(!lamp.isEmpty());
    QTRY_COMPARE(lamp.last().at(0).value<uchar>(), uchar(1));
}

void TestRemoteQuery::badRequestsClose_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("log");
    QTest::newRow("huge length") << QByteArray::fromHex("ffffff7f") + "1||a||b" << "request of 2147483647 bytes refused";
    QTest::newRow("length 0") << QByteArray::fromHex("00000000") << "request of 0 bytes refused";
    QTest::newRow("two parts") << CFakeRemoteCentre::frame("1005||x") << "without kind, from and to";
    QTest::newRow("truncated") << QByteArray::fromHex("20000000") + "5||2024" << "request incomplete";
    QTest::newRow("nothing") << QByteArray() << "no request";
}

void TestRemoteQuery::badRequestsClose()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, log);
    RemoteSearchTiming timing;
    timing.requestWaitMs = 200;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(log));
    CFakeRemoteCentre client;
    QVERIFY(client.connectTo(service.serverPort()));
    if (!bytes.isEmpty())
        client.sendRaw(bytes);
    QVERIFY(client.waitForDisconnected());
    QVERIFY(client.rawFrames().isEmpty());
}

// Idle connections hold a thread each until their request comes: beyond the
// cap a connection is closed unserved, and the refusals leave one line.
void TestRemoteQuery::connectionsBeyondTheCapRefused()
{
    RemoteSearchTiming timing;
    timing.requestWaitMs = 20000;
    timing.endPauseMs = 50;
    RemoteSearch service(nullptr, m_folder.path(), timing);
    service.setMaxThreads(2);
    QVERIFY(service.listen(QHostAddress::LocalHost, 0));
    QList<CFakeRemoteCentre *> idle;
    for (int i = 0; i < 2; ++i) {
        idle << new CFakeRemoteCentre;
        QVERIFY(idle.last()->connectTo(service.serverPort()));
    }
    QTRY_COMPARE(service.threadCount(), 2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Remote query connection refused: 2 queries"));
    for (int i = 0; i < 3; ++i) {
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, service.serverPort());
        QVERIFY(QTest::qWaitFor([&] { return refused.state() == QAbstractSocket::UnconnectedState; }, 5000));
    }
    QCOMPARE(service.threadCount(), 2);
    for (CFakeRemoteCentre *client : qAsConst(idle))
        QVERIFY(client->isConnected());
    qDeleteAll(idle);
}

QTEST_GUILESS_MAIN(TestRemoteQuery)
#include "tst_remotequery.moc"
