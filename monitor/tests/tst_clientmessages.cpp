/*
 * Fixes the message format of CClientMessages in both directions. Outgoing messages from build()
 * and heartbeat() are compared byte for byte, while incoming text goes through parse() to a JSON
 * object, from which toEvent() fills a CEvent. The replies are read by command() and
 * remoteLinkState(). The tests share no state, so they can run in any order.
 */
#include "CClientMessages.h"

#include <QtTest>

class tst_ClientMessages : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts list their keys alphabetically, indent by four spaces and end with a
    // newline. The data column is a QVariant because the payload type depends on the command.
    void builtBytes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QByteArray>("bytes");

        UserInfo user;
        user.m_strUserName = QStringLiteral("张三");
        // The quote inside the password checks escaping: p"w has to leave as p\"w.
        user.m_strPassword = QStringLiteral("p\"w");
        user.m_nUserType = 2;
        user.m_strClientAddress.clear();
        QTest::newRow("login") << "Login" << QVariant::fromValue(user)
                               << QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"Login\",\n    \"q\": 2,\n"
                                             "    \"r\": \"\",\n    \"s\": \"\",\n    \"t\": \"张三\",\n"
                                             "    \"u\": \"p\\\"w\"\n}\n");
        // The number 7 is no user record, so the message is still built, with default values for q
        // to u.
        QTest::newRow("logout without a user record")
            << "LogOut" << QVariant(7)
            << QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"LogOut\",\n    \"q\": 1,\n    \"r\": \"\",\n"
                          "    \"s\": \"127.0.0.1\",\n    \"t\": \"\",\n    \"u\": \"\"\n}\n");
        QTest::newRow("acknowledgement names no event")
            << "DataReceived" << QVariant()
            << QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"DataReceived\",\n    \"v\": \"OK\"\n}\n");
        // The whole line, arguments included, stays in b; 3 and 17 do not become members of their
        // own.
        QTest::newRow("bare command keeps its arguments")
            << "ReadValue 3 17" << QVariant()
            << QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"ReadValue 3 17\"\n}\n");

        CEvent control;
        // This number, the event type 44 and the value 55 are set so that their absence can be
        // checked: the expected bytes have no c, f or p.
        control.m_nSourceController = 9;
        control.m_nEventType = 44;
        control.m_nValue = 55;
        control.m_nControllerId = 3;
        control.m_nControllerType = 1;
        control.m_nEventCode = 7001;
        control.m_nOccurred = 1;
        control.m_nLoopNumber = 2;
        control.m_nCommandAddress = 12;
        control.m_nDeviceTypeId = 5;
        control.m_nDeviceAddress = 34;
        control.m_strDeviceText = QStringLiteral("东}门");
        control.m_strDeviceCode = QStringLiteral("01020305");
        control.m_strEventTime = QStringLiteral("2026-01-02 03:04:05");
        // %1 marks the place of the command, so that both control rows share one text. Each row
        // replaces it in its own copy.
        const QByteArray controlBytes =
            "{\n    \"a\": \"1\",\n    \"b\": \"%1\",\n    \"d\": 3,\n    \"e\": 1,\n    \"g\": 7001,\n"
            "    \"h\": 1,\n    \"i\": 2,\n    \"j\": 12,\n    \"k\": 5,\n    \"l\": \"东}门\",\n"
            "    \"m\": \"01020305\",\n    \"n\": \"\",\n    \"o\": \"2026-01-02 03:04:05\",\n    \"x\": 34\n}\n";
        QTest::newRow("control: command address as j, device address as x")
            << "SetControl" << QVariant::fromValue(control) << QByteArray(controlBytes).replace("%1", "SetControl");
        // The command is recognised whatever its case, yet b keeps the letters as given.
        QTest::newRow("control in small letters") << "setcontrol" << QVariant::fromValue(control)
                                                  << QByteArray(controlBytes).replace("%1", "setcontrol");
    }

    void builtBytes()
    {
        QFETCH(QString, command);
        QFETCH(QVariant, data);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CClientMessages::build(command, data), bytes);
    }

    // Unlike the messages from build(), a heartbeat has b as its only member.
    void heartbeatCarriesNoA()
    {
        QCOMPARE(CClientMessages::heartbeat(), QByteArray("{\n    \"b\": \"BEAT\"\n}\n"));
    }

    // Every number differs, so two swapped members would show up; -10 also checks that the sign is
    // kept.
    void eventFields()
    {
        QJsonObject object;
        QString error;
        QVERIFY(CClientMessages::parse(
            R"({"b":"NewEvent","c":1,"d":2,"e":3,"f":4,"g":5,"h":6,"i":7,"j":8,"k":9,"p":-10,
                "l":"text {}","m":"0102","n":"0199","o":"2026-01-02 03:04:05","x":99})",
            &object, &error));
        const CEvent event = CClientMessages::toEvent(object);
        QCOMPARE((QList<qint32>{event.m_nSourceController, event.m_nControllerId, event.m_nControllerType,
                                event.m_nEventType, event.m_nEventCode, event.m_nOccurred, event.m_nLoopNumber,
                                event.m_nDeviceAddress, event.m_nDeviceTypeId, event.m_nValue}),
                 (QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9, -10}));
        // Reading differs from writing: an incoming j is the device address, 8 here, and x is
        // ignored. In a control message j carries the command address and x the device address.
        QCOMPARE(event.m_nCommandAddress, 0);
        QCOMPARE(event.m_strDeviceText, QStringLiteral("text {}"));
        QCOMPARE(event.m_strDeviceCode, QStringLiteral("0102"));
        QCOMPARE(event.m_strSecondCode, QStringLiteral("0199"));
        QCOMPARE(event.m_strEventTime, QStringLiteral("2026-01-02 03:04:05"));
    }

    // Apart from the first row, each gives both g and m a value of the wrong kind. Nothing is
    // converted: "5" does not become 5, 5.5 is not rounded, and the number 5 does not become a
    // text.
    void mistypedMembersStayDefault_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("missing") << QByteArray(R"({"b":"NewEvent"})");
        QTest::newRow("number as text") << QByteArray(R"({"b":"NewEvent","g":"5","m":5})");
        QTest::newRow("fraction") << QByteArray(R"({"b":"NewEvent","g":5.5,"m":null})");
        QTest::newRow("beyond 32 bits") << QByteArray(R"({"b":"NewEvent","g":4294967296,"m":["x"]})");
        QTest::newRow("object") << QByteArray(R"({"b":"NewEvent","g":{"v":5},"m":{}})");
    }

    void mistypedMembersStayDefault()
    {
        QFETCH(QByteArray, json);
        QJsonObject object;
        QString error;
        // A mistyped member is no parse error: the object is accepted, and only the affected
        // fields keep their defaults.
        QVERIFY(CClientMessages::parse(json, &object, &error));
        const CEvent event = CClientMessages::toEvent(object);
        QCOMPARE(event.m_nEventCode, 0);
        QVERIFY(event.m_strDeviceCode.isEmpty());
    }

    void parseRefusals_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("cut") << QByteArray("{\"b\":");
        // Valid JSON, but refused because the top level has to be an object.
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("garbage") << QByteArray("\x01\xff{");
    }

    void parseRefusals()
    {
        QFETCH(QByteArray, raw);
        QJsonObject object;
        QString error;
        QVERIFY(!CClientMessages::parse(raw, &object, &error));
        QVERIFY(!error.isEmpty());
    }

    void commandAndRemoteStates()
    {
        // A b that is not a string gives an empty command instead of the text "5".
        QCOMPARE(CClientMessages::command(QJsonObject{{"b", 5}}), QString());
        QCOMPARE(CClientMessages::command(QJsonObject{{"b", "LogOK"}}), QStringLiteral("LogOK"));
        // The order matters, because the position is the expected state: RemoteOK is 0 and
        // RemoteLedOff is 4.
        const QStringList replies{"RemoteOK", "RemoteFailed", "RemoteLedOn", "RemoteLedBlink", "RemoteLedOff"};
        for (int i = 0; i < replies.size(); ++i)
            QCOMPARE(CClientMessages::remoteLinkState(replies.at(i)), i);
        // Unlike the command given to build(), a reply has to match in case; whatever is no remote
        // reply gives -1.
        QCOMPARE(CClientMessages::remoteLinkState("remoteok"), -1);
        QCOMPARE(CClientMessages::remoteLinkState("LogOK"), -1);
    }
};

QTEST_MAIN(tst_ClientMessages)
#include "tst_clientmessages.moc"
