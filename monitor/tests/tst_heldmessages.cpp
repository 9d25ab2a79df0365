// What the operator must know of what happened while nobody could see it,
// on the real main window at the sizes stations have (1280 x 800, the
// window's own, and 1600 x 1000), against a fake server on loopback: the
// count of events a gap's record filed, the record of another log, a
// command not carried out and a fire that began and ended in the gap.  Each
// stays whole on the top panel, the count first, while the links' messages
// take the status bar, until the operator clicks it as seen or a later one
// of the same importance replaces it.

#include "CFakeClientServer.h"
#include "CHeldMessages.h"
#include "COperatorCommands.h"
#include "CRecordingMessageSink.h"
#include "CStationEvents.h"
#include "CStationWindowFixture.h"
#include "MainWindow.h"
#include "QTopWidget.h"
#include "StatusBar.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QtTest>

namespace {
using namespace StationEventKinds;
constexpr int LinkCode = 17;
constexpr int NetworkCode = 20;
const QString CodeA = QStringLiteral("0000010101");
const QString CodeB = QStringLiteral("0000010201");
const QString Day = QStringLiteral("2026-05-06 ");
const CStationEvents Events(Day);

// Why a label does not show the text whole; empty when it does: shown,
// holding it, nothing of it cut by the window or a parent, and tall enough
// for every line its width wraps the text into.
QString unreadable(const QLabel *label, const QString &text)
{
    if (!label->isVisible())
        return QStringLiteral("not shown");
    if (!label->text().contains(text))
        return QStringLiteral("shows another text: ") + label->text();
    const QRect shown = label->visibleRegion().boundingRect();
    if (shown != label->rect())
        return QStringLiteral("cut to %1x%2 of %3x%4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(label->width())
            .arg(label->height());
    const int needed = label->heightForWidth(label->width());
    if (label->height() < needed)
        return QStringLiteral("%1 pixels high of the %2 its lines take").arg(label->height()).arg(needed);
    return QString();
}
} // namespace

class tst_HeldMessages : public QObject, private CStationWindowFixture
{
    Q_OBJECT

private:
    CHeldMessages *held() const { return m_window->topWidget()->heldMessages(); }
    QLabel *statusLine() const { return m_window->statusBar()->messageLabel(); }

    bool showAt(const QSize &size)
    {
        m_window->show();
        m_window->resize(size);
        return QTest::qWaitForWindowExposed(m_window.get())
            && QTest::qWaitFor([this, size] { return m_window->size() == size; }, 3000);
    }

    // A picture of the window for a person to look at, when a folder is named.
    void picture(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("ZYN_DRILL_SHOTS");
        if (folder.isEmpty())
            return;
        QApplication::processEvents();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(m_window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    // Each message the operator must know, brought about as it comes on a
    // site: the text it must hold, the count first, and whether it is red.
    void bringAbout(const QString &message)
    {
        if (message == QLatin1String("count")) {
            QVERIFY(cut());
            m_server->log(Events.device(CodeA, FaultCategory, 1, QStringLiteral("08:10:01")));
            m_server->log(Events.device(CodeB, FaultCategory, 1, QStringLiteral("08:10:02")));
            QVERIFY(logInAgain({Events.device(CodeA, FaultCategory, 1, QStringLiteral("08:10:01")),
                                Events.device(CodeB, FaultCategory, 1, QStringLiteral("08:10:02"))}));
        } else if (message == QLatin1String("another log")) {
            QVERIFY(cut());
            m_server->tellAnotherLog();
            m_server->log(Events.device(CodeA, FaultCategory, 1, QStringLiteral("08:10:01")));
            QVERIFY(logInAgain({Events.device(CodeA, FaultCategory, 1, QStringLiteral("08:10:01"))}));
        } else if (message == QLatin1String("not carried out")) {
            m_server->answerCommands(false);
            m_window->topWidget()->commands()->setAnswerWaitMs(500);
            m_server->send(Events.device(CodeA, FireCategory, 1, QStringLiteral("08:00:01")));
            QTRY_COMPARE(m_window->topWidget()->eventCount(FireCategory), 1);
            QTest::mouseClick(m_window->topWidget()->resetButton(), Qt::LeftButton);
        } else {
            QVERIFY(cut());
            m_server->log(Events.device(CodeA, FireCategory, 1, QStringLiteral("08:10:01")));
            m_server->log(Events.controller(ResetCode, 1, QStringLiteral("08:10:30")));
            QVERIFY(logInAgain({}));
        }
    }

private slots:
    void initTestCase() { prepareProgram(); }

    void init() { QVERIFY(prepareSite(twoDetectorLayout(CodeA, CodeB))); }

    void cleanup() { close(); }

    // The message is whole on screen as told, stays whole while the links'
    // normal and faulty states take the status bar, and goes when the
    // operator clicks it.
    void messageStaysUntilSeen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("holds");
        QTest::addColumn<bool>("red");
        const QList<QPair<QString, QSize>> sizes{{QStringLiteral("1280x800"), QSize(1280, 800)},
                                                 {QStringLiteral("1600x1000"), QSize(1600, 1000)}};
        for (const auto &size : sizes) {
            const QByteArray at = (QLatin1Char(' ') + size.first).toUtf8();
            QTest::newRow("count" + at) << size.second << QStringLiteral("count")
                                        << QStringLiteral("断线期间服务器记录的2条事件已补入运行日志") << QStringList()
                                        << false;
            QTest::newRow("another log" + at)
                << size.second << QStringLiteral("another log") << QStringLiteral("断线期间服务器记录的1条事件已补入运行日志")
                << QStringList{QStringLiteral("服务器的事件记录不是本站上次所在的记录")} << false;
            QTest::newRow("not carried out" + at)
                << size.second << QStringLiteral("not carried out") << QStringLiteral("复位：命令未得到服务器确认，可能未执行")
                << QStringList() << true;
            QTest::newRow("fire ended in the gap" + at)
                << size.second << QStringLiteral("fire ended in the gap")
                << QStringLiteral("断线期间服务器记录的2条事件已补入运行日志")
                << QStringList{QStringLiteral("火警并已结束"), Day + QStringLiteral("08:10:01"), CodeA} << true;
        }
    }

    void messageStaysUntilSeen()
    {
        QFETCH(QSize, size);
        QFETCH(QString, message);
        QFETCH(QString, first);
        QFETCH(QStringList, holds);
        QFETCH(bool, red);
        CRecordingMessageSink sink;
        QVERIFY(open(true));
        QVERIFY(showAt(size));
        bringAbout(message);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY2(held()->isHolding(), qPrintable(statusLine()->text()));
        const QString text = held()->heldTexts().value(0);
        QVERIFY2(text.startsWith(first), qPrintable(text));
        for (const QString &part : holds)
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(held()->styleSheet().contains(QStringLiteral("red")), red);
        QTRY_VERIFY2(unreadable(held(), text).isEmpty(), qPrintable(unreadable(held(), text)));
        picture(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));

        // The links' messages take the status bar; the message stays whole.
        m_server->send(Events.controller(NetworkCode, 1, QStringLiteral("08:20:00")));
        QTRY_VERIFY2(statusLine()->text().contains(QStringLiteral("网络通讯故障")), qPrintable(statusLine()->text()));
        m_server->send(Events.controller(LinkCode, 0, QStringLiteral("08:20:01")));
        QTRY_VERIFY2(statusLine()->text().contains(QStringLiteral("控制器通讯正常")), qPrintable(statusLine()->text()));
        QVERIFY2(unreadable(held(), text).isEmpty(), qPrintable(unreadable(held(), text)));

        // Seen: the operator clicks it, and it goes.
        QTest::mouseClick(held(), Qt::LeftButton, {}, held()->rect().center());
        QTRY_VERIFY(!held()->isVisible());
        QVERIFY(!held()->isHolding());
    }

    // A later gap's count replaces the earlier one, which was not seen; a
    // command not carried out stands beside it, red and first, until both
    // are clicked as seen.
    void laterMessageOfTheSameImportanceReplacesIt()
    {
        CRecordingMessageSink sink;
        QVERIFY(open(true));
        QVERIFY(showAt(QSize(1280, 800)));
        bringAbout(QStringLiteral("count"));
        QTRY_VERIFY(held()->isHolding());
        bringAbout(QStringLiteral("not carried out"));
        QTRY_COMPARE(held()->heldTexts().size(), 2);
        QVERIFY(cut());
        m_server->log(Events.device(CodeB, FaultCategory, 0, QStringLiteral("08:30:01")));
        QVERIFY(logInAgain({Events.device(CodeA, FaultCategory, 1, QStringLiteral("08:10:01"))}));
        QTRY_VERIFY2(held()->heldTexts().value(1).startsWith(QStringLiteral("断线期间服务器记录的1条事件")),
                     qPrintable(held()->heldTexts().join(QLatin1Char('|'))));
        const QStringList texts = held()->heldTexts();
        QVERIFY2(texts.first().startsWith(QStringLiteral("复位：命令未得到服务器确认")), qPrintable(texts.first()));
        QVERIFY2(!held()->text().contains(QStringLiteral("2条事件")), qPrintable(held()->text()));
        QVERIFY2(unreadable(held(), texts.first()).isEmpty(), qPrintable(unreadable(held(), texts.first())));
        QVERIFY2(unreadable(held(), texts.last()).isEmpty(), qPrintable(unreadable(held(), texts.last())));
        picture(QStringLiteral("two-held-1280x800"));
        QTest::mouseClick(held(), Qt::LeftButton, {}, held()->rect().center());
        QTRY_VERIFY(!held()->isVisible());
    }

    // The server's record starts where the station's last one ended, so it
    // tells again the fire and the reset the station showed live before
    // the gap: that fire was on screen, and is not told as one nobody saw.
    void fireSeenLiveIsNotToldAsUnseen()
    {
        CRecordingMessageSink sink;
        QVERIFY(open(true));
        QVERIFY(showAt(QSize(1280, 800)));
        const QJsonObject fire = Events.device(CodeA, FireCategory, 1, QStringLiteral("08:00:01"));
        const QJsonObject reset = Events.controller(ResetCode, 1, QStringLiteral("08:00:30"));
        for (const QJsonObject &event : {fire, reset}) {
            m_server->log(event);
            m_server->send(event);
        }
        QTRY_COMPARE(filedTimes(CodeA).size(), 1);
        QTRY_COMPARE(m_window->topWidget()->eventCount(FireCategory), 0);
        QVERIFY(cut());
        m_server->log(Events.device(CodeB, FaultCategory, 1, QStringLiteral("08:10:01")));
        QVERIFY(logInAgain({Events.device(CodeB, FaultCategory, 1, QStringLiteral("08:10:01"))}));
        QTRY_VERIFY(held()->isHolding());
        const QString text = held()->heldTexts().join(QLatin1Char('|'));
        QVERIFY2(text.startsWith(QStringLiteral("断线期间服务器记录的1条事件")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("火警")), qPrintable(text));
        QVERIFY(!held()->styleSheet().contains(QStringLiteral("red")));
    }

    // A return with nothing filed asks for no click: the status bar tells it.
    void nothingFiledIsNotHeld()
    {
        CRecordingMessageSink sink;
        QVERIFY(open(true));
        QVERIFY(showAt(QSize(1280, 800)));
        QVERIFY(cut());
        QVERIFY(logInAgain({}));
        QTRY_VERIFY2(statusLine()->text().contains(QStringLiteral("0条事件")), qPrintable(statusLine()->text()));
        QVERIFY(!held()->isHolding());
        QVERIFY(!held()->isVisible());
    }
};

QTEST_MAIN(tst_HeldMessages)
#include "tst_heldmessages.moc"
