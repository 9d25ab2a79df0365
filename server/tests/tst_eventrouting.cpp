#include "CRouterUnderTest.h"
#include "CRoutedEvent.h"

#include <QtTest>

#include <algorithm>

// Routing of single events: catalogue translation, device states, the
// current-event list, the queues and the groups with rules of their own.
class tst_EventRouting : public QObject
{
    Q_OBJECT

private slots:
    void unknownCodeChangesNothing()
    {
        CRouterUnderTest test;
        test.feed(4242, 1, "0101");
        QCOMPARE(test.router.pendingListCount(), 0);
        QVERIFY(test.router.currentEvents().isEmpty());
        QCOMPARE(test.router.systemLog().pendingCount(), 0);
        QVERIFY(test.drain().isEmpty());
        QCOMPARE(test.sent.count(), 0);
    }

    // A catalogue file that could not be read knows no kind, and the site is
    // not deaf for it: every message but the heartbeat is logged and told as
    // an event of an unknown kind, current like any other (by the code it
    // came with); the links' own verdicts keep their meaning.
    void emptyCatalogueTellsEveryCodeAsUnknownKind()
    {
        CRouterUnderTest test;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Event catalogue .* cannot be read"));
        CEventCatalog empty(test.fixture.folder() + "/missing");
        eventCatalog = &empty;
        for (int code : {1, 11, 16, 17})
            test.feed(code, 1, "0101");
        test.drain();
        eventCatalog = nullptr;
        QCOMPARE(test.router.systemLog().pendingCount(), 3);
        // Both events of an unknown kind are current, each by its code; the
        // link's verdict is kept apart.
        QStringList current;
        for (const CEvent &event : test.router.currentEvents())
            current << QStringLiteral("%1/%2").arg(event.eventGroup).arg(event.eventCode);
        QCOMPARE(current, (QStringList{"18/9999", "18/9999"}));
        QCOMPARE(test.router.linkStateEvents().size(), 1);
        QList<qint32> numbers = test.sentNumbers();
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<qint32>{CEventCatalog::LinkStateNumber, CEventCatalog::UnknownKindNumber,
                                         CEventCatalog::UnknownKindNumber}));
        for (const CEvent &event : test.sentEvents()) {
            if (event.eventCode == CEventCatalog::UnknownKindNumber)
                QCOMPARE(event.eventGroup, CEventCatalog::UnknownKindGroup);
        }
        QVERIFY(test.router.isPacing());
    }

    void eventLeavesWithItsEventNumber()
    {
        CRouterUnderTest test;
        test.feed(2, 2, "0101");
        QCOMPARE(test.loggedActions(), QStringList{"2"});
        QCOMPARE(test.sentNumbers(), QList<qint32>{1});
        const CEvent sent = test.sentEvents().first();
        QCOMPARE(sent.eventGroup, 1);
        QCOMPARE(sent.code, QStringLiteral("0101"));
        QCOMPARE(test.sent.first().at(2).toString(), QStringLiteral("ALL"));
    }

    void sameStateTwice_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("queued");
        QTest::newRow("fault, announced once") << 7 << 7 << 1;
        QTest::newRow("always listed, queued again") << 71 << 7114 << 2;
    }

    void sameStateTwice()
    {
        QFETCH(int, code);
        QFETCH(int, number);
        QFETCH(int, queued);
        CRouterUnderTest test;
        test.feed(code, 1, "0101");
        test.feed(code, 1, "0101");
        QCOMPARE(test.loggedActions().size(), 2);
        QCOMPARE(test.router.pendingEvents(number).size(), queued);
        QCOMPARE(test.router.currentEvents().size(), 1);
        QVERIFY(test.router.isDeviceActive(0, number, "0101"));
    }

    // A fault that came and went while it waited for its turn is still told:
    // the clients' run logs hold both, in the order they came.
    void restorationFollowsItsQueuedOccurrence()
    {
        CRouterUnderTest test;
        test.feed(7, 1, "0101");
        test.feed(7, 1, "0102");
        test.feed(913, 2, "0101");
        QCOMPARE(test.pendingCodes(7), (QStringList{"0101", "0102", "0101"}));
        QCOMPARE(test.currentCodes(), QStringList{"0102"});
        QVERIFY(!test.router.isDeviceActive(0, 7, "0101"));
        QCOMPARE(test.sentCodes(), QStringList());
        test.drain();
        QCOMPARE(test.sentCodes(), (QStringList{"0101", "0102", "0101"}));
        QCOMPARE(test.sentEvents().last().eventProperty, 2);
    }

    // Steps on one device, each "code/property"; what stays current is
    // keyed by the state: a restoration ends its own state and no other
    // state of the device, whatever came before it.
    void restorationEndsOnlyItsOwnState_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<qint32>>("current");
        QTest::newRow("fire, fault, fault ends") << QStringList{"1/1", "7/1", "913/2"} << QList<qint32>{1};
        QTest::newRow("fault, fire, fault ends") << QStringList{"7/1", "1/1", "913/2"} << QList<qint32>{1};
        QTest::newRow("isolation, fire, isolation ends") << QStringList{"8/1", "1/1", "80/2"} << QList<qint32>{1};
        QTest::newRow("fire, isolation, fault, isolation ends")
            << QStringList{"1/1", "8/1", "7/1", "80/2"} << QList<qint32>{1, 7};
        QTest::newRow("fault, isolation, fault ends, fire")
            << QStringList{"7/1", "8/1", "913/2", "1/1"} << QList<qint32>{8, 1};
        QTest::newRow("fire ends, fault stays") << QStringList{"7/1", "1/1", "2/2"} << QList<qint32>{7};
        QTest::newRow("value, fire, value") << QStringList{"400/1", "1/1", "400/1"} << QList<qint32>{1, 4000};
        QTest::newRow("fire, value, value") << QStringList{"1/1", "400/1", "400/1"} << QList<qint32>{1, 4000};
        QTest::newRow("started, fire, pattern stop") << QStringList{"4/1", "1/1", "40/2*"} << QList<qint32>{1};
    }

    void restorationEndsOnlyItsOwnState()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<qint32>, current);
        CRouterUnderTest test;
        for (const QString &step : qAsConst(steps)) {
            const QStringList parts = step.split(QLatin1Char('/'));
            // A pattern names the device with one character left open.
            const QString device = parts.at(1).endsWith(QLatin1Char('*')) ? QStringLiteral("01*1") : QStringLiteral("0101");
            test.feed(parts.at(0).toInt(), parts.at(1).left(1).toInt(), device);
        }
        QList<qint32> numbers;
        for (const CEvent &event : test.router.currentEvents())
            numbers << event.eventCode;
        QCOMPARE(numbers, current);
        // The states still current are still active: a second report of
        // one of them is no news.
        for (qint32 number : qAsConst(current)) {
            if (number != 4000)
                QVERIFY2(test.router.isDeviceActive(0, number, QStringLiteral("0101")), qPrintable(QString::number(number)));
        }
        // And a fire after them is no second entry.
        test.feed(1, 1, QStringLiteral("0101"));
        QCOMPARE(test.router.currentEvents().size(), current.contains(1) ? current.size() : current.size() + 1);
    }

    void restorationAfterItsOccurrenceWentOut()
    {
        CRouterUnderTest test;
        test.feed(7, 1, "0101");
        QCOMPARE(test.drain().size(), 1);
        test.feed(913, 2, "0101");
        QVERIFY(test.router.currentEvents().isEmpty());
        QCOMPARE(test.drain(), QList<qint32>{7});
        QCOMPARE(test.sentEvents().last().eventProperty, 2);
    }

    void restorationOfInactiveDeviceIsQueued()
    {
        CRouterUnderTest test;
        test.feed(913, 2, "0999");
        QCOMPARE(test.router.pendingEvents(7).size(), 1);
        QVERIFY(test.router.currentEvents().isEmpty());
    }

    void deviceIdentifier_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("code2");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("no second code") << "0102" << "" << "0102";
        QTest::newRow("six zeros") << "0102" << "0000001" << "0102";
        QTest::newRow("same as code") << "0102" << "0102" << "0102";
        QTest::newRow("appended") << "0102" << "00005" << "010200005";
        QTest::newRow("empty code") << "" << "77" << "77";
    }

    void deviceIdentifier()
    {
        QFETCH(QString, code);
        QFETCH(QString, code2);
        QFETCH(QString, identifier);
        CEvent event;
        event.code = code;
        event.code2 = code2;
        QCOMPARE(CEventProcess::deviceIdentifier(event), identifier);
    }

    void devicePattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("identical") << "12AB" << "12AB" << true;
        QTest::newRow("case counts without star") << "12ab" << "12AB" << false;
        QTest::newRow("star is one character") << "12*4" << "1234" << true;
        QTest::newRow("star ignores case") << "ab*d" << "ABCD" << true;
        QTest::newRow("other position differs") << "12*4" << "1335" << false;
        QTest::newRow("longer text") << "12*4" << "12334" << false;
        QTest::newRow("shorter text") << "12*4" << "124" << false;
        QTest::newRow("trailing stars") << "12**" << "1299" << true;
        QTest::newRow("star matches a slash") << "12*4" << "12/4" << true;
        QTest::newRow("other characters are plain") << "1.*4" << "1234" << false;
    }

    void devicePattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(matchesDevicePattern(pattern, text), matches);
    }

    void patternRestoration_data()
    {
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<int>("restoration");
        QTest::addColumn<int>("number");
        QTest::newRow("group 4") << 4 << 40 << 4;
        QTest::newRow("group 8") << 8 << 80 << 8;
    }

    void patternRestoration()
    {
        QFETCH(int, occurrence);
        QFETCH(int, restoration);
        QFETCH(int, number);
        CRouterUnderTest test;
        for (const char *code : {"1201", "1202", "1301"})
            test.feed(occurrence, 1, code);
        test.drain();
        test.feed(restoration, 2, "120*");
        QVERIFY(!test.router.isDeviceActive(0, number, "1201"));
        QVERIFY(!test.router.isDeviceActive(0, number, "1202"));
        QVERIFY(test.router.isDeviceActive(0, number, "1301"));
        QCOMPARE(test.currentCodes(), QStringList{"1301"});
        QCOMPARE(test.pendingCodes(number), QStringList{"120*"});
        if (number == 8)
            QCOMPARE(CServerFixture::codesOf(test.router.isolationEvents()), QStringList{"1301"});
    }

    // The UDP series reports some restorations for a zone (line): its
    // number where the loop stands, address 0, no device.  The state ends
    // on the devices of that zone of that controller, and no other.
    void zoneRestorationEndsItsZonesDevices()
    {
        CRouterUnderTest test;
        const auto fault = [](const QString &code, int loop, int address, quint8 panel) {
            CEvent event = CServerFixture::event(7, 1, code, panel);
            event.panelType = 240;
            event.loop = loop;
            event.address = address;
            return event;
        };
        test.feed(fault(QStringLiteral("0000020301"), 3, 1, 1));
        test.feed(fault(QStringLiteral("0000020402"), 4, 2, 1));
        test.feed(fault(QStringLiteral("0000030101"), 1, 1, 1));
        test.feed(fault(QStringLiteral("0000020301"), 3, 1, 2));
        test.drain();
        CEvent restoration = CServerFixture::event(913, 2, QString(), 1);
        restoration.loop = 2;
        // The serial series names a loop so: loop 2 is not zone 2.
        test.feed(restoration);
        QCOMPARE(test.currentCodes().size(), 4);
        restoration.panelType = 240;
        test.feed(restoration);
        QCOMPARE(test.currentCodes(), (QStringList{"0000030101", "0000020301"}));
        QCOMPARE(CRoutedEvent::controllerOf(test.router.currentEvents().last()), quint16(2));
    }

    void code9ClearsStatesInModeZero()
    {
        CRouterUnderTest test(0);
        test.feed(7, 1, "D1");
        test.feed(6, 1, "D1");
        test.feed(5, 1, "E1");
        test.drain();
        test.feed(9, 2, "D1");
        QCOMPARE(test.loggedActions(), (QStringList{"7", "6", "5", "9", "913", "916"}));
        QVERIFY(!test.router.isDeviceActive(0, 7, "D1"));
        QVERIFY(!test.router.isDeviceActive(0, 6, "D1"));
        QVERIFY(test.router.isDeviceActive(0, 5, "E1"));
        QCOMPARE(test.currentCodes(), QStringList{"E1"});
        QCOMPARE(test.drain(), (QList<qint32>{6, 7}));
    }

    void code9IsAnOrdinaryEventInOtherModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 1") << 1;
        QTest::newRow("mode 2") << 2;
    }

    void code9IsAnOrdinaryEventInOtherModes()
    {
        QFETCH(int, mode);
        CRouterUnderTest test{quint8(mode)};
        test.feed(7, 1, "D1");
        test.feed(9, 2, "D1");
        QCOMPARE(test.loggedActions(), (QStringList{"7", "9"}));
        QVERIFY(test.router.isDeviceActive(0, 7, "D1"));
        QCOMPARE(test.router.pendingEvents(9).size(), 1);
    }

    void modeTwoOnlyLogsSomeEvents_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("deviceCode");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("queued");
        QTest::newRow("group 4, mode 2") << 2 << 4 << "0101" << 4 << false;
        QTest::newRow("code begins with 9, mode 2") << 2 << 7 << "9101" << 7 << false;
        QTest::newRow("other event, mode 2") << 2 << 7 << "0101" << 7 << true;
        QTest::newRow("group 4, mode 0") << 0 << 4 << "0101" << 4 << true;
        QTest::newRow("code begins with 9, mode 1") << 1 << 7 << "9101" << 7 << true;
        QTest::newRow("value event, mode 2") << 2 << 400 << "9101" << 4000 << true;
        // Named by its controller, "9" and its number: a system event all the same.
        QTest::newRow("controller's battery fault, mode 2") << 2 << 14 << "9001000000" << 14 << true;
    }

    void modeTwoOnlyLogsSomeEvents()
    {
        QFETCH(int, mode);
        QFETCH(int, code);
        QFETCH(QString, deviceCode);
        QFETCH(int, number);
        QFETCH(bool, queued);
        CRouterUnderTest test{quint8(mode)};
        test.feed(code, 1, deviceCode);
        QCOMPARE(test.loggedActions().size(), 1);
        QCOMPARE(test.router.pendingEvents(number).size(), queued ? 1 : 0);
        QCOMPARE(test.router.currentEvents().size(), queued ? 1 : 0);
    }

    void groupFifteenGoesThroughOnlyOnce()
    {
        CRouterUnderTest test;
        test.feed(15, 1);
        QCOMPARE(test.router.pendingEvents(15).size(), 1);
        test.feed(15, 1);
        QVERIFY(test.router.hasPendingList(15));
        QCOMPARE(test.router.pendingEvents(15).size(), 0);
        test.feed(15, 1);
        QCOMPARE(test.router.pendingEvents(15).size(), 0);
        test.router.resetState(0);
        test.feed(15, 1);
        QCOMPARE(test.router.pendingEvents(15).size(), 1);
        // Number 15 is outside the tick's fixed order: it is served after it.
        QCOMPARE(test.drain(), QList<qint32>{15});
    }

    void groupSixteenGoesOutAtOnce()
    {
        CRouterUnderTest test;
        test.feed(16, 1);
        QCOMPARE(test.sentNumbers(), QList<qint32>{16});
        QCOMPARE(test.router.pendingListCount(), 0);
        QVERIFY(test.router.currentEvents().isEmpty());
    }

    // A reset ends what came before it; a fault the controller raises right
    // after its reset, before the queues start again, is newer and stays.
    void resetEndsWhatCameBeforeItAndHoldsTheQueuesAMoment()
    {
        CRouterUnderTest test;
        test.feed(7, 1, "A");
        test.feed(11, 1);
        QCOMPARE(test.sentNumbers(), QList<qint32>{11});
        QVERIFY(!test.router.isPacing());
        test.feed(7, 1, "B");
        QCOMPARE(test.sentNumbers(), QList<qint32>{11});
        QTRY_VERIFY(test.router.isPacing());
        QVERIFY(test.router.isDeviceActive(0, 7, "B"));
        QVERIFY(!test.router.isDeviceActive(0, 7, "A"));
        QCOMPARE(test.currentCodes(), QStringList{"B"});
        QCOMPARE(test.drain(), QList<qint32>{7});
    }

    // An isolation is a kind of the catalogue: one under another event
    // number outlives a reset like the others, is told again after it, and
    // its end still ends it.
    void isolationsOfEveryNumberOutliveAResetAndEnd()
    {
        CRouterUnderTest test;
        test.feed(8, 1, "M1");
        test.feed(38, 1, "Z1");
        test.feed(7, 1, "A1");
        test.drain();
        test.feed(11, 1);
        QTRY_VERIFY(test.router.isPacing());
        QCOMPARE(test.currentCodes(), (QStringList{"M1", "Z1"}));
        QCOMPARE(CServerFixture::codesOf(test.router.resendEvents()), (QStringList{"M1", "Z1"}));
        test.drain();
        test.feed(39, 2, "Z1");
        test.feed(80, 2, "M1");
        QVERIFY(test.router.currentEvents().isEmpty());
        QVERIFY(test.router.isolationEvents().isEmpty());
    }

    void valueEventsUpdateTheirCurrentEntry()
    {
        CRouterUnderTest test(2);
        const auto value = [&test](const char *code, int amount) {
            CEvent event = CServerFixture::event(400, 1, code);
            event.value = amount;
            test.feed(event);
        };
        value("V1", 5);
        value("V2", 1);
        value("V1", 9);
        const QList<CEvent> current = test.router.currentEvents();
        QCOMPARE(CServerFixture::codesOf(current), (QStringList{"V2", "V1"}));
        QCOMPARE(current.last().value, 9);
        QCOMPARE(test.router.pendingEvents(4000).size(), 3);
    }

    void negativeOddPropertyIsOnlyLogged()
    {
        CRouterUnderTest test;
        test.feed(1, -1, "0101");
        QCOMPARE(test.loggedActions(), QStringList{"1"});
        QCOMPARE(test.router.pendingEvents(1).size(), 0);
        QVERIFY(test.router.currentEvents().isEmpty());
    }

    void entryWithoutEventNumberIsOnlyLogged()
    {
        CRouterUnderTest test;
        test.feed(60, 1, "0101");
        QCOMPARE(test.loggedActions(), QStringList{"60"});
        QCOMPARE(test.router.pendingListCount(), 0);
    }

    // Link reports carry no device code: a second controller's link loss is
    // announced and kept, not hidden behind the first one's. Each verdict
    // goes out at once, never behind the paced events; the verdicts are kept
    // once, apart from the current events a reset ends.
    void linkStateIsKeptPerController()
    {
        CRouterUnderTest test;
        const auto links = [&test] {
            QStringList verdicts;
            for (const CEvent &link : test.router.linkStateEvents())
                verdicts << QStringLiteral("%1/%2").arg(link.panelId).arg(link.eventProperty);
            return verdicts;
        };
        test.feed(7, 1, "0101");
        test.feed(17, 1, QString(), 1);
        test.feed(17, 1, QString(), 2);
        QCOMPARE(test.sentNumbers(), (QList<qint32>{17, 17}));
        QCOMPARE(test.router.pendingEvents(17).size(), 0);
        QCOMPARE(links(), (QStringList{"1/1", "2/1"}));
        QCOMPARE(test.currentCodes(), QStringList{"0101"});

        test.feed(17, 0, QString(), 2);
        QCOMPARE(test.sentEvents().last().panelId, quint8(2));
        QCOMPARE(test.sentEvents().last().eventProperty, 0);
        QCOMPARE(links(), (QStringList{"1/1", "2/0"}));

        // A restoration ends only its own controller's report.
        test.feed(17, 1, QString(), 3);
        test.feed(17, 0, QString(), 1);
        QCOMPARE(links(), (QStringList{"3/1", "1/0", "2/0"}));
        test.feed(17, 0, QString(), 3);
        QCOMPARE(links(), (QStringList{"1/0", "2/0", "3/0"}));
        QCOMPARE(test.currentCodes(), QStringList{"0101"});
        QCOMPARE(test.sentNumbers(), (QList<qint32>{17, 17, 17, 17, 17, 17}));
        QCOMPARE(test.drain(), QList<qint32>{7});

        // A reset leaves every verdict as it is.
        test.feed(17, 1, QString(), 2);
        test.feed(11, 1);
        QCOMPARE(links(), (QStringList{"2/1", "1/0", "3/0"}));
    }

    void pairedGroupsKeepOneEntryPerController()
    {
        CRouterUnderTest test;
        test.feed(13, 1, QString(), 1);
        test.feed(13, 1, QString(), 2);
        QCOMPARE(test.router.currentEvents().size(), 2);
        test.drain();
        test.feed(13, 1, QString(), 2);
        QCOMPARE(test.router.currentEvents().size(), 2);
        // The normal report ends its controller's fault; it still goes out.
        test.feed(13, 0, QString(), 1);
        const QList<CEvent> current = test.router.currentEvents();
        QCOMPARE(current.size(), 1);
        QCOMPARE(current.at(0).panelId, quint8(2));
        QCOMPARE(test.router.pendingEvents(13).size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_EventRouting)
#include "tst_eventrouting.moc"
