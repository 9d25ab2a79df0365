#include "CAccountFile.h"
#include "CClient.h"
#include "CDailyLog.h"
#include "CFakeMonitorClient.h"
#include "CFakeUdpController.h"
#include "CLoopbackUdpPeer.h"
#include "CPanelManager.h"
#include "Controller.h"
#include "CUdpControllerPort.h"
#include "CWindowUnderTest.h"
#include "CommandClicks.h"
#include "LoopbackOrvxSettings.h"
#include "ServerLog.h"

#include <QDir>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>

namespace {
QtMessageHandler s_previousHandler = nullptr;

// The server's daily log as the program keeps it, and the test's own output.
void logAndPass(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    messageHandler(type, context, message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

QPushButton *buttonNamed(QWidget &window, const QString &text)
{
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}
} // namespace

// A controller row the person made and has not started is no link: its
// controller's words are neither taken nor acknowledged nor told as a normal
// link to anyone, but they are logged; and a row command pressed with no row
// chosen says so.
class tst_StoppedController : public QObject
{
    Q_OBJECT

private:
    QString m_dailyLog;

    QString dailyLogText() const
    {
        QString text;
        for (const QFileInfo &day : QDir(m_dailyLog).entryInfoList({QStringLiteral("log-*.txt")}, QDir::Files)) {
            QFile file(day.filePath());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLocal8Bit(file.readAll());
        }
        return text;
    }

    // The link states the client was told in these words.
    static int linkEventsTold(const CFakeMonitorClient &client, const QString &words)
    {
        const QList<QJsonObject> events = client.messagesOf(QStringLiteral("NewEvent"));
        return int(std::count_if(events.cbegin(), events.cend(), [&words](const QJsonObject &event) {
            return event.value("g").toInt() == 17 && event.value("l").toString() == words;
        }));
    }

private slots:
    void initTestCase()
    {
        CClientTiming timing;
        timing.loginSettleMs = 10;
        CClient::setDefaultTiming(timing);
    }

    void stoppedRowIsNeverNormalAndIsLogged()
    {
        CLoopbackUdpPeer beacons;
        QVERIFY(beacons.bind());
        CFakeUdpController controller;
        QVERIFY(controller.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        controller.setResendMs(300);
        CWindowUnderTest test("[System]\nmode=2\n");
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user|duty|pw|Local\nPassWord|qzw\n"));
        QVERIFY(test.folder.makeFolder("Log"));
        m_dailyLog = test.folder.filePath("Log");
        const QString before = QDir::currentPath();
        QDir::setCurrent(test.folder.path());
        s_previousHandler = qInstallMessageHandler(logAndPass);

        QWidgetMain &window = test.start(0, loopbackOrvxSettings(controller.port(), beacons.port()));
        window.setDialogRunner({});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CFakeMonitorClient client;
        QVERIFY(client.connectAndLogIn(window.clientServer()->serverPort(), "duty", "pw", 5000));

        // The row, made in the dialog as a person makes it, and not started.
        auto password = CommandClicks::whenModal<QDialogGetPassWord>(&window, [](QDialogGetPassWord *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>("lePassWord"), "qzw");
            QTest::mouseClick(dialog->findChild<QPushButton *>("pbOK"), Qt::LeftButton);
        });
        auto row = CommandClicks::whenModal<QDialogControllerSetting>(&window, [](QDialogControllerSetting *dialog) {
            auto *address = dialog->findChild<QLineEdit *>("leIP");
            address->selectAll();
            QTest::keyClicks(address, "127.0.0.2");
            QTest::keyClicks(dialog->findChild<QLineEdit *>("edtControlName"), "hall");
            QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        });
        QPushButton *add = buttonNamed(window, QStringLiteral("添加"));
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(*password && *row);
        QTableWidget *list = test.table("tbControlList");
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 2)->text().section(':', 0, 0), QStringLiteral("127.0.0.2"));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("停止"));
        const uchar id = uchar(list->item(0, 0)->text().toInt());

        // Its controller speaks: a heartbeat, then a fire.
        CPanelManager *manager = window.panelManager();
        controller.setServerPort(manager->udpPort()->localPort());
        controller.sendNumbered(1, id);
        controller.sendNumbered(2, id, QByteArray::fromHex("0001000205180305070809"));
        const QRegularExpression fireLine("row is stopped: its message \\d+, code 2 of loop 1, address 2");
        // Read by the server, whatever it made of them.
        QTRY_VERIFY_WITH_TIMEOUT(dailyLogText().contains(fireLine) || manager->link(id)->heardSinceStart(), 5000);
        // The supervision's passes find the row stopped, whatever was heard.
        QDateTime now = QDateTime::currentDateTime();
        manager->m_dtLastCheck = now;
        manager->checkCommunicationAt(now.addSecs(5));
        manager->checkCommunicationAt(now.addSecs(10));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("停止"));
        QCOMPARE(list->item(0, 0)->background().color(), QColor(255, 255, 255));
        // Nothing acknowledged: the controller keeps both for the start.
        QVERIFY(controller.staysSilent(1500));
        QVERIFY(controller.datagrams().isEmpty());
        QCOMPARE(controller.unacknowledged(), 2);

        // Chosen and started, the link is told unknown until its controller
        // is heard: the first link state any client gets of it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0, 1)).center());
        QPushButton *start = buttonNamed(window, QStringLiteral("启动"));
        QVERIFY(start);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE(linkEventsTold(client, QStringLiteral("通讯状态未知")), 1);
        QCOMPARE(linkEventsTold(client, QStringLiteral("通讯正常")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(controller.unacknowledged(), 0, 5000);
        // What the controller said to the stopped row is in the daily log.
        QVERIFY(dailyLogText().contains(fireLine));
        QVERIFY(dailyLogText().contains(QRegularExpression("row is stopped: its message \\d+, code 1,")));

        qInstallMessageHandler(s_previousHandler);
        QDir::setCurrent(before);
    }

    // A row command pressed with no row chosen tells the person, before any
    // password, and does nothing.
    void rowCommandsWithNoRowChosen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("启动") << QStringLiteral("启动");
        QTest::newRow("设置") << QStringLiteral("设置");
        QTest::newRow("删除") << QStringLiteral("删除");
    }

    void rowCommandsWithNoRowChosen()
    {
        QFETCH(QString, command);
        CWindowUnderTest test("[System]\nmode=1\n");
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("PassWord|qzw\n"));
        QVERIFY(test.storeController(4, "four", 250, "/dev/ttyS4"));
        QWidgetMain &window = test.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableWidget *list = test.table("tbControlList");
        QCOMPARE(list->rowCount(), 1);
        list->clearSelection();
        QPushButton *button = buttonNamed(window, command);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(test.boxes.texts(), QStringList{"请先在列表中选择一个控制器!"});
        QCOMPARE(test.prompts, 0);
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(!window.panelManager()->isControllerOpen(4));
    }
};

QTEST_MAIN(tst_StoppedController)
#include "tst_stoppedcontroller.moc"
