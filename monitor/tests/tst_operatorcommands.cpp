#include "CClientFixture.h"
#include "StampedMessage.h"
#include "CClientSocket.h"
#include "CEventConfig.h"
#include "CFakeClientServer.h"
#include "COperatorCommands.h"
#include "CRecordingMessageSink.h"
#include "CSysConfig.h"
#include "DeviceCommandRows.h"
#include "SpiedRecords.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Builds a record that differs between callers only in event code and device code; the
// overlong-text rows then stretch one field of it at a time.
CEvent deviceCommand(int code, const QString &deviceCode)
{
    CEvent record = COperatorCommands::controlRecord(3, code);
    record.m_strDeviceCode = deviceCode;
    return record;
}
}

class tst_OperatorCommands : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    // Declared before m_settings: members are destroyed in reverse order, so the settings object
    // is gone before its folder is removed.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<CFakeClientServer> m_server;
    std::unique_ptr<CClientSocket> m_socket;
    std::unique_ptr<COperatorCommands> m_commands;
    // Two counters, because the two rights checks are separate callbacks: a test can tell which
    // one an action asked, and that it asked just once.
    int m_confirmAsked = 0;
    int m_accessAsked = 0;
    bool m_grant = true;

    // The command words that reached the server: waits for the expected
    // number, then a little longer for any that should not be there.
    QStringList sentCommands(int expected)
    {
        // A timeout is not reported here; it shows as a list shorter than the caller expects. With
        // 0 expected there is nothing to wait for, and only the silent period below applies.
        if (expected > 0)
            m_server->waitForMessages(expected);
        // The result is not needed: a stray message that arrives within these 60 ms is in the list
        // returned next and makes the caller's comparison fail.
        m_server->staysSilent(60);
        return m_server->commands();
    }

private slots:
    void initTestCase()
    {
        m_fixture.loadDefaults();
    }

    void init()
    {
        CSysConfig &config = CSysConfig::instance();
        config.m_bEnglishUi = false;
        config.m_nSelectedController = 7;
        // Three different names, so that a filed record shows which field its user came from: the
        // reset takes "confirmer", silencing takes "duty", and the time command takes "op" in the
        // English interface.
        config.m_strLastUser = QStringLiteral("duty");
        config.m_strLoginUser = QStringLiteral("op");
        config.m_strRightsUser = QStringLiteral("confirmer");
        config.m_pEventConfig->m_bControlAllowed = false;
        m_folder.reset(new QTemporaryDir);
        // An ini file in a new temporary folder: each row starts without a stored remote switch,
        // and the settings of the user who runs the tests stay untouched.
        m_settings.reset(new QSettings(m_folder->filePath(QStringLiteral("config.ini")), QSettings::IniFormat));
        m_server.reset(new CFakeClientServer);
        // Listening comes first, since the socket below needs the port the server was given.
        QVERIFY(m_server->listen());
        m_socket.reset(new CClientSocket(nullptr, QStringLiteral("127.0.0.1"), m_server->port()));
        m_socket->connectToServer(QStringLiteral("127.0.0.1"), m_server->port());
        QVERIFY(m_server->waitForClient());
        m_commands.reset(new COperatorCommands(m_settings.get()));
        // Qt Test runs all functions and data rows on one object, so counts and grant would
        // otherwise carry over from the previous row.
        m_confirmAsked = m_accessAsked = 0;
        m_grant = true;
        // Both checks answer with m_grant at the moment they are called, so a test may change the
        // grant after init and still before the action.
        m_commands->setRightsChecks([this] { ++m_confirmAsked; return m_grant; },
                                    [this] { ++m_accessAsked; return m_grant; });
        connect(m_commands.get(), &COperatorCommands::sendDataToServer, m_socket.get(),
                &CClientSocket::OnSendDataToServer);
        // Closes the loop: without this connection the server's answer never reaches the command
        // object, and the tests that wait for a filed reset would time out.
        connect(m_socket.get(), &CClientSocket::controlAnswered, m_commands.get(),
                &COperatorCommands::onControlAnswered);
    }

    void cleanup()
    {
        // Taken down in the reverse of the order in init: the sender goes before the socket it
        // feeds, and the socket before the server it is connected to.
        m_commands.reset();
        m_socket.reset();
        m_server.reset();
    }

    void resetSendsTheExactCommand()
    {
        QSignalSpy records(m_commands.get(), &COperatorCommands::sendWriteEventRec);
        QVERIFY(m_commands->onBtnReset());
        // Must hold before first() is called below, which is not allowed on an empty list.
        QVERIFY(m_server->waitForMessages(1));
        // Compares bytes, not parsed values, so key order, indentation and the difference between
        // "1" and 1 are fixed too. The 7 in "d" is the selected controller from init, and "g"
        // carries the reset code 11.
        QCOMPARE(StampedMessage::unstamped(m_server->rawMessages().first()),
                 QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"SetControl\",\n    \"c\": 1,\n    \"d\": 7,\n    \"e\": 0,\n"
                            "    \"g\": 11,\n    \"h\": 0,\n    \"i\": 0,\n    \"j\": 0,\n    \"k\": 0,\n"
                            "    \"l\": \"\",\n    \"m\": \"\",\n    \"n\": \"\",\n    \"o\": \"\",\n    \"x\": 0\n}"));
        // Filed once the server says it passed the reset on.
        QTRY_COMPARE(records.size(), 1);
        const EventRecordStru record = spiedRecords<EventRecordStru>(records).first();
        QCOMPARE(record.m_strAction, QStringLiteral("复位"));
        QCOMPARE(record.m_strContent, QStringLiteral("用户点击复位按钮"));
        QCOMPARE(record.m_strUser, QStringLiteral("confirmer"));
        // The filed controller is 1 although the command went out with 7 in "d": the record does
        // not take the selected controller.
        QCOMPARE(record.m_strController, QStringLiteral("1"));
    }

    // The panel is left as it is: a controller's reset report clears it.
    void reset_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("controlAllowed");
        // The expected number of sendBtnReset signals. It is 1 only where the reset is granted and
        // m_bControlAllowed is false; the English row shows that the language does not change
        // this.
        QTest::addColumn<int>("modelReset");
        QTest::newRow("refused: nothing") << false << false << false << 0;
        QTest::newRow("no control right: model resets at once") << true << false << false << 1;
        QTest::newRow("control right: the controller's event resets") << true << false << true << 0;
        QTest::newRow("English: the panel waits for the reset event") << true << true << false << 1;
    }

    void reset()
    {
        QFETCH(bool, granted);
        QFETCH(bool, english);
        QFETCH(bool, controlAllowed);
        QFETCH(int, modelReset);
        m_grant = granted;
        CSysConfig::instance().m_bEnglishUi = english;
        CSysConfig::instance().m_pEventConfig->m_bControlAllowed = controlAllowed;
        QSignalSpy model(m_commands.get(), &COperatorCommands::sendBtnReset);
        QSignalSpy records(m_commands.get(), &COperatorCommands::sendWriteEventRec);
        QCOMPARE(m_commands->onBtnReset(), granted);
        // The right is asked once in every row, the refused one included; a refusal stops the
        // command after the question, not before it.
        QCOMPARE(m_confirmAsked, 1);
        QCOMPARE(m_commands->resetRequested(), granted);
        QCOMPARE(sentCommands(granted ? 1 : 0), granted ? QStringList({QStringLiteral("SetControl")}) : QStringList());
        // The model and the run log follow the server's answer.
        QTRY_COMPARE(model.size(), modelReset);
        QTRY_COMPARE(records.size(), granted ? 1 : 0);
        // Back at zero once the server's answer has been matched to the command; in the refused
        // row nothing was sent, so nothing was counted.
        QCOMPARE(m_commands->unansweredCount(), 0);
    }

    void silenceAsksNothing()
    {
        QSignalSpy records(m_commands.get(), &COperatorCommands::sendWriteEventRec);
        m_commands->onBtnSilence();
        QVERIFY(m_commands->silenceRequested());
        // The sum is zero only if neither check was called, so silencing works without any
        // confirmation.
        QCOMPARE(m_confirmAsked + m_accessAsked, 0);
        QVERIFY(m_server->waitForMessages(1));
        QCOMPARE(m_server->messages().first().value(QStringLiteral("g")).toInt(), 16);
        QCOMPARE(m_server->messages().first().value(QStringLiteral("d")).toInt(), 7);
        QTRY_COMPARE(records.size(), 1);
        const EventRecordStru record = spiedRecords<EventRecordStru>(records).first();
        QCOMPARE(record.m_strAction, QStringLiteral("消音"));
        // With no one asked to confirm, the record names the last user, "duty", and not the
        // "confirmer" a reset would give.
        QCOMPARE(record.m_strUser, QStringLiteral("duty"));
    }

    // 控制器对时 tells in the run log and on the status bar whether the time
    // went out, and when serial controllers take it; a station not logged in
    // sends nothing (the server takes no command from it) and says so.
    void timeSynchronisation_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("controllerType");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("content");
        const QString sent = QStringLiteral("对时命令已发送");
        // The empty user and text are not compared: the test returns early for a refused row.
        QTest::newRow("refused") << false << false << true << 240 << QString() << QString();
        QTest::newRow("duty user logged") << true << false << true << 240 << "duty" << sent;
        QTest::newRow("English logs the system user") << true << true << true << 240 << "op" << sent;
        // Differs from the "duty user logged" row only in the controller type, 250 instead of 240,
        // so the longer text comes from the type alone.
        QTest::newRow("serial controller takes it at its next poll")
            << true << false << true << 250 << "duty"
            << "对时命令已发送，串口控制器在下一次巡检应答时取得服务器时间";
        QTest::newRow("not logged in: nothing sent") << true << false << false << 240 << "duty"
                                                     << "对时命令未发送：本站未登录服务器";
    }

    void timeSynchronisation()
    {
        QFETCH(bool, granted);
        QFETCH(bool, english);
        QFETCH(bool, loggedIn);
        QFETCH(int, controllerType);
        QFETCH(QString, user);
        QFETCH(QString, content);
        m_grant = granted;
        CSysConfig::instance().m_bEnglishUi = english;
        loginState = loggedIn ? 1 : 0;
        ControllerStatus controller;
        controller.m_uchControllerType = quint8(controllerType);
        // The hash keeps the address of a local variable, so the entry must be out again before
        // this function returns.
        CSysConfig::instance().m_hashControllers.insert(1, &controller);
        QSignalSpy records(m_commands.get(), &COperatorCommands::sendWriteEventRec);
        QSignalSpy told(m_commands.get(), &COperatorCommands::told);
        // The result is stored and compared later: a failing QCOMPARE returns at once and would
        // skip the two lines that restore the shared state.
        const bool done = m_commands->onBtnCompare();
        CSysConfig::instance().m_hashControllers.remove(1);
        loginState = 0;
        QCOMPARE(done, granted);
        // Being granted is not enough: without a login onBtnCompare still returns true, yet no
        // time command counts as requested.
        QCOMPARE(m_commands->timeSyncRequested(), granted && loggedIn);
        if (!granted) {
            QVERIFY(records.isEmpty());
            QVERIFY(told.isEmpty());
            QVERIFY(sentCommands(0).isEmpty());
            return;
        }
        if (loggedIn) {
            QVERIFY(m_server->waitForMessages(1));
            QCOMPARE(StampedMessage::unstamped(m_server->rawMessages().first()),
                     QByteArray("{\n    \"a\": \"1\",\n    \"b\": \"SetTime\"\n}"));
        } else {
            QVERIFY(m_server->staysSilent(100));
        }
        // Reached with and without a login: the attempt is filed even when nothing was sent, and
        // the text alone tells the two cases apart.
        QTRY_COMPARE(records.size(), 1);
        const EventRecordStru record = spiedRecords<EventRecordStru>(records).first();
        QCOMPARE(record.m_strAction, QStringLiteral("对时"));
        QCOMPARE(record.m_strContent, content);
        QCOMPARE(record.m_strUser, user);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toString(), content);
        // The second argument is true when the time did not go out, which marks the text as a
        // failure to the receiver.
        QCOMPARE(told.first().at(1).toBool(), !loggedIn);
    }

    void remoteSwitch_data()
    {
        QTest::addColumn<bool>("granted");
        // What the replaced question returns: 1 for on, 0 for off, -1 for cancelled. Cancelling
        // must leave the stored setting as it was, so it is not the same as off.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("refused") << false << 1 << QString() << QStringList();
        QTest::newRow("dialog cancelled") << true << -1 << QString() << QStringList();
        QTest::newRow("switched on") << true << 1 << "1" << QStringList({QStringLiteral("GetRemote")});
        QTest::newRow("switched off") << true << 0 << "0" << QStringList();
    }

    void remoteSwitch()
    {
        QFETCH(bool, granted);
        QFETCH(int, answer);
        QFETCH(QString, stored);
        QFETCH(QStringList, sent);
        m_grant = granted;
        QList<bool> presets;
        // Stands in for the dialog and notes the state it is offered, which shows both whether the
        // question was put and what it was preset to.
        m_commands->setRemoteQuestion([&](bool allowed) { presets << allowed; return answer; });
        QSignalSpy switched(m_commands.get(), &COperatorCommands::remoteSwitched);
        m_commands->slotSetRemoteAllowed();
        QCOMPARE(m_accessAsked, 1);
        // Preset to false because the new ini file holds no value yet; after a refusal the
        // question is not put at all.
        QCOMPARE(presets, granted ? QList<bool>({false}) : QList<bool>());
        QCOMPARE(m_settings->value(QStringLiteral("/Setting/bRemote")).toString(), stored);
        // An empty expected value means the key was never written. Switching off writes "0", so it
        // is signalled like switching on, although it sends the server nothing.
        QCOMPARE(switched.size(), stored.isEmpty() ? 0 : 1);
        QCOMPARE(m_commands->remoteAllowed(), stored == QLatin1String("1"));
        QCOMPARE(sentCommands(sent.size()), sent);
    }

    void monitorModeSwitch_data()
    {
        QTest::addColumn<bool>("inMonitorMode");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("content");
        QTest::newRow("to debug mode, refused") << true << false << 1 << QString();
        QTest::newRow("to debug mode") << true << true << 1 << "用户点击进入调试模式";
        // The grant is false here and the switch still succeeds, because leaving debug mode does
        // not call the access check.
        QTest::newRow("back to monitoring asks nothing") << false << false << 0 << "用户点击返回监控模式";
    }

    void monitorModeSwitch()
    {
        QFETCH(bool, inMonitorMode);
        QFETCH(bool, granted);
        QFETCH(int, asked);
        QFETCH(QString, content);
        m_grant = granted;
        QSignalSpy mode(m_commands.get(), &COperatorCommands::sendMonitorMode);
        QSignalSpy records(m_commands.get(), &COperatorCommands::sendWriteEventRec);
        // The argument is the mode the client is in now, and the signal carries the opposite: true
        // goes in and false comes out when entering debug mode.
        QCOMPARE(m_commands->onMonitorMode(inMonitorMode), !content.isEmpty());
        QCOMPARE(m_accessAsked, asked);
        if (content.isEmpty()) {
            QVERIFY(mode.isEmpty());
            QVERIFY(records.isEmpty());
            return;
        }
        QCOMPARE(mode.size(), 1);
        QCOMPARE(mode.first().first().toBool(), !inMonitorMode);
        // Read without waiting, unlike the records of server commands: the mode switch is local
        // and files its record during the call.
        const EventRecordStru record = spiedRecords<EventRecordStru>(records).first();
        QCOMPARE(record.m_strAction, QStringLiteral("系统事件"));
        QCOMPARE(record.m_strContent, content);
        QCOMPARE(record.m_strUser, QStringLiteral("duty"));
    }

    void deviceCommands_data()
    {
        // Runs first because it adds the columns; rows can only be filled once their columns
        // exist.
        addDeviceCommandRows();
        QTest::newRow("catalogue name") << 3 << "监管";
        // A code without a catalogue name is still sent and filed, with an empty action.
        QTest::newRow("not in the catalogue") << 9999 << "";
    }

    void deviceCommands()
    {
        QFETCH(int, code);
        QFETCH(QString, action);
        QSignalSpy records(m_commands.get(), &COperatorCommands::sendWriteEventRec);
        m_commands->slotReceiveCmdFromSet(QStringLiteral("SetControl"),
                                          QVariant::fromValue(deviceCommand(code, QStringLiteral("01002003004"))));
        QVERIFY(m_server->waitForMessages(1));
        QCOMPARE(m_server->messages().first().value(QStringLiteral("g")).toInt(), code);
        QCOMPARE(m_server->messages().first().value(QStringLiteral("m")).toString(), QStringLiteral("01002003004"));
        QTRY_COMPARE(records.size(), 1);
        const EventRecordStru record = spiedRecords<EventRecordStru>(records).first();
        QCOMPARE(record.m_strAction, action);
        QCOMPARE(record.m_strContent, QStringLiteral("编码:01002003004"));
    }

    void overlongTextsAreNotSent_data()
    {
        QTest::addColumn<CEvent>("record");
        // One character over the limit, built from the constant so that the row stays at the
        // boundary if the limit changes. The other fields stay short, so each row can be refused
        // for one reason only.
        CEvent longCode = deviceCommand(144, QString(COperatorCommands::MaxCodeLength + 1, QLatin1Char('1')));
        CEvent longEnd = deviceCommand(144, QStringLiteral("1"));
        longEnd.m_strSecondCode = QString(COperatorCommands::MaxCodeLength + 1, QLatin1Char('1'));
        CEvent longText = deviceCommand(144, QStringLiteral("1"));
        // One QChar adds one to the length of a QString, although this character takes three bytes
        // in UTF-8; the text is over the limit by exactly one as QString counts.
        longText.m_strDeviceText = QString(COperatorCommands::MaxTextLength + 1, QChar(0x706b));
        QTest::newRow("device code") << longCode;
        QTest::newRow("end of range") << longEnd;
        QTest::newRow("description") << longText;
    }

    void overlongTextsAreNotSent()
    {
        QFETCH(CEvent, record);
        // Has to exist before the command is given, or the message would not be caught.
        CRecordingMessageSink sink;
        QSignalSpy records(m_commands.get(), &COperatorCommands::sendWriteEventRec);
        m_commands->slotReceiveCmdFromSet(QStringLiteral("SetControl"), QVariant::fromValue(record));
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("命令的设备编码或文字过长，未发送！")}));
        // A refused command leaves no trace in the run log: the operator sees the message, and
        // neither a record nor a send follows.
        QVERIFY(records.isEmpty());
        QVERIFY(sentCommands(0).isEmpty());
    }

    void wholeControllerRecord()
    {
        // The time is passed in, so the result does not depend on the clock; single-digit parts
        // show that the text is padded with zeros, as in 03:04:05.
        const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
        const CEvent record = COperatorCommands::remoteControlRecord(5, 144, now);
        QCOMPARE(record.m_nControllerId, 5);
        QCOMPARE(record.m_nEventCode, 144);
        QCOMPARE(record.m_nValue, 1);
        // Both ends of the range are eleven zeros, the same length as a device code such as
        // 01002003004, so the record names no single device.
        QCOMPARE(record.m_strDeviceCode, QStringLiteral("00000000000"));
        QCOMPARE(record.m_strSecondCode, QStringLiteral("00000000000"));
        QCOMPARE(record.m_strDeviceText, QStringLiteral("控制器远程控制"));
        QCOMPARE(record.m_strEventTime, QStringLiteral("2026-01-02 03:04:05"));
    }

    void dialogRecordsPassThrough()
    {
        QSignalSpy records(m_commands.get(), &COperatorCommands::sendWriteEventRec);
        EventRecordStru record;
        record.m_strContent = QStringLiteral("x");
        // The record is passed on within the call and needs no server answer, so the spy can be
        // read straight away.
        m_commands->sltResendWriteEventRec(QVariant::fromValue(record));
        QCOMPARE(spiedRecords<EventRecordStru>(records).first().m_strContent, QStringLiteral("x"));
    }
};

QTEST_MAIN(tst_OperatorCommands)
#include "tst_operatorcommands.moc"
