#include "CRouterUnderTest.h"
#include "ProtocolKeys.h"
#include "CServerContext.h"

#include <QtTest>

// The router's timer work: the paced sends in priority order, the resend
// after a client's reset request and the reset pass.
class tst_RoutingPass : public QObject
{
    Q_OBJECT

private:
    static QList<qint32> repeated(qint32 number, int count)
    {
        return QVector<qint32>(count, number).toList();
    }

    // Faults wait for the pacing tick (fire alarms do not): the paced queue's
    // tests use them.
    static void feedFaults(CRouterUnderTest &test, int count, const QString &prefix = QStringLiteral("F"))
    {
        for (int i = 0; i < count; ++i)
            test.feed(7, 1, prefix + QString::number(i));
    }


    // The login list's order of the current state: "code/device" of each
    // entry, the fire alarms first.
    static QStringList listOrder(const CEventProcess &router)
    {
        QStringList entries;
        for (const CCurrentEvents::Serial serial : router.currentSerialsFiresFirst()) {
            const CEvent *event = router.currentEvent(serial);
            entries << (event ? QString::number(event->eventCode) + '/' + event->code : QStringLiteral("gone"));
        }
        return entries;
    }

private slots:
    // Clients whose lists open at one state share one taking of it; every
    // change of the state is in the next one taken.
    void everyListTakesTheStateAsItIsThen()
    {
        CRouterUnderTest test;
        test.feed(7, 1, "F1");
        test.feed(1, 1, "A1");
        QCOMPARE(listOrder(test.router), (QStringList{"1/A1", "7/F1"}));
        QCOMPARE(listOrder(test.router), (QStringList{"1/A1", "7/F1"}));
        test.feed(1, 1, "A2");
        QCOMPARE(listOrder(test.router), (QStringList{"1/A1", "1/A2", "7/F1"}));
        test.feed(7, 0, "F1");
        QCOMPARE(listOrder(test.router), (QStringList{"1/A1", "1/A2"}));
        CEvent value = CServerFixture::event(400, 1, "V1");
        value.value = 5;
        test.feed(value);
        const QStringList withValue{"1/A1", "1/A2", "4000/V1"};
        QCOMPARE(listOrder(test.router), withValue);
        const CCurrentEvents::Serial first = test.router.currentSerialsFiresFirst().last();
        value.value = 6;
        test.feed(value);
        QCOMPARE(listOrder(test.router), withValue);
        QVERIFY(test.router.currentSerialsFiresFirst().last() != first);
        QCOMPARE(test.router.currentEvent(test.router.currentSerialsFiresFirst().last())->value, 6);
    }

    void queuesAreServedByPriority()
    {
        CRouterUnderTest test;
        for (int i = 0; i < 5; ++i)
            test.feed(10, 1, QString::number(i));
        test.feed(17, 1, QString(), 1);
        test.feed(4, 1, "S1");
        for (int i = 0; i < 30; ++i)
            test.feed(24, 1, QString::number(i));
        feedFaults(test, 2);
        test.feed(50, 1, "other");
        test.feed(15, 1, "fifteen");
        // The link's verdict went out at once.
        QCOMPARE(test.sentNumbers(), QList<qint32>{17});
        test.sent.clear();

        // Numbers outside the fixed order come last, lowest first.
        QList<qint32> expected = repeated(24, 30);
        expected << 4 << 7 << 7;
        expected += repeated(10, 5);
        expected << 15 << 50;
        QCOMPARE(test.drain(), expected);
        QVERIFY(test.router.pendingEvents(50).isEmpty());
    }

    // Every event the shipped catalogue defines, reported once by a device of
    // its own, reaches the clients: at once or through the paced queues.
    void everyShippedCatalogueEventReachesTheClients()
    {
        CRouterUnderTest test(1);
        CEventCatalog shipped(QStringLiteral(ZYN_APP_DIR));
        QVERIFY(shipped.load());
        eventCatalog = &shipped;
        QList<EventCatalogEntry> entries = shipped.byCode.values();
        std::sort(entries.begin(), entries.end(),
                  [](const EventCatalogEntry &a, const EventCatalogEntry &b) { return a.comData < b.comData; });
        QStringList lost;
        for (const EventCatalogEntry &entry : qAsConst(entries)) {
            QVERIFY2(entry.eventNumber() > 0, qPrintable(entry.name));
            const QString device = QStringLiteral("D%1").arg(entry.comData);
            const int before = test.sent.count();
            test.feed(entry.comData, entry.property, device);
            test.drain();
            const QList<CEvent> sent = CServerFixture::sentEvents(test.sent).mid(before);
            const bool reached = std::any_of(sent.begin(), sent.end(), [&](const CEvent &event) {
                return event.code == device && event.eventCode == entry.eventNumber();
            });
            if (!reached)
                lost << QStringLiteral("%1 (%2, number %3)").arg(entry.comData).arg(entry.name).arg(entry.eventData);
        }
        eventCatalog = nullptr;
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QStringLiteral(", "))));
        QVERIFY(entries.size() > 70);
    }

    // Fire alarms never wait for the tick: a burst goes out as it comes, in
    // order, each once, ahead of what the queues hold.
    void fireAlarmsGoOutAtOnceInOrder()
    {
        CRouterUnderTest test;
        feedFaults(test, 3, QStringLiteral("T"));
        QStringList fires;
        for (int i = 0; i < 200; ++i) {
            fires << QStringLiteral("A%1").arg(i);
            test.feed(1, 1, fires.last());
        }
        test.feed(1, 1, QStringLiteral("A0"));
        QCOMPARE(test.sentCodes(), fires);
        QCOMPARE(test.router.pendingEvents(1).size(), 0);
        QCOMPARE(test.router.pendingEvents(7).size(), 3);
        QCOMPARE(test.router.currentEvents().size(), 203);
        // The restoration of a fire follows it at once: paced, it would
        // come after a later fire of the device and clear it.
        test.feed(2, 2, QStringLiteral("A5"));
        test.feed(1, 1, QStringLiteral("A5"));
        QCOMPARE(test.sent.count(), 202);
        QCOMPARE(test.sentEvents().at(200).eventProperty, 2);
        QCOMPARE(test.sentEvents().at(201).eventProperty, 1);
        QCOMPARE(test.router.pendingEvents(1).size(), 0);
        QVERIFY(test.router.isDeviceActive(0, 1, QStringLiteral("A5")));
    }

    // The tick limits the rate; it is not a wait. An event that finds
    // nothing sent for a whole tick goes out at once, the next one waits for
    // the tick.
    void anEventOnAQuietSiteGoesOutAtOnce()
    {
        CServerFixture fixture;
        const int pacingMs = 1000;
        CEventProcess router(fixture.routerTiming(pacingMs));
        QSignalSpy sent(&router, &CEventProcess::sendEventToClient);
        QElapsedTimer quiet;
        quiet.start();
        QTRY_VERIFY_WITH_TIMEOUT(quiet.elapsed() > pacingMs, 5 * pacingMs);
        router.handleEvent(CServerFixture::variant(7, 1, "T1"));
        QCOMPARE(sent.count(), 1);
        router.handleEvent(CServerFixture::variant(7, 1, "T2"));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(router.pendingEvents(7).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, 5 * pacingMs);
    }

    // A busy server delivers a tick late, and a repeating timer then catches
    // up with its schedule: the rate the clients were promised is the
    // spacing of the sends, so no two paced events leave closer than a tick.
    void aLateTickIsNotCaughtUpWith()
    {
        CServerFixture fixture;
        const int pacingMs = 100;
        CEventProcess router(fixture.routerTiming(pacingMs));
        QElapsedTimer clock;
        clock.start();
        QList<qint64> sentAt;
        connect(&router, &CEventProcess::sendEventToClient, this, [&] {
            sentAt << clock.elapsed();
            // The second send finds the server busy for a tick and a half.
            if (sentAt.size() == 2)
                QThread::msleep(pacingMs * 3 / 2);
        });
        for (int i = 0; i < 4; ++i)
            router.handleEvent(CServerFixture::variant(7, 1, "L" + QString::number(i)));
        QTRY_COMPARE_WITH_TIMEOUT(sentAt.size(), 4, 20 * pacingMs);
        for (int i = 1; i < sentAt.size(); ++i) {
            const qint64 gap = sentAt.at(i) - sentAt.at(i - 1);
            QVERIFY2(gap >= pacingMs - 1, qPrintable(QStringLiteral("send %1 came %2 ms after the one before").arg(i).arg(gap)));
        }
    }

    void oneEventPerTick()
    {
        CRouterUnderTest test;
        feedFaults(test, 3);
        test.router.pacingTick();
        QCOMPARE(test.sent.count(), 1);
        QCOMPARE(test.router.pendingEvents(7).size(), 2);
    }

    // Pacing is sized by the backlog: a storm is told within a couple of
    // seconds of ticks whatever its size, the faults in the order they came
    // and the tick never slower while a backlog lasts.
    void aStormDrainsWithinTheDrainTicks()
    {
        CRouterUnderTest test;
        feedFaults(test, 1000, QStringLiteral("S"));
        // Two seconds of 100 ms ticks.
        for (int i = 0; i < 20; ++i)
            test.router.pacingTick();
        const QStringList sent = test.sentCodes();
        QCOMPARE(sent.size(), 1000);
        QCOMPARE(sent.first(), QStringLiteral("S0"));
        QCOMPARE(sent.last(), QStringLiteral("S999"));
        QVERIFY(!test.router.pacingTick());
    }

    void pacingTimerSendsByItself()
    {
        CServerFixture fixture;
        CEventProcess router(fixture.routerTiming(1));
        QSignalSpy sent(&router, &CEventProcess::sendEventToClient);
        for (int i = 0; i < 3; ++i)
            router.handleEvent(CServerFixture::variant(1, 1, QString::number(i)));
        QTRY_COMPARE(sent.count(), 3);
    }

    void clientResetResendsTheCurrentEvents_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("remoteLinkUp");
        QTest::addColumn<int>("linkKind");
        QTest::newRow("mode 0, link up") << 0 << true << 2;
        QTest::newRow("mode 1, link down") << 1 << false << 3;
        QTest::newRow("mode 2, no link message") << 2 << true << 0;
    }

    void clientResetResendsTheCurrentEvents()
    {
        QFETCH(int, mode);
        QFETCH(bool, remoteLinkUp);
        QFETCH(int, linkKind);
        CRouterUnderTest test(quint8(mode), 1);
        CServerContext::instance().remoteLinkUp = remoteLinkUp;
        feedFaults(test, 200);
        test.feed(24, 1, "after");
        const QStringList current = test.currentCodes();
        QCOMPARE(current.size(), 200);

        test.router.slotHandleClientReset();
        QVERIFY(test.router.isClientResetPending());
        QTRY_VERIFY(!test.router.isClientResetPending());
        // The current events between the two markers of a current list.
        QCOMPARE(test.router.resendEvents().size(), 202);
        if (linkKind) {
            QCOMPARE(test.sent.count(), 1);
            QCOMPARE(test.sent.first().at(0).toInt(), linkKind);
            QCOMPARE(test.sent.first().at(1), QVariant(QString()));
            QCOMPARE(test.sent.first().at(2).toString(), QStringLiteral("ALL"));
        } else {
            QCOMPARE(test.sent.count(), 0);
        }

        // A backlog of 202 goes out in batches that spread it over the pacer's ticks.
        for (int i = 0; i < CClientPacer::kDrainTicks && test.sentEvents().size() < 203; ++i)
            test.router.pacingTick();
        QVERIFY(test.sentEvents().size() >= 203);
        QCOMPARE(test.sentEvents().at(202).code, QStringLiteral("after"));
        const QList<CEvent> resent = test.sentEvents().mid(0, 202);
        QCOMPARE(resent.size(), 202);
        QCOMPARE(resent.first().eventCode, ProtocolKeys::CurrentListMarker);
        QCOMPARE(resent.first().eventProperty, ProtocolKeys::CurrentListOpens);
        QCOMPARE(CServerFixture::codesOf(resent.mid(1, 200)), current);
        QCOMPARE(resent.last().eventCode, ProtocolKeys::CurrentListMarker);
        QCOMPARE(resent.last().eventProperty, ProtocolKeys::CurrentListCloses);
    }

    void requestsCloseTogetherGiveOneResend()
    {
        CRouterUnderTest test(0, 30);
        feedFaults(test, 2);
        test.router.slotHandleClientReset();
        test.router.slotHandleClientReset();
        QTRY_VERIFY(!test.router.isClientResetPending());
        QTest::qWait(60);
        QCOMPARE(test.sent.count(), 1);
        QCOMPARE(test.router.resendEvents().size(), 2 + 2);
    }

    // A storm's sends share their commits: every send of a turn leaves
    // before any row is written (each commit waits for the disk), and the
    // turn's rows go in together once it is through, none lost.
    void theSendsOfATurnShareOneCommit_data()
    {
        QTest::addColumn<qint32>("code");
        QTest::addColumn<int>("count");
        QTest::newRow("paced faults") << 7 << 25;
        QTest::newRow("fire alarms") << 1 << 25;
    }

    void theSendsOfATurnShareOneCommit()
    {
        QFETCH(qint32, code);
        QFETCH(int, count);
        CRouterUnderTest test;
        QList<int> rowsWaitingAtSend;
        connect(&test.router, &CEventProcess::sendEventToClient, this,
                [&] { rowsWaitingAtSend << test.router.systemLog().pendingCount(); });
        for (int i = 0; i < count; ++i) {
            test.feed(code, 1, QStringLiteral("S%1").arg(i));
            test.router.pacingTick();
        }
        QCOMPARE(test.sent.count(), count);
        QCOMPARE(rowsWaitingAtSend.size(), count);
        QCOMPARE(rowsWaitingAtSend.last(), count);
        QVERIFY2(test.fixture.syslogRows().isEmpty(),
                 qPrintable(QStringLiteral("%1 rows written amid the turn's sends")
                                .arg(test.fixture.syslogRows().size())));
        QVERIFY(test.router.isLogCommitDue());
        QTRY_COMPARE(test.fixture.syslogRows().size(), count);
        // The rows leave the pending list once the writer's result is taken.
        QTRY_COMPARE(test.router.systemLog().pendingCount(), 0);
        QVERIFY(!test.router.isLogCommitDue());
    }

    // A lone fire alarm on a quiet site: no further sends come to batch it
    // with, yet its row reaches the database once its turn is through.
    void aLoneAlarmIsLoggedAfterItsTurn()
    {
        CServerFixture fixture;
        CEventProcess router(fixture.routerTiming());
        router.handleEvent(CServerFixture::variant(1, 1, "F1"));
        router.pacingTick();
        QVERIFY(router.isLogCommitDue());
        QTRY_COMPARE(fixture.syslogRows().size(), 1);
        QTRY_COMPARE(router.systemLog().pendingCount(), 0);
    }

    // A row whose event no send carries (history, a copy, a fault still
    // waiting for its tick) is written by the flush timer.
    void aRowWithoutASendIsLoggedByTheFlushTimer()
    {
        CServerFixture fixture;
        CEventProcessTiming timing = fixture.routerTiming();
        timing.logFlushMs = 20;
        CEventProcess router(timing);
        router.handleEvent(CServerFixture::variant(7, 1, "F1"));
        QVERIFY(!router.isLogCommitDue());
        QTRY_COMPARE(fixture.syslogRows().size(), 1);
        QTRY_COMPARE(router.systemLog().pendingCount(), 0);
    }

    void flushTimerWithNothingPendingWritesNothing()
    {
        CRouterUnderTest test;
        test.router.flushLogIfPending();
        QVERIFY(test.fixture.syslogRows().isEmpty());
        test.feed(1, 1, "F1");
        test.router.flushLogIfPending();
        QTRY_COMPARE(test.fixture.syslogRows().size(), 1);
    }

    // A commit the database refuses keeps every row for the next one.
    void failedCommitKeepsTheTurnsRows()
    {
        CServerFixture fixture(false);
        CEventProcess router(fixture.routerTiming());
        for (int i = 0; i < 10; ++i)
            router.handleEvent(CServerFixture::variant(1, 1, "F" + QString::number(i)));
        for (int i = 0; i < 10; ++i)
            router.pacingTick();
        QTRY_VERIFY(!router.isLogCommitDue());
        QCOMPARE(router.systemLog().pendingCount(), 10);
        QTest::ignoreMessage(QtWarningMsg, "System log closes with 10 rows not written");
    }

    // However many device states are active, each stays among the current
    // events a late client is sent, sent out or not.
    void currentListKeepsEveryActiveStateAsQueuedEventsGo()
    {
        CRouterUnderTest test;
        feedFaults(test, 1005);
        QCOMPARE(test.router.currentEvents().size(), 1005);
        for (int i = 0; i < 5; ++i)
            test.router.pacingTick();
        const QList<CEvent> current = test.router.currentEvents();
        QCOMPARE(current.size(), 1005);
        QCOMPARE(current.first().code, QStringLiteral("F0"));
    }

    // Mains and battery reports are one state per controller: a charger
    // that flaps on one controller leaves another's active fault alone,
    // however often it flaps, and ends its own.
    void mainsAndBatteryReportsAreKeptByController()
    {
        CRouterUnderTest test;
        test.feed(13, 1, QString(), 2);
        test.feed(14, 1, QString(), 2);
        for (int i = 0; i < 1005; ++i) {
            test.feed(13, 1, QString(), 1);
            test.feed(13, 0, QString(), 1);
        }
        test.feed(14, 1, QString(), 1);
        QStringList current;
        for (const CEvent &event : test.router.currentEvents())
            current << QStringLiteral("%1@%2").arg(event.eventCode).arg(event.panelId);
        QCOMPARE(current, (QStringList{"13@2", "14@2", "14@1"}));
    }

    void resetOfTheLinksDropsTheQueues()
    {
        CRouterUnderTest test;
        test.feed(8, 1, "M1");
        test.feed(7, 1, "A1");
        test.feed(17, 1, QString(), 1);
        test.drain();
        test.sent.clear();
        test.feed(17, 0, QString(), 1);
        test.feed(7, 1, "B1");
        test.feed(7, 1, "C1");
        // The link's return went out at once: the reset has none left to send.
        QCOMPARE(test.sentNumbers(), QList<qint32>{17});
        QCOMPARE(test.sentEvents().last().eventProperty, 0);
        test.sent.clear();

        test.feed(11, 1);
        QTRY_VERIFY(test.router.isPacing());
        QCOMPARE(test.sentNumbers(), QList<qint32>{11});
        QCOMPARE(test.router.pendingListCount(), 0);
        QCOMPARE(test.currentCodes(), QStringList{"M1"});
        QCOMPARE(CServerFixture::codesOf(test.router.resendEvents()), QStringList{"M1"});
        QVERIFY(test.router.isDeviceActive(0, 8, "M1"));
        QVERIFY(!test.router.isDeviceActive(0, 7, "A1"));
        QVERIFY(!test.router.isDeviceActive(0, 7, "C1"));

        QCOMPARE(test.drain(), QList<qint32>{8});
        QCOMPARE(test.drain(), QList<qint32>());
        test.feed(7, 1, "A1");
        QCOMPARE(test.router.pendingEvents(7).size(), 1);
    }

    void resetOfOneComByteLeavesTheOthers()
    {
        CRouterUnderTest test;
        const auto feedOn = [&test](quint8 com, qint32 code, qint32 property, const QString &deviceCode) {
            CEvent event = CServerFixture::event(code, property, deviceCode);
            event.com = com;
            test.feed(event);
        };
        feedOn(3, 8, 1, "M3");
        feedOn(3, 7, 1, "A3");
        feedOn(0, 7, 1, "A0");
        feedOn(3, 17, 0, QString());
        feedOn(3, 17, 0, "x");
        QCOMPARE(test.sentNumbers(), (QList<qint32>{17, 17}));
        QCOMPARE(test.sentEvents().last().code, QStringLiteral("x"));
        test.sent.clear();

        test.router.resetState(3);
        QCOMPARE(test.sentNumbers(), QList<qint32>());
        QCOMPARE(test.pendingCodes(7), QStringList{"A0"});
        QCOMPARE(test.pendingCodes(8), QStringList());
        QCOMPARE(test.currentCodes(), (QStringList{"M3", "A0"}));
        QCOMPARE(CServerFixture::codesOf(test.router.resendEvents()), QStringList{"M3"});
        QVERIFY(test.router.isDeviceActive(3, 8, "M3"));
        QVERIFY(!test.router.isDeviceActive(3, 7, "A3"));
        QVERIFY(test.router.isDeviceActive(0, 7, "A0"));
    }

    // Controllers 1 and 2 of one network share the source byte: controller
    // 1's reset drops its own waiting events and resends, and its states;
    // controller 2's wait, stay current and are resent after a client's
    // reset request.
    void resetOfOneControllerLeavesTheOthersQueue()
    {
        CRouterUnderTest test;
        for (quint8 panel : {1, 2}) {
            test.feed(7, 1, QStringLiteral("A%1").arg(panel), panel);
            test.feed(8, 1, QStringLiteral("M%1").arg(panel), panel);
        }
        test.router.resendAfterClientReset();
        QCOMPARE(CServerFixture::codesOf(test.router.resendEvents()).filter(QStringLiteral("A")),
                 (QStringList{"A1", "A2"}));
        test.sent.clear();
        test.feed(11, 1, QString(), 1);
        QTRY_VERIFY(test.router.isPacing());
        QCOMPARE(test.sentNumbers(), QList<qint32>{11});
        QCOMPARE(test.pendingCodes(7), QStringList{"A2"});
        QCOMPARE(test.pendingCodes(8), QStringList{"M2"});
        QCOMPARE(test.currentCodes(), (QStringList{"M1", "A2", "M2"}));
        QCOMPARE(CServerFixture::codesOf(test.router.resendEvents()).filter(QStringLiteral("A")), QStringList{"A2"});
    }

    // A client runs the event loop while it sends, so new events may be routed
    // in the middle of a send that goes out at once: they stay.
    void eventsRoutedWhileTheLinksAreToldSurvive()
    {
        CRouterUnderTest test;
        int routed = 0;
        connect(&test.router, &CEventProcess::sendEventToClient, this,
                [&](int, const QVariant &data) {
                    if (CEvent::fromVariant(data).eventCode == 17)
                        test.feed(7, 1, "N" + QString::number(++routed));
                });
        for (quint8 panel = 1; panel <= 3; ++panel)
            test.feed(17, 0, QString(), panel);
        QCOMPARE(routed, 3);
        QCOMPARE(test.sentNumbers(), (QList<qint32>{17, 17, 17}));
        QCOMPARE(test.pendingCodes(7), (QStringList{"N1", "N2", "N3"}));
        QCOMPARE(test.currentCodes(), (QStringList{"N1", "N2", "N3"}));
        QCOMPARE(test.router.pendingEvents(17).size(), 0);
    }

    void ticksEnteredWhileSendingLoseNothing()
    {
        CRouterUnderTest test;
        feedFaults(test, 20);
        int depth = 0;
        connect(&test.router, &CEventProcess::sendEventToClient, this, [&] {
            if (++depth < 50)
                test.router.pacingTick();
        });
        test.router.pacingTick();
        QStringList expected;
        for (int i = 0; i < 20; ++i)
            expected << "F" + QString::number(i);
        QCOMPARE(test.sentCodes(), expected);
        QCOMPARE(test.router.pendingEvents(7).size(), 0);
    }

    void logIsFlushedWhenTheServerCloses()
    {
        CServerFixture fixture;
        {
            CEventProcess router(fixture.routerTiming());
            router.handleEvent(CServerFixture::variant(1, 1, "0101"));
            QCOMPARE(router.systemLog().pendingCount(), 1);
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
            QCOMPARE(fixture.syslogRows().size(), 1);
            router.handleEvent(CServerFixture::variant(7, 1, "0101"));
        }
        QCOMPARE(fixture.syslogRows().size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_RoutingPass)
#include "tst_routingpass.moc"
