/*
 * Checks how CEventCatalog turns EventConfig.xml into entries keyed by controller code, a set of
 * device event numbers and a table of names by event number. A typical test writes a document into
 * a temporary folder, builds a catalogue on that folder's path and compares its public containers
 * and lookups. The constructor already reads the file, so the file must be in place, and an
 * expected warning announced, before the catalogue is built. Broken, missing or empty catalogues
 * are covered too, as are the substitute entries given out when the file could not be read.
 */
#include "CEvent.h"
#include "CEventCatalog.h"
#include "CTempAppFolder.h"

#include <QRegularExpression>
#include <QtTest>

class tst_EventCatalog : public QObject
{
    Q_OBJECT

private:
    // The body lands directly under the root element, so a test supplies its own EventType
    // sections and can also place elements outside them.
    static QByteArray document(const QByteArray &body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EventConfig>" + body + "</EventConfig>";
    }

    // Shared by several tests, so a changed line here shifts their expected counts. The traps are
    // deliberate: code 500 lies outside the sections, code 3 occurs twice, code 12 is both a
    // device and a system event, code 90 is a system event in the first of two sections, and code
    // 20 lacks EventData and name.
    static const QByteArray &twoSections()
    {
        static const QByteArray body = R"(
  <DevEvent EventData="99"><Event ComData="500" EventData="500" EventProperty="1" name="outside"/></DevEvent>
  <EventType>
    <DevEvent EventData="1">
      <Event ComData="1" EventData="1" EventProperty="1" name="火警"/>
      <Event ComData="2" EventData="1" EventProperty="2" name="火警恢复"/>
      <Event ComData="3" EventData="3" EventProperty="1" name="first"/>
      <Event ComData="3" EventData="33" EventProperty="1" name="second"/>
    </DevEvent>
    <Group><Deeper>
      <DevEvent EventData="7">
        <Event ComData="7" EventData="7" EventProperty="1" name="故障"/>
        <Event ComData="12" EventData="12" EventProperty="1" name="device twelve"/>
      </DevEvent>
    </Deeper></Group>
    <SysEvent ComData="90" EventData="90" EventProperty="1" name="not read from the first section"/>
  </EventType>
  <EventType>
    <SysEvent ComData="11" EventData="11" EventProperty="1" name="复位"/>
    <SysEvent ComData="12" EventData="10" EventProperty="0" name="开机"/>
    <SysEvent ComData="20" EventProperty="1"/>
  </EventType>)";
        return body;
    }

    // Returns the result instead of verifying it here: a failed QVERIFY returns only from the
    // function it stands in, so the calling test has to check.
    static bool loadInto(CTempAppFolder &folder, const QByteArray &content)
    {
        return folder.writeFile("EventConfig.xml", content);
    }

private slots:
    void readsBothSections()
    {
        CTempAppFolder folder;
        QVERIFY(loadInto(folder, document(twoSections())));
        CEventCatalog catalog(folder.path());

        // Nine events are read, six from device groups and three system events. Codes 3 and 12
        // each come twice and the later one wins, which leaves 1, 2, 3, 7, 11, 12 and 20.
        QCOMPARE(catalog.byCode.size(), 7);
        const EventCatalogEntry fire = catalog.entry(1);
        QCOMPARE(fire.group, 1);
        QCOMPARE(fire.comData, 1);
        QCOMPARE(fire.name, QStringLiteral("火警"));
        QCOMPARE(fire.eventData, QStringLiteral("1"));
        QCOMPARE(fire.property, 1);
        QCOMPARE(catalog.entry(3).name, QStringLiteral("second"));
        QCOMPARE(catalog.entry(7).group, 7);
        QCOMPARE(catalog.entry(11).group, 11);

        // A system event replaces a device event of the same controller code.
        QCOMPARE(catalog.entry(12).name, QStringLiteral("开机"));
        // A system event has no enclosing group, so its own EventData serves as the group: 10
        // here, not the 12 of the device event it replaced.
        QCOMPARE(catalog.entry(12).group, 10);

        QVERIFY(!catalog.byCode.contains(500));
        QVERIFY(!catalog.byCode.contains(90));
        // Numbers are gathered from device events even when their entry is later replaced: 3 stays
        // beside 33, and 12 stays although code 12 now belongs to a system event.
        QCOMPARE(catalog.deviceEventNumbers, (QSet<qint32>{1, 3, 33, 7, 12}));

        QCOMPARE(catalog.nameOfEvent(1), QStringLiteral("火警"));
        QCOMPARE(catalog.nameOfEvent(11), QStringLiteral("复位"));
        // Number 10 comes only from the event with EventProperty 0, and it gets no name.
        QVERIFY(!catalog.namesByEventData.contains(10));
    }

    void missingAttributesAreZeroOrEmpty()
    {
        CTempAppFolder folder;
        QVERIFY(loadInto(folder, document(twoSections())));
        const CEventCatalog catalog(folder.path());
        const EventCatalogEntry entry = catalog.entry(20);
        QCOMPARE(entry.group, 0);
        QCOMPARE(entry.eventData, QString());
        QCOMPARE(entry.eventNumber(), 0);
        QCOMPARE(entry.name, QString());
        QCOMPARE(entry.property, 1);
        // An unknown code yields an empty entry rather than a failure; comData 0 tells it from the
        // sparse entry of code 20.
        const EventCatalogEntry absent = catalog.entry(4242);
        QCOMPARE(absent.comData, 0);
        QCOMPARE(absent.name, QString());
    }

    // With two sections a system event in the first is skipped (code 90 above), but a lone section
    // supplies both kinds. The device number set still holds 2 alone, without the system event's
    // 17.
    void oneSectionHoldsBoth()
    {
        CTempAppFolder folder;
        QVERIFY(loadInto(folder, document(R"(<EventType>
            <DevEvent EventData="2"><Event ComData="21" EventData="2" EventProperty="1" name="预警"/></DevEvent>
            <SysEvent ComData="17" EventData="17" EventProperty="1" name="通讯故障"/></EventType>)")));
        const CEventCatalog catalog(folder.path());
        QCOMPARE(catalog.entry(21).group, 2);
        QCOMPARE(catalog.entry(17).group, 17);
        QCOMPARE(catalog.deviceEventNumbers, QSet<qint32>{2});
    }

    // The comment node has no attributes, so its code and event number are 0 and its name is
    // empty, while its group 5 comes from the enclosing DevEvent.
    void commentInsideDeviceGroupIsAnEntryOfCodeZero()
    {
        CTempAppFolder folder;
        QVERIFY(loadInto(folder, document(R"(<EventType><DevEvent EventData="5"><!-- note -->
            <Event ComData="5" EventData="5" EventProperty="1" name="反馈"/></DevEvent></EventType>)")));
        const CEventCatalog catalog(folder.path());
        QVERIFY(catalog.byCode.contains(0));
        QCOMPARE(catalog.entry(0).group, 5);
        QCOMPARE(catalog.entry(0).name, QString());
        QVERIFY(catalog.deviceEventNumbers.contains(0));
    }

    void containsLooksAtTheControllerCode()
    {
        CTempAppFolder folder;
        QVERIFY(loadInto(folder, document(twoSections())));
        const CEventCatalog catalog(folder.path());
        CEvent event;
        // Code 2 is a ComData value whose EventData is 1. No event in the document has event
        // number 2, so a lookup by event number would fail here.
        event.eventCode = 2;
        QVERIFY(catalog.contains(event));
        event.eventCode = 4242;
        QVERIFY(!catalog.contains(event));
    }

    void badFileGivesEmptyCatalogueAndWarning_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("warning");
        QTest::newRow("missing") << false << QByteArray() << "cannot be read";
        QTest::newRow("not xml") << true << QByteArray("EventType ComData=1") << "is malformed";
        // Byte 300 falls inside the tag of the second device event, after the first was complete.
        // The empty containers expected below therefore mean that entries met before the error are
        // not kept.
        QTest::newRow("cut off") << true << document(twoSections()).left(300) << "is malformed";
        QTest::newRow("empty") << true << QByteArray() << "is malformed";
        // Deep enough to exhaust the stack of a recursive DOM builder.
        QTest::newRow("nested 30000 deep")
            << true << QByteArray("<EventConfig>") + QByteArray("<a>").repeated(30000)
                   + QByteArray("</a>").repeated(30000) + QByteArray("</EventConfig>")
            << "is malformed";
    }

    void badFileGivesEmptyCatalogueAndWarning()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        CTempAppFolder folder;
        if (present)
            QVERIFY(loadInto(folder, content));
        // Has to precede the constructor, which emits the warning. An announced message that never
        // arrives fails the test as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Event catalogue .*EventConfig.xml " + warning));
        CEventCatalog catalog(folder.path());
        QVERIFY(catalog.byCode.isEmpty());
        QVERIFY(catalog.namesByEventData.isEmpty());
        QVERIFY(catalog.deviceEventNumbers.isEmpty());
        // An announcement is used up by one message, and load() warns again when it repeats the
        // failed read.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Event catalogue"));
        QVERIFY(!catalog.load());
    }

    void catalogueWithoutEventsWarns_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Well-formed XML is not enough: here the system event sits under an element that is not
        // EventType, and in the next row a device group has no children.
        QTest::newRow("no event sections") << document("<Events><SysEvent ComData=\"1\"/></Events>");
        QTest::newRow("empty sections") << document("<EventType/><EventType><DevEvent EventData=\"1\"/></EventType>");
    }

    void catalogueWithoutEventsWarns()
    {
        QFETCH(QByteArray, content);
        CTempAppFolder folder;
        QVERIFY(loadInto(folder, content));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Event catalogue .*EventConfig.xml holds no events"));
        CEventCatalog catalog(folder.path());
        QVERIFY(catalog.byCode.isEmpty());
    }

    // A site whose catalogue cannot be read still sees its devices report:
    // every controller code but "no message" and the heartbeat is an event
    // of an unknown kind, logged and told; the links' verdicts keep theirs.
    void unreadCatalogueTellsEveryCodeAsUnknownKind()
    {
        CTempAppFolder folder;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Event catalogue .* cannot be read"));
        const CEventCatalog catalog(folder.path());
        QVERIFY(!catalog.isRead());
        QVERIFY(catalog.problem().contains("EventConfig.xml"));
        QVERIFY(!catalog.contains(0));
        QVERIFY(!catalog.contains(1));
        // The entry is made up from the code asked for: 38 gives comData 38, the shared
        // unknown-kind group and number, and a name containing "38", so different codes stay
        // distinguishable.
        for (const qint32 code : {2, 7, 11, 38, 99}) {
            QVERIFY(catalog.contains(code));
            const EventCatalogEntry entry = catalog.entry(code);
            QCOMPARE(entry.group, CEventCatalog::UnknownKindGroup);
            QCOMPARE(entry.eventNumber(), CEventCatalog::UnknownKindNumber);
            QCOMPARE(entry.property, 1);
            QCOMPARE(entry.comData, code);
            QVERIFY2(entry.name.contains(QString::number(code)), qPrintable(entry.name));
        }
        const EventCatalogEntry link = catalog.entry(CEventCatalog::LinkEventCode);
        QCOMPARE(link.group, CEventCatalog::LinkStateGroup);
        QCOMPARE(link.eventNumber(), CEventCatalog::LinkStateNumber);

        // A catalogue that reads knows only its own codes.
        QVERIFY(loadInto(folder, document(twoSections())));
        // A second catalogue is built because the file is read on construction. Code 4242, which
        // the unread fallback would accept, is now refused and gives group 0.
        const CEventCatalog read(folder.path());
        QVERIFY(read.isRead());
        QCOMPARE(read.problem(), QString());
        QVERIFY(!read.contains(4242));
        QCOMPARE(read.entry(4242).group, 0);
    }

    // A UTF-8 catalogue that declares GBK reads with its names whole, and
    // the installer is told to mend the declaration.
    void utf8CatalogueDeclaredGbkReadsAndWarns()
    {
        CTempAppFolder folder;
        QByteArray content = document(twoSections());
        // Only the declaration changes; the bytes stay UTF-8. Decoding them as GBK would garble
        // the Chinese names, which the comparison below would catch.
        content.replace("encoding=\"UTF-8\"", "encoding=\"GBK\"");
        QVERIFY(loadInto(folder, content));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Event catalogue .*EventConfig.xml: declared as GBK but its text is UTF-8"));
        const CEventCatalog catalog(folder.path());
        QCOMPARE(catalog.entry(1).name, QStringLiteral("火警"));
        QVERIFY(catalog.warning().contains("GBK"));
    }

    void alwaysListedNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("listed");
        // The listed numbers are no continuous range: 7110 and 7113 are left out, and 7102 and
        // 7119 check the edges.
        for (int number : {7100, 7101, 7111, 7112, 7114, 7115, 7116, 7117, 7118})
            QTest::addRow("%d", number) << number << true;
        for (int number : {7110, 7113, 7102, 7119, 0, 8})
            QTest::addRow("%d", number) << number << false;
    }

    void alwaysListedNumbers()
    {
        QFETCH(int, number);
        QFETCH(bool, listed);
        QCOMPARE(isAlwaysListedEventCode(number), listed);
    }

    // Runs against the real file in the folder compiled in as ZYN_APP_DIR, so it depends on that
    // file being staged before the test starts.
    void stagedCatalogueLoads()
    {
        const QString folder = QStringLiteral(ZYN_APP_DIR);
        QVERIFY2(QFile::exists(folder + "/EventConfig.xml"), "EventConfig.xml is not staged");
        CEventCatalog catalog(folder);
        // The constructor has read the file once already; this repeated load must also succeed and
        // leave the containers filled.
        QVERIFY(catalog.load());
        QVERIFY(!catalog.byCode.isEmpty());
        QVERIFY(!catalog.deviceEventNumbers.isEmpty());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_EventCatalog)
#include "tst_eventcatalog.moc"
