// What the run log files, as a duty operator finds it in 日志查询: every
// kind the client files has the choice that finds it; an event the server
// tells again at every login is filed once, also across restarts of the
// client; what ended while the client was not told is filed as ended.  The
// client runs in its real window against a fake server.

#include "CClientFixture.h"
#include "CFakeClientServer.h"
#include "CRoutedEvent.h"
#include "CRecordingMessageSink.h"
#include "CRunLogDialog.h"
#include "CSilentSound.h"
#include "ClientWindowSession.h"
#include "EventRecord.h"
#include "MainWindow.h"
#include "QDialogRepair.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "StoredRunLog.h"
#include "SystemMenuClicks.h"
#include "WidgetTexts.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {
const QString Today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

QJsonObject fire(const QString &device, int occurred = 1)
{
    return CRoutedEvent(device).occurred(occurred).time(Today + " 04:05:06");
}

QJsonObject controllerEvent(int code)
{
    return CFakeClientServer::newEvent({{"c", 1}, {"d", 1}, {"e", 250}, {"g", code}, {"h", 1},
                                        {"o", Today + " 05:07:00"}});
}

QJsonObject listMarker(bool opens)
{
    return CFakeClientServer::newEvent({{"c", 1}, {"g", -1}, {"h", opens ? 1 : 0}});
}

int rowsWith(const QString &path, const QString &content)
{
    int count = 0;
    for (const QStringList &row : storedRunLog(path))
        count += row.at(1).contains(content) ? 1 : 0;
    return count;
}
} // namespace

class tst_RunLogFiling : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CFakeClientServer> m_server;

    QString logPath() const { return m_fixture.path() + QStringLiteral("/EventRec.db"); }

    // The client started and logged in; the server then tells its list of
    // current events.
    std::unique_ptr<MainWindow> startClient(const QStringList &currentFires)
    {
        if (!m_server->waitForClientGone())
            return nullptr;
        m_server->clear();
        auto window = std::make_unique<MainWindow>(nullptr, m_fixture.path());
        if (!ClientWindowSession::start(*window, *m_server) || !ClientWindowSession::logIn(*window, *m_server))
            return nullptr;
        window->runLog()->writeTimer().start(20);
        tellCurrentList(currentFires);
        return window;
    }

    void tellCurrentList(const QStringList &fires)
    {
        m_server->send(listMarker(true));
        for (const QString &device : fires)
            m_server->send(fire(device));
        m_server->send(listMarker(false));
    }

    // 退出系统 from the system menu, confirmed.
    static bool leave(MainWindow &window, CRecordingMessageSink &sink)
    {
        sink.queueAnswer(0);
        return chooseFromSystemMenu(window.topWidget(), QStringLiteral("退出系统"));
    }

private slots:
    void initTestCase()
    {
        MainWindow::setExitFunction([](int) {});
        ClientWindowSession::answerWithAccessCode();
        CSilentSound::install();
        QVERIFY(m_fixture.loadShippedSite());
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen());
    }

    void cleanupTestCase()
    {
        m_server.reset();
    }

    // Three fires told at the first start, told again at the second: the
    // run log holds each once.
    void currentEventsAreFiledOnceAcrossRestarts()
    {
        CRecordingMessageSink sink;
        const QStringList fires{"A1", "A2", "A3"};
        for (int start = 0; start < 2; ++start) {
            std::unique_ptr<MainWindow> window = startClient(fires);
            QVERIFY(window);
            QTRY_COMPARE(window->eventWidget->tableView(1)->model()->rowCount(), 3);
            QVERIFY(leave(*window, sink));
            QTRY_VERIFY(window->runLog()->pendingRecords().isEmpty());
            window.reset();
            QVERIFY(m_server->waitForClientGone());
        }
        for (const QString &device : fires)
            QCOMPARE(rowsWith(logPath(), QStringLiteral("设备事件:火警 编码:%1 ").arg(device)), 1);
        QCOMPARE(rowsWith(logPath(), QStringLiteral("系统退出")), 2);
    }

    // A reset in a link gap: the list after the next login no longer holds
    // two of the fires; they are filed as ended, the one still burning is
    // not filed again.
    void eventsEndedUnseenAreFiledAsEnded()
    {
        CRecordingMessageSink sink;
        std::unique_ptr<MainWindow> window = startClient({"B1", "B2", "B3"});
        QVERIFY(window);
        QTRY_COMPARE(window->eventWidget->tableView(1)->model()->rowCount(), 3);
        tellCurrentList({"B2"});
        QTRY_COMPARE(window->eventWidget->tableView(1)->model()->rowCount(), 1);
        QTRY_VERIFY(window->runLog()->pendingRecords().isEmpty());
        QCOMPARE(rowsWith(logPath(), QStringLiteral("设备事件:火警恢复 编码:B1 ")), 1);
        QCOMPARE(rowsWith(logPath(), QStringLiteral("设备事件:火警恢复 编码:B3 ")), 1);
        QCOMPARE(rowsWith(logPath(), QStringLiteral("设备事件:火警恢复 编码:B2 ")), 0);
        QCOMPARE(rowsWith(logPath(), QStringLiteral("设备事件:火警 编码:B2 ")), 1);
    }

    // The operator's buttons, the system menu's time and maintenance
    // entries, the controller's reports and the client's own rows: each
    // kind stored is offered in 日志查询 and its choice finds all its rows;
    // 复位 and 消音 also find the controllers' own resets and silences.
    void everyFiledKindIsFoundByItsChoice()
    {
        CRecordingMessageSink sink;
        std::unique_ptr<MainWindow> window = startClient({"C1"});
        QVERIFY(window);
        QTopWidget *top = window->topWidget();
        QTRY_COMPARE(window->eventWidget->tableView(1)->model()->rowCount(), 1);
        QTest::mouseClick(top->silenceButton(), Qt::LeftButton);
        QTest::mouseClick(top->resetButton(), Qt::LeftButton);
        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("控制器对时")));
        auto noted = CommandClicks::whenModal<QDialogRepair>(window.get(), [](QDialogRepair *dialog) {
            QTest::keyClicks(dialog->findChild<QTextEdit *>()->viewport(), QStringLiteral("battery"));
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("添加"))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("维保记录")));
        QTRY_VERIFY(*noted);
        for (int code : {11, 16, 19})
            m_server->send(controllerEvent(code));
        QTRY_VERIFY(rowsWith(logPath(), QStringLiteral("控制器对时")) == 1
                    && window->runLog()->pendingRecords().isEmpty());

        QMap<QString, int> kinds;
        // The choices 复位 and 消音 find the controller's own reset and
        // silence too.
        QMap<QString, int> expected;
        for (const QStringList &row : storedRunLog(logPath())) {
            ++kinds[row.at(0)];
            ++expected[row.at(0)];
            if (row.at(1) == QStringLiteral("控制器复位"))
                ++expected[QStringLiteral("复位")];
            if (row.at(1) == QStringLiteral("控制器消音"))
                ++expected[QStringLiteral("消音")];
        }
        for (const char *kind : {"系统事件", "火警", "复位", "消音", "对时", "维保记录", "控制器事件"})
            QVERIFY2(kinds.contains(QString::fromUtf8(kind)), kind);

        QMap<QString, int> found;
        QStringList offered;
        auto done = CommandClicks::whenModal<CRunLogDialog>(window.get(), [&](CRunLogDialog *dialog) {
            offered = itemTexts(dialog->actionBox());
            QPushButton *find = nullptr;
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("查找"))
                    find = button;
            for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind) {
                const int index = dialog->actionBox()->findText(kind.key());
                if (index <= 0 || !find)
                    continue;
                dialog->actionBox()->setCurrentIndex(index);
                QTest::mouseClick(find, Qt::LeftButton);
                found[kind.key()] = dialog->tableView()->model()->rowCount();
            }
            dialog->reject();
        });
        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("日志查询")));
        QTRY_VERIFY(*done);
        QVERIFY(expected.value(QStringLiteral("复位")) > kinds.value(QStringLiteral("复位")));
        QVERIFY(expected.value(QStringLiteral("消音")) > kinds.value(QStringLiteral("消音")));
        for (auto kind = expected.cbegin(); kind != expected.cend(); ++kind)
            QVERIFY2(found.value(kind.key()) == kind.value(),
                     qPrintable(QStringLiteral("\"%1\": %2 rows stored, %3 found; offered: %4")
                                    .arg(kind.key())
                                    .arg(kind.value())
                                    .arg(found.value(kind.key()))
                                    .arg(offered.join(QLatin1Char(' ')))));
    }
};

QTEST_MAIN(tst_RunLogFiling)
#include "tst_runlogfiling.moc"
