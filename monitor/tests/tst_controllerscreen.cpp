// What the operator sees on the real main window when the site has more
// than one controller behind the server, or devices that report one code: a
// device is its controller, loop and address; a controller's reset ends
// that controller's alarms only; the first-alarm line names the oldest fire
// still shown, whatever ended the one it named.  The server is a fake peer
// on loopback that sends what the real server's routing sends: source 0,
// the controller's number in "d".

#include "CAlarmSound.h"
#include "CClientFixture.h"
#include "CDevice.h"
#include "CProject.h"
#include "CFakeClientServer.h"
#include "CRecordingMessageSink.h"
#include "CRoutedEvent.h"
#include "CTestLayout.h"
#include "ClientWindowSession.h"
#include "CSilentSound.h"
#include "MainWindow.h"
#include "QClickedLabel.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {
constexpr int FireCategory = 1;
constexpr int FaultCategory = 7;
// The code every device without a zone reports.
const QString Unzoned = QStringLiteral("0000000000");

// A published layout of one zone, whose one placed detector is none of the
// devices the cases raise: theirs are listed as undefined, by controller,
// loop and address.
QByteArray siteLayout()
{
    return CTestLayout(QStringLiteral("网络站点"), 640, 480)
        .zone(QStringLiteral("二层"))
        .device(CTestLayout::Device(QStringLiteral("0000020105"), 1, 1).controller(2).at(40, 40).controllerType(240))
        .xml();
}

// A device event of controller `controller` as the server routes it.
QJsonObject deviceEvent(int category, int occurred, int controller, int address, const QString &code = Unzoned)
{
    return CRoutedEvent(code).source(0).controller(controller).kind(category).occurred(occurred).at(1, address);
}

QJsonObject fire(int controller, int address, const QString &code = Unzoned)
{
    return deviceEvent(FireCategory, 1, controller, address, code);
}

// A controller's reset as the server tells it: the controller that
// reported it, 0 when the message named none.
QJsonObject controllerReset(int controller)
{
    return CFakeClientServer::newEvent({{"c", 0}, {"d", controller}, {"g", 11}, {"h", 1}, {"o", "2026-03-04 05:07:00"}});
}

// Where the list names an undefined device.
QString where(int controller, int address)
{
    return QStringLiteral("控制器%1 回路1 地址%2").arg(controller).arg(address);
}
} // namespace

class tst_ControllerScreen : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CFakeClientServer> m_server;
    std::unique_ptr<MainWindow> m_window;

    // The rows of one category's list, each as its cells joined.
    QStringList rows(int category) const
    {
        return CClientFixture::shownRows(*m_window->eventWidget->tableView(category)->model());
    }

    bool rowsName(int category, const QStringList &places) const
    {
        const QStringList shown = rows(category);
        if (shown.size() != places.size())
            return false;
        for (const QString &place : places) {
            if (shown.filter(place).size() != 1)
                return false;
        }
        return true;
    }

    QClickedLabel *firstAlarm() const { return m_window->topWidget()->firstAlarmLine(); }

private slots:
    void initTestCase()
    {
        MainWindow::setExitFunction([](int) {});
        ClientWindowSession::answerWithAccessCode();
        CSilentSound::install([] { return true; });
    }

    void init()
    {
        m_fixture.loadDefaults();
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        QVERIFY(ClientWindowSession::openAfresh(m_fixture.path(), m_server, m_window));
    }

    void cleanup()
    {
        m_window.reset();
        m_server.reset();
        loginState = 0;
    }

    // Two detectors without a zone report one code: both fires are listed,
    // and one fault's end leaves the other's.
    void devicesOfOneCodeAreListedApart()
    {
        CRecordingMessageSink sink;
        m_server->sendJoined({fire(1, 3), fire(1, 4)});
        QTRY_VERIFY2(rowsName(FireCategory, {where(1, 3), where(1, 4)}), qPrintable(rows(FireCategory).join('\n')));
        m_server->sendJoined({deviceEvent(FaultCategory, 1, 1, 3), deviceEvent(FaultCategory, 1, 1, 4)});
        QTRY_VERIFY2(rowsName(FaultCategory, {where(1, 3), where(1, 4)}), qPrintable(rows(FaultCategory).join('\n')));
        m_server->send(deviceEvent(FaultCategory, 0, 1, 3));
        QTRY_VERIFY2(rowsName(FaultCategory, {where(1, 4)}), qPrintable(rows(FaultCategory).join('\n')));
        QCOMPARE(m_window->topWidget()->eventCount(FaultCategory), 1);
    }

    // Two controllers of one network name a device with one code and one
    // address: each is its own.
    void controllersOfOneNetworkAreListedApart()
    {
        CRecordingMessageSink sink;
        m_server->sendJoined({deviceEvent(FaultCategory, 1, 2, 5), deviceEvent(FaultCategory, 1, 1, 5)});
        QTRY_VERIFY2(rowsName(FaultCategory, {where(1, 5), where(2, 5)}), qPrintable(rows(FaultCategory).join('\n')));
        m_server->send(deviceEvent(FaultCategory, 0, 1, 5));
        QTRY_VERIFY2(rowsName(FaultCategory, {where(2, 5)}), qPrintable(rows(FaultCategory).join('\n')));
        m_server->sendJoined({fire(1, 6), fire(2, 6)});
        QTRY_VERIFY2(rowsName(FireCategory, {where(1, 6), where(2, 6)}), qPrintable(rows(FireCategory).join('\n')));
    }

    // Controller 1 resets: controller 2's fire and fault stay listed and
    // counted, and the first-alarm line, which named controller 1's fire,
    // names controller 2's.  A reset that names no controller ends them all.
    void resetEndsItsOwnControllersAlarms()
    {
        CRecordingMessageSink sink;
        QTopWidget *top = m_window->topWidget();
        m_server->sendJoined({fire(1, 3), fire(2, 7), deviceEvent(FaultCategory, 1, 1, 4),
                              deviceEvent(FaultCategory, 1, 2, 8)});
        QTRY_COMPARE(rows(FaultCategory).size(), 2);
        QTRY_VERIFY(firstAlarm()->isVisible());
        QVERIFY2(firstAlarm()->text().contains(where(1, 3)), qPrintable(firstAlarm()->text()));

        m_server->send(controllerReset(1));
        QTRY_VERIFY2(rowsName(FireCategory, {where(2, 7)}), qPrintable(rows(FireCategory).join('\n')));
        QVERIFY2(rowsName(FaultCategory, {where(2, 8)}), qPrintable(rows(FaultCategory).join('\n')));
        QCOMPARE(top->eventCount(FireCategory), 1);
        QCOMPARE(top->eventCount(FaultCategory), 1);
        QVERIFY(firstAlarm()->isVisible());
        QVERIFY2(firstAlarm()->text().contains(where(2, 7)), qPrintable(firstAlarm()->text()));

        m_server->send(controllerReset(0));
        QTRY_COMPARE(rows(FireCategory).size(), 0);
        QCOMPARE(rows(FaultCategory).size(), 0);
        QVERIFY(!firstAlarm()->isVisible());
        // The next fire is the first again.
        m_server->send(fire(2, 9));
        QTRY_VERIFY(firstAlarm()->isVisible());
        QVERIFY2(firstAlarm()->text().contains(where(2, 9)), qPrintable(firstAlarm()->text()));
    }

    // 复位 pressed: the server passes it to every controller, and each
    // reports its own reset; together they end what each one had.
    void resetButtonEndsWhatEachControllerReports()
    {
        CRecordingMessageSink sink;
        QTopWidget *top = m_window->topWidget();
        m_server->sendJoined({fire(1, 3), fire(2, 7)});
        QTRY_COMPARE(rows(FireCategory).size(), 2);
        QTest::mouseClick(top->resetButton(), Qt::LeftButton);
        QTRY_VERIFY(m_server->commands().contains(QStringLiteral("SetControl")));
        QCOMPARE(rows(FireCategory).size(), 2);
        m_server->send(controllerReset(2));
        QTRY_VERIFY2(rowsName(FireCategory, {where(1, 3)}), qPrintable(rows(FireCategory).join('\n')));
        QVERIFY2(firstAlarm()->text().contains(where(1, 3)), qPrintable(firstAlarm()->text()));
        m_server->send(controllerReset(1));
        QTRY_COMPARE(rows(FireCategory).size(), 0);
        QVERIFY(!firstAlarm()->isVisible());
    }

    // Two devices report the code of the one placed symbol (a code given
    // twice, or the unzoned code of a site that placed it): the symbol shows
    // the fire while either device is in fire, whatever ended the other one's.
    void symbolOfASharedCodeShowsUntilItsLastDeviceEnds_data()
    {
        QTest::addColumn<QJsonObject>("second");
        QTest::addColumn<QJsonObject>("endOfFirst");
        QTest::addColumn<QJsonObject>("endOfSecond");
        const QString code = QStringLiteral("0000020105");
        QTest::newRow("two addresses, one ends")
            << fire(2, 6, code) << deviceEvent(FireCategory, 0, 2, 5, code) << deviceEvent(FireCategory, 0, 2, 6, code);
        QTest::newRow("two controllers, one resets")
            << fire(1, 5, code) << controllerReset(2) << controllerReset(1);
    }

    void symbolOfASharedCodeShowsUntilItsLastDeviceEnds()
    {
        QFETCH(QJsonObject, second);
        QFETCH(QJsonObject, endOfFirst);
        QFETCH(QJsonObject, endOfSecond);
        CRecordingMessageSink sink;
        const CDevice *symbol = m_window->project()->onFindDevice(QStringLiteral("0000020105"));
        QVERIFY(symbol);
        m_server->sendJoined({fire(2, 5, QStringLiteral("0000020105")), second});
        QTRY_COMPARE(rows(FireCategory).size(), 2);
        QTRY_COMPARE(symbol->state(), FireCategory);
        m_server->send(endOfFirst);
        QTRY_COMPARE(rows(FireCategory).size(), 1);
        QCOMPARE(symbol->state(), FireCategory);
        m_server->send(endOfSecond);
        QTRY_COMPARE(rows(FireCategory).size(), 0);
        QTRY_COMPARE(symbol->state(), int(CDevice::NormalState));
    }

    // A KorSeries code has twelve digits: the list shows it whole.
    void twelveDigitCodeIsShownWhole()
    {
        CRecordingMessageSink sink;
        const QString code = QStringLiteral("000002003023");
        m_server->send(fire(1, 3, code));
        QTRY_COMPARE(rows(FireCategory).size(), 1);
        QTableView *view = m_window->eventWidget->tableView(FireCategory);
        const QModelIndex cell = view->model()->index(0, 2);
        QCOMPARE(cell.data().toString(), code);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        const int needed = view->itemDelegate()->sizeHint(option, cell).width();
        QVERIFY2(view->columnWidth(2) >= needed, qPrintable(QStringLiteral("%1 < %2").arg(view->columnWidth(2)).arg(needed)));
    }

    // The reset fell into a link gap: after the re-login the server's list
    // no longer holds the old fire but a new one; the list drops the old
    // fire and the first-alarm line names the new one.
    void firstAlarmLineFollowsTheListAfterARelogin()
    {
        CRecordingMessageSink sink;
        m_server->send(fire(1, 3, QStringLiteral("0000010305")));
        QTRY_VERIFY(firstAlarm()->isVisible());
        QVERIFY2(firstAlarm()->text().contains(where(1, 3)), qPrintable(firstAlarm()->text()));
        m_server->sendJoined(CFakeClientServer::currentList({fire(1, 6, QStringLiteral("0000010605"))}));
        QTRY_VERIFY2(rowsName(FireCategory, {where(1, 6)}), qPrintable(rows(FireCategory).join('\n')));
        QTRY_VERIFY2(firstAlarm()->text().contains(where(1, 6)), qPrintable(firstAlarm()->text()));
        QVERIFY(firstAlarm()->isVisible());
        // A list without any fire leaves the line naming none.
        m_server->sendJoined(CFakeClientServer::currentList({}));
        QTRY_COMPARE(rows(FireCategory).size(), 0);
        QVERIFY(!firstAlarm()->isVisible());
    }
};

QTEST_MAIN(tst_ControllerScreen)
#include "tst_controllerscreen.moc"
