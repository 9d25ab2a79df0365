#include "CRouterUnderTest.h"
#include "ProtocolKeys.h"

#include <QtTest>

#include <memory>

// What a server that starts again knows: the current events come back from
// its system log, and what a client is sent to set its screen right.
class tst_RoutingRestart : public QObject
{
    Q_OBJECT

private:
    // Routes the events on a router of the fixture's folder, writes its log
    // and lets it go, as a server that ends.
    static void runAndEnd(CServerFixture &fixture, const QList<CEvent> &events)
    {
        CEventProcess router(fixture.routerTiming());
        for (const CEvent &event : events)
            router.handleEvent(event.toVariant());
        QVERIFY(router.flushLog());
    }

    static QStringList currentOf(const CEventProcess &router)
    {
        QStringList lines;
        for (const CEvent &event : router.currentEvents())
            lines << QStringLiteral("%1/%2/%3").arg(event.eventCode).arg(event.panelId).arg(event.code);
        return lines;
    }

    static bool isMarker(const CEvent &event, int property)
    {
        return event.eventCode == ProtocolKeys::CurrentListMarker && event.eventProperty == property;
    }

private slots:
    void currentEventsComeBackFromTheLog_data()
    {
        QTest::addColumn<QList<CEvent>>("before");
        QTest::addColumn<QStringList>("current");
        const auto event = [](int code, int property, const char *device, int panel = 1) {
            return CServerFixture::event(code, property, QLatin1String(device), quint8(panel));
        };
        QTest::newRow("fires and a fault") << QList<CEvent>{event(1, 1, "0101", 3), event(1, 1, "0102", 4),
                                                            event(7, 1, "0103")}
                                           << QStringList{"1/3/0101", "1/4/0102", "7/1/0103"};
        QTest::newRow("a restored fire is gone") << QList<CEvent>{event(1, 1, "0101"), event(1, 1, "0102"),
                                                                  event(2, 2, "0101")}
                                                 << QStringList{"1/1/0102"};
        QTest::newRow("a reset ends what came before it")
            << QList<CEvent>{event(1, 1, "0101"), event(11, 1, ""), event(1, 1, "0102")} << QStringList{"1/1/0102"};
        QTest::newRow("an isolation outlives a reset")
            << QList<CEvent>{event(8, 1, "0105"), event(1, 1, "0101"), event(11, 1, "")} << QStringList{"8/1/0105"};
        QTest::newRow("a link state of the past is not taken for now")
            << QList<CEvent>{event(17, 1, "", 5), event(1, 1, "0101")} << QStringList{"1/1/0101"};
    }

    void currentEventsComeBackFromTheLog()
    {
        QFETCH(QList<CEvent>, before);
        QFETCH(QStringList, current);
        CServerFixture fixture;
        QVERIFY(fixture.isValid());
        runAndEnd(fixture, before);
        const int rows = fixture.syslogRows().size();

        CEventProcess restarted(fixture.routerTiming());
        QSignalSpy sent(&restarted, &CEventProcess::sendEventToClient);
        QCOMPARE(currentOf(restarted), current);
        // Restoring neither logs the rows again nor sends them.
        QVERIFY(restarted.flushLog());
        QCOMPARE(fixture.syslogRows().size(), rows);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(restarted.pendingListCount(), 0);
    }

    // The restored fire is still ended by its restoration after the restart.
    void restoredFireEndsWithItsRestoration()
    {
        CServerFixture fixture;
        runAndEnd(fixture, {CServerFixture::event(1, 1, "0101")});
        CEventProcess restarted(fixture.routerTiming());
        QVERIFY(restarted.isDeviceActive(0, 1, "0101"));
        restarted.handleEvent(CServerFixture::variant(2, 2, "0101"));
        QVERIFY(restarted.currentEvents().isEmpty());
    }

    // The list a client receives: its markers around the current events and
    // every controller link that is up.
    void clientListIsFramedAndCarriesTheLinks()
    {
        CRouterUnderTest test;
        test.feed(17, 0, QString(), 2);
        test.feed(17, 1, QString(), 3);
        test.feed(1, 1, "0101");
        const QList<CEvent> list = test.router.currentEventsForClient();
        QCOMPARE(list.size(), 5);
        QVERIFY(isMarker(list.first(), ProtocolKeys::CurrentListOpens));
        QVERIFY(isMarker(list.last(), ProtocolKeys::CurrentListCloses));
        QStringList middle;
        for (const CEvent &event : list.mid(1, 3))
            middle << QStringLiteral("%1/%2/%3").arg(event.eventCode).arg(event.panelId).arg(event.eventProperty);
        QCOMPARE(middle, (QStringList{"17/3/1", "1/1/1", "17/2/0"}));
    }

    void emptyClientListStillHasItsMarkers()
    {
        CRouterUnderTest test;
        const QList<CEvent> list = test.router.currentEventsForClient();
        QCOMPARE(list.size(), 2);
        QVERIFY(isMarker(list.first(), ProtocolKeys::CurrentListOpens));
        QVERIFY(isMarker(list.last(), ProtocolKeys::CurrentListCloses));
    }
};

QTEST_GUILESS_MAIN(tst_RoutingRestart)
#include "tst_routingrestart.moc"
