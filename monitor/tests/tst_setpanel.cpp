/*
 * Tests the remote-control dialog, first alone and then behind the top panel. Alone, its fields
 * are filled, pbOK is clicked and its two signals are watched: sendCmdToTop with the command and
 * sendWriteEventRec with the run-log record. Behind the top panel, setDialogRun puts a function in
 * place of the modal run, which fills and confirms the dialog at once, and a client socket carries
 * the command to a fake server. The device types are loaded once in initTestCase, while init()
 * puts the shared CSysConfig back before each test.
 */
#include "CClientFixture.h"
#include "CClientSocket.h"
#include "CFakeClientServer.h"
#include "COperatorCommands.h"
#include "CRecordingMessageSink.h"
#include "CSilentSound.h"
#include "CSysConfig.h"
#include "QTopWidget.h"
#include "SystemMenuClicks.h"
#include "WidgetTexts.h"
#include "qdlgSetPanel.h"

#include <QAction>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// Device types 3, 5, 12 and 40, in no particular order of the file.
const QByteArray Settings = CClientFixture::orvxSettings(
    R"(      <Type id="40" name="声光" show="0" type="0" picture="4"/>
      <Type id="5" name="感烟探测器" show="0" type="0" picture="9"/>
      <Type id="12" name="输出模块" show="0" type="0" picture="2"/>
      <Type id="3" name="手报" show="0" type="0" picture="3"/>
)");

// setText() does not ask a validator, so text that could perhaps not be typed still reaches the
// checks behind pbOK. It does cut at maxLength, so test values must fit 3, 6, 2 and 2 characters.
void fill(qdlgSetPanel &dialog, const QString &panel, const QString &zone, const QString &start, const QString &end)
{
    dialog.panelEdit()->setText(panel);
    dialog.zoneEdit()->setText(zone);
    dialog.startEdit()->setText(start);
    dialog.endEdit()->setText(end);
}
}

class tst_SetPanel : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

private slots:
    void initTestCase()
    {
        CSilentSound::install();
        m_fixture.load(CClientFixture::catalogue(), Settings);
    }

    // Runs before every test and every data row. englishPanelActionOpensTheDialog leaves the
    // English flag set, and rangeCodes expects this user in its record.
    void init()
    {
        CSysConfig::instance().m_bEnglishUi = false;
        CSysConfig::instance().m_strLastUser = QStringLiteral("值班员");
    }

    void startsWithTheFormDefaults()
    {
        qdlgSetPanel dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Panel Setup"));
        QCOMPARE(dialog.panelEdit()->text(), QStringLiteral("1"));
        // Three characters still let 256 to 999 in, so the upper limit of 255 has to be checked on
        // confirming.
        QCOMPARE(dialog.panelEdit()->maxLength(), 3);
        // Six digits of zone and two of device make up the eight digits of a device code.
        QCOMPARE(dialog.zoneEdit()->maxLength(), 6);
        QCOMPARE(dialog.startEdit()->maxLength(), 2);
        QCOMPARE(dialog.endEdit()->maxLength(), 2);
        // The order matters: the tests choose commands by index, and the command's code follows
        // from it.
        QCOMPARE(itemTexts(dialog.commandBox()), (QStringList{"启动", "停动", "隔离", "释放"}));
        QCOMPARE(dialog.commandBox()->currentIndex(), 0);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    }

    void deviceTypesFollowTheCommand_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("types");
        // Starting and stopping offer only types 12 and 40; types 3 and 5 appear for isolating and
        // releasing alone. The texts are the id behind a fixed 00, not padded to a width, so 3
        // gives 003 and 12 gives 0012. They stand in order of the number, though the settings list
        // 40, 5, 12, 3.
        QTest::newRow("start") << 0 << QStringList{"0012", "0040"};
        QTest::newRow("stop") << 1 << QStringList{"0012", "0040"};
        QTest::newRow("isolate") << 2 << QStringList{"003", "005", "0012", "0040"};
        QTest::newRow("release") << 3 << QStringList{"003", "005", "0012", "0040"};
    }

    void deviceTypesFollowTheCommand()
    {
        QFETCH(int, command);
        QFETCH(QStringList, types);
        qdlgSetPanel dialog;
        // A new dialog already stands at command 0, and a combo box reports no change when its
        // current index is set again. Going through 3 first makes the choice of 0, 1 or 2 a real
        // change that has to refill the types.
        dialog.commandBox()->setCurrentIndex(3);
        dialog.commandBox()->setCurrentIndex(command);
        QCOMPARE(itemTexts(dialog.deviceTypeBox()), types);
        QCOMPARE(dialog.deviceTypeBox()->currentIndex(), 0);
    }

    // An empty title marks input that must be accepted.
    void inputChecks_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString badPanel = QStringLiteral("控制器编号应为不大于255的正整数!");
        // The zone is empty and wrong as well, but only the panel is reported: the checks run in
        // the order panel, zone, inner codes, and stop at the first failure.
        QTest::newRow("256") << "256" << "" << "" << "" << "控制器编号不正确" << badPanel;
        QTest::newRow("-1") << "-1" << "" << "" << "" << "控制器编号不正确" << badPanel;
        // 0 and 255 are the two ends of the accepted range. The empty last code is accepted too.
        QTest::newRow("0 passes") << "0" << "12" << "1" << "" << "" << "";
        QTest::newRow("255 passes") << "255" << "12" << "1" << "" << "" << "";
        QTest::newRow("letters are no number") << "abc" << "12" << "1" << "" << "控制器编号不正确" << badPanel;
        // The whole text has to be a number; leading digits are not enough.
        QTest::newRow("digits and letters") << "3a" << "12" << "1" << "" << "控制器编号不正确" << badPanel;
        QTest::newRow("empty is no number") << "" << "12" << "1" << "" << "控制器编号不正确" << badPanel;
        QTest::newRow("empty zone is no zone") << "1" << "" << "1" << "" << "区码不正确" << "区码应为数字!";
        // Zone and first inner code are both wrong here, and the zone is the one reported.
        QTest::newRow("zone 12a before the inner codes") << "1" << "12a" << "x" << "" << "区码不正确" << "区码应为数字!";
        QTest::newRow("first inner code") << "1" << "12" << "x" << "" << "内码不正确" << "内码应为数字!";
        QTest::newRow("last inner code") << "1" << "12" << "1" << "-" << "内码不正确" << "内码应为数字!";
    }

    void inputChecks()
    {
        QFETCH(QString, panel);
        QFETCH(QString, zone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, title);
        QFETCH(QString, text);
        CRecordingMessageSink sink;
        qdlgSetPanel dialog;
        QSignalSpy commands(&dialog, &qdlgSetPanel::sendCmdToTop);
        QSignalSpy records(&dialog, &qdlgSetPanel::sendWriteEventRec);
        fill(dialog, panel, zone, start, end);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("pbOK")), Qt::LeftButton);
        if (title.isEmpty()) {
            QVERIFY(sink.messages().isEmpty());
            QCOMPARE(commands.size(), 1);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            return;
        }
        QCOMPARE(sink.messages().size(), 1);
        QCOMPARE(sink.messages().first().icon, CMessageSink::Information);
        QCOMPARE(sink.messages().first().title, title);
        QCOMPARE(sink.messages().first().text, text);
        // Refused input must leave no trace: neither a command to the server nor a row in the run
        // log.
        QVERIFY(commands.isEmpty() && records.isEmpty());
        QCOMPARE(dialog.panelEdit()->text(), panel);
        // Rejected is also the value a new dialog starts with, so this shows that pbOK did not
        // accept it. The text just above stays for the operator to correct.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // One command and one record per confirmed input, a run of devices as
    // its first and last code.
    void rangeCodes_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The zone is filled up to six digits and the device to two: 12 and 03 give 000012 and 03,
        // together 00001203.
        QTest::newRow("a run") << "12" << "03" << "10" << "00001203" << "00001210";
        // With the last code left empty the first one is sent twice, as 00001205 and 00001205.
        QTest::newRow("single device") << "12" << "5" << "" << "00001205" << "00001205";
        QTest::newRow("last 0 means single") << "123456" << "7" << "0" << "12345607" << "12345607";
        // The codes are passed on as entered, even when the last is below the first.
        QTest::newRow("no ordering check") << "1" << "10" << "03" << "00000110" << "00000103";
        QTest::newRow("empty device fields are zeros") << "12" << "" << "" << "00001200" << "00001200";
    }

    void rangeCodes()
    {
        QFETCH(QString, zone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, first);
        QFETCH(QString, last);
        qdlgSetPanel dialog;
        dialog.commandBox()->setCurrentIndex(2);
        // For isolating, the list is 003, 005, 0012, 0040, so index 1 is type 5, which the command
        // and the record must both carry.
        dialog.deviceTypeBox()->setCurrentIndex(1);
        QSignalSpy commands(&dialog, &qdlgSetPanel::sendCmdToTop);
        QSignalSpy records(&dialog, &qdlgSetPanel::sendWriteEventRec);
        fill(dialog, QStringLiteral("7"), zone, start, end);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("pbOK")), Qt::LeftButton);
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.first().at(0).toString(), QStringLiteral("SetControl"));
        const CEvent command = CEvent::fromVariant(commands.first().at(1).value<QVariant>());
        // Isolating is index 2 and sends 146, as code and as type; starting, index 0, sends 144 in
        // the test through the top panel.
        QCOMPARE(command.m_nEventCode, 146);
        QCOMPARE(command.m_nEventType, 146);
        QCOMPARE(command.m_nControllerId, 7);
        QCOMPARE(command.m_strDeviceCode, first);
        QCOMPARE(command.m_strSecondCode, last);
        QCOMPARE(command.m_nDeviceTypeId, 5);
        QCOMPARE(command.m_strDeviceText, QStringLiteral("控制器远程控制"));
        QCOMPARE(records.size(), 1);
        const EventRecordStru record = EventRecordStru::fromVariant(records.first().at(0).value<QVariant>());
        // Isolating files under the kind a remote centre asks for.
        QCOMPARE(record.m_strAction, QStringLiteral("屏蔽"));
        QCOMPARE(record.m_strContent, QStringLiteral("用户进行远程控制 设备:%1 - %2 设备类型:5").arg(first, last));
        QCOMPARE(record.m_strUser, QStringLiteral("值班员"));
        // The record's controller is 1 although the command goes to panel 7.
        QCOMPARE(record.m_strController, QStringLiteral("1"));
    }

    void cancelSendsNothing()
    {
        qdlgSetPanel dialog;
        QSignalSpy commands(&dialog, &qdlgSetPanel::sendCmdToTop);
        QSignalSpy records(&dialog, &qdlgSetPanel::sendWriteEventRec);
        // The input is valid, so only the button keeps it from being sent.
        fill(dialog, QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("2"));
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("pbCancel")), Qt::LeftButton);
        QVERIFY(commands.isEmpty() && records.isEmpty());
    }

    // Through the top panel to the server: the exact message, the dialog's
    // record, and the panel's own once the server confirmed the command.
    void topPanelSendsTheRangeToTheServer()
    {
        CFakeClientServer server;
        QVERIFY(server.listen());
        CClientSocket socket(nullptr, QStringLiteral("127.0.0.1"), server.port());
        socket.connectToServer(QStringLiteral("127.0.0.1"), server.port());
        // The connection has to stand before the dialog is confirmed, as the command goes out
        // straight away.
        QVERIFY(server.waitForClient());

        QTopWidget top(nullptr, nullptr, m_fixture.path());
        int asked = 0;
        // The first function decides whether the dialog may open: it is counted and agrees here,
        // and its refusal in refusedConfirmationOpensNothing keeps the dialog shut.
        top.commands()->setRightsChecks([&asked] { ++asked; return true; }, [] { return false; });
        connect(&top, &QTopWidget::sendDataToServer, &socket, &CClientSocket::OnSendDataToServer);
        // This is the way back: the server's answer reaches the commands object, which needs it
        // for the second record below.
        connect(&socket, &CClientSocket::controlAnswered, top.commands(), &COperatorCommands::onControlAnswered);
        QSignalSpy records(&top, &QTopWidget::sendWriteEventRec);
        // The function has to return the dialog's result, as a modal run would. The device type is
        // left at the first entry for starting, 0012, which is the 12 expected in k.
        top.setDialogRun([](QDialog *dialog) {
            auto *panel = qobject_cast<qdlgSetPanel *>(dialog);
            panel->commandBox()->setCurrentIndex(0);
            fill(*panel, QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("03"), QStringLiteral("10"));
            QTest::mouseClick(panel->findChild<QWidget *>(QStringLiteral("pbOK")), Qt::LeftButton);
            return panel->result();
        });
        top.slotSetPanel();
        QCOMPARE(asked, 1);
        QVERIFY(server.waitForMessages(1));
        const QJsonObject message = server.messages().first();
        QCOMPARE(message.value(QStringLiteral("b")).toString(), QStringLiteral("SetControl"));
        QCOMPARE(message.value(QStringLiteral("d")).toInt(), 2);
        QCOMPARE(message.value(QStringLiteral("g")).toInt(), 144);
        QCOMPARE(message.value(QStringLiteral("k")).toInt(), 12);
        QCOMPARE(message.value(QStringLiteral("m")).toString(), QStringLiteral("00001203"));
        QCOMPARE(message.value(QStringLiteral("n")).toString(), QStringLiteral("00001210"));
        QCOMPARE(message.value(QStringLiteral("l")).toString(), QStringLiteral("控制器远程控制"));
        // The run 03 to 10 goes out as one message with its two ends, not as one message per
        // device.
        QVERIFY(server.staysSilent(50));
        // The dialog's record comes first and the panel's own only after the server's answer, so
        // the second has to be waited for.
        QTRY_COMPARE(records.size(), 2);
        QCOMPARE(EventRecordStru::fromVariant(records.at(0).at(0).value<QVariant>()).m_strAction,
                 QStringLiteral("启动"));
        QCOMPARE(EventRecordStru::fromVariant(records.at(1).at(0).value<QVariant>()).m_strAction,
                 QStringLiteral("启动"));
    }

    void refusedConfirmationOpensNothing()
    {
        QTopWidget top(nullptr, nullptr, m_fixture.path());
        top.commands()->setRightsChecks([] { return false; }, [] { return false; });
        int runs = 0;
        // Counts the runs; a refused check must not get as far as this.
        top.setDialogRun([&runs](QDialog *) { return ++runs; });
        top.slotSetPanel();
        QCOMPARE(runs, 0);
    }

    void englishPanelActionOpensTheDialog()
    {
        CSysConfig::instance().m_bEnglishUi = true;
        QTopWidget top(nullptr, nullptr, m_fixture.path());
        top.commands()->setRightsChecks([] { return true; }, [] { return false; });
        QString shown;
        top.setDialogRun([&shown](QDialog *dialog) {
            shown = QLatin1String(dialog->metaObject()->className());
            // Rejecting closes the matter without a command, since only the class of the opened
            // dialog is of interest.
            return int(QDialog::Rejected);
        });
        // The English interface offers it in the system menu, beside the
        // time command.
        top.show();
        // The menu is worked with real clicks, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QVERIFY(chooseFromSystemMenu(&top, QStringLiteral("设置控制器")));
        QTRY_COMPARE(shown, QStringLiteral("qdlgSetPanel"));
    }
};

QTEST_MAIN(tst_SetPanel)
#include "tst_setpanel.moc"
