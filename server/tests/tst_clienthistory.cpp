// A monitoring client that was away asks the server for what it logged
// meanwhile ("GetHistory"), against the real client port and router on
// loopback: the answer holds every event the system log took as news since
// the client's cursor, with the logged times, in order, without copies,
// and a cursor the next question starts from; a long gap comes in parts.

#include "CClientHistory.h"
#include "CClientPortUnderTest.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CServerContext.h"
#include "CServerFixture.h"

#include <QtTest>

namespace {
const QString Device = QStringLiteral("0000010101");

CEvent logged(qint32 code, qint32 property, const QString &device, const QString &time)
{
    CEvent event = CServerFixture::event(code, property, device);
    event.loop = device.isEmpty() ? 0 : 1;
    event.address = device.isEmpty() ? 0 : 1;
    event.time = QStringLiteral("2026-12-14 ") + time;
    return event;
}

// What the client reads of an event: number, occurred, device, time.
QString shown(const QJsonObject &message)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(message.value(QStringLiteral("g")).toInt())
        .arg(message.value(QStringLiteral("h")).toInt())
        .arg(message.value(QStringLiteral("m")).toString(), message.value(QStringLiteral("o")).toString().mid(11));
}
} // namespace

class TestClientHistory : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<CClientPortUnderTest> m_port;
    QList<CFakeMonitorClient *> m_peers;

    CFakeMonitorClient *loggedInPeer()
    {
        auto *peer = new CFakeMonitorClient;
        m_peers << peer;
        if (!peer->connectAndLogIn(m_port->port(), QStringLiteral("duty"), QStringLiteral("pw"), 3000))
            return nullptr;
        peer->keepBeating(500);
        return peer;
    }

    // The question and its whole answer: the events, then the end.
    static bool ask(CFakeMonitorClient *peer, const QString &cursor, QList<QJsonObject> *events, QJsonObject *end)
    {
        const int ends = peer->messagesOf(CClientHistory::EndCommand).size();
        const int before = peer->messagesOf(CClientHistory::EventCommand).size();
        peer->send(QJsonObject{{"a", "1"}, {"b", CClientHistory::RequestCommand}, {"l", cursor}});
        if (!QTest::qWaitFor([&] { return peer->messagesOf(CClientHistory::EndCommand).size() > ends; }, 5000))
            return false;
        *events = peer->messagesOf(CClientHistory::EventCommand).mid(before);
        *end = peer->messagesOf(CClientHistory::EndCommand).last();
        return true;
    }

private slots:
    void init()
    {
        m_fixture.reset(new CServerFixture(true, CServerFixture::Catalogue::Shipped));
        QVERIFY(m_fixture->isValid());
        CServerContext::instance().mode = 1;
        m_router.reset(new CEventProcess(m_fixture->routerTiming(10)));
        m_port.reset(new CClientPortUnderTest(m_router.data()));
        QVERIFY(m_port->isListening());
    }

    void cleanup()
    {
        qDeleteAll(m_peers);
        m_peers.clear();
        QTest::qWait(10);
        m_port.reset();
        m_router.reset();
        m_fixture.reset();
    }

    // Without a cursor the answer is the newest one alone.  Away, the
    // client misses a fire reset in the gap, a fault that came and went and
    // a copy of it: asked with its cursor, the server tells the four events
    // with their times, not the copy, and nothing more the next time.
    void clientIsToldWhatItMissed()
    {
        m_router->handleEvent(logged(2, 1, Device, "06:00:00").toVariant());
        QVERIFY(m_router->flushLog());
        CFakeMonitorClient *first = loggedInPeer();
        QVERIFY(first);
        QList<QJsonObject> events;
        QJsonObject end;
        QVERIFY(ask(first, QString(), &events, &end));
        QVERIFY(events.isEmpty());
        const QString cursor = end.value(QStringLiteral("l")).toString();
        QVERIFY(!cursor.isEmpty());
        QCOMPARE(end.value(QStringLiteral("h")).toInt(), 0);
        first->disconnectFromServer();
        QVERIFY(first->waitForDisconnected());

        m_router->handleEvent(logged(2, 1, Device, "06:39:23").toVariant());
        m_router->handleEvent(logged(11, 1, QString(), "06:39:25").toVariant());
        m_router->handleEvent(logged(7, 1, Device, "06:40:00").toVariant());
        CEvent copy = logged(7, 1, Device, "06:40:00");
        copy.copy = true;
        m_router->handleEvent(copy.toVariant());
        m_router->handleEvent(logged(913, 0, Device, "06:40:10").toVariant());
        QVERIFY(m_router->flushLog());

        CFakeMonitorClient *back = loggedInPeer();
        QVERIFY(back);
        QVERIFY(ask(back, cursor, &events, &end));
        QStringList told;
        for (const QJsonObject &event : events)
            told << shown(event);
        QCOMPARE(told, (QStringList{"1/1/" + Device + "/06:39:23", "11/1//06:39:25", "7/1/" + Device + "/06:40:00",
                                    "7/0/" + Device + "/06:40:10"}));
        QCOMPARE(end.value(QStringLiteral("p")).toInt(), 4);
        QCOMPARE(end.value(QStringLiteral("h")).toInt(), 0);
        const QString next = end.value(QStringLiteral("l")).toString();
        QVERIFY(next.toLongLong() > cursor.toLongLong());
        QVERIFY(ask(back, next, &events, &end));
        QVERIFY(events.isEmpty());
        QCOMPARE(end.value(QStringLiteral("l")).toString(), next);
    }

    // A gap longer than one answer comes in parts, each with the cursor the
    // next one starts from; together they are the whole gap, once.
    void longGapComesInParts()
    {
        QVERIFY(m_router->flushLog());
        const QString start = CClientHistory::answer(m_router->systemLog(), QString()).cursor;
        QStringList logged7;
        for (int second = 0; second < 7; ++second) {
            const QString time = QStringLiteral("07:00:%1").arg(second, 2, 10, QLatin1Char('0'));
            m_router->handleEvent(logged(second % 2 ? 913 : 7, second % 2 ? 0 : 1, Device, time).toVariant());
            logged7 << time;
        }
        QVERIFY(m_router->flushLog());
        QStringList told;
        QString cursor = start;
        int parts = 0;
        for (bool more = true; more && parts < 10; ++parts) {
            const CClientHistory::Answer answer = CClientHistory::answer(m_router->systemLog(), cursor, 3);
            for (const CEvent &event : answer.events)
                told << event.time.mid(11);
            more = answer.more;
            cursor = answer.cursor;
        }
        QCOMPARE(parts, 3);
        QCOMPARE(told, logged7);
    }
};

QTEST_MAIN(TestClientHistory)
#include "tst_clienthistory.moc"
