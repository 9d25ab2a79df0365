/*
 * Checks the text protocol used over UDP in both directions, on strings alone and without opening
 * a socket. CUdpDownloadText packs records into @Download packets, CUdpCommandText writes queries
 * and single commands, and CUdpReplyParser sorts answers by type and turns the fields of an upload
 * into events. A command has the form @Name$count$fields@ with the fields separated by &, so these
 * three signs cannot occur freely inside a value. The tests are mostly tables of input and exact
 * expected text, fed from the three builders below; changing a value in a builder changes the
 * expected strings of many rows.
 */
#include "CUdpCommandText.h"
#include "CUdpDownloadText.h"
#include "CUdpReplyParser.h"

#include <QtTest>

namespace {

// A record of kind 13, packed under code 101. The fields appear in the text in the order
// controller, loop, number, code, type, config 3, description, config 4, property, panel, online.
CDevice loopDevice(int controller, int loop, int number, int type, const QString &description)
{
    CDevice d;
    d.m_uchRecordKind = 13;
    d.m_nControllerId = controller;
    d.m_uchLoopId = static_cast<quint8>(loop);
    d.m_uchOneCode = static_cast<quint8>(number);
    d.m_uchDevType = static_cast<quint8>(type);
    d.m_strCode = QStringLiteral("00001201");
    // 300 and 400 do not fit into a byte, so the expected texts also prove that loop devices are
    // packed from the int fields and not from m_uchConfig3 and m_uchConfig4.
    d.m_nConfig3 = 300;
    d.m_nConfig4 = 400;
    d.m_uchPASProperty = 1;
    d.m_uchPanelNo = 2;
    d.m_strDescription = description;
    d.m_nOnline = 1;
    return d;
}

// The numeric fields all have different values, so a swapped or wrong field shows up in the packed
// text. In the panel key row, for example, 8 and 9 can be traced to the two byte-wide config
// fields.
CDevice record(int kind)
{
    CDevice d;
    d.m_uchRecordKind = static_cast<quint8>(kind);
    d.m_nControllerId = 3;
    d.m_uchLoopId = 4;
    d.m_uchOneCode = 5;
    d.m_uchDevType = 7;
    d.m_uchConfig3 = 8;
    d.m_uchConfig4 = 9;
    d.m_uchPASProperty = 1;
    d.m_uchPanelNo = 2;
    d.m_strCode = QStringLiteral("00000101");
    d.m_strDescription = QStringLiteral("D");
    d.m_nOnline = 6;
    d.m_nRecordCount = 11;
    d.m_strPosition = QStringLiteral("12");
    d.m_uchClearOption = 13;
    return d;
}

// One event serves every query kind, and each kind picks its own fields from it. The range 4 to 9
// covers six numbers, or a difference of 5, which is what tells the two ways of counting apart.
CEvent queryEvent(int kind)
{
    CEvent e;
    e.m_nCommand = 1;
    e.m_nIoKey = 4;
    e.m_uchKind = static_cast<quint8>(kind);
    e.m_uchControllerId = 2;
    e.m_uchAddress = 3;
    e.m_uchFirst = 4;
    e.m_nLast = 9;
    e.m_nCount = 7;
    e.m_nNumber1 = 5;
    e.m_nNumber3 = 6;
    e.m_strText3 = QStringLiteral("T");
    return e;
}

} // namespace

// Test data columns travel through QVariant, so the list type must be known to the meta-type
// system. The macro belongs at global scope and before the first use of the type.
Q_DECLARE_METATYPE(QList<CDevice>)

class TestCommTexts : public QObject
{
    Q_OBJECT

private slots:
    void packing_data();
    void packing();
    void boardInfoNeedsSixParts();
    void recordsThatCannotBePackedAreDroppedAndNamed_data();
    void recordsThatCannotBePackedAreDroppedAndNamed();
    void zoneTextInWholeNetworkModeIsForNoController();
    void queries_data();
    void queries();
    void directCommands_data();
    void directCommands();
    void answers_data();
    void answers();
    void percentEscapesAreDecodedBeforeTheSplit();
    void loopUploadGroups_data();
    void loopUploadGroups();
    void uploadFieldsLandInTheirEventFields();
    void shortOrForeignUploadsAreNotAccepted_data();
    void shortOrForeignUploadsAreNotAccepted();
    void formulaGroupWithoutTextReadsEmpty();
    void recordListAndBoardInformation();
    void dirtinessValues();
};

void TestCommTexts::packing_data()
{
    QTest::addColumn<QList<CDevice>>("records");
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QStringList>("packets");

    // Type 4 is written as 04, while the other numbers in the text are not padded.
    QTest::newRow("one loop device, type below 10 padded")
        << QList<CDevice>{loopDevice(1, 2, 3, 4, QStringLiteral("烟感"))} << 250
        << QStringList{QStringLiteral("@Download$1$101&7&1&2&3&00001201&04&300&烟感&400&1&2&1@")};
    // Neighbouring loop devices share one packet: the count rises to 2 and the second record,
    // starting with its own 101, follows after an &.
    QTest::newRow("two loop devices in one command")
        << QList<CDevice>{loopDevice(1, 2, 3, 14, QStringLiteral("a")), loopDevice(1, 2, 4, 14, QStringLiteral("b"))}
        << 250
        << QStringList{QStringLiteral("@Download$2$101&7&1&2&3&00001201&14&300&a&400&1&2&1&"
                                      "101&7&1&2&4&00001201&14&300&b&400&1&2&1@")};
    QTest::newRow("panel key") << QList<CDevice>{record(1)} << 250
                               << QStringList{QStringLiteral("@Download$1$102&7&3&4&5&00000101&07&8&D&9&1&2&6@")};
    QTest::newRow("hand key") << QList<CDevice>{record(2)} << 250
                              << QStringList{QStringLiteral("@Download$1$104&4&3&4&5&D@")};
    QTest::newRow("network node") << QList<CDevice>{record(4)} << 250
                                  << QStringList{QStringLiteral("@Download$1$115&5&3&4&5&00000101&D&07&6@")};
    // The same record gives code 106 with the description for controller type 240, but code 105
    // without it for type 250.
    QTest::newRow("display panel, Orvx") << QList<CDevice>{record(5)} << 240
                                         << QStringList{QStringLiteral("@Download$1$106&5&3&4&5&00000101&D@")};
    QTest::newRow("display panel, KorSeries") << QList<CDevice>{record(5)} << 250
                                              << QStringList{QStringLiteral("@Download$1$105&4&3&4&5&00000101@")};
    // Formulas leave out loop, type and config 4. The values after controller 3 are online 6,
    // number 5, config 8, the text, record count 11 and position 12.
    QTest::newRow("formula") << QList<CDevice>{record(6)} << 250
                             << QStringList{QStringLiteral("@Download$1$108&5&3&6&5&8&D&11&12@")};
    CDevice zone = record(7);
    // The description of a zone record is already a finished body with its own count and code. It
    // is wrapped as it stands, so $ and & are accepted here, unlike in a loop device, hand key or
    // formula.
    zone.m_strDescription = QStringLiteral("1$113&4&3&1&");
    QTest::newRow("finished zone text") << QList<CDevice>{zone} << 250
                                        << QStringList{QStringLiteral("@Download$1$113&4&3&1&@")};
    CDevice board = record(9);
    // The six parts are sent in the order 1, 5, 2, 6, 4, 3, so a b c d e f leaves as a e b f d c.
    board.m_strDescription = QStringLiteral("a&b&c&d&e&f");
    QTest::newRow("board information reordered") << QList<CDevice>{board} << 250
                                                 << QStringList{QStringLiteral("@Download$1$116&7&3&a&e&b&f&d&c@")};
    // The record kind here is 10, and the controller number is the one field of the record that
    // reaches the text.
    QTest::newRow("kind 16") << QList<CDevice>{record(10)} << 250 << QStringList{QStringLiteral("@Download$1$112&1&3@")};
    // The 13 is m_uchClearOption, sent after the controller number.
    QTest::newRow("clear formulas") << QList<CDevice>{record(11)} << 250
                                    << QStringList{QStringLiteral("@Download$1$111&1&3&13@")};
    // The hand key breaks the run of loop devices. The order of the queue is kept, so the devices
    // around it go out in two packets of one record and are not merged into one of two.
    QTest::newRow("a hand key amid devices keeps every record")
        << QList<CDevice>{loopDevice(1, 2, 3, 14, QStringLiteral("a")), record(2), loopDevice(1, 2, 4, 14, QStringLiteral("b"))}
        << 250
        << QStringList{QStringLiteral("@Download$1$101&7&1&2&3&00001201&14&300&a&400&1&2&1@"),
                       QStringLiteral("@Download$1$104&4&3&4&5&D@"),
                       QStringLiteral("@Download$1$101&7&1&2&4&00001201&14&300&b&400&1&2&1@")};
    QTest::newRow("empty queue") << QList<CDevice>{} << 250 << QStringList{};
}

void TestCommTexts::packing()
{
    QFETCH(QList<CDevice>, records);
    QFETCH(int, controllerType);
    QFETCH(QStringList, packets);
    const CUdpDownloadText::Result result = CUdpDownloadText::pack(records, controllerType, 0);
    QStringList texts;
    for (const CUdpPacket &packet : result.packets)
        texts.append(packet.text);
    QCOMPARE(texts, packets);
    // Without this check a record that was dropped with a message could go unnoticed, for instance
    // in the row with the empty queue.
    QVERIFY(result.rejected.isEmpty());
}

void TestCommTexts::boardInfoNeedsSixParts()
{
    CDevice board = record(9);
    // Three parts cannot be put into the order of six, so the board record is rejected. The loop
    // device behind it must still be packed.
    board.m_strDescription = QStringLiteral("a&b&c");
    const CUdpDownloadText::Result result =
        CUdpDownloadText::pack({board, loopDevice(1, 1, 1, 3, QStringLiteral("x"))}, 250, 0);
    QCOMPARE(result.packets.size(), 1);
    QVERIFY(result.packets.first().text.startsWith(QStringLiteral("@Download$1$101&")));
    QCOMPARE(result.rejected.size(), 1);
}

// Each row pairs a record that has to be refused with the name of the field that the message must
// mention, as it is shown to the user.
void TestCommTexts::recordsThatCannotBePackedAreDroppedAndNamed_data()
{
    QTest::addColumn<CDevice>("bad");
    QTest::addColumn<QString>("field");

    QTest::newRow("controller 0") << loopDevice(0, 1, 1, 3, QStringLiteral("x")) << QStringLiteral("控制器号");
    // A separator inside a value would shift or cut the fields that follow it, so &, $ and @ each
    // lead to a rejection.
    QTest::newRow("ampersand in description") << loopDevice(1, 1, 1, 3, QStringLiteral("a&b")) << QStringLiteral("描述");
    QTest::newRow("dollar in description") << loopDevice(1, 1, 1, 3, QStringLiteral("a$b")) << QStringLiteral("描述");
    CDevice code = loopDevice(1, 1, 1, 3, QStringLiteral("x"));
    code.m_strCode = QStringLiteral("0000@101");
    QTest::newRow("at sign in code") << code << QStringLiteral("编码");
    CDevice key = record(2);
    key.m_strDescription = QStringLiteral("k@y");
    QTest::newRow("hand key text") << key << QStringLiteral("描述");
    CDevice formula = record(6);
    formula.m_strDescription = QStringLiteral("A=B&C");
    QTest::newRow("formula text") << formula << QStringLiteral("描述");
}

void TestCommTexts::recordsThatCannotBePackedAreDroppedAndNamed()
{
    QFETCH(CDevice, bad);
    QFETCH(QString, field);
    const CDevice good = loopDevice(1, 1, 2, 3, QStringLiteral("good"));
    // The bad record comes first, so the test also shows that a rejection does not stop the
    // packing and that the dropped record is not counted: the packet says $1$.
    const CUdpDownloadText::Result result = CUdpDownloadText::pack({bad, good}, 250, 0);
    QCOMPARE(result.packets.size(), 1);
    QCOMPARE(result.packets.first().text, QStringLiteral("@Download$1$101&7&1&1&2&00001201&03&300&good&400&1&2&1@"));
    QCOMPARE(result.rejected.size(), 1);
    QVERIFY2(result.rejected.first().contains(field), qPrintable(result.rejected.first()));
}

void TestCommTexts::zoneTextInWholeNetworkModeIsForNoController()
{
    CDevice zone = record(7);
    zone.m_strDescription = QStringLiteral("1$113&4&@@Net@@&1&");
    // The last argument switches the mode: with 1 the packet is addressed to controller 0, with 0
    // to controller 3 from the record. The text itself is not compared here.
    QCOMPARE(CUdpDownloadText::pack({zone}, 250, 1).packets.first().controller, 0);
    QCOMPARE(CUdpDownloadText::pack({zone}, 250, 0).packets.first().controller, 3);
}

void TestCommTexts::queries_data()
{
    QTest::addColumn<CEvent>("event");
    QTest::addColumn<QString>("text");

    // The values after controller 2, address 3 and first number 4 are the size of the range, 9 - 4
    // + 1 = 6, and m_nCount, 7.
    QTest::newRow("hand-key panels") << queryEvent(3) << QStringLiteral("@Query$1$3&5&2&3&4&6&7@");
    QTest::newRow("loop devices") << queryEvent(4) << QStringLiteral("@Query$1$1&4&2&3&4&6@");
    // The range is sent as the plain difference, 9 - 4 = 5, where the device queries send 6.
    QTest::newRow("formulas, range without +1") << queryEvent(5) << QStringLiteral("@Query$1$11&3&2&5&5@");
    QTest::newRow("kind 6") << queryEvent(6) << QStringLiteral("@Query$1$2&4&2&3&4&6@");
    QTest::newRow("display panels") << queryEvent(7) << QStringLiteral("@Query$1$6&4&2&3&4&6@");
    // Kinds 7 and 23 ask with the same text; the answers are told apart by their codes, 206 and
    // 2201, in uploadFieldsLandInTheirEventFields.
    QTest::newRow("fire display panels") << queryEvent(23) << QStringLiteral("@Query$1$6&4&2&3&4&6@");
    QTest::newRow("network nodes") << queryEvent(8) << QStringLiteral("@Query$1$14&4&2&3&4&6@");
    CEvent allZones = queryEvent(10);
    // m_nNumber1 chooses between the two zone queries: 1 asks for all zones, and the 5 set by
    // queryEvent leads to the range form in the next row.
    allZones.m_nNumber1 = 1;
    QTest::newRow("all zones") << allZones << QStringLiteral("@Query$1$13&3&2&9&all&all@");
    QTest::newRow("zone range") << queryEvent(10) << QStringLiteral("@Query$1$13&4&6&T&9&7@");
    QTest::newRow("board information") << queryEvent(15) << QStringLiteral("@Query$1$15&1&2@");
    // A kind without a query yields an empty text, so a caller has to check for that before
    // sending.
    QTest::newRow("no query for kind 1") << queryEvent(1) << QString();
}

void TestCommTexts::queries()
{
    QFETCH(CEvent, event);
    QFETCH(QString, text);
    QCOMPARE(CUdpCommandText::query(event), text);
}

void TestCommTexts::directCommands_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    // Heartbeat and cancel do not begin with an @, unlike the Download and Query commands below.
    QTest::newRow("heartbeat") << CUdpCommandText::heartbeat(3) << QStringLiteral("sendHeart@3@");
    QTest::newRow("cancel") << CUdpCommandText::cancel() << QStringLiteral("Canceloperate@");
    // The caller supplies both the count and the joined records; the function adds the frame
    // around them.
    QTest::newRow("device types") << CUdpCommandText::preparedDownload(2, QStringLiteral("117&1&a&117&1&b"))
                                  << QStringLiteral("@Download$2$117&1&a&117&1&b@");
    QTest::newRow("records") << CUdpCommandText::recordQuery(4) << QStringLiteral("@Query$1$17&1&4@");
    QTest::newRow("dirtiness") << CUdpCommandText::dirtinessQuery(4, 2) << QStringLiteral("@Query$1$18&2&4&2@");
    // The & before the closing @ belongs to the format and leaves an empty last field.
    QTest::newRow("project information") << CUdpCommandText::projectInfo(QStringLiteral("大楼"), QStringLiteral("一期"))
                                         << QStringLiteral("@Download$1$118&2&大楼&一期&@");
    // The count in this text is 2 although a single file is announced.
    QTest::newRow("file announcement") << CUdpCommandText::fileAnnouncement(QStringLiteral("f"), QStringLiteral("t"), 5)
                                       << QStringLiteral("@Download$2$120&2&f&t&5@");
    QTest::newRow("picture") << CUdpCommandText::pictureAnnouncement(5, QStringLiteral("/p/logo.bmp"))
                             << QStringLiteral("@Download$1$216&9&5&/p/logo.bmp&2@");
    QTest::newRow("picture done") << CUdpCommandText::pictureDone() << QStringLiteral("@Download$1$217&9&picdownOK&2@");
}

void TestCommTexts::directCommands()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestCommTexts::answers_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("type");

    QTest::newRow("OK") << QByteArray("OK") << int(CUdpReplyParser::Ok);
    // The length of 11 is given because the constructor would otherwise stop at the first zero
    // byte: 2 letters, 2 zeros and 7 letters. What follows the first zero must not keep the answer
    // from being read as OK.
    QTest::newRow("OK with trailing zero bytes") << QByteArray("OK\0\0garbage", 11) << int(CUdpReplyParser::Ok);
    QTest::newRow("NetOK") << QByteArray("@NetOK@") << int(CUdpReplyParser::NetOk);
    QTest::newRow("NetFail") << QByteArray("@NetFail@") << int(CUdpReplyParser::NetFail);
    QTest::newRow("heartbeat") << QByteArray("@sendHeartOK@") << int(CUdpReplyParser::HeartOk);
    QTest::newRow("heartbeat refused") << QByteArray("@sendHeartFail@") << int(CUdpReplyParser::HeartFail);
    QTest::newRow("loop error") << QByteArray("@LoopIdError@") << int(CUdpReplyParser::LoopIdError);
    QTest::newRow("not in maintenance") << QByteArray("@sendIsDefineFail@") << int(CUdpReplyParser::IsDefineFail);
    QTest::newRow("upload") << QByteArray("@Upload$1$203&1&1&2&3&k@") << int(CUdpReplyParser::Upload);
    // An upload needs a count above 0 and at least one record; without either it is of type
    // Unknown, just like noise.
    QTest::newRow("upload count 0") << QByteArray("@Upload$0$203&1&1&2&3&k@") << int(CUdpReplyParser::Unknown);
    QTest::newRow("upload without records") << QByteArray("@Upload$1@") << int(CUdpReplyParser::Unknown);
    QTest::newRow("empty") << QByteArray() << int(CUdpReplyParser::Unknown);
    QTest::newRow("garbage") << QByteArray("\xff\xfe@@$$&&") << int(CUdpReplyParser::Unknown);
    // An escape cut off at the end of the datagram must not be read past the end.
    QTest::newRow("lone percent") << QByteArray("%4") << int(CUdpReplyParser::Unknown);
}

void TestCommTexts::answers()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, type);
    // Runs the same two steps as for a received datagram: bytes to text first, then text to type.
    // The type is compared as an int, so the enum needs no meta-type declaration.
    QCOMPARE(int(CUdpReplyParser::parse(CUdpReplyParser::decodeDatagram(datagram)).type), type);
}

void TestCommTexts::percentEscapesAreDecodedBeforeTheSplit()
{
    // %40 is the code for @, so the frame signs become visible only after decoding; splitting
    // first would miss them.
    QCOMPARE(int(CUdpReplyParser::parse(QStringLiteral("%40NetOK%40")).type), int(CUdpReplyParser::NetOk));
    // Anything that is not a percent sign with two hex digits stays as it is: zz is not hex, and
    // %4 lacks its second digit.
    QCOMPARE(CUdpReplyParser::decodePercent("100%zz%4"), QByteArray("100%zz%4"));
    QCOMPARE(CUdpReplyParser::decodePercent("%E5%A4%A7"), QByteArray("\xE5\xA4\xA7"));
}

void TestCommTexts::loopUploadGroups_data()
{
    QTest::addColumn<int>("fieldCount");
    QTest::addColumn<int>("events");

    // A device takes 13 fields after the two leading ones, so two need 2 + 2 * 13 = 28. With 25
    // fields the second group is incomplete and is left out.
    QTest::newRow("28 fields, two devices") << 28 << 2;
    QTest::newRow("25 fields, one device") << 25 << 1;
    // The last field read for a device is at index 12, so 13 fields are enough even though a full
    // group reaches index 14.
    QTest::newRow("13 fields, least length") << 13 << 1;
    QTest::newRow("12 fields, too short") << 12 << 0;
}

void TestCommTexts::loopUploadGroups()
{
    QFETCH(int, fieldCount);
    QFETCH(int, events);
    QStringList f{QStringLiteral("201"), QStringLiteral("13")};
    // Fills up with the index of each field as its text, so 2, 3, 4 and so on follow the two
    // leading fields.
    while (f.size() < fieldCount)
        f.append(QString::number(f.size()));
    const CUdpReplyParser::UploadResult upload = CUdpReplyParser::upload(f, 1, 42);
    QCOMPARE(upload.events.size(), events);
    QCOMPARE(upload.accepted, events > 0);
    for (int i = 0; i < events; ++i) {
        // m_nLast holds the number of events in this upload and m_strText1 the position counted
        // from 1, which lets a receiver see when the last one has come.
        QCOMPARE(upload.events[i].m_nLast, events);
        QCOMPARE(upload.events[i].m_strText1, QString::number(i + 1));
        // 42 is the third argument of upload(), handed through to each event.
        QCOMPARE(upload.events[i].m_nNumber1, 42);
        QCOMPARE(upload.events[i].m_nCommand, 9);
        QCOMPARE(int(upload.events[i].m_uchKind), 4);
    }
}

void TestCommTexts::uploadFieldsLandInTheirEventFields()
{
    // Fifteen fields, a single full group. x and y at the end stand in places that are not checked
    // below.
    const QStringList loop = QStringLiteral("201&13&3&2&7&00001201&5&烟感&60&70&8&9&300&x&y").split('&');
    const CEvent d = CUdpReplyParser::upload(loop, 1, 0).events.first();
    QCOMPARE(int(d.m_uchControllerId), 3);
    QCOMPARE(int(d.m_uchAddress), 2);
    QCOMPARE(int(d.m_uchFirst), 7);
    QCOMPARE(d.m_strText3, QStringLiteral("00001201"));
    QCOMPARE(d.m_nCount, 5);
    QCOMPARE(d.m_strText2, QStringLiteral("烟感"));
    QCOMPARE(d.m_nNumber4, 60);
    QCOMPARE(d.m_nNumber5, 70);
    QCOMPARE(int(d.m_uchExtra2), 8);
    QCOMPARE(int(d.m_uchExtra3), 9);
    // The field is a byte wide, so 300 arrives as 300 - 256 = 44.
    QCOMPARE(int(d.m_uchExtra1), 300 & 0xFF);

    // Code 213 becomes kind 10, the same kind that the zone queries use. The event takes its
    // number, text and last number in the order in which the range query sends them.
    const CEvent zone = CUdpReplyParser::upload(QStringLiteral("213&9&5&z&12&desc&t4&6&7").split('&'), 1, 0).events.first();
    QCOMPARE(int(zone.m_uchKind), 10);
    QCOMPARE(zone.m_nNumber3, 5);
    QCOMPARE(zone.m_strText3, QStringLiteral("z"));
    QCOMPARE(zone.m_nLast, 12);
    QCOMPARE(zone.m_strText2, QStringLiteral("desc"));
    QCOMPARE(zone.m_strText4, QStringLiteral("t4"));
    QCOMPARE(zone.m_nCount, 6);
    QCOMPARE(zone.m_nTotal, 7);

    // The code goes to m_strText3 and the name to m_strText2, as with loop devices. The 9 passed
    // as third argument comes back in m_nNumber1.
    const CEvent node = CUdpReplyParser::upload(QStringLiteral("214&8&1&2&3&code&name&4").split('&'), 1, 9).events.first();
    QCOMPARE(int(node.m_uchKind), 8);
    QCOMPARE(node.m_strText3, QStringLiteral("code"));
    QCOMPARE(node.m_strText2, QStringLiteral("name"));
    QCOMPARE(int(node.m_uchExtra1), 4);
    QCOMPARE(node.m_nNumber1, 9);

    const CEvent key = CUdpReplyParser::upload(QStringLiteral("203&6&1&2&3&key").split('&'), 1, 9).events.first();
    QCOMPARE(int(key.m_uchKind), 3);
    QCOMPARE(key.m_strText2, QStringLiteral("key"));
    QCOMPARE(int(key.m_uchFirst), 3);

    // The upload codes 202, 2201 and 206 map to the kinds 6, 23 and 7 that CUdpCommandText::query
    // takes for the same records.
    const QList<int> kinds{int(CUdpReplyParser::upload(QStringLiteral("202&13&1&1&1&c&1&d&0&0&0&0&0").split('&'), 1, 0)
                                   .events.first().m_uchKind),
                           int(CUdpReplyParser::upload(QStringLiteral("2201&13&1&1&1&c&1&d&0&0&0&0&0").split('&'), 1, 0)
                                   .events.first().m_uchKind),
                           int(CUdpReplyParser::upload(QStringLiteral("206&7&1&1&1&c&d").split('&'), 1, 0)
                                   .events.first().m_uchKind)};
    QCOMPARE(kinds, (QList<int>{6, 23, 7}));
}

// The first three rows are one field shorter than the accepted records in
// uploadFieldsLandInTheirEventFields: 7 instead of 8, 8 instead of 9 and 5 instead of 6.
void TestCommTexts::shortOrForeignUploadsAreNotAccepted_data()
{
    QTest::addColumn<QString>("record");

    QTest::newRow("short network node") << QStringLiteral("214&8&1&2&3&code&name");
    QTest::newRow("short zone") << QStringLiteral("213&9&5&z&12&desc&t4&6");
    QTest::newRow("short hand key") << QStringLiteral("203&6&1&2&3");
    // Fourteen fields would be enough for a loop device, so it is the code 999 that leads to the
    // refusal.
    QTest::newRow("unknown code") << QStringLiteral("999&1&1&2&3&4&5&6&7&8&9&10&11&12");
    QTest::newRow("no number") << QStringLiteral("abc");
}

void TestCommTexts::shortOrForeignUploadsAreNotAccepted()
{
    QFETCH(QString, record);
    const CUdpReplyParser::UploadResult upload = CUdpReplyParser::upload(record.split('&'), 1, 0);
    QVERIFY(!upload.accepted);
    QVERIFY(upload.events.isEmpty());
}

void TestCommTexts::formulaGroupWithoutTextReadsEmpty()
{
    const QStringList f = QStringLiteral("211&8&1&2&3&4&code&5&formula&x&1&2&3&4&code2&5").split('&');
    // Eight fields make a group, the first from index 2 to 9 and the second from 10 on. The text
    // is the seventh field of a group, at index 8 and 16. With 16 fields the last index is 15, so
    // the second text lies just past the end.
    QCOMPARE(f.size(), 16);
    const CUdpReplyParser::UploadResult upload = CUdpReplyParser::upload(f, 1, 0);
    QCOMPARE(upload.events.size(), 2);
    QCOMPARE(upload.events[0].m_strText3, QStringLiteral("formula"));
    QCOMPARE(upload.events[0].m_nNumber1, 2);
    QCOMPARE(upload.events[0].m_nLast, 4);
    // The incomplete second formula still counts as an event and has an empty text; it is not
    // dropped like an incomplete loop device.
    QCOMPARE(upload.events[1].m_strText3, QString());
}

void TestCommTexts::recordListAndBoardInformation()
{
    const CUdpReplyParser::UploadResult records =
        CUdpReplyParser::upload(QStringList{"216", "a", "b", "c"}, 1, 0);
    // A record list gives no single fields but the whole list of texts, with the count put in
    // front of the code 216.
    QCOMPARE(records.recordInfo, (QStringList{"1", "216", "a", "b", "c"}));
    QVERIFY(records.closesFile);

    const CUdpReplyParser::UploadResult board =
        CUdpReplyParser::upload(QStringLiteral("215&7&4&a&b&c&d&e&f").split('&'), 1, 0);
    QCOMPARE(board.events.size(), 1);
    QCOMPARE(int(board.events.first().m_uchKind), 15);
    QCOMPARE(int(board.events.first().m_uchControllerId), 4);
    // The six parts come back joined in the order received, with an & at both ends, and are not
    // rearranged as they are for the download.
    QCOMPARE(board.events.first().m_strText2, QStringLiteral("&a&b&c&d&e&f&"));
    QVERIFY(board.closesFile);
}

void TestCommTexts::dirtinessValues()
{
    const CUdpReplyParser::UploadResult dirty =
        CUdpReplyParser::upload(QStringLiteral("217&7&1&2&3&4&v1&1&2&5&6&v2").split('&'), 1, 0);
    // Dirtiness values have a list of their own, so code that looks at events alone would take
    // this upload for an empty one.
    QVERIFY(dirty.events.isEmpty());
    QCOMPARE(dirty.dirtyValues.size(), 1);
    QCOMPARE(dirty.dirtyValues.first().m_nLast, 4);
    QCOMPARE(dirty.dirtyValues.first().m_strText2, QStringLiteral("v1"));
}

// The parsers and builders need no window system, so this main creates a QCoreApplication and the
// tests run without a display.
QTEST_GUILESS_MAIN(TestCommTexts)
#include "tst_comm_texts.moc"
