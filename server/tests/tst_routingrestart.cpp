/*
 * Checks that the current state survives a restart and that a client's list is built right. The
 * restart tests feed events to one CEventProcess, flush its system log and construct a second
 * router with the same fixture's timing; its constructor rebuilds the current events from the
 * logged rows, so the first router's flush has to come before that construction. Some tests change
 * the database through CServerContext between the two, to give the second router a log of another
 * shape. The last tests need no restart: they feed a single router and look at the order and
 * framing of currentEventsForClient.
 */
#include "CRouterUnderTest.h"
#include "CReplayStart.h"
#include "CServerContext.h"
#include "ProtocolKeys.h"

#include <QSqlQuery>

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
        // The router lives only as long as this call, so the caller can construct the next one on
        // the same log without two routers being alive at once.
        CEventProcess router(fixture.routerTiming());
        for (const CEvent &event : events)
            router.handleEvent(event.toVariant());
        // Nothing in this helper runs the event loop, on which the batched commits depend, so the
        // rows are written by an explicit flush. A failing QVERIFY returns from this helper only;
        // the calling test still goes on to its own comparisons.
        QVERIFY(router.flushLog());
    }

    // Gives each current event as "number/controller/device" in the router's own order, so a
    // comparison checks the order too. The source byte is not in the text; tests with several
    // links use a formatter that shows it.
    static QStringList currentOf(const CEventProcess &router)
    {
        QStringList lines;
        for (const CEvent &event : router.currentEvents())
            lines << QStringLiteral("%1/%2/%3").arg(event.eventCode).arg(event.panelId).arg(event.code);
        return lines;
    }

    // Every field of an event that a client reads.
    static QString clientView(const CEvent &event)
    {
        // The fields are joined into one string so that a failed comparison prints the whole
        // event. The sequence is left out: a restored event may differ in it and still count as
        // the same event here.
        return QStringList{QString::number(event.com), QString::number(event.panelId),
                           QString::number(event.panelType), QString::number(event.eventGroup),
                           QString::number(event.eventCode), QString::number(event.eventProperty),
                           QString::number(event.loop), QString::number(event.address),
                           QString::number(event.deviceType), QString::number(event.value), event.note, event.code,
                           event.code2, event.time}
            .join('/');
    }

    static QStringList clientViews(const QList<CEvent> &events)
    {
        QStringList views;
        for (const CEvent &event : events)
            views << clientView(event);
        return views;
    }

    // Builds an active event (property 1) of controller 3 with the fields a bare fixture event
    // leaves unset. The address is read from the last two digits of the device code: "0301000009"
    // gives 9.
    static CEvent deviceEvent(int code, const QString &device, int com, int loop, const QString &second,
                              int deviceType, const QString &note)
    {
        CEvent event = CServerFixture::event(code, 1, device, 3);
        event.com = quint8(com);
        event.panelType = 250;
        event.loop = loop;
        event.address = device.right(2).toInt();
        event.deviceType = deviceType;
        event.code2 = second;
        event.note = note;
        return event;
    }

    // The opening and the closing marker share one event number; only the property tells them
    // apart.
    static bool isMarker(const CEvent &event, int property)
    {
        return event.eventCode == ProtocolKeys::CurrentListMarker && event.eventProperty == property;
    }

private slots:
    // Each row holds the events fed before the restart and the "number/controller/device" lines
    // expected after it. Events are of controller 1 unless a row names another.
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
        // The restoration has its own number, 2, yet it has to end the fire, number 1, of the same
        // device: 0101 goes and 0102 stays.
        QTest::newRow("a restored fire is gone") << QList<CEvent>{event(1, 1, "0101"), event(1, 1, "0102"),
                                                                  event(2, 2, "0101")}
                                                 << QStringList{"1/1/0102"};
        QTest::newRow("a reset ends what came before it")
            << QList<CEvent>{event(1, 1, "0101"), event(11, 1, ""), event(1, 1, "0102")} << QStringList{"1/1/0102"};
        QTest::newRow("a reset ends only its own controller's events")
            << QList<CEvent>{event(1, 1, "0101", 2), event(7, 1, "0103", 2), event(1, 1, "0104", 1),
                             event(11, 1, "", 1), event(1, 1, "0102", 1)}
            << QStringList{"1/2/0101", "7/2/0103", "1/1/0102"};
        // Controller 2's reset is older than controller 1's. Its fire 0105 was logged before the
        // newest reset and still has to come back, so a replay that simply began at the newest
        // reset would lose it.
        QTest::newRow("each controller's own last reset")
            << QList<CEvent>{event(1, 1, "0101", 2), event(11, 1, "", 2), event(1, 1, "0105", 2),
                             event(1, 1, "0104", 1), event(11, 1, "", 1), event(1, 1, "0102", 1)}
            << QStringList{"1/2/0105", "1/1/0102"};
        // Controller number 0 in a reset means no particular controller: the fires of controllers
        // 2 and 1 both end, and only 0102, fed after the reset, is left.
        QTest::newRow("a reset naming no controller ends every controller's events")
            << QList<CEvent>{event(1, 1, "0101", 2), event(1, 1, "0104", 1), event(11, 1, "", 0),
                             event(1, 1, "0102", 1)}
            << QStringList{"1/1/0102"};
        QTest::newRow("an isolation outlives a reset")
            << QList<CEvent>{event(8, 1, "0105"), event(1, 1, "0101"), event(11, 1, "")} << QStringList{"8/1/0105"};
        // These reports carry no device code, so the controller is what tells them apart: the end
        // of 13 on controller 1 must leave 13 on controller 2 active. The expected lines end in a
        // slash because the code is empty.
        QTest::newRow("mains and battery faults come back, an ended one does not")
            << QList<CEvent>{event(13, 1, "", 2), event(14, 1, "", 2), event(13, 1, "", 1), event(13, 0, "", 1)}
            << QStringList{"13/2/", "14/2/"};
        // The event is fed as 38 but listed as 18, so the rule that it outlives a reset has to
        // hold for it under the number it is listed by.
        QTest::newRow("an isolation of another number outlives a reset")
            << QList<CEvent>{event(38, 1, "0106"), event(11, 1, ""), event(1, 1, "0101")}
            << QStringList{"18/1/0106", "1/1/0101"};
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
        // Counted once the first router is gone, so it covers everything that router wrote and can
        // show whether the second one adds to it.
        const int rows = fixture.syslogRows().size();

        CEventProcess restarted(fixture.routerTiming());
        QSignalSpy sent(&restarted, &CEventProcess::sendEventToClient);
        QCOMPARE(currentOf(restarted), current);
        // Restoring neither logs the rows again nor sends them.
        QVERIFY(restarted.flushLog());
        QCOMPARE(fixture.syslogRows().size(), rows);
        QCOMPARE(sent.count(), 0);
        // An event queued for a later tick would not have reached the spy yet, so the queues are
        // checked as well.
        QCOMPARE(restarted.pendingListCount(), 0);
    }

    // The state rebuilt at start is the state before it, on every link:
    // the replay asks what a reset covers as the live state did.  Events
    // are "source.controller code device".
    void rebuiltStateAgreesWithTheLiveState_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("current");
        // Both links have a controller 1. The reset from source 1 ends 0102 but not 0101 of source
        // 2, so a reset must be matched by source and controller together.
        QTest::newRow("a reset of one link's controller leaves another link's of that number")
            << QStringList{"2.1 1 0101", "1.1 1 0102", "1.1 11", "1.1 7 0103"}
            << QStringList{"2.1 1 0101", "1.1 7 0103"};
        QTest::newRow("a reset naming no controller ends only its own link's")
            << QStringList{"2.1 1 0101", "1.2 1 0102", "1.1 7 0104", "1.0 11", "1.1 7 0103"}
            << QStringList{"2.1 1 0101", "1.1 7 0103"};
        // Traced: the reset 1.0 ends 0102, then 2.0 ends both 0101 and 0105, whichever controller
        // of source 2 they came from. Only 0103, fed last, remains.
        QTest::newRow("each link's reset naming no controller")
            << QStringList{"2.1 1 0101", "1.2 1 0102", "1.0 11", "2.3 7 0105", "2.0 11", "1.1 7 0103"}
            << QStringList{"1.1 7 0103"};
        // Source 0 with controller 0 is the widest reset: it ends the states of sources 1 and 2
        // alike, where 1.0 would end those of source 1 only.
        QTest::newRow("a reset of source 0 naming no controller ends every link's")
            << QStringList{"2.1 1 0101", "1.2 1 0102", "0.0 11", "1.1 7 0103"} << QStringList{"1.1 7 0103"};
        // The reset covers controller 2 only, so the very first row is still current and the
        // replay has to reach back past that reset to find it.
        QTest::newRow("a controller never reset keeps its oldest state")
            << QStringList{"1.1 1 0101", "1.2 1 0102", "1.2 11", "1.2 7 0103"}
            << QStringList{"1.1 1 0101", "1.2 7 0103"};
        // Fire 0106 follows its own link's reset but precedes the newest reset in the log, which
        // belongs to source 1. It must survive, while 0101 and 0102 each end by their own link's
        // reset.
        QTest::newRow("an older reset of the other link ends its own only")
            << QStringList{"2.1 1 0101", "2.1 11", "2.1 1 0106", "1.1 1 0102", "1.1 11"}
            << QStringList{"2.1 1 0106"};
        QTest::newRow("an isolation outlives its link's reset, not another link's fire")
            << QStringList{"1.1 8 0105", "2.1 7 0104", "1.0 11", "1.1 1 0101"}
            << QStringList{"1.1 8 0105", "2.1 7 0104", "1.1 1 0101"};
        // "@n": the message's sequence byte on its link's count.
        QTest::newRow("a reset resent after a newer fire ends the older one")
            << QStringList{"1.1 1 0101 @0", "1.1 1 0102 @2", "1.1 11 @1"} << QStringList{"1.1 1 0102"};
        // The reset arrives third but carries sequence 1, between the fires numbered 0 and 2. It
        // therefore ends 0101 only; 0102, though received before it, counts as later, and 0103
        // with 3 is later still.
        QTest::newRow("a reset resent after a newer fire, a fire after it")
            << QStringList{"1.1 1 0101 @0", "1.1 1 0102 @2", "1.1 11 @1", "1.1 1 0103 @3"}
            << QStringList{"1.1 1 0102", "1.1 1 0103"};
    }

    void rebuiltStateAgreesWithTheLiveState()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, current);
        // Turns one step into an event with property 1. The "@n" part is taken off first, because
        // a reset has no device: in "1.1 11 @1" it would otherwise be read as the device code.
        // With it gone, value(2) yields an empty string where at(2) would be out of range.
        const auto stepOf = [](const QString &step) {
            QStringList parts = step.split(QLatin1Char(' '));
            const QString sequence = parts.last().startsWith(QLatin1Char('@')) ? parts.takeLast() : QString();
            const QStringList controller = parts.at(0).split(QLatin1Char('.'));
            CEvent event = CServerFixture::event(parts.at(1).toInt(), 1, parts.value(2),
                                                 quint8(controller.at(1).toInt()));
            event.com = quint8(controller.at(0).toInt());
            // A step without "@n" keeps the sequence the fixture gives its events, so only the
            // rows about resent messages depend on numbering.
            if (!sequence.isEmpty())
                event.sequence = sequence.mid(1).toInt();
            return event;
        };
        // Writes the events in the same form as the steps, source included, so that expected lines
        // can be copied from them. Trimming removes the blank left by an empty device code.
        const auto shown = [](const CEventProcess &router) {
            QStringList lines;
            for (const CEvent &event : router.currentEvents())
                lines << QStringLiteral("%1.%2 %3 %4")
                             .arg(event.com)
                             .arg(event.panelId)
                             .arg(event.eventCode)
                             .arg(event.code)
                             .trimmed();
            return lines;
        };
        CServerFixture fixture;
        QVERIFY(fixture.isValid());
        QStringList live;
        {
            // The inner scope ends this router before the second is constructed; its list is taken
            // while it is still alive.
            CEventProcess router(fixture.routerTiming());
            for (const QString &step : steps)
                router.handleEvent(stepOf(step).toVariant());
            live = shown(router);
            QVERIFY(router.flushLog());
        }
        // The live state is checked against the table first, then the rebuilt one against the live
        // state, so a failure shows whether the routing or the replay went wrong.
        QCOMPARE(live, current);
        CEventProcess restarted(fixture.routerTiming());
        QCOMPARE(shown(restarted), live);
    }

    void replayStartsAtTheNewestResetWhateverTheRowsBefore_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("a copy of the fire") << "copy";
        QTest::newRow("a link's verdict, as the previous version logged it") << "verdict";
        QTest::newRow("a fire logged by the previous version") << "previous";
    }

    // Whatever rows came before the newest reset, the state is rebuilt from
    // it: a start costs what is current, not the log's length.
    void replayStartsAtTheNewestResetWhateverTheRowsBefore()
    {
        QFETCH(QString, between);
        CServerFixture fixture;
        QVERIFY(fixture.isValid());
        CEvent fire = CServerFixture::event(1, 1, "0101");
        fire.com = 1;
        fire.sequence = 0;
        // For "copy" this stays identical to the fire, its sequence included. The other two cases
        // replace or alter it below.
        CEvent other = fire;
        if (between == QLatin1String("verdict")) {
            other = CServerFixture::event(CEventCatalog::LinkEventCode, 1, QString(), 1);
        } else if (between == QLatin1String("previous")) {
            // Source 0 and sequence -1 make a row that tells neither its link nor its place on the
            // link's count. The separate device code makes it a fire of its own rather than a
            // repeat of 0101.
            other.com = 0;
            other.sequence = -1;
            other.code = QStringLiteral("0102");
        }
        // The reset is number 1 on link 1, after the fire's 0 and before the fault's 2, so by
        // arrival and by sequence alike only the fault is left current.
        CEvent reset = CServerFixture::event(11, 1, QString(), 1);
        reset.com = 1;
        reset.sequence = 1;
        CEvent fault = CServerFixture::event(7, 1, "0103");
        fault.com = 1;
        fault.sequence = 2;
        runAndEnd(fixture, {fire, other, reset, fault});
        QSqlQuery sql(CServerContext::instance().database);
        if (between == QLatin1String("previous")) {
            // A log the previous version wrote, of a site whose one link of
            // that type is link 1.
            QVERIFY(sql.exec("Insert Into ServerControllerInfo (ControllerID, ControllerType) Values (1, 150)"));
            // Dropped after the first router has ended and before the second is constructed, so
            // the second starts on a log without this table.
            QVERIFY(sql.exec("Drop Table If Exists logcontroller"));
        }
        CEventProcess restarted(fixture.routerTiming());
        QCOMPARE(currentOf(restarted), QStringList{"7/1/0103"});
        // The right state could also come from replaying the whole log. Comparing the found start
        // with the rowid of the reset, the only row with this action, shows that the replay begins
        // there.
        QVERIFY(sql.exec("Select rowid From syslog Where Action = '11'") && sql.next());
        QCOMPARE(CReplayStart::find(CServerContext::instance().database, "rowid", {11}).toLongLong(),
                 sql.value(0).toLongLong());
    }

    void stateOfThePreviousVersionEndsByItsLinksMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("property");
        QTest::newRow("its restoration") << 2 << 2;
        QTest::newRow("its controller's reset") << 11 << 1;
    }

    // A row the previous version wrote names no link: read as its link's,
    // its state ends by that link's messages, and stays ended.
    void stateOfThePreviousVersionEndsByItsLinksMessages()
    {
        QFETCH(int, code);
        QFETCH(int, property);
        CServerFixture fixture;
        QVERIFY(fixture.isValid());
        // The fire is logged with the fixture's own source byte; link 4 comes in only through the
        // controller row inserted next, which is how the restarted router can attribute the fire
        // to it.
        runAndEnd(fixture, {CServerFixture::event(1, 1, "0101")});
        QSqlQuery sql(CServerContext::instance().database);
        QVERIFY(sql.exec("Insert Into ServerControllerInfo (ControllerID, ControllerType) Values (4, 150)"));
        QVERIFY(sql.exec("Drop Table If Exists logcontroller"));
        {
            CEventProcess restarted(fixture.routerTiming());
            QCOMPARE(currentOf(restarted), QStringList{"1/1/0101"});
            // A restoration has to name the device it ends, while a reset covers the whole
            // controller and carries no device code.
            CEvent ending = CServerFixture::event(code, property, code == 11 ? QString() : QStringLiteral("0101"));
            ending.com = 4;
            restarted.handleEvent(ending.toVariant());
            QVERIFY(restarted.currentEvents().isEmpty());
            // The ending has to be in the log before the next start, or the fire would come back
            // with nothing to end it.
            QVERIFY(restarted.flushLog());
        }
        // The second restart sees a fire that names no link and an ending from link 4, and has to
        // pair them from the rows alone, as the running router did.
        CEventProcess again(fixture.routerTiming());
        QVERIFY(again.currentEvents().isEmpty());
    }

    // The restored fire is still ended by its restoration after the restart.
    void restoredFireEndsWithItsRestoration()
    {
        CServerFixture fixture;
        runAndEnd(fixture, {CServerFixture::event(1, 1, "0101")});
        CEventProcess restarted(fixture.routerTiming());
        // Asks for the device by source, number and code, which checks that a restored event can
        // be looked up and not just listed. The restoration below has to find it in the same way.
        QVERIFY(restarted.isDeviceActive(0, 1, "0101"));
        restarted.handleEvent(CServerFixture::variant(2, 2, "0101"));
        QVERIFY(restarted.currentEvents().isEmpty());
    }

    // A client that stayed up while the server restarted is sent the list
    // again: each event in it must be the one it was first sent, or the
    // client lists and logs it a second time.
    void restoredEventsAreTheEventsFirstSent()
    {
        CServerFixture fixture;
        QVERIFY(fixture.isValid());
        // The three differ in what a log row could lose: a note outside ASCII, an empty note
        // beside a second device code, and another source, loop and device type.
        const QList<CEvent> events{
            deviceEvent(1, "0301000002", 1, 1, "00000000000", 5, "一层"),
            deviceEvent(1, "0301000009", 1, 1, "0301000012", 5, QString()),
            deviceEvent(7, "0302000007", 2, 2, "00000000000", 21, "unplaced note"),
        };
        QStringList before;
        {
            CEventProcess router(fixture.routerTiming());
            for (const CEvent &event : events)
                router.handleEvent(event.toVariant());
            // Taken from the router's list and not from the events fed in, since what matters is
            // what a client was given. The time is part of the view, so a restored event must keep
            // its first time instead of the restart's.
            before = clientViews(router.currentEventsForClient());
            QVERIFY(router.flushLog());
        }
        CEventProcess restarted(fixture.routerTiming());
        QCOMPARE(clientViews(restarted.currentEventsForClient()), before);
    }

    // A client that logs in late is sent every active event, however many,
    // the fire alarms first.
    void lateLoginListHoldsEveryActiveEventFiresFirst()
    {
        CRouterUnderTest test;
        const int fires = 200;
        const int faults = 1500;
        for (int i = 0; i < fires; ++i)
            test.feed(1, 1, QStringLiteral("01%1").arg(i, 6, 10, QLatin1Char('0')));
        for (int i = 0; i < faults; ++i)
            test.feed(7, 1, QStringLiteral("02%1").arg(i, 6, 10, QLatin1Char('0')));
        // The faults go out at the pacing rate, long after the fires.
        test.drain();
        const QList<CEvent> list = test.router.currentEventsForClient();
        // 200 fires, 1500 faults and the two markers make 1702 entries. The markers hold indexes 0
        // and 1701, so the fires are at 1 to 200 and the faults at 201 to 1700.
        QCOMPARE(list.size(), fires + faults + 2);
        for (int i = 1; i <= fires; ++i)
            QVERIFY2(CEventProcess::isFireAlarm(list.at(i)), qPrintable(QString::number(i)));
        for (int i = fires + 1; i <= fires + faults; ++i)
            QCOMPARE(list.at(i).eventCode, 7);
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
        // One fire, two link states and the two markers.
        QCOMPARE(list.size(), 5);
        QVERIFY(isMarker(list.first(), ProtocolKeys::CurrentListOpens));
        QVERIFY(isMarker(list.last(), ProtocolKeys::CurrentListCloses));
        QStringList middle;
        for (const CEvent &event : list.mid(1, 3))
            middle << QStringLiteral("%1/%2/%3").arg(event.eventCode).arg(event.panelId).arg(event.eventProperty);
        // The fire is fed last but listed first. Of the links, controller 3 with property 1 comes
        // before controller 2 with property 0, the reverse of the order they were fed in.
        QCOMPARE(middle, (QStringList{"1/1/1", "17/3/1", "17/2/0"}));
    }

    void emptyClientListStillHasItsMarkers()
    {
        CRouterUnderTest test;
        const QList<CEvent> list = test.router.currentEventsForClient();
        // With nothing current the list is just the opening marker followed by the closing one, so
        // a client can tell an empty list from none at all.
        QCOMPARE(list.size(), 2);
        QVERIFY(isMarker(list.first(), ProtocolKeys::CurrentListOpens));
        QVERIFY(isMarker(list.last(), ProtocolKeys::CurrentListCloses));
    }
};

// Runs the tests under a QCoreApplication, which gives the timers and queued work an event loop
// without needing a display. The moc include after it is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_RoutingRestart)
#include "tst_routingrestart.moc"
