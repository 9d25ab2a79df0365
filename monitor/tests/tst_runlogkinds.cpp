// The run log as a remote centre finds it: each row the client files (the
// server's device and controller events, the operator's buttons, the device
// menu of a zone picture and the remote-control dialog) is answered by the
// remote query's kinds that ask for it, and by no other.  The client runs
// in its real window against a fake server; the query is the server's own.

#include "../../server/links/CRemoteQuery.h"

#include "CClientFixture.h"
#include "CRecordingMessageSink.h"
#include "CRoutedEvent.h"
#include "CSilentSound.h"
#include "CSysConfig.h"
#include "ClientWindowSession.h"
#include "EventRecord.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "QZoneGraphicsScene.h"
#include "QZoneGraphicsView.h"
#include "SystemMenuClicks.h"
#include "qdlgSetPanel.h"

#include <QComboBox>
#include <QFile>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QtTest>
#include <memory>

namespace {
const QString Today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

// Every device event carries the same time, so rows can be told apart only by device, category,
// code and occurred. With occurred 0 the row is filed as the end of the event: the table below
// expects 火警恢复 beside 火警.
QJsonObject deviceEvent(int category, int code, int occurred, const QString &device)
{
    return CRoutedEvent(device).kind(category, code).occurred(occurred).time(Today + " 05:06:07");
}

// Written field by field: the code goes in g and occurred in h, and there is no device in it.
QJsonObject controllerEvent(int code, int occurred)
{
    return CFakeClientServer::newEvent({{"c", 1}, {"d", 1}, {"e", 250}, {"g", code}, {"h", occurred},
                                        {"o", Today + " 05:07:00"}});
}

// A line of the answer as action and what tells the row apart: a device
// event's own text, else the whole content.
QString tagOf(const QString &line)
{
    // QStringList::value() gives an empty string past the end, so a line with too few fields
    // yields a poor tag and a failed comparison instead of a crash.
    const QStringList fields = line.split(QStringLiteral("||"));
    const QString action = fields.value(1);
    const QString content = fields.value(2);
    const QString mark = QStringLiteral("设备事件:");
    const int at = content.indexOf(mark);
    // Rows without the mark keep their whole content, as in 复位|用户点击复位按钮.
    if (at < 0)
        return action + QLatin1Char('|') + content;
    // The event's text runs from behind the mark to the next space, so an action 故障 whose content
    // holds "设备事件:探测器污染 " gives 故障|探测器污染.
    const int from = at + mark.size();
    return action + QLatin1Char('|') + content.mid(from, content.indexOf(QLatin1Char(' '), from) - from);
}
} // namespace

// All rows come from initTestCase; the test slots only read them back through answer() and so do
// not depend on each other's order.
class tst_RunLogKinds : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CFakeClientServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_tags;

    // Builds a request of the form kind||first day||last day with today as both days, and runs the
    // server's query on the fixture's directory, where the client under test writes its log. The
    // tags are sorted, so the order of rows does not matter, but duplicates stay: a row answered
    // twice fails the comparison.
    QStringList answer(int kind) const
    {
        const QStringList lines = CRemoteQuery::collectAnswer(
            CRemoteQuery::parseRequest(QByteArray::number(kind) + "||" + Today.toLatin1() + "||" + Today.toLatin1()),
            m_fixture.path(), QDateTime::currentDateTime(), nullptr);
        QStringList tags;
        for (const QString &line : lines)
            tags << tagOf(line);
        tags.sort();
        return tags;
    }

    // The operator's four commands on the module, from its menu.
    void commandTheModule()
    {
        QZoneGraphicsView *view = m_window->zoneView();
        view->onZoneView(1);
        QZoneGraphicsScene *scene = view->findScene(1);
        QVERIFY(scene);
        QGraphicsItem *item = scene->findDeviceItem(QStringLiteral("D2"));
        QVERIFY(item);
        // The menu is opened on the viewport, so the item's centre in the scene has to be turned
        // into viewport coordinates first.
        const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
        // Each command leaves a row for D2 under its own action: 启动 and 停动 are expected in kind 7,
        // 隔离 as 屏蔽 in kind 17 and 释放 as 取消屏蔽 in kind 18.
        for (const char *command : {"启动", "停动", "隔离", "释放"})
            QVERIFY2(CommandClicks::chooseFromContextMenu(view->viewport(), at, QString::fromUtf8(command)), command);
    }

    // 释放 of a run of devices through the remote-control dialog.
    void releaseThroughTheDialog()
    {
        // The handler is prepared before the menu opens the dialog, because it has to work while
        // the dialog is open. It may still be running when the menu call returns, hence the wait
        // for done at the end.
        auto done = CommandClicks::whenModal<qdlgSetPanel>(m_window.get(), [](qdlgSetPanel *panel) {
            panel->commandBox()->setCurrentIndex(3);
            QTest::keyClicks(panel->findChild<QLineEdit *>(QStringLiteral("leDevZoneID")), QStringLiteral("12"));
            QTest::keyClicks(panel->findChild<QLineEdit *>(QStringLiteral("leDevStart")), QStringLiteral("03"));
            QTest::keyClicks(panel->findChild<QLineEdit *>(QStringLiteral("leDevEnd")), QStringLiteral("10"));
            QTest::mouseClick(panel->findChild<QWidget *>(QStringLiteral("pbOK")), Qt::LeftButton);
        });
        QVERIFY(chooseFromSystemMenu(m_window->topWidget(), QStringLiteral("设置控制器")));
        QTRY_VERIFY(*done);
    }

private slots:
    // The day's rows are made once; each kind is then asked.
    void initTestCase()
    {
        // An exit asked for by the window does nothing here, so the test process goes on.
        MainWindow::setExitFunction([](int) {});
        ClientWindowSession::answerWithAccessCode();
        CSilentSound::install();
        QVERIFY(m_fixture.loadShippedSite());
        // The device commands and the remote-control dialog are the English
        // interface's.
        CSysConfig::instance().m_bEnglishUi = true;
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen());
        CRecordingMessageSink sink;
        m_window.reset(new MainWindow(nullptr, m_fixture.path()));
        QVERIFY(ClientWindowSession::start(*m_window, *m_server));
        QVERIFY(ClientWindowSession::logIn(*m_window, *m_server));
        // Records wait in memory until this timer writes them; the short period keeps the wait at
        // the end of this slot short.
        m_window->runLog()->writeTimer().start(20);

        // Eleven events begin and four end. The ends are expected as three rows in kind 19 and
        // one, 屏蔽解除, in kind 18. Category 7 comes with four codes, which give the four different
        // fault rows of kinds 6 and 11.
        const struct { int category, code, occurred; const char *device; } events[] = {
            {1, 1, 1, "A1"}, {1, 1, 0, "A1"}, {2, 2, 1, "A2"}, {3, 3, 1, "A3"}, {4, 4, 1, "A4"}, {4, 4, 0, "A4"},
            {5, 5, 1, "A5"}, {6, 6, 1, "A6"}, {7, 7, 1, "A7"}, {7, 7, 0, "A7"}, {7, 7110, 1, "A8"},
            {7, 7105, 1, "A9"}, {7, 7108, 1, "B1"}, {8, 8, 1, "B2"}, {8, 8, 0, "B2"}};
        for (const auto &event : events)
            m_server->send(deviceEvent(event.category, event.code, event.occurred, QLatin1String(event.device)));
        for (const auto &event : {std::make_pair(13, 1), std::make_pair(16, 1), std::make_pair(19, 1)})
            m_server->send(controllerEvent(event.first, event.second));
        commandTheModule();
        releaseThroughTheDialog();
        QTest::mouseClick(m_window->topWidget()->resetButton(), Qt::LeftButton);
        m_server->send(controllerEvent(11, 1));
        // The controller's reset was sent last, so two rows in kind 1, the click and that event,
        // show that the earlier events have been taken in too. The empty pending list then shows
        // that nothing is left to write, and the tests can read a finished log.
        QTRY_VERIFY(answer(1).size() == 2 && m_window->runLog()->pendingRecords().isEmpty());
    }

    void cleanupTestCase()
    {
        // The window goes first, while the server it is connected to still exists.
        m_window.reset();
        m_server.reset();
        CSysConfig::instance().m_bEnglishUi = false;
    }

    void eachKindAnswersTheRowsItAsksFor_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("tags");
        const QStringList faults{"故障|故障", "故障|设备内部故障", "故障|探测器污染", "故障|模块电源故障"};
        const QStringList power{"故障|模块电源故障"};
        QTest::newRow("1 reset") << 1 << QStringList{"控制器事件|控制器复位", "复位|用户点击复位按钮"};
        QTest::newRow("2 silence") << 2 << QStringList{"控制器事件|控制器消音"};
        QTest::newRow("3 time") << 3 << QStringList{"控制器事件|控制器对时"};
        QTest::newRow("5 fire") << 5 << QStringList{"火警|火警"};
        QTest::newRow("6 faults") << 6 << faults;
        QTest::newRow("7 actions") << 7 << QStringList{"停动|编码:D2", "反馈|反馈", "启动|启动", "启动|编码:D2", "请求|请求"};
        QTest::newRow("8 feedback") << 8 << QStringList{"反馈|反馈"};
        QTest::newRow("9 supervision") << 9 << QStringList{"监管|监管"};
        // Kind 10 is kind 5 with 预警 added.
        QTest::newRow("10 alarms") << 10 << QStringList{"火警|火警", "预警|预警"};
        QTest::newRow("11 faults") << 11 << faults;
        QTest::newRow("12 damaged devices") << 12 << QStringList{"故障|设备内部故障"};
        QTest::newRow("13 power failures") << 13 << QStringList{"控制器事件|主电故障"};
        QTest::newRow("14 sensors") << 14 << QStringList{"故障|探测器污染"};
        QTest::newRow("15 devices without power") << 15 << power;
        QTest::newRow("16 devices cut off") << 16 << power;
        QTest::newRow("17 disables") << 17 << QStringList{"屏蔽|屏蔽", "屏蔽|编码:D2"};
        // The dialog accounts for two of these rows: its own record names the whole run, while the
        // row with 编码 names only the first code, 00001203. The other two are the menu's 释放 on D2
        // and the ended disable event.
        QTest::newRow("18 ends of disables")
            << 18
            << QStringList{"取消屏蔽|用户进行远程控制 设备:00001203 - 00001210 设备类型:5", "取消屏蔽|编码:00001203",
                           "取消屏蔽|编码:D2", "屏蔽|屏蔽解除"};
        QTest::newRow("19 restorations") << 19 << QStringList{"启动|停止", "故障|故障恢复", "火警|火警恢复"};
        QTest::newRow("20 starts") << 20 << QStringList{"启动|启动", "启动|编码:D2"};
    }

    void eachKindAnswersTheRowsItAsksFor()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, tags);
        // answer() sorts its tags, so the expected ones are sorted the same way and may stand in
        // the table in any order.
        tags.sort();
        QCOMPARE(answer(kind), tags);
    }

    // Kind 0 holds every row; every row of an operator's command or an event
    // is in some other kind too.
    void everyRowIsFoundByAKind()
    {
        const QStringList all = answer(0);
        QSet<QString> found;
        for (int kind = 1; kind <= 21; ++kind)
            for (const QString &tag : answer(kind))
                found.insert(tag);
        for (const QString &tag : all) {
            // Rows with this action have to be in kind 0 only.
            if (tag.startsWith(QStringLiteral("系统事件|")))
                continue;
            QVERIFY2(found.contains(tag), qPrintable(tag));
        }
        // The loop above would also pass on an empty answer, so one known row is asked for by
        // name.
        QVERIFY(all.contains(QStringLiteral("预警|预警")));
    }
};

QTEST_MAIN(tst_RunLogKinds)
#include "tst_runlogkinds.moc"
