// What the operator sees and the run log files on the real main window,
// against a fake server on loopback that answers as the server does: a
// command the server refuses as late, or never answers, is told in red on
// the status bar and filed as not carried out; a controller link the
// server has not heard since its start is shown as unknown and filed as
// nothing; the notice that the controllers were not reset goes once the
// server's record shows their resets; the status bar tells a whole message,
// and the number of events the server's record added also after the
// station was stopped.

#include "CClientFixture.h"
#include "CFakeClientServer.h"
#include "CProject.h"
#include "CRecordingMessageSink.h"
#include "CRoutedEvent.h"
#include "CStationWindowFixture.h"
#include "COperatorCommands.h"
#include "EventRecord.h"
#include "CNoticeLine.h"
#include "MainWindow.h"
#include "QTopWidget.h"
#include "StatusBar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {
constexpr int LinkButton = 17;
constexpr int ResetCode = 11;
const QString CodeA = QStringLiteral("0000010101");
const QString CodeB = QStringLiteral("0000010201");
const QString Day = QStringLiteral("2026-05-06 ");
const QString ResetPressed = QStringLiteral("用户点击复位按钮");
const QString NotReset = QStringLiteral("控制器未复位，请在控制器上复位");

QJsonObject deviceEvent(const QString &code, int category, const QString &time)
{
    return CRoutedEvent(code).source(0).controllerType(240).at(1, code.mid(6, 2).toInt()).kind(category).occurred(1).time(
        Day + time);
}

QJsonObject controllerEvent(int controller, int code, int occurred, const QString &time)
{
    return CFakeClientServer::newEvent(
        {{"c", 0}, {"d", controller}, {"e", 240}, {"g", code}, {"h", occurred}, {"o", Day + time}});
}
} // namespace

class tst_StationScreen : public QObject, private CStationWindowFixture
{
    Q_OBJECT

private:
    QStringList filedContents() const
    {
        QStringList contents;
        for (const GapSession::FiledRow &row : filedRows())
            contents << row.content;
        return contents;
    }

    QLabel *message() const { return m_window->statusBar()->messageLabel(); }

    bool noticeShows(const QString &text) const
    {
        CNoticeLine *line = m_window->topWidget()->noticeLine();
        return line->isVisible() && line->text().contains(text);
    }

    // The window as the operator has it: shown, 1600 pixels wide.
    bool showWide()
    {
        m_window->resize(1600, 1000);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

private slots:
    void initTestCase() { prepareProgram(); }

    void init()
    {
        QVERIFY(prepareSite(twoDetectorLayout(CodeA, CodeB)));
    }

    void cleanup() { close(); }

    // 复位 that the server refuses as held too long on its way, or never
    // answers: the status bar says so in red, the run log files it as not
    // carried out and never as pressed, and no reset is awaited.
    void commandNotCarriedOutIsTold_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("told");
        QTest::newRow("refused as late") << true << QStringLiteral("命令未执行：到达服务器时已过时，请重新操作");
        QTest::newRow("never answered") << false << QStringLiteral("命令未得到服务器确认，可能未执行");
    }

    void commandNotCarriedOutIsTold()
    {
        QFETCH(bool, answered);
        QFETCH(QString, told);
        CRecordingMessageSink sink;
        QVERIFY(open(false));
        QVERIFY(showWide());
        m_server->answerCommands(false);
        m_window->topWidget()->commands()->setAnswerWaitMs(500);
        m_server->send(deviceEvent(CodeA, 1, QStringLiteral("08:00:01")));
        QTRY_COMPARE(m_window->topWidget()->eventCount(1), 1);

        QTest::mouseClick(m_window->topWidget()->resetButton(), Qt::LeftButton);
        QTRY_VERIFY(m_server->commands().contains(QStringLiteral("SetControl")));
        const QJsonObject command = m_server->messages().at(m_server->commands().indexOf(QStringLiteral("SetControl")));
        QVERIFY(command.value(QStringLiteral("c")).toInt() > 0);
        QVERIFY(command.value(QStringLiteral("p")).isDouble());
        if (answered)
            m_server->send(CFakeClientServer::message(QStringLiteral("ControlLate"), {{"c", command.value("c")}}));
        QTRY_VERIFY2(message()->text().contains(told), qPrintable(message()->text()));
        QVERIFY(message()->text().contains(QStringLiteral("复位")));
        QCOMPARE(message()->styleSheet(), QStringLiteral("color:red"));
        QTRY_VERIFY(filedContents().contains(told));
        QVERIFY2(!filedContents().contains(ResetPressed), qPrintable(filedContents().join('|')));
        QVERIFY(!m_window->topWidget()->commands()->resetRequested());
        QCOMPARE(m_window->topWidget()->eventCount(1), 1);
    }

    // The server restarted: until it hears a controller again it tells the
    // controller's link as unknown.  The link button is plain (neither red
    // nor green), the run log files nothing for it, and the link's return
    // is told and filed again.
    void linkNotHeardYetIsUnknown()
    {
        CRecordingMessageSink sink;
        QVERIFY(open(false));
        QPushButton *link = m_window->topWidget()->categoryButton(LinkButton);
        QVERIFY(link);
        m_server->send(controllerEvent(1, LinkButton, 0, QStringLiteral("08:00:01")));
        QTRY_VERIFY(!link->styleSheet().isEmpty());
        const QString normal = link->styleSheet();

        m_server->send(controllerEvent(1, LinkButton, 2, QStringLiteral("08:05:00")));
        QTRY_VERIFY2(link->styleSheet().isEmpty(), qPrintable(link->styleSheet()));
        QVERIFY(!m_window->topWidget()->linkStateKnown());
        QVERIFY2(!filedContents().contains(QStringLiteral("控制器通讯故障")), qPrintable(filedContents().join('|')));

        m_server->send(controllerEvent(1, LinkButton, 0, QStringLiteral("08:05:09")));
        QTRY_COMPARE(link->styleSheet(), normal);
        QTRY_COMPARE(filedContents().count(QStringLiteral("控制器通讯正常")), 2);
        QCOMPARE(filedContents().count(QString()), 0);
        QVERIFY2(!filedContents().contains(QStringLiteral("控制器通讯故障")), qPrintable(filedContents().join('|')));
    }

    // 复位 went on, the link was cut, and both controllers' resets came
    // meanwhile: the station learns them from the server's record only.
    // What the list holds after them (a fault told again) is current, not
    // left unreset: no notice that the controllers were not reset.
    void resetsInTheServersRecordAnswerTheReset()
    {
        CRecordingMessageSink sink;
        QVERIFY(open(true));
        m_server->send(deviceEvent(CodeA, 1, QStringLiteral("08:00:01")));
        QTRY_COMPARE(m_window->topWidget()->eventCount(1), 1);
        QTest::mouseClick(m_window->topWidget()->resetButton(), Qt::LeftButton);
        QTRY_VERIFY(filedContents().contains(ResetPressed));

        QVERIFY(cut());
        m_server->log(controllerEvent(1, ResetCode, 1, QStringLiteral("08:00:05")));
        m_server->log(controllerEvent(2, ResetCode, 1, QStringLiteral("08:00:05")));
        const QJsonObject fault = deviceEvent(CodeB, 7, QStringLiteral("08:00:06"));
        m_server->log(fault);
        QVERIFY(logInAgain({fault}));
        QTRY_COMPARE(filedContents().count(QStringLiteral("控制器复位")), 2);
        QCOMPARE(m_window->topWidget()->eventCount(1), 0);
        QVERIFY(m_window->topWidget()->eventCount(7) > 0);
        QVERIFY2(!noticeShows(NotReset), qPrintable(m_window->topWidget()->noticeLine()->text()));
    }

    // The station stopped while the server logged three events, then
    // started again: the status bar tells, whole on a wide screen, how many
    // the server's record added to the run log.
    void countOfTheRecordIsToldAfterAStart()
    {
        CRecordingMessageSink sink;
        QVERIFY(open(true));
        m_window.reset();
        m_server->log(deviceEvent(CodeA, 7, QStringLiteral("08:10:01")));
        m_server->log(deviceEvent(CodeB, 7, QStringLiteral("08:10:02")));
        m_server->log(controllerEvent(1, ResetCode, 1, QStringLiteral("08:10:03")));
        QVERIFY(open(true, 500, false));
        // The server answers the station's question at once and sends its
        // list of current events a moment later; the list tells the link's
        // state, which the status bar shows too.
        QTRY_VERIFY(filedContents().filter(CodeB).size() == 1);
        QSignalSpy listTaken(m_window->project(), &CProject::currentListClosed);
        m_server->sendJoined(CFakeClientServer::currentList({controllerEvent(1, LinkButton, 0, QStringLiteral("08:10:04"))}));
        QVERIFY(listTaken.wait());
        QVERIFY(showWide());
        QTRY_VERIFY2(message()->text().contains(QStringLiteral("3条事件已补入运行日志")), qPrintable(message()->text()));
        const QString text = message()->text();
        QVERIFY2(text.size() > 40, qPrintable(text));
        QTRY_VERIFY2(message()->contentsRect().width() >= message()->fontMetrics().horizontalAdvance(text),
                     qPrintable(QStringLiteral("%1 of %2 pixels: %3")
                                    .arg(message()->contentsRect().width())
                                    .arg(message()->fontMetrics().horizontalAdvance(text))
                                    .arg(text)));
    }
};

QTEST_MAIN(tst_StationScreen)
#include "tst_stationscreen.moc"
