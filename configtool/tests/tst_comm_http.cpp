/*
 * Checks the HTTP transport on two levels: the text functions for queries, downloads and replies
 * through table rows, and a CIOHttp object talking to a fake HTTP server in the same process. A
 * transport test queues canned responses on m_fake, drives m_http through receiveEvent and
 * receiveData, then looks at the request targets the server saw and at the events gathered in
 * m_events. init builds both ends anew for each test, so no queue, URL or event carries over. A
 * response has to be queued before the request that is to receive it.
 */
#include "CFakeHttpController.h"
#include "CHttpCommandText.h"
#include "CHttpReplyParser.h"
#include "CIOHttp.h"

#include <QtTest>

#include <memory>

namespace {

using Response = CFakeHttpController::Response;

// In these tests command 1 asks for a query, 0 for a download and 8 cancels. The numbers differ
// from field to field, so an expected text shows which field went where. m_uchFirst 3 and m_nLast
// 10 give the 8 in the query texts: 10 - 3 + 1.
CEvent jobEvent(int key, int command, int kind = 4)
{
    CEvent e;
    e.m_nIoKey = key;
    e.m_nCommand = command;
    e.m_uchKind = static_cast<quint8>(kind);
    e.m_uchControllerId = 1;
    e.m_uchAddress = 2;
    e.m_uchFirst = 3;
    e.m_nLast = 10;
    e.m_nCount = 5;
    e.m_nNumber1 = 6;
    e.m_strText3 = QStringLiteral("Z");
    return e;
}

// The kind alone decides which form the record takes in the download text; the other fields stay
// the same apart from the description. m_uchDevType 7 shows up there as two digits, 07.
CDevice record(int kind, const QString &description = QStringLiteral("D"))
{
    CDevice d;
    d.m_uchRecordKind = static_cast<quint8>(kind);
    d.m_nControllerId = 1;
    d.m_uchLoopId = 2;
    d.m_uchOneCode = 3;
    d.m_uchDevType = 7;
    d.m_uchConfig3 = 4;
    d.m_nOnline = 1;
    d.m_strCode = QStringLiteral("00000101");
    d.m_strDescription = description;
    return d;
}

// The x and y lie outside the two @ signs, so a test that gets its event from this body also shows
// that text around the message is skipped.
const QByteArray uploadBody = "x@Upload$1$206&1&1&2&3&A&B&@y";

} // namespace

// QFETCH and addColumn move the record lists through Qt's meta-type system, which needs the type
// declared at global scope.
Q_DECLARE_METATYPE(QList<CDevice>)

class TestHttpTransport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void queryTexts_data();
    void queryTexts();
    void downloadTexts_data();
    void downloadTexts();
    void replies_data();
    void replies();

    void queryGoesOutAsTheUrlQuery();
    void downloadSendsTheQueueOnce();
    void otherTransportKeySendsNothing();
    void replyBecomesEvents();
    void replyInPiecesIsReadWhole();
    void repliesOfTwoRequestsStayApart();
    void redirectionIsFollowedAndKept();
    void redirectionLoopStops();
    void redirectionToAnotherSchemeIsRefused();
    void certificateErrorStopsTheRequest();
    void cancelAbortsAndDropsTheQueue();
    void errorReplyEmitsNothing();

private:
    // The reply comes in later through the event loop, so callers have to wait for the request or
    // for the events.
    void query(int kind = 4);

    std::unique_ptr<CFakeHttpController> m_fake;
    std::unique_ptr<CIOHttp> m_http;
    // Holds events in the order they arrive, which need not be the order of the requests.
    QList<CEvent> m_events;
};

void TestHttpTransport::init()
{
    m_fake = std::make_unique<CFakeHttpController>();
    // The server must listen first, because open below takes its address from baseUrl.
    QVERIFY(m_fake->listen());
    m_http = std::make_unique<CIOHttp>();
    QVERIFY(m_http->open(m_fake->baseUrl()));
    m_events.clear();
    // m_http is a new object for each test, so the connection has to be made here again.
    connect(m_http.get(), &CIODevice::sendEvent, this, [this](QVariant v) { m_events.append(v.value<CEvent>()); });
}

void TestHttpTransport::cleanup()
{
    // The client goes before the server, so no request is left talking to a server that is already
    // destroyed.
    m_http.reset();
    m_fake.reset();
}

void TestHttpTransport::query(int kind)
{
    m_http->receiveEvent(QVariant::fromValue(jobEvent(CIOHttp::transportKey, 1, kind)));
}

void TestHttpTransport::queryTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // After the code comes the number of values that follow: here 4, for 1, 2, 3 and 8.
    QTest::newRow("loop devices") << 4 << "@Query$1$1&4&1&2&3&8@";
    QTest::newRow("display panels") << 7 << "@Query$1$6&4&1&2&3&8@";
    QTest::newRow("network nodes") << 8 << "@Query$1$14&4&1&2&3&8@";
    // Five values instead of four: the last 5 is m_nCount.
    QTest::newRow("hand-key panels") << 3 << "@Query$1$3&5&1&2&3&8&5@";
    // The 6 is m_nNumber1, while the closing 1 is the same for zones, whose middle value is
    // m_strText3.
    QTest::newRow("formulas end with 1") << 5 << "@Query$1$11&3&1&6&1@";
    QTest::newRow("zones") << 10 << "@Query$1$13&3&1&Z&1@";
    QTest::newRow("no HTTP query") << 6 << "";
}

void TestHttpTransport::queryTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QCOMPARE(CHttpCommandText::query(jobEvent(4, 1, kind)), text);
    // Command 0 is a download, so no kind may yield a query text for it.
    QCOMPARE(CHttpCommandText::query(jobEvent(4, 0, kind)), QString());
}

void TestHttpTransport::downloadTexts_data()
{
    QTest::addColumn<QList<CDevice>>("records");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty queue") << QList<CDevice>() << "";
    // The number after the $ counts the records, and the 7 after code 101 counts the values from
    // the controller number to the description.
    QTest::newRow("device") << QList<CDevice>{record(1)} << "@Download$1$101&7&1&2&3&00000101&07&4&D@";
    // Kinds 0 and 9 are written just like kind 1. The two records share one text, and the count in
    // front rises to 2.
    QTest::newRow("two devices") << QList<CDevice>{record(0), record(9, QStringLiteral("E"))}
                                 << "@Download$2$101&7&1&2&3&00000101&07&4&D&101&7&1&2&3&00000101&07&4&E@";
    QTest::newRow("panel ends in a space") << QList<CDevice>{record(6)} << "@Download$1$108&5&1&1&3&4&D& @";
    QTest::newRow("finished text replaces what came before")
        << QList<CDevice>{record(1), record(7, QStringLiteral("1$113&4&1&1"))} << "@Download$1$113&4&1&1@";
    // The count stays at the 1 given in the finished text, although a device record is added
    // behind it.
    QTest::newRow("finished text then a device")
        << QList<CDevice>{record(8, QStringLiteral("1$113&4&1&1")), record(1)}
        << "@Download$1$113&4&1&1&101&7&1&2&3&00000101&07&4&D@";
    // The loop record starts the text over: the device queued before it is gone and the count is
    // 1, not 2.
    QTest::newRow("loop record") << QList<CDevice>{record(1), record(2)} << "@Download$1$104&4&1&2&3&D@";
    QTest::newRow("kind 5") << QList<CDevice>{record(5)} << "@Download$1$106&5&1&2&3&00000101&D@";
    QTest::newRow("kind 4") << QList<CDevice>{record(4)} << "@Download$1$115&5&1&2&3&00000101&D@";
}

void TestHttpTransport::downloadTexts()
{
    QFETCH(QList<CDevice>, records);
    QFETCH(QString, text);
    QCOMPARE(CHttpCommandText::download(records), text);
}

void TestHttpTransport::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("events");
    QTest::newRow("206") << uploadBody << 1;
    // %40 is an encoded @, so decoding has to come before the search for the two @ signs.
    QTest::newRow("206 percent-encoded") << QByteArray("x%40Upload$1$206&1&1&2&3&A&B&%40y") << 1;
    QTest::newRow("201 of 15 fields") << QByteArray("@Upload$1$201&8&1&2&3&T&9&V&7&8&1&2&3&T&9@") << 1;
    // One field more than the row above completes a second group, and the reply gives two events
    // instead of one.
    QTest::newRow("201 of 16 fields") << QByteArray("@Upload$1$201&8&1&2&3&T&9&V&7&8&1&2&3&T&9&V@") << 2;
    QTest::newRow("213 too short") << QByteArray("@Upload$1$213&4&1&2&3@") << 0;
    QTest::newRow("count 0") << QByteArray("@Upload$0$206&1&1&2&3&A&B&@") << 0;
    QTest::newRow("not an upload") << QByteArray("@Download$1$206&1&1&2&3&A&B&@") << 0;
    QTest::newRow("unknown code") << QByteArray("@Upload$1$299&1&1&2&3&A&B&@") << 0;
    QTest::newRow("one @ only") << QByteArray("@Upload$1$206&1&1&2&3&A&B&") << 0;
    // The length 28 is passed because the constructor would otherwise stop at the zero byte
    // itself. Cut there, the text has lost its closing @ and gives no event, like the row above.
    QTest::newRow("zero byte cuts the text") << QByteArray("@Upload$1$206&1&1&2&3&A&B&\0@", 28) << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestHttpTransport::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, events);
    QCOMPARE(CHttpReplyParser::parse(body).size(), events);
}

void TestHttpTransport::queryGoesOutAsTheUrlQuery()
{
    query(4);
    QVERIFY(m_fake->waitForRequests(1));
    // The target arrives percent-encoded, so it is decoded before the comparison.
    QCOMPARE(QUrl::fromPercentEncoding(m_fake->targets().first().toLatin1()),
             QStringLiteral("/?@Query$1$1&4&1&2&3&8@"));
    // A kind without an HTTP query still sends a request, with an empty query.
    query(6);
    QVERIFY(m_fake->waitForRequests(2));
    // With an empty query the target has no question mark either.
    QCOMPARE(m_fake->targets().at(1), QStringLiteral("/"));
}

void TestHttpTransport::downloadSendsTheQueueOnce()
{
    m_http->receiveData(QVariant::fromValue(record(1, QStringLiteral("一楼"))));
    m_http->receiveEvent(QVariant::fromValue(jobEvent(CIOHttp::transportKey, 0)));
    // The first download empties the queue, so this second one still sends a request but carries
    // no text.
    m_http->receiveEvent(QVariant::fromValue(jobEvent(CIOHttp::transportKey, 0)));
    QVERIFY(m_fake->waitForRequests(2));
    QCOMPARE(QUrl::fromPercentEncoding(m_fake->targets().first().toLatin1()),
             QStringLiteral("/?@Download$1$101&7&1&2&3&00000101&07&4&一楼@"));
    QCOMPARE(m_fake->targets().at(1), QStringLiteral("/"));
}

void TestHttpTransport::otherTransportKeySendsNothing()
{
    m_http->receiveEvent(QVariant::fromValue(jobEvent(3, 1)));
    QCOMPARE(m_http->requestsInFlight().size(), 0);
    // Proving that nothing is sent takes a wait that runs out, kept to 50 ms.
    QVERIFY(!m_fake->waitForRequests(1, 50));
}

void TestHttpTransport::replyBecomesEvents()
{
    m_fake->queue({200, uploadBody});
    query();
    QTRY_COMPARE(m_events.size(), 1);
    const CEvent e = m_events.first();
    // Command 9 and kind 7 do not appear in the body; they follow from its code 206. The values 1,
    // 2, 3, A and B fill the fields checked below.
    QCOMPARE(e.m_nCommand, 9);
    QCOMPARE(int(e.m_uchKind), 7);
    QCOMPARE(int(e.m_uchControllerId), 1);
    QCOMPARE(int(e.m_uchAddress), 2);
    QCOMPARE(int(e.m_uchFirst), 3);
    QCOMPARE(e.m_strText3, QStringLiteral("A"));
    QCOMPARE(e.m_strText2, QStringLiteral("B"));
    QTRY_COMPARE(m_http->requestsInFlight().size(), 0);
}

void TestHttpTransport::replyInPiecesIsReadWhole()
{
    Response split{200, "@Upload$1$201&8&1&2&3&T&9&V&7&8&1&2&3&T&9&V@"};
    // A parser run on the first part alone would find no closing @ and give no event, so two
    // events mean that the whole body was collected first.
    split.splitGapMs = 30;
    m_fake->queue(split);
    query();
    QTRY_COMPARE(m_events.size(), 2);
    QCOMPARE(m_events[1].m_nCount, 9);
    QCOMPARE(m_events[1].m_strText3, QStringLiteral("T"));
    QCOMPARE(m_events[1].m_strText2, QStringLiteral("V"));
}

void TestHttpTransport::repliesOfTwoRequestsStayApart()
{
    Response slow{200, "@Upload$1$206&1&1&2&3&SLOW&S&@"};
    slow.delayMs = 80;
    m_fake->queue(slow);
    m_fake->queue({200, "@Upload$1$206&1&1&2&4&FAST&F&@"});
    query();
    // Waiting here ensures that the first request takes the slow response and the second the fast
    // one.
    QVERIFY(m_fake->waitForRequests(1));
    query();
    QTRY_COMPARE(m_events.size(), 2);
    // Events come in the order the replies finish, so the later request is first. Mixed buffers
    // would spoil these texts.
    QCOMPARE(m_events[0].m_strText3, QStringLiteral("FAST"));
    QCOMPARE(m_events[1].m_strText3, QStringLiteral("SLOW"));
}

void TestHttpTransport::redirectionIsFollowedAndKept()
{
    m_fake->queue({302, QByteArray(), "/moved/?@Upload"});
    m_fake->queue({200, uploadBody});
    query();
    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(m_fake->targets().at(1), QStringLiteral("/moved/?@Upload"));
    // The new path is kept as the base address, but the query of the redirect is not, as the third
    // request shows.
    QCOMPARE(m_http->url().path(), QStringLiteral("/moved/"));
    query();
    QVERIFY(m_fake->waitForRequests(3));
    QVERIFY(m_fake->targets().at(2).startsWith(QLatin1String("/moved/?")));
}

void TestHttpTransport::redirectionLoopStops()
{
    // The redirects carry a valid upload body, so an empty event list proves that such bodies are
    // not parsed.
    for (int i = 0; i < 20; ++i)
        m_fake->queue({302, uploadBody, "/again"});
    query();
    QTRY_COMPARE(m_http->requestsInFlight().size(), 0);
    // The first request plus maxRedirects further ones is the limit; this waits for one more and
    // must time out.
    QVERIFY(!m_fake->waitForRequests(CIOHttp::maxRedirects + 2, 100));
    QCOMPARE(m_fake->targets().size(), 1 + CIOHttp::maxRedirects);
    QVERIFY(m_events.isEmpty());
}

void TestHttpTransport::redirectionToAnotherSchemeIsRefused()
{
    m_fake->queue({302, QByteArray(), "file:///etc/passwd"});
    query();
    QVERIFY(m_fake->waitForRequests(1));
    QTRY_COMPARE(m_http->requestsInFlight().size(), 0);
    // The refused target must not replace the base address, or later requests would go there.
    QCOMPARE(m_http->url().scheme(), QStringLiteral("http"));
    QVERIFY(m_events.isEmpty());
}

void TestHttpTransport::certificateErrorStopsTheRequest()
{
    Response late{200, uploadBody};
    // The delay keeps the request open long enough to report an error on it.
    late.delayMs = 50;
    m_fake->queue(late);
    query();
    QVERIFY(m_fake->waitForRequests(1));
    QCOMPARE(m_http->requestsInFlight().size(), 1);
    QNetworkReply *reply = m_http->requestsInFlight().first();
    // The fake server speaks plain HTTP, so the slot is called by hand with a made-up error.
    m_http->sslErrors(reply, {QSslError(QSslError::SelfSignedCertificate)});
    QTRY_COMPARE(m_http->requestsInFlight().size(), 0);
    // Waits past the 50 ms delay, so that a late reply would have shown up as an event.
    QTest::qWait(100);
    QVERIFY(m_events.isEmpty());
}

void TestHttpTransport::cancelAbortsAndDropsTheQueue()
{
    Response late{200, uploadBody};
    late.delayMs = 50;
    m_fake->queue(late);
    query();
    QVERIFY(m_fake->waitForRequests(1));
    // Queued before the cancel, so that there is a record for it to drop.
    m_http->receiveData(QVariant::fromValue(record(1)));
    m_http->receiveEvent(QVariant::fromValue(jobEvent(CIOHttp::transportKey, 8)));
    QVERIFY(m_http->isCancelled());
    // Compared without a retry: the list must be empty as soon as receiveEvent returns.
    QCOMPARE(m_http->requestsInFlight().size(), 0);
    QTest::qWait(100);
    QVERIFY(m_events.isEmpty());
    // The next download finds the queue empty.
    m_http->receiveEvent(QVariant::fromValue(jobEvent(CIOHttp::transportKey, 0)));
    QVERIFY(m_fake->waitForRequests(2));
    QCOMPARE(m_fake->targets().at(1), QStringLiteral("/"));
    // The next job clears the cancelled state by itself.
    QVERIFY(!m_http->isCancelled());
}

void TestHttpTransport::errorReplyEmitsNothing()
{
    // The body is one that gives an event with status 200, so the status alone is what keeps the
    // list empty.
    m_fake->queue({500, uploadBody});
    query();
    QVERIFY(m_fake->waitForRequests(1));
    QTRY_COMPARE(m_http->requestsInFlight().size(), 0);
    QVERIFY(m_events.isEmpty());
}

QTEST_GUILESS_MAIN(TestHttpTransport)
#include "tst_comm_http.moc"
