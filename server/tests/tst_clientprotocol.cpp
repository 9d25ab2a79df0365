/*
 * Pins down the text forms in which events, logins and accounts are sent, logged and stored. The
 * table-driven tests come in pairs: Qt Test calls the function with the _data suffix first, then
 * runs its partner once for each row, so a new case needs only a new row. The two sample records
 * feed both the message table and the log table, so a changed sample value can shift expected
 * strings in both. Decoding starts from handwritten JSON, which keeps it independent of the
 * encoder. messageCounter and clientAccounts outlive a single test, so the tests that use them set
 * them first.
 */
#include "CAccountFile.h"
#include "CClientProtocol.h"
#include "CEvent.h"
#include "ClientRecords.h"

#include <QJsonDocument>
#include <QTextCodec>
#include <QtTest>

// The JSON messages of the client protocol byte for byte, the records they
// carry, the log texts, the message numbers and the accounts file.
class TestClientProtocol : public QObject
{
    Q_OBJECT

private slots:
    void messageBytes_data();
    void messageBytes();
    void decode_data();
    void decode();
    void describe_data();
    void describe();
    void messageNumbersWrap();
    void accountFile();
    void accountFileNotEncoded();
};

namespace {
// An event with every field the tests care about filled in. source, auxValue and eventName carry
// values that are absent from the expected NewEvent bytes, so a field that starts to be sent by
// mistake breaks the comparison.
CEvent sampleEvent()
{
    CEvent event;
    event.com = 2;
    event.panelId = 3;
    event.panelType = 240;
    event.eventGroup = 1;
    event.eventCode = 5;
    event.eventProperty = 1;
    event.loop = 300;
    event.address = 200;
    event.deviceType = 7;
    event.auxValue = 99;
    event.value = 42;
    event.source = QStringLiteral("ORVXController");
    event.code = QStringLiteral("0102030405");
    event.code2 = QStringLiteral("0102030406");
    // Quotes, Chinese characters and a brace group in one note: the JSON must escape the quotes
    // and keep the rest as it is, while the log text shows the note unescaped.
    event.note = QStringLiteral("烟感 \"A\" {1}");
    event.time = QStringLiteral("2024-03-05 07:08:09");
    event.eventName = QStringLiteral("never sent");
    return event;
}

// The password is part of the record on purpose: the Login message carries it under "u", and the
// log text for the same record must leave it out.
UserInfo sampleUser()
{
    UserInfo user;
    user.m_strUserName = QStringLiteral("duty");
    user.m_strPassword = QStringLiteral("s3cret");
    user.m_nUserType = 2;
    user.m_strClientAddress = QStringLiteral("10.1.2.3");
    user.m_strReserve = QStringLiteral("r");
    return user;
}
} // namespace

// The expected bytes fix the layout too: four-space indentation, keys in alphabetical order and a
// newline after the closing brace. "a" is the message number, sent as a string, and "b" the
// command.
void TestClientProtocol::messageBytes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QByteArray>("expected");
    UserInfo::registerType();
    QTest::newRow("NewEvent") << "NewEvent" << sampleEvent().toVariant()
                              << QByteArray("{\n    \"a\": \"17\",\n    \"b\": \"NewEvent\",\n    \"c\": 2,\n"
                                            "    \"d\": 3,\n    \"e\": 240,\n    \"f\": 1,\n    \"g\": 5,\n"
                                            "    \"h\": 1,\n    \"i\": 300,\n    \"j\": 200,\n    \"k\": 7,\n"
                                            "    \"l\": \"烟感 \\\"A\\\" {1}\",\n    \"m\": \"0102030405\",\n"
                                            "    \"n\": \"0102030406\",\n    \"o\": \"2024-03-05 07:08:09\",\n"
                                            "    \"p\": 42\n}\n");
    QTest::newRow("LogOK ignores its data") << "LogOK" << QVariant(QStringLiteral("whatever"))
                                            << QByteArray("{\n    \"a\": \"17\",\n    \"b\": \"LogOK\",\n"
                                                          "    \"v\": \"OK\"\n}\n");
    QTest::newRow("LogFailed") << "LogFailed" << QVariant()
                               << QByteArray("{\n    \"a\": \"17\",\n    \"b\": \"LogFailed\",\n"
                                             "    \"v\": \"FAILED\"\n}\n");
    // The command is matched without regard to case but echoed as given: "logoutok" still gets
    // "OK" in "v", while "b" keeps the lower-case spelling.
    QTest::newRow("LogOutOK in any case") << "logoutok" << QVariant()
                                          << QByteArray("{\n    \"a\": \"17\",\n    \"b\": \"logoutok\",\n"
                                                        "    \"v\": \"OK\"\n}\n");
    QTest::newRow("RemoteOK has an empty v") << "RemoteOK" << QVariant()
                                             << QByteArray("{\n    \"a\": \"17\",\n    \"b\": \"RemoteOK\",\n"
                                                           "    \"v\": \"\"\n}\n");
    QTest::newRow("RemoteFailed") << "RemoteFailed" << QVariant()
                                  << QByteArray("{\n    \"a\": \"17\",\n    \"b\": \"RemoteFailed\",\n"
                                                "    \"v\": \"\"\n}\n");
    QTest::newRow("Login") << "Login" << QVariant::fromValue(sampleUser())
                           << QByteArray("{\n    \"a\": \"17\",\n    \"b\": \"Login\",\n    \"q\": 2,\n"
                                         "    \"r\": \"r\",\n    \"s\": \"10.1.2.3\",\n    \"t\": \"duty\",\n"
                                         "    \"u\": \"s3cret\"\n}\n");
    // A command the builder doesn't know still yields a complete message, with the complaint in
    // "v" instead of an empty result.
    QTest::newRow("unknown command") << "Whatever" << QVariant()
                                     << QByteArray("{\n    \"a\": \"17\",\n    \"b\": \"Whatever\",\n"
                                                   "    \"v\": \"Program 'getStringFromType' No This Command!\"\n}\n");
}

void TestClientProtocol::messageBytes()
{
    QFETCH(QString, command);
    QFETCH(QVariant, data);
    QFETCH(QByteArray, expected);
    const QByteArray text =
        CClientProtocol::documentText(CClientProtocol::buildMessage(QStringLiteral("17"), command, data));
    // Both sides are compared as QString so that a failure prints the Chinese text readably.
    QCOMPARE(QString::fromUtf8(text), QString::fromUtf8(expected));
}

// An event's fields are listed as panelId, panelType, eventCode, eventProperty, loop, address,
// deviceType, auxValue, note, code, code2, time, eventName, com, value. An empty type means that
// the command must decode to an invalid QVariant.
void TestClientProtocol::decode_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("fields");
    // The panel number keeps only its low byte: 259 - 256 = 3. "c" and "p" are present in the JSON
    // but not taken over, so com and value, the last two fields, stay 0.
    QTest::newRow("SetControl") << "setcontrol"
                                << QByteArray("{\"d\":259,\"e\":240,\"g\":144,\"h\":1,\"i\":2,\"j\":3,\"k\":4,\"x\":5,"
                                              "\"l\":\"L\",\"m\":\"0102\",\"n\":\"0103\",\"o\":\"T\",\"w\":\"W\","
                                              "\"c\":9,\"p\":8}")
                                << "CEvent" << "3|240|144|1|2|3|4|5|L|0102|0103|T|W|0|0";
    // A value of the wrong JSON type counts as missing: the string "3" leaves panelId at 0 and the
    // number 5 leaves the note empty. 144.0 is still a number and gives 144.
    QTest::newRow("SetControl with wrong types") << "SETCONTROL" << QByteArray("{\"d\":\"3\",\"g\":144.0,\"l\":5}")
                                                 << "CEvent" << "0|0|144|0|0|0|0|0||||||0|0";
    // "d" is ignored here, so panelId stays 0, and the note is filled with the command's name in
    // its fixed spelling, not the upper case that was received.
    QTest::newRow("ReadValue") << "READVALUE" << QByteArray("{\"i\":7,\"k\":2,\"x\":9,\"d\":4}") << "CEvent"
                               << "0|0|0|0|7|0|2|9|ReadValue|||||0|0";
    // Absent keys fall back to defaults: no "q" gives user type 0 and no "s" an empty client
    // address.
    QTest::newRow("Login without s and q") << "Login" << QByteArray("{\"t\":\"duty\",\"u\":\"pw\",\"r\":\"x\"}")
                                           << "UserInfo" << "duty|pw|0||x";
    // The command isn't trimmed before it is matched, so one leading blank makes it unknown.
    QTest::newRow("leading blank decodes nothing") << " SetControl" << QByteArray("{\"g\":144}") << "" << "";
    QTest::newRow("Beat decodes nothing") << "BEAT" << QByteArray("{}") << "" << "";
}

void TestClientProtocol::decode()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, json);
    QFETCH(QString, type);
    QFETCH(QString, fields);
    // Malformed JSON would give an empty object here, not an error, so a typing slip in a row
    // shows up as default fields.
    const QVariant value = CClientProtocol::decodeMessage(command, QJsonDocument::fromJson(json).object());
    if (type.isEmpty()) {
        QVERIFY(!value.isValid());
        return;
    }
    QCOMPARE(QString::fromLatin1(value.typeName()), type);
    QStringList found;
    if (type == QLatin1String("CEvent")) {
        const CEvent e = CEvent::fromVariant(value);
        found << QString::number(e.panelId) << QString::number(e.panelType) << QString::number(e.eventCode)
              << QString::number(e.eventProperty) << QString::number(e.loop) << QString::number(e.address)
              << QString::number(e.deviceType) << QString::number(e.auxValue) << e.note << e.code << e.code2
              << e.time << e.eventName << QString::number(e.com) << QString::number(e.value);
    } else {
        const UserInfo u = UserInfo::fromVariant(value);
        found << u.m_strUserName << u.m_strPassword << QString::number(u.m_nUserType) << u.m_strClientAddress
              << u.m_strReserve;
    }
    QCOMPARE(found.join(QLatin1Char('|')), fields);
}

void TestClientProtocol::describe_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("NewEvent") << "NewEvent" << sampleEvent().toVariant()
                              << "Com:2 PanelID:3 PanelType:ZYNOrvx Code:0102030405 Value:42 note:烟感 \"A\" {1}";
    // With an empty event the code, value and note parts drop out, and the text ends in the blank
    // after "PanelType:".
    QTest::newRow("NewEvent, bare") << "NEWEVENT" << CEvent().toVariant() << "Com:0 PanelID:0 PanelType: ";
    QTest::newRow("Login never shows the password") << "Login" << QVariant::fromValue(sampleUser())
                                                    << "type:Login server:10.1.2.3 user:duty";
    QTest::newRow("LogOK") << "LogOK" << QVariant() << "type:LogOK";
    QTest::newRow("RemoteOK is not shown") << "RemoteOK" << QVariant() << "";
}

void TestClientProtocol::describe()
{
    QFETCH(QString, command);
    QFETCH(QVariant, data);
    QTEST(CClientProtocol::describeMessage(command, data), "text");
}

// Numbers run from 1 to 65534: after 65534 comes 1, so neither 0 nor 65535 is handed out at the
// wrap.
void TestClientProtocol::messageNumbersWrap()
{
    messageCounter = 65533;
    QCOMPARE(CClientProtocol::nextMessageNumber(), QStringLiteral("65534"));
    QCOMPARE(CClientProtocol::nextMessageNumber(), QStringLiteral("1"));
    QCOMPARE(CClientProtocol::nextMessageNumber(), QStringLiteral("2"));
}

// Keywords match in any case, and blanks around a line or a value, the carriage return, empty
// lines and unknown lines do no harm. Of two accounts with one name the later wins and takes the
// later place: "duty" is first read with pw1, then again with pw3 after "far", which leaves far,
// duty.
void TestClientProtocol::accountFile()
{
    const QString text = QStringLiteral("user|duty|pw1|Local\n  USER|far|pw2|Remote\r\n\nUser|duty|pw3|API\n"
                                        "ClientConnect|1\nPassWord| op \nother line\n");
    const CAccountFile::Contents contents = CAccountFile::parse(CAccountFile::encode(text));
    // A failed QCOMPARE returns from the test, so this check also guards the at() calls below
    // against a short list.
    QCOMPARE(contents.accounts.size(), 2);
    QCOMPARE(contents.accounts.at(0).m_strUserName, QStringLiteral("far"));
    QCOMPARE(contents.accounts.at(0).m_strUserType, QStringLiteral("Remote"));
    QCOMPARE(contents.accounts.at(1).m_strUserName, QStringLiteral("duty"));
    QCOMPARE(contents.accounts.at(1).m_strPassword, QStringLiteral("pw3"));
    QVERIFY(contents.clientConnect);
    QVERIFY(contents.hasPassword);
    QCOMPARE(contents.operatorPassword, QStringLiteral("op"));
    // A GBK name survives the round trip.
    const CAccountFile::Contents chinese = CAccountFile::parse(CAccountFile::encode(QStringLiteral("user|值班|口令|Local\n")));
    QCOMPARE(chinese.accounts.value(0).m_strUserName, QStringLiteral("值班"));
    // Installing fills clientAccounts, keyed by user name, and each account looked up there must
    // have a mark, which the file's text doesn't supply.
    CAccountFile::install(contents.accounts);
    QCOMPARE(clientAccounts.size(), 2);
    QVERIFY(!clientAccounts.value(QStringLiteral("far"))->m_strMark.isEmpty());
    // The installed accounts would otherwise outlast this test.
    CAccountFile::install({});
}

// The return value of read tells whether the file could be read, not whether it held accounts:
// plain text that was never encoded gives true with an empty list, a missing file gives false.
void TestClientProtocol::accountFileNotEncoded()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(CAccountFile::fileName());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("user|duty|pw|Local\n");
    // Closing flushes the buffered line to disk; without it read could find an empty file and the
    // test would prove nothing.
    file.close();
    CAccountFile::Contents contents;
    QVERIFY(CAccountFile::read(path, contents));
    QVERIFY(contents.accounts.isEmpty());
    QVERIFY(!CAccountFile::read(folder.filePath(QStringLiteral("missing.cfg")), contents));
}

QTEST_GUILESS_MAIN(TestClientProtocol)
#include "tst_clientprotocol.moc"
