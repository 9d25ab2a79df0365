// What the operator sees on the real main window in the hard cases: the
// controllers' links before the server has told anything, a reset that the
// controller did not make, alarms that cannot be heard, and what the run log
// keeps of a refused access code.  The server is a fake peer on loopback.

#include "CAlarmSound.h"
#include "CClientFixture.h"
#include "CClientSocket.h"
#include "ClientWindowSession.h"
#include "CRunLogDialog.h"
#include "CSilentSound.h"
#include "EventRecord.h"
#include "CIntervalPushButton.h"
#include "CFakeClientServer.h"
#include "CNoticeLine.h"
#include "CRecordingMessageSink.h"
#include "CRoutedEvent.h"
#include "CSysConfig.h"
#include "CTestLayout.h"
#include "CTopPanelSound.h"
#include "CUserLogin.h"
#include "MainWindow.h"
#include "QClickedLabel.h"
#include "QLogin.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "StatusBar.h"
#include "StoredRunLog.h"
#include "SystemMenuClicks.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
QByteArray siteLayout()
{
    return CTestLayout(QStringLiteral("大楼"))
        .zone(QStringLiteral("一层"))
        .device(CTestLayout::Device(QStringLiteral("D1"), 2, 3).at(90, 90))
        .xml();
}

const QString LinkNormalColour = QStringLiteral("#00c000");
const QString SilentText = QStringLiteral("报警声音无法播放，报警时将没有声音");
const QString ResetAtControllerText = QStringLiteral("控制器未复位，请在控制器上复位");
const QString NotStoredText = QStringLiteral("服务器系统日志无法写入，事件未被存储");
const QString UnreadCatalogueText = QStringLiteral("服务器无法读取事件目录");

// The catalogue of the fixture with the controller link event; the
// operator buttons take the size of the last category button.
QByteArray catalogueWithLinks()
{
    QByteArray catalogue = CClientFixture::catalogue();
    catalogue.replace("<DevEvent EventData=\"7\" name=\"故障\" Color=\"#00ff00\">",
                      "<DevEvent EventData=\"7\" name=\"故障\" Color=\"#00ff00\" Width=\"80\" Height=\"30\">");
    catalogue.replace("<SysEvent EventData=\"20\"",
                      "<SysEvent EventData=\"17\" EventProperty=\"1\" name=\"通讯\" Color0=\"#00c000\" "
                      "Color1=\"#ff0000\"/>\n    <SysEvent EventData=\"20\"");
    return catalogue;
}

QByteArray settingsWithControlRight(bool allowed)
{
    QByteArray settings = CClientFixture::settings();
    settings.replace("<Control allow=\"1\"/>", allowed ? "<Control allow=\"1\"/>" : "<Control allow=\"0\"/>");
    return settings;
}

// The server's messages, as its routing sends them.
QJsonObject fireOn(const QString &code)
{
    return CRoutedEvent(code);
}

// An event the server cannot name: of an unknown kind, at loop and address.
QJsonObject unknownKindOn(int controller, int loop, int address)
{
    return CRoutedEvent(QStringLiteral("0000000000"))
        .source(controller)
        .controller(controller)
        .controllerType(240)
        .kind(18, 9999)
        .at(loop, address);
}

QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells << model->index(row, column).data().toString();
    return cells;
}

QJsonObject controllerReset()
{
    return CFakeClientServer::newEvent({{"c", 1}, {"d", 1}, {"g", 11}, {"h", 1}, {"o", "2026-03-04 05:07:00"}});
}

QJsonObject linkState(int controller, int fault)
{
    return CFakeClientServer::newEvent({{"c", controller}, {"d", controller}, {"g", 17}, {"h", fault},
                                        {"o", "2026-03-04 05:06:00"}});
}

QStringList s_log;

// The first stored row whose content holds the text; empty when none.
QStringList storedRowWith(const QString &path, const QString &text)
{
    for (const QStringList &row : storedRunLog(path))
        if (row.at(1).contains(text))
            return row;
    return QStringList();
}

void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    s_log.append(text);
}
} // namespace

class tst_OperatorScreen : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CFakeClientServer> m_server;
    bool m_audioOutput = true;

    bool startWindow(MainWindow &window) { return ClientWindowSession::start(window, *m_server); }
    bool logIn(MainWindow &window) { return ClientWindowSession::logIn(window, *m_server); }

    static int fireRows(MainWindow &window)
    {
        return window.eventWidget->tableView(1)->model()->rowCount();
    }

    static bool noticeShows(QTopWidget *top, const QString &text)
    {
        return top->noticeLine()->isVisible() && top->noticeLine()->text().contains(text);
    }

    // Starts the window and logs in; the notice line is clear until the
    // server tells the failure, then shows the notice.
    void logInAndHear(MainWindow &window, const QString &failure, const QString &notice)
    {
        QVERIFY(startWindow(window));
        QVERIFY(logIn(window));
        QTopWidget *top = window.topWidget();
        QVERIFY(!top->noticeLine()->isVisible());
        m_server->send(CFakeClientServer::message(failure, {{"v", ""}}));
        QTRY_VERIFY(noticeShows(top, notice));
    }

private slots:
    void initTestCase()
    {
        MainWindow::setExitFunction([](int) {});
        ClientWindowSession::answerWithAccessCode();
        // Whether an output exists is the test's.
        CSilentSound::install([this] { return m_audioOutput; });
    }

    void init()
    {
        m_fixture.load(catalogueWithLinks(), settingsWithControlRight(true), CClientFixture::names());
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        QFile::remove(m_fixture.path() + QStringLiteral("/config.ini"));
        loginState = 0;
        m_audioOutput = true;
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        m_server.reset();
        loginState = 0;
    }

    // Before the server has told a controller's link state, neither the
    // "通讯" button nor the status bar says it is normal.
    void controllerLinksAreUnknownUntilTheServerTells()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QTopWidget *top = window.topWidget();
        QLabel *message = window.statusBar()->messageLabel();
        QPushButton *comm = top->categoryButton(QTopWidget::CommStatus);
        QVERIFY(!message->text().contains(QStringLiteral("正常")));
        QVERIFY(!comm->styleSheet().contains(QStringLiteral("#00ff00"), Qt::CaseInsensitive));
        QVERIFY(!comm->styleSheet().contains(LinkNormalColour, Qt::CaseInsensitive));

        // The server link is told; the status bar then reminds that the
        // controllers' links are unknown until the server tells them.
        QVERIFY(logIn(window));
        QTRY_VERIFY(message->text().contains(QStringLiteral("网络通讯正常")));
        top->statusTimerRef().start(20);
        QTRY_VERIFY(message->text().contains(QStringLiteral("控制器通讯状态未知")));
        QVERIFY(!comm->styleSheet().contains(LinkNormalColour, Qt::CaseInsensitive));

        // The server's list after the login holds controller 1's link.
        m_server->sendJoined(CFakeClientServer::currentList({linkState(1, 0)}));
        QTRY_VERIFY(comm->styleSheet().contains(LinkNormalColour, Qt::CaseInsensitive));
        QTRY_VERIFY(message->text().contains(QStringLiteral("控制器通讯正常")));
        m_server->send(linkState(2, 1));
        QTRY_VERIFY(message->text().contains(QStringLiteral("控制器通讯故障")));
        QVERIFY(comm->styleSheet().contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive));
    }

    // 复位 pressed: the top panel tells the fire until a controller reports
    // its reset, whether or not the server can pass the reset on; when the
    // server answers with its list of current events instead, the fire is
    // still there and the operator is told to reset at the controller.
    void resetLeavesTheFireShownUntilTheControllerResets_data()
    {
        QTest::addColumn<bool>("controlRight");
        QTest::addColumn<bool>("controllerResets");
        QTest::newRow("reset not passed on: the server sends its list again") << true << false;
        QTest::newRow("reset passed on: the controller reports it") << true << true;
        QTest::newRow("no control right: the client resets itself, the list comes again") << false << false;
    }

    void resetLeavesTheFireShownUntilTheControllerResets()
    {
        QFETCH(bool, controlRight);
        QFETCH(bool, controllerResets);
        m_fixture.load(catalogueWithLinks(), settingsWithControlRight(controlRight), CClientFixture::names());
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QVERIFY(logIn(window));
        QTopWidget *top = window.topWidget();
        QClickedLabel *firstAlarm = top->firstAlarmLine();
        m_server->send(fireOn(QStringLiteral("D1")));
        QTRY_COMPARE(fireRows(window), 1);
        QCOMPARE(top->eventCount(1), 1);
        QVERIFY(firstAlarm->isVisible());
        QVERIFY(firstAlarm->text().contains(QStringLiteral("D1")));
        const QString fireColour = top->categoryButton(1)->styleSheet();
        QVERIFY(!fireColour.isEmpty());

        QTest::mouseClick(top->resetButton(), Qt::LeftButton);
        QTRY_VERIFY2(m_server->commands().contains(QStringLiteral("SetControl")),
                     qPrintable(m_server->commands().join(' ')));
        const QJsonObject command = m_server->messages().at(m_server->commands().indexOf(QStringLiteral("SetControl")));
        QCOMPARE(command.value(QStringLiteral("g")).toInt(), 11);
        // The client without the control right resets itself once the
        // server passed the reset on; what the panel shows agrees with the
        // list at every moment.
        QTRY_COMPARE(fireRows(window), controlRight ? 1 : 0);
        QCOMPARE(top->eventCount(1), fireRows(window));
        QCOMPARE(firstAlarm->isVisible(), fireRows(window) > 0);

        if (controllerResets) {
            m_server->send(controllerReset());
            QTRY_COMPARE(fireRows(window), 0);
            QCOMPARE(top->eventCount(1), 0);
            QVERIFY(!firstAlarm->isVisible());
            QVERIFY(top->categoryButton(1)->styleSheet().isEmpty());
            QVERIFY(!top->noticeLine()->isVisible());
            return;
        }
        // The server's answer to a reset it cannot pass on.
        m_server->sendJoined(CFakeClientServer::currentList({fireOn(QStringLiteral("D1"))}));
        QTRY_VERIFY(noticeShows(top, ResetAtControllerText));
        QCOMPARE(fireRows(window), 1);
        QCOMPARE(top->eventCount(1), 1);
        QVERIFY(firstAlarm->isVisible());
        QVERIFY(firstAlarm->text().contains(QStringLiteral("D1")));
        QCOMPARE(top->categoryButton(1)->styleSheet(), fireColour);

        // Reset at the controller's own keys, reported by the server.
        m_server->send(controllerReset());
        QTRY_COMPARE(fireRows(window), 0);
        QCOMPARE(top->eventCount(1), 0);
        QVERIFY(!firstAlarm->isVisible());
        QVERIFY(!top->noticeLine()->isVisible());
    }

    // Without an audio output nothing plays and nothing fails: the panel
    // says so for as long as it lasts, whatever the status bar shows.
    void alarmsThatCannotBeHeardAreShownWhileItLasts()
    {
        m_audioOutput = false;
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QTopWidget *top = window.topWidget();
        QVERIFY(logIn(window));
        QVERIFY(noticeShows(top, SilentText));

        top->statusTimerRef().start(20);
        m_server->send(fireOn(QStringLiteral("D1")));
        QTRY_COMPARE(top->eventCount(1), 1);
        QTRY_VERIFY(window.statusBar()->messageLabel()->text().contains(QStringLiteral("通讯")));
        QVERIFY(noticeShows(top, SilentText));

        // The audio service comes back: the notice goes at the next check,
        // and comes again when the output is lost again.
        top->panelSound()->outputCheckTimer().start(20);
        m_audioOutput = true;
        QTRY_VERIFY(!top->noticeLine()->isVisible());
        m_audioOutput = false;
        QTRY_VERIFY(noticeShows(top, SilentText));
    }

    // The server's system log refuses the events: the panel says so until
    // the server tells they are stored again; a login starts from what the
    // server tells after it.
    void eventsTheServerCannotStoreAreShownWhileItLasts()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        logInAndHear(window, QStringLiteral("StoreFailed"), NotStoredText);
        if (QTest::currentTestFailed())
            return;
        QTopWidget *top = window.topWidget();
        // Events still come and are shown; the notice stays.
        m_server->send(fireOn(QStringLiteral("D1")));
        QTRY_COMPARE(top->eventCount(1), 1);
        QVERIFY(noticeShows(top, NotStoredText));
        m_server->send(CFakeClientServer::message(QStringLiteral("StoreOK"), {{"v", ""}}));
        QTRY_VERIFY(!top->noticeLine()->isVisible());

        // Told again after a new login while it lasts, gone once the server
        // says nothing of it after one.
        m_server->send(CFakeClientServer::message(QStringLiteral("StoreFailed"), {{"v", ""}}));
        QTRY_VERIFY(noticeShows(top, NotStoredText));
        m_server->send(CFakeClientServer::message(QStringLiteral("LogOK")));
        QTRY_VERIFY(!top->noticeLine()->isVisible());
    }

    // A mistyped access code is the name typed into the dialog: the run log
    // tells the refusal without it.
    void refusedAccessCodeLeavesNoTraceInTheLog()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QVERIFY(logIn(window));
        // The rights dialog is answered with the mistyped code as name and
        // password, the way the access code is typed.
        const QString mistyped = QStringLiteral("1190457");
        QList<int> asked;
        window.login()->setPrompt([&](int mode, const QString &, const QString &, const QString &, QWidget *) {
            asked.append(mode);
            return LoginAnswer{true, false, mistyped, mistyped, QString()};
        });
        QTopWidget *top = window.topWidget();
        QAction *debugMode = top->menuAction(QStringLiteral("进入调试模式"));
        QVERIFY(debugMode);

        // The system menu opens from its button; down to the entry, Enter.
        QTimer::singleShot(50, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (int step = 0; step < menu->actions().size() && menu->activeAction() != debugMode; ++step)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        s_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(&keepLog);
        QTest::mouseClick(top->menuButton(), Qt::LeftButton);
        static_cast<void>(QTest::qWaitFor([&] { return !sink.texts().isEmpty(); }, 5000));
        qInstallMessageHandler(previous);

        QCOMPARE(asked, QList<int>{4});
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("权限不够")});
        QVERIFY(window.monitorMode());
        QCOMPARE(s_log.filter(QStringLiteral("refused")).size(), 1);
        for (const QString &line : qAsConst(s_log))
            QVERIFY2(!line.contains(mistyped), qPrintable(line));
    }

    // 复位 confirmed with the access code: the run log names the access code
    // as the one who confirmed, never the code itself.
    void resetByAccessCodeKeepsTheCodeOutOfTheLog()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QVERIFY(logIn(window));
        window.runLog()->writeTimer().start(20);
        QTest::mouseClick(window.topWidget()->resetButton(), Qt::LeftButton);
        const QString path = window.runLog()->databasePath();
        QTRY_VERIFY(!storedRowWith(path, QStringLiteral("用户点击复位按钮")).isEmpty());
        const QStringList row = storedRowWith(path, QStringLiteral("用户点击复位按钮"));
        QCOMPARE(row.at(0), QStringLiteral("复位"));
        QCOMPARE(row.at(2), QStringLiteral("访问码"));
        for (const QStringList &stored : storedRunLog(path))
            QVERIFY2(!stored.contains(QStringLiteral("119")), qPrintable(stored.join('|')));
    }

    // While 日志查询 stays open the run log goes on: a fault and its
    // restoration from the server are in the file before the window closes.
    void runLogIsWrittenWhileItsWindowIsOpen()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QVERIFY(logIn(window));
        window.runLog()->writeTimer().start(20);
        const QString path = window.runLog()->databasePath();
        bool storedWhileOpen = false;
        bool sawDialog = false;
        auto done = CommandClicks::whenModal<CRunLogDialog>(&window, [&](CRunLogDialog *dialog) {
            sawDialog = true;
            m_server->send(CRoutedEvent(QStringLiteral("D1")).kind(7));
            m_server->send(CRoutedEvent(QStringLiteral("D1")).kind(7).occurred(0).time("2026-03-04 05:06:09"));
            storedWhileOpen = QTest::qWaitFor(
                [&] { return !storedRowWith(path, QStringLiteral("设备事件:故障恢复")).isEmpty(); }, 5000);
            dialog->reject();
        });
        QVERIFY(chooseFromSystemMenu(window.topWidget(), QStringLiteral("日志查询")));
        QTRY_VERIFY(*done);
        QVERIFY(sawDialog);
        QVERIFY(storedWhileOpen);
        QVERIFY(!storedRowWith(path, QStringLiteral("设备事件:故障 ")).isEmpty());
    }

    // The operator reads the faults; a new fire brings the list to its tab.
    void newFireBringsTheListToTheFireTab()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QVERIFY(logIn(window));
        m_server->send(CRoutedEvent(QStringLiteral("D1")).kind(7));
        QTabWidget *tabs = window.eventWidget->tabWidget();
        const int faultTab = window.eventWidget->tabs().value(7).m_nTabIndex;
        QTRY_VERIFY(tabs->isVisible());
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                          tabs->tabBar()->tabRect(faultTab).center());
        QCOMPARE(tabs->currentIndex(), faultTab);
        m_server->send(fireOn(QStringLiteral("D1")));
        QTRY_COMPARE(fireRows(window), 1);
        QCOMPARE(tabs->currentIndex(), window.eventWidget->tabs().value(1).m_nTabIndex);
        QVERIFY(tabs->isVisible());
    }

    // A fire of a device the layout lacks: the list, the first-alarm line and
    // the run log name its controller, loop and address.
    void alarmOfAnUnknownDeviceTellsWhereItIs()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QVERIFY(logIn(window));
        window.runLog()->writeTimer().start(20);
        m_server->send(CRoutedEvent(QStringLiteral("0000000000")).source(3).controller(3).at(1, 9));
        QTRY_COMPARE(fireRows(window), 1);
        const QString where = QStringLiteral("控制器3 回路1 地址9");
        const QAbstractItemModel *list = window.eventWidget->tableView(1)->model();
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->index(0, column).data().toString();
        QVERIFY2(cells.join('|').contains(where), qPrintable(cells.join('|')));
        QClickedLabel *firstAlarm = window.topWidget()->firstAlarmLine();
        QTRY_VERIFY(firstAlarm->isVisible());
        QVERIFY2(firstAlarm->text().contains(where), qPrintable(firstAlarm->text()));
        const QString path = window.runLog()->databasePath();
        const QString logged = QStringLiteral("设备事件:火警 编码:0000000000");
        QTRY_VERIFY(!storedRowWith(path, logged).isEmpty());
        const QStringList row = storedRowWith(path, logged);
        QVERIFY2(row.at(1).contains(where), qPrintable(row.at(1)));
    }

    // The server reads no event catalogue: the panel shows it while it
    // lasts, and the server's events of an unknown kind are listed naming
    // their controller, loop and address.
    void serverWithoutCatalogueIsShownWhileItLasts()
    {
        QByteArray catalogue = catalogueWithLinks();
        catalogue.replace("<SysEvent EventData=\"11\"",
                          "<DevEvent EventData=\"8\" name=\"屏蔽\"><Event name=\"屏蔽\" EventData=\"8\" "
                          "EventProperty=\"1\"/></DevEvent><SysEvent EventData=\"11\"");
        m_fixture.load(catalogue, settingsWithControlRight(true), CClientFixture::names());
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        logInAndHear(window, QStringLiteral("CatalogueFailed"), UnreadCatalogueText);
        if (QTest::currentTestFailed())
            return;
        QTopWidget *top = window.topWidget();
        m_server->send(unknownKindOn(3, 1, 9));
        QVERIFY(window.eventWidget->tableView(8));
        QTRY_COMPARE(window.eventWidget->tableView(8)->model()->rowCount(), 1);
        const QStringList cells = rowTexts(window.eventWidget->tableView(8)->model(), 0);
        QVERIFY2(cells.join('|').contains(QStringLiteral("未知类型事件")), qPrintable(cells.join('|')));
        QVERIFY2(cells.join('|').contains(QStringLiteral("控制器3 回路1 地址9")), qPrintable(cells.join('|')));
        QVERIFY(noticeShows(top, UnreadCatalogueText));
        // A login to a server that reads its catalogue ends it.
        m_server->send(CFakeClientServer::message(QStringLiteral("LogOK")));
        QTRY_VERIFY(!top->noticeLine()->isVisible());
    }

    // The client's own catalogue is missing or refused: a standing notice,
    // and every device event is listed as one of an unknown kind instead of
    // being dropped.
    void ownCatalogueMissingListsEveryEventAsUnknownKind_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::newRow("missing") << QByteArray();
        QByteArray tooLarge = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EventConfig><!--";
        tooLarge += QByteArray(1024 * 1024, 'x') + "--></EventConfig>";
        QTest::newRow("over its cap") << tooLarge;
    }

    void ownCatalogueMissingListsEveryEventAsUnknownKind()
    {
        QFETCH(QByteArray, catalogue);
        const QString path = m_fixture.path() + QStringLiteral("/EventConfig.xml");
        QFile::remove(path);
        if (!catalogue.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(catalogue);
        }
        CSysConfig::instance().load(m_fixture.path());
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWindow(window));
        QTopWidget *top = window.topWidget();
        QVERIFY(noticeShows(top, QStringLiteral("本机事件目录无法读取")));
        QVERIFY(logIn(window));
        m_server->send(fireOn(QStringLiteral("D1")));
        QTableView *unknown = window.eventWidget->tableView(8);
        QVERIFY(unknown);
        QTRY_COMPARE(unknown->model()->rowCount(), 1);
        const QStringList cells = rowTexts(unknown->model(), 0);
        QVERIFY2(cells.join('|').contains(QStringLiteral("未知类型事件")), qPrintable(cells.join('|')));
        QVERIFY2(cells.contains(QStringLiteral("D1")), qPrintable(cells.join('|')));
        QVERIFY(noticeShows(top, QStringLiteral("本机事件目录无法读取")));
    }
};

QTEST_MAIN(tst_OperatorScreen)
#include "tst_operatorscreen.moc"
