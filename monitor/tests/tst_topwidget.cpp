/*
 * Runs the top panel without a server: events and counts go in through its slots, and what comes
 * out is read from its buttons, notice lines, sounds and signals. Counts per category, link states
 * and silence together decide which single sound plays. Commands leave through sendDataToServer
 * and are filed only when onControlAnswered() confirms their number, a call the tests make in the
 * server's place. CSysConfig is shared by all tests, so init() sets it anew, and the sound factory
 * has to be in place before the first panel is built.
 */
#include "CAlarmSound.h"
#include "CClientSocket.h"
#include "CClientFixture.h"
#include "CDevice.h"
#include "CIntervalPushButton.h"
#include "CLinkStatuses.h"
#include "CNoticeLine.h"
#include "COperatorCommands.h"
#include "CRecordingMessageSink.h"
#include "CSysConfig.h"
#include "CTempAppFolder.h"
#include "DeviceCommandRows.h"
#include "QClickedLabel.h"
#include "QTopWidget.h"
#include "SystemMenuClicks.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {
// Records what would play instead of playing it.
class CRecordingSound : public CAlarmSound
{
public:
    using CAlarmSound::CAlarmSound;
    // Counting the starts apart from the state lets a test tell a sound that kept playing from one
    // that was started again.
    void play() override
    {
        ++plays;
        playing = true;
    }
    void stop() override { playing = false; }

    int plays = 0;
    bool playing = false;
};

QByteArray stagedFile(const char *name)
{
    // An unreadable file gives empty bytes. initTestCase() turns that into a failure, so the tests
    // do not run on empty tables.
    QFile file(CTempAppFolder::stagedFolder() + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CRecordingSound *soundOf(const QTopWidget &top, int category)
{
    // The cast holds because initTestCase() installs a factory that makes nothing but
    // CRecordingSound. A category without a sound gives null, which heard() checks for.
    return static_cast<CRecordingSound *>(top.sound(category));
}

// The category whose sound is heard, 0 for silence; at most one may play.
int heard(const QTopWidget &top)
{
    // Two sounds at once give -1, which no test expects, so each comparison with heard() also
    // checks that sounds do not overlap.
    int heardCategory = 0;
    for (int category = 1; category <= 8; ++category) {
        CRecordingSound *sound = soundOf(top, category);
        if (sound && sound->playing) {
            if (heardCategory)
                return -1;
            heardCategory = category;
        }
    }
    return heardCategory;
}

// The operator passes every check and the remote dialog answers `allowed`.
void switchRemote(QTopWidget &top, bool allowed)
{
    // The question is answered by a function instead of a dialog, which would block the test. 1
    // stands for allowed and 0 for not allowed.
    const auto pass = [] { return true; };
    top.commands()->setRightsChecks(pass, pass);
    top.commands()->setRemoteQuestion([allowed](bool) { return allowed ? 1 : 0; });
    top.slotSetRemoteAllowed();
}

EventRecordStru lastRecord(const QSignalSpy &spy)
{
    // The spy must have caught at least one signal, since last() may not be called on an empty
    // list. The record travels packed in a QVariant and is unpacked here.
    return EventRecordStru::fromVariant(spy.last().at(0).value<QVariant>());
}
}

using Steps = QList<QPair<int, int>>;   // category, new count
// QFETCH and addColumn need the type known to the meta type system. The alias is what makes the
// macro usable, as the comma inside QPair<int, int> would split its argument in two.
Q_DECLARE_METATYPE(Steps)

class tst_TopWidget : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

    void setEnglish(bool english) { CSysConfig::instance().m_bEnglishUi = english; }

private slots:
    void initTestCase()
    {
        // Has to come before any QTopWidget exists, because the panel makes its sounds through
        // this factory and soundOf() casts to the class made here.
        CAlarmSound::setFactory(
            [](const QString &path, QObject *parent) { return new CRecordingSound(path, parent); });
        const QByteArray catalogue = stagedFile("EventConfig.xml");
        const QByteArray settings = stagedFile("SysSet.xml");
        QVERIFY(!catalogue.isEmpty() && !settings.isEmpty());
        m_fixture.load(catalogue, settings);
    }

    void init()
    {
        setEnglish(false);
        CSysConfig &config = CSysConfig::instance();
        // The two names differ so that a record shows whose name was taken: duty in the Chinese
        // interface, system in the English one. Controller 3 comes back as the target of the
        // silence command.
        config.m_strLastUser = QStringLiteral("duty");
        config.m_strLoginUser = QStringLiteral("system");
        config.m_nSelectedController = 3;
    }

    void buttonsAndSoundsFollowTheCatalogue()
    {
        QTopWidget top(nullptr, nullptr, QStringLiteral("/app"));
        for (int category = 1; category <= 8; ++category) {
            QPushButton *button = top.categoryButton(category);
            QVERIFY2(button, qPrintable(QString::number(category)));
            QCOMPARE(button->property("eventType").toInt(), category);
            QCOMPARE(button->size(), QSize(80, 30));
            QVERIFY(top.sound(category));
        }
        QCOMPARE(top.sound(1)->path(), QStringLiteral("/app/sound/fire.wav"));
        QCOMPARE(top.sound(7)->path(), QStringLiteral("/app/sound/fault.wav"));
        QCOMPARE(top.categoryButton(17)->text(), QStringLiteral("通讯"));
        QCOMPARE(top.categoryButton(21)->text(), QStringLiteral("远程"));
        // Category 8 has a button and a sound but no place in the priority list, so its events
        // stay silent in the Chinese interface.
        QCOMPARE(top.priority(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
        QVERIFY(top.firstAlarmLine()->isHidden());
        QCOMPARE(top.statusTimerRef().interval(), QTopWidget::StatusIntervalMs);
        QVERIFY(top.statusTimerRef().isActive());
    }

    // A catalogue whose categories name no button size (the fixture's names
    // one for 火警 only) still leaves the operator buttons to press.
    void operatorButtonsKeepASizeTheCatalogueDoesNotName()
    {
        struct StagedCatalogueAgain
        {
            // A failed QCOMPARE returns from the test at once, so the staged catalogue is restored
            // by a destructor and not by a last line. The panel is declared after it and therefore
            // goes first, before the tables are replaced.
            CClientFixture &fixture;
            ~StagedCatalogueAgain() { fixture.load(stagedFile("EventConfig.xml"), stagedFile("SysSet.xml")); }
        } restore{m_fixture};
        m_fixture.load(CClientFixture::catalogue(), CClientFixture::settings());
        QTopWidget top;
        // The fixture's catalogue names 16 by 12 for category 1, and that is taken as it stands.
        // Where it names nothing, the default of 80 by 30 applies.
        QCOMPARE(top.categoryButton(1)->size(), QSize(16, 12));
        QCOMPARE(top.categoryButton(7)->size(), QSize(80, 30));
        for (QPushButton *button : {top.categoryButton(17), top.silenceButton(), top.resetButton()})
            QCOMPARE(button->size(), QSize(80, 30));
        QCOMPARE(top.menuButton()->size(), QSize(125, 30));
    }

    void menuAndButtonsPerInterface_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<int>("operatorWidth");
        // An empty string in the lists stands for a separator, as the loop in the test writes it,
        // so the grouping of the menu is compared along with its entries and their order.
        QTest::newRow("chinese") << false
                                 << QStringList{"图例说明", "设备信息", "维保记录", "", "切换用户", "用户管理",
                                                "控制器对时", "", "日志查询", "重新登录", "", "进入调试模式", "",
                                                "关于系统", "退出系统"}
                                 << 80;
        QTest::newRow("english") << true
                                 << QStringList{"控制器对时", "设置控制器", "", "日志查询", "重新登录", "", "关于系统",
                                                "退出系统"}
                                 << 110;
    }

    void menuAndButtonsPerInterface()
    {
        QFETCH(bool, english);
        QFETCH(QStringList, menu);
        QFETCH(int, operatorWidth);
        setEnglish(english);
        QTopWidget top;
        QStringList texts;
        for (QAction *action : top.systemMenu()->actions())
            texts.append(action->isSeparator() ? QString() : action->text());
        QCOMPARE(texts, menu);
        QCOMPARE(top.categoryButton(21)->isHidden(), english);
        QCOMPARE(top.silenceButton()->width(), operatorWidth);
        QCOMPARE(top.resetButton()->width(), operatorWidth);
        QCOMPARE(top.menuButton()->size(), QSize(125, 30));
        QCOMPARE(top.menuAction(QStringLiteral("设置控制器")) != nullptr, english);
        // The English interface moves 7 ahead of 4, 5 and 6 and adds 8 at the end, so a fault
        // there is heard over a start.
        const QList<int> priority = english ? QList<int>{1, 2, 3, 7, 4, 5, 6, 8} : QList<int>{1, 2, 3, 4, 5, 6, 7};
        QCOMPARE(top.priority(), priority);
    }

    void soundFollowsThePriority_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("firePlays");
        QTest::newRow("fire") << Steps{{1, 1}} << 1 << 1;
        QTest::newRow("second fire keeps the sound") << Steps{{1, 1}, {1, 2}} << 1 << 1;
        QTest::newRow("fault under fire") << Steps{{1, 1}, {7, 1}} << 1 << 1;
        QTest::newRow("fire over fault") << Steps{{7, 1}, {1, 1}} << 1 << 1;
        // Traced: the fault's sound starts, the fire takes over, and when the fire's count falls
        // to 0 the fault is heard again. The result is 7 with one start of the fire sound.
        QTest::newRow("fire gone, fault left") << Steps{{7, 1}, {1, 1}, {1, 0}} << 7 << 1;
        QTest::newRow("all gone") << Steps{{3, 1}, {3, 0}} << 0 << 0;
        // A falling count of a less urgent category must not touch the sound that plays: fire
        // stays on and its start count stays at 1.
        QTest::newRow("lower falls, higher plays on") << Steps{{1, 1}, {4, 1}, {4, 0}} << 1 << 1;
        QTest::newRow("shield has no priority") << Steps{{8, 1}} << 0 << 0;
    }

    void soundFollowsThePriority()
    {
        QFETCH(Steps, steps);
        QFETCH(int, expected);
        QFETCH(int, firePlays);
        QTopWidget top;
        // Each step gives a category's new total, not a difference, so {1, 1}, {1, 2} means two
        // fires and not three.
        for (const auto &step : steps)
            top.onDevEventCountChanged(step.first, step.second);
        QCOMPARE(heard(top), expected);
        QCOMPARE(top.playingSound(), expected);
        QCOMPARE(soundOf(top, 1)->plays, firePlays);
    }

    void onlyAStatusLeftPlaysTheFaultSound()
    {
        QTopWidget top;
        // No category has an event here; the link status alone, with value 1 for down, borrows the
        // sound of category 7. A fire still goes before it, and the status is heard again once the
        // fire has gone.
        top.onSystemEvent(QTopWidget::CommStatus, 1, 1, 0);
        QCOMPARE(heard(top), 7);
        top.onDevEventCountChanged(1, 1);
        QCOMPARE(heard(top), 1);
        top.onDevEventCountChanged(1, 0);
        QCOMPARE(heard(top), 7);
        top.onSystemEvent(QTopWidget::CommStatus, 0, 1, 0);
        QCOMPARE(heard(top), 0);
    }

    void latchingCategoriesKeepTheirColour_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("fire") << false << 1 << true;
        QTest::newRow("start") << false << 4 << true;
        QTest::newRow("supervision") << false << 3 << false;
        QTest::newRow("fault") << false << 7 << false;
        QTest::newRow("english fire") << true << 1 << false;
    }

    void latchingCategoriesKeepTheirColour()
    {
        QFETCH(bool, english);
        QFETCH(int, category);
        QFETCH(bool, keeps);
        setEnglish(english);
        QTopWidget top;
        QPushButton *button = top.categoryButton(category);
        QVERIFY(button->styleSheet().isEmpty());
        top.onDevEventCountChanged(category, 2);
        // The exact colour comes from the catalogue, so only its form is checked here. The same
        // string is then compared after the count has gone back to 0.
        const QString coloured = button->styleSheet();
        QVERIFY(coloured.startsWith(QStringLiteral("background-color:#")));
        // A latched colour outlasts the count, so the operator still sees that there was a fire or
        // a start. It is a controller's reset that takes it off, as
        // controllerResetClearsThePanel() shows.
        top.onDevEventCountChanged(category, 0);
        QCOMPARE(button->styleSheet(), keeps ? coloured : QString());
    }

    void silenceSendsOnceAndANewAlarmEndsIt()
    {
        QTopWidget top;
        QSignalSpy sent(&top, &QTopWidget::sendDataToServer);
        QSignalSpy logged(&top, &QTopWidget::sendWriteEventRec);
        // With no sound playing there is nothing to silence, so the button neither sends a command
        // nor files one.
        top.onBtnSilence();
        QCOMPARE(sent.count(), 0);   // nothing plays
        QCOMPARE(logged.count(), 0);

        top.onDevEventCountChanged(3, 1);
        top.onBtnSilence();
        QVERIFY(top.isSilenced());
        QCOMPARE(heard(top), 0);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.last().at(0).toString(), QStringLiteral("SetControl"));
        const CEvent command = CEvent::fromVariant(sent.last().at(1).value<QVariant>());
        QCOMPARE(command.m_nEventCode, 16);
        QCOMPARE(command.m_nControllerId, 3);
        // Filed once the server answers that it passed the silence on.
        QCOMPARE(logged.count(), 0);
        // The answer is matched by the command number that the panel gave when sending. Only a
        // confirmed command becomes a record, so the run log does not claim a silence that the
        // server refused.
        top.commands()->onControlAnswered(command.m_nCommandNumber, true);
        QCOMPARE(logged.count(), 1);
        QCOMPARE(lastRecord(logged).m_strAction, QStringLiteral("消音"));
        QCOMPARE(lastRecord(logged).m_strUser, QStringLiteral("duty"));

        // The panel is already silenced, so a second press sends and files nothing.
        top.onBtnSilence();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(logged.count(), 1);

        // The controller's own silence event while the request is pending
        // sends nothing more.
        top.onSystemEvent(16, 1, 1, 0);
        QVERIFY(!top.commands()->silenceRequested());
        QCOMPARE(sent.count(), 1);

        // Category 3 still counts 1 and stands before 5 in the priority list, yet 5 is heard. The
        // silenced alarm stays quiet and the new one sounds.
        top.onDevEventCountChanged(5, 1);
        QVERIFY(!top.isSilenced());
        QCOMPARE(heard(top), 5);
    }

    void controllerSilenceSilencesLocally()
    {
        QTopWidget top;
        QSignalSpy sent(&top, &QTopWidget::sendDataToServer);
        top.onDevEventCountChanged(1, 1);
        // Code 16 is the controller's own silence. Nobody pressed the button here, so the panel
        // goes quiet without sending a command back, which would return to the controller what it
        // has just reported.
        top.onSystemEvent(16, 1, 1, 0);
        QVERIFY(top.isSilenced());
        QCOMPARE(heard(top), 0);
        QCOMPARE(sent.count(), 0);
    }

    void aFireClosesThePanelsDialogs()
    {
        QTopWidget top;
        auto *dialog = new QDialog(&top);
        // This dialog hangs under a plain widget and not directly under the panel, so closing them
        // has to search all levels of children. The panel owns both through their parents.
        auto *nested = new QDialog(new QWidget(&top));
        dialog->show();
        nested->show();
        top.onDevEventCountChanged(3, 1);
        QVERIFY(dialog->isVisible());
        // An alarm of category 3 left the dialogs open; only a fire closes them, so that nothing
        // covers the panel then.
        top.onDevEventCountChanged(1, 1);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!nested->isVisible());
    }

    void firstAndLastAlarmLines_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        QTest::newRow("chinese") << false << "首警信息-设备编码:A1 类型:感烟 位置:一层";
        QTest::newRow("english") << true
                                 << "首警信息-设备编码:A1 类型:感烟 位置:一层\r\n"
                                    "Last Alarm infomation-设备编码:B2 类型:手报 位置:二层";
    }

    void firstAndLastAlarmLines()
    {
        QFETCH(bool, english);
        QFETCH(QString, text);
        setEnglish(english);
        QTopWidget top;
        QSignalSpy asked(&top, &QTopWidget::FindDevice);
        FirstFireAlarm first;
        first.m_strDeviceCode = QStringLiteral("A1");
        first.m_strDeviceTypeName = QStringLiteral("感烟");
        first.m_strDescription = QStringLiteral("一层");
        FirstFireAlarm last = first;
        last.m_strDeviceCode = QStringLiteral("B2");
        last.m_strDeviceTypeName = QStringLiteral("手报");
        last.m_strDescription = QStringLiteral("二层");
        // The first alarm asks for its device by itself, the last alarm does not, which is why one
        // request is expected after both calls.
        top.onFirstFireAlarm(QVariant::fromValue(first));
        top.onLastFireAlarm(QVariant::fromValue(last));
        QCOMPARE(top.firstAlarmLine()->text(), text);
        QVERIFY(!top.firstAlarmLine()->isHidden());
        // The first alarm is located at once; no receiver finds nothing and
        // nothing more happens.
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).toString(), QStringLiteral("A1"));
        emit top.firstAlarmLine()->clicked();
        // The click goes to the device named last on the line: B2 in English, where the last alarm
        // is shown too, and A1 in Chinese, where it is not.
        QCOMPARE(asked.last().at(0).toString(), english ? QStringLiteral("B2") : QStringLiteral("A1"));

        // An invalid QVariant turns into an empty alarm, so the labels stay with nothing behind
        // them. The English line is back to one row as well: a new first alarm drops the last one.
        top.onFirstFireAlarm(QVariant());
        QCOMPARE(top.firstAlarmLine()->text(), QStringLiteral("首警信息-设备编码: 类型: 位置:"));
    }

    void systemEventRecords_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("controllerType");
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("action");   // empty: no record
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("user");
        QTest::newRow("off") << 10 << 1 << 1 << false << false << "控制器事件" << "控制器关机" << "duty";
        QTest::newRow("on") << 10 << 0 << 1 << false << false << "控制器事件" << "控制器开机" << "duty";
        // A value that is neither on nor off is still filed for code 10, with empty content. For
        // code 21 the row further down expects no record at all.
        QTest::newRow("odd value") << 10 << 5 << 1 << false << false << "控制器事件" << "" << "duty";
        QTest::newRow("reset") << 11 << 0 << 0 << false << false << "控制器事件" << "控制器复位" << "duty";
        QTest::newRow("english user") << 11 << 0 << 0 << true << false << "控制器事件" << "控制器复位" << "system";
        QTest::newRow("main power") << 13 << 1 << 1 << false << false << "控制器事件" << "主电故障" << "duty";
        QTest::newRow("backup power ok") << 14 << 0 << 1 << false << false << "控制器事件" << "备电正常" << "duty";
        QTest::newRow("time") << 19 << 1 << 1 << false << false << "控制器事件" << "控制器对时" << "duty";
        QTest::newRow("remote on") << 21 << 1 << 1 << false << true << "控制器事件" << "远程通讯故障" << "duty";
        QTest::newRow("remote odd") << 21 << 7 << 1 << false << true << "" << "" << "";
        // While the remote centre is switched off, its event is filed as a system event that says
        // so, whatever fault the value reports.
        QTest::newRow("remote off") << 21 << 1 << 1 << false << false << "系统事件" << "远程通讯关闭" << "duty";
        QTest::newRow("remote english") << 21 << 1 << 1 << true << true << "控制器事件" << "" << "system";
        // Whether codes 24 and 31 are filed depends on the controller type: type 6 gives no record
        // for 24 and type 4 none for 31, while type 1 does file 24.
        QTest::newRow("manual type 6") << 24 << 1 << 6 << false << false << "" << "" << "";
        QTest::newRow("manual type 1") << 24 << 1 << 1 << false << false << "控制器事件" << "手动允许" << "duty";
        QTest::newRow("auto type 2") << 25 << 1 << 2 << false << false << "控制器事件" << "自动允许" << "duty";
        QTest::newRow("spray type 4") << 31 << 1 << 4 << false << false << "" << "" << "";
        QTest::newRow("level II") << 34 << 1 << 1 << false << false << "控制器事件" << "操作级别-II" << "duty";
        QTest::newRow("unknown 12") << 12 << 1 << 1 << false << false << "" << "" << "";
        QTest::newRow("unknown 35") << 35 << 1 << 1 << false << false << "" << "" << "";
        QTest::newRow("unknown 9") << 9 << 1 << 1 << false << false << "" << "" << "";
    }

    void systemEventRecords()
    {
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(int, controllerType);
        QFETCH(bool, english);
        QFETCH(bool, remote);
        QFETCH(QString, action);
        QFETCH(QString, content);
        QFETCH(QString, user);
        setEnglish(english);
        CRecordingMessageSink sink;
        QTopWidget top;
        // Comes before the spy is made, so that nothing the switching itself may file is counted
        // with the event's record.
        switchRemote(top, remote);
        QSignalSpy logged(&top, &QTopWidget::sendWriteEventRec);
        top.onSystemEvent(UCHAR(code), UCHAR(value), 4, 0, controllerType);
        if (action.isEmpty()) {
            QCOMPARE(logged.count(), 0);
            return;
        }
        QCOMPARE(logged.count(), 1);
        const EventRecordStru record = lastRecord(logged);
        QCOMPARE(record.m_strAction, action);
        QCOMPARE(record.m_strContent, content);
        QCOMPARE(record.m_strUser, user);
        QCOMPARE(record.m_strController, QStringLiteral("4"));
        // Events that nobody asked for are filed without a message box; the one for a time set
        // appears only after the operator's own request.
        QCOMPARE(sink.messages().count(), 0);
    }

    void powerFaultsCountAsFaults()
    {
        QTopWidget top;
        // A return to normal without a fault before it must not take the count below 0.
        top.onSystemEvent(13, 0, 1, 0);
        QCOMPARE(top.eventCount(7), 0);
        top.onSystemEvent(13, 1, 1, 0);
        // Main and backup power each add one to category 7: 13 and 14 down give 2. The value 9
        // changes nothing, and when both report 0 the count, the colour and the sound are gone.
        top.onSystemEvent(14, 1, 1, 0);
        QCOMPARE(top.eventCount(7), 2);
        QVERIFY(!top.categoryButton(7)->styleSheet().isEmpty());
        QCOMPARE(heard(top), 7);
        top.onSystemEvent(14, 9, 1, 0);   // neither fault nor normal
        QCOMPARE(top.eventCount(7), 2);
        top.onSystemEvent(13, 0, 1, 0);
        top.onSystemEvent(14, 0, 1, 0);
        QCOMPARE(top.eventCount(7), 0);
        QVERIFY(top.categoryButton(7)->styleSheet().isEmpty());
        QCOMPARE(heard(top), 0);
    }

    void linkEventsReachTheStatusBarAndButton()
    {
        QTopWidget top;
        QSignalSpy status(&top, &QTopWidget::sendSystemMessage);
        top.onSystemEvent(QTopWidget::CommStatus, 1, 1, 0);
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("控制器通讯故障"));
        QCOMPARE(status.last().at(1).toBool(), true);
        // The third argument is the time of the event. The panel takes the current time here, so a
        // few seconds of difference are allowed.
        QVERIFY(qAbs(status.last().at(2).toDateTime().secsTo(QDateTime::currentDateTime())) < 5);
        QVERIFY(top.statusOn(QTopWidget::CommStatus));
        QCOMPARE(top.categoryButton(17)->styleSheet(), CSysConfig::colorToStyleSheet(QColor("#ff0000"), true));
        top.onSystemEvent(QTopWidget::CommStatus, 3, 1, 0);   // odd value: off, no message
        QCOMPARE(status.count(), 1);
        QVERIFY(!top.statusOn(QTopWidget::CommStatus));
        QCOMPARE(top.categoryButton(17)->styleSheet(), CSysConfig::colorToStyleSheet(QColor("#00c000"), true));
    }

    void timeSyncAnswerIsShownOnce()
    {
        CRecordingMessageSink sink;
        QTopWidget top;
        const auto pass = [] { return true; };
        top.commands()->setRightsChecks(pass, pass);
        // Only a logged-in station sends the time set.
        loginState = 1;
        top.onBtnCompare();
        loginState = 0;
        top.onSystemEvent(19, 1, 1, 0);
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("控制器对时成功")});
        QVERIFY(!top.commands()->timeSyncRequested());
        // The first answer used up the request, so the same event is now just the controller's own
        // and brings no second message.
        top.onSystemEvent(19, 1, 1, 0);
        QCOMPARE(sink.messages().count(), 1);
    }

    void remoteStatusOnlyWhileAllowed()
    {
        QTopWidget top;
        // The remote link does not count while it is not allowed: the fault is dropped and not
        // kept for later, as it has to be sent again after the switch.
        top.onSystemEvent(QTopWidget::RemoteStatus, 1, 1, 0);
        QVERIFY(!top.statusOn(QTopWidget::RemoteStatus));
        switchRemote(top, true);
        QCOMPARE(top.categoryButton(21)->styleSheet(), CSysConfig::colorToStyleSheet(QColor(0, 255, 0), true));
        top.onSystemEvent(QTopWidget::RemoteStatus, 1, 1, 0);
        QVERIFY(top.statusOn(QTopWidget::RemoteStatus));
        QCOMPARE(heard(top), 7);
        // Switching the remote centre off ends its fault and its sound.
        switchRemote(top, false);
        QVERIFY(!top.statusOn(QTopWidget::RemoteStatus));
        QVERIFY(top.categoryButton(21)->styleSheet().isEmpty());
        QCOMPARE(heard(top), 0);
    }

    // The timer reminds of what is wrong, with the time it began, and says
    // nothing while every link is well: no alternation of normal texts.
    void linkTimerRemindsOfFaultsOnly()
    {
        QTopWidget top;
        QSignalSpy status(&top, &QTopWidget::sendSystemMessage);
        const auto texts = [&status] {
            QStringList told;
            for (const auto &call : status)
                told.append(call.at(0).toString() + (call.at(1).toBool() ? "!" : ""));
            return told;
        };
        // No controller has reported yet, so the state is unknown, and that is told as a fault at
        // every timeout.
        top.handleTimeoutStatus();
        top.handleTimeoutStatus();
        QCOMPARE(texts(), (QStringList{"控制器通讯状态未知!", "控制器通讯状态未知!"}));
        top.onSystemEvent(QTopWidget::NetworkStatus, 1, 1, 0);
        const QDateTime faultTime = status.last().at(2).toDateTime();
        status.clear();
        top.handleTimeoutStatus();
        top.handleTimeoutStatus();
        // With two links unwell, each timeout tells one of them, and they take turns. The network
        // fault keeps the time it was first reported with, not the time of the reminder.
        QCOMPARE(texts(), (QStringList{"网络通讯故障!", "控制器通讯状态未知!"}));
        QCOMPARE(status.first().at(2).toDateTime(), faultTime);

        // Every link well: nothing is told again.
        top.onSystemEvent(QTopWidget::CommStatus, 0, 2, 0);
        top.onSystemEvent(QTopWidget::NetworkStatus, 0, 1, 0);
        status.clear();
        top.handleTimeoutStatus();
        top.handleTimeoutStatus();
        QCOMPARE(texts(), QStringList());
    }

    // The controllers' links told at minutes of a day, as the panel tells
    // them (the state, then the time of a fault or a return): the unknown
    // links' reminder names when the state became unknown, never when a
    // link was last known well.
    void unknownLinkReminderNamesWhenItBecameUnknown_data()
    {
        QTest::addColumn<QList<QList<int>>>("told");
        QTest::addColumn<int>("sinceMinute");
        // Each: controller, value, minute.
        QTest::newRow("known well, then unknown") << QList<QList<int>>{{1, 0, 0}, {1, 2, 7}} << 7;
        // Controller 2 becomes unknown at minute 5 and controller 1 at minute 9. The state as a
        // whole has been unknown since 5, so the later one must not move the time.
        QTest::newRow("a second controller unknown first")
            << QList<QList<int>>{{1, 0, 0}, {2, 0, 1}, {2, 2, 5}, {1, 2, 9}} << 5;
        // The good report at minute 4 ends the first unknown spell of minute 3, so the reminder
        // counts from 8.
        QTest::newRow("known again, unknown again")
            << QList<QList<int>>{{1, 0, 0}, {1, 2, 3}, {1, 0, 4}, {1, 2, 8}} << 8;
    }

    void unknownLinkReminderNamesWhenItBecameUnknown()
    {
        QFETCH(QList<QList<int>>, told);
        QFETCH(int, sinceMinute);
        const QDateTime day(QDate(2026, 5, 6), QTime(8, 0));
        CLinkStatuses statuses({QTopWidget::CommStatus, QTopWidget::NetworkStatus});
        for (const QList<int> &link : told) {
            const QDateTime at = day.addSecs(60 * link.at(2));
            // Returns whether any controller's link is down after this report, which is what the
            // common status has to show, and not the value of the one controller.
            const bool anyDown = statuses.noteControllerLink(link.at(0), link.at(1), at);
            // The value 2 is neither a fault nor a return. Noting it as a change would give it a
            // time as if the link had been heard, so only noteControllerLink() learns of it.
            if (link.at(1) == 0 || link.at(1) == 1)
                statuses.noteChange(QTopWidget::CommStatus, anyDown, at);
            statuses.set(QTopWidget::CommStatus, anyDown);
        }
        QString text;
        QDateTime since;
        QVERIFY(statuses.nextReminder(text, since));
        QCOMPARE(text, QStringLiteral("控制器通讯状态未知"));
        QCOMPARE(since, day.addSecs(60 * sinceMinute));
    }

    void controllerResetClearsThePanel_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("chinese") << false;
        QTest::newRow("english") << true;
    }

    // The event lists tell the counts the reset left before the reset event
    // reaches the panel, as the main window connects them.
    void controllerResetClearsThePanel()
    {
        QFETCH(bool, english);
        setEnglish(english);
        QTopWidget top;
        top.onDevEventCountChanged(1, 2);
        top.onDevEventCountChanged(3, 1);
        top.onSystemEvent(QTopWidget::CommStatus, 1, 1, 0);
        top.onFirstFireAlarm(QVariant::fromValue(FirstFireAlarm()));
        const QString commStyle = top.categoryButton(17)->styleSheet();

        // Controller 2's reset leaves controller 3's alarm of category 3.
        top.onDevEventCountChanged(1, 0);
        top.onSystemEvent(11, 0, 0, 2);
        QVERIFY(top.categoryButton(1)->styleSheet().isEmpty());
        QVERIFY(!top.categoryButton(3)->styleSheet().isEmpty());
        // The line of the first alarm stays while any category still has an event, here the one of
        // category 3. It goes with the second reset, when all counts are 0.
        QVERIFY(!top.firstAlarmLine()->isHidden());
        QCOMPARE(heard(top), 3);

        top.onDevEventCountChanged(3, 0);
        top.onSystemEvent(11, 0, 0, 3);
        QCOMPARE(top.eventCount(1), 0);
        QVERIFY(top.categoryButton(1)->styleSheet().isEmpty());
        QVERIFY(top.categoryButton(3)->styleSheet().isEmpty());
        QVERIFY(top.firstAlarmLine()->isHidden());
        QCOMPARE(heard(top), 0);
        // A reset ends alarms and not link faults: the button of the controllers' link keeps its
        // colour.
        QCOMPARE(top.categoryButton(17)->styleSheet(), commStyle);
    }

    // One controller back does not make the link status normal while
    // another's link is still down.
    void linkStatusFollowsEveryController()
    {
        QTopWidget top;
        top.onSystemEvent(QTopWidget::CommStatus, 1, 3, 0);
        // Controller 4 reports a good link while 3 is still down, so the common status stays on.
        // It ends when 3 itself reports 0.
        top.onSystemEvent(QTopWidget::CommStatus, 0, 4, 0);
        QVERIFY(top.statusOn(QTopWidget::CommStatus));
        top.onSystemEvent(QTopWidget::CommStatus, 0, 3, 0);
        QVERIFY(!top.statusOn(QTopWidget::CommStatus));
    }

    // Two sounds that cannot play tell the operator once that alarms will
    // not be heard.
    void silentAudioIsReportedOnce()
    {
        QTopWidget top;
        QSignalSpy status(&top, &QTopWidget::sendConnectStatus);
        QSignalSpy records(&top, &QTopWidget::sendWriteEventRec);
        // Each call covers one warning, and a warning that does not come fails the test. So both
        // failures have to be logged, although the operator is told just once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("alarm sound cannot be played"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("alarm sound cannot be played"));
        emit top.sound(1)->failed(QStringLiteral("fire.wav"));
        emit top.sound(7)->failed(QStringLiteral("fault.wav"));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().at(0).toString(), QStringLiteral("报警声音无法播放，报警时将没有声音"));
        QCOMPARE(status.first().at(1).toBool(), true);
        QCOMPARE(records.size(), 1);
        QCOMPARE(EventRecordStru::fromVariant(records.first().at(0)).m_strContent,
                 QStringLiteral("报警声音无法播放，报警时将没有声音"));
        QVERIFY(!top.noticeLine()->isHidden());
        QCOMPARE(top.noticeLine()->text(), QStringLiteral("报警声音无法播放，报警时将没有声音"));
    }

    // A reset asked for leaves the panel as it is; the list of current
    // events the server sends instead of passing the reset on still holds the
    // fire, and the operator is told to reset at the controller until a
    // controller reports a reset.
    void resetNotMadeIsToldUntilAControllerResets()
    {
        QTopWidget top;
        // The reset is decided by the first check alone; the second one refuses here and the reset
        // is sent all the same.
        top.commands()->setRightsChecks([] { return true; }, [] { return false; });
        top.onDevEventCountChanged(1, 1);
        top.onSystemEvent(QTopWidget::CommStatus, 1, 1, 0);
        top.onCurrentListClosed();
        QVERIFY(top.noticeLine()->isHidden());   // no reset asked for

        top.resetButton()->click();
        QCOMPARE(top.eventCount(1), 1);
        QVERIFY(top.statusOn(QTopWidget::CommStatus));
        QCOMPARE(heard(top), 1);
        // The list has closed with the fire still counted after a reset was asked for. That is
        // taken as the answer that no controller reset: the notice appears and the request ends,
        // so a later list does not bring the notice again.
        top.onCurrentListClosed();
        QVERIFY(!top.noticeLine()->isHidden());
        QCOMPARE(top.noticeLine()->text(), QStringLiteral("控制器未复位，请在控制器上复位"));
        QVERIFY(!top.commands()->resetRequested());

        // The count falls before the reset event comes, in the order the event lists and the panel
        // are connected. The event then takes the notice away.
        top.onDevEventCountChanged(1, 0);
        top.onSystemEvent(11, 0, 0, 1);
        QVERIFY(top.noticeLine()->isHidden());
    }

    // Where the server passes the reset on, no list answers it: a controller
    // that does not carry it out leaves the fire, and the operator is told
    // the same as where the server answers with its list.
    void resetNotCarriedOutIsToldWithoutAList()
    {
        QTopWidget top;
        top.commands()->setRightsChecks([] { return true; }, [] { return false; });
        // Shortened to 50 ms so that the missing report is noticed within the time QTRY_VERIFY
        // waits.
        top.resetAnswerTimer().setInterval(50);
        top.onDevEventCountChanged(1, 1);
        QSignalSpy sent(&top, &QTopWidget::sendDataToServer);

        top.resetButton()->click();
        // The controllers' reports are awaited once the server passed it on.
        QVERIFY(!top.resetAnswerTimer().isActive());
        // The waiting time starts here and not with the click, so a slow answer from the server
        // does not use up the time the controllers have for their reports.
        top.commands()->onControlAnswered(CEvent::fromVariant(sent.last().at(1).value<QVariant>()).m_nCommandNumber,
                                          true);
        QVERIFY(top.noticeLine()->isHidden());
        QTRY_VERIFY(!top.noticeLine()->isHidden());
        QCOMPARE(top.noticeLine()->text(), QStringLiteral("控制器未复位，请在控制器上复位"));
        QVERIFY(!top.commands()->resetRequested());
    }

    // A controller that reports its reset in time leaves nothing to tell.
    void resetCarriedOutInTimeIsNotToldAsMissing()
    {
        QTopWidget top;
        top.commands()->setRightsChecks([] { return true; }, [] { return false; });
        top.resetAnswerTimer().setInterval(50);
        top.onDevEventCountChanged(1, 1);

        QSignalSpy sent(&top, &QTopWidget::sendDataToServer);
        top.resetButton()->click();
        top.commands()->onControlAnswered(CEvent::fromVariant(sent.last().at(1).value<QVariant>()).m_nCommandNumber,
                                          true);
        QVERIFY(top.resetAnswerTimer().isActive());
        top.onSystemEvent(11, 0, 1, 1);
        top.onDevEventCountChanged(1, 0);
        QVERIFY(!top.commands()->resetRequested());
        // Calls the timer's slot as if it had fired late. The reset event has already ended the
        // request, so there is nothing to tell even then.
        top.onResetUnanswered();
        QVERIFY(top.noticeLine()->isHidden());
    }

    void categoryTwoButtonNeedsItsSystems_data()
    {
        QTest::addColumn<QList<int>>("systems");
        QTest::addColumn<bool>("kept");
        // The button of category 2 stays if system 3 or 6 is in use. Systems 1 and 4 do not need
        // it, alone or together.
        QTest::newRow("fire only") << QList<int>{1} << false;
        QTest::newRow("fire and 4") << QList<int>{1, 4} << false;
        QTest::newRow("with 3") << QList<int>{1, 3} << true;
        QTest::newRow("6 only") << QList<int>{6} << true;
    }

    void categoryTwoButtonNeedsItsSystems()
    {
        QFETCH(QList<int>, systems);
        QFETCH(bool, kept);
        QTopWidget top;
        QHash<QString, EventTypeInfo> inUse;
        for (int number : systems) {
            EventTypeInfo info;
            info.m_nSystemNo = number;
            inUse.insert(QString::number(number), info);
        }
        top.pruneCategoryButton(inUse);
        QCOMPARE(top.categoryButton(2) != nullptr, kept);
        // With the button taken away the category is gone altogether: its events are neither
        // counted nor heard.
        top.onDevEventCountChanged(2, 1);
        QCOMPARE(top.eventCount(2), kept ? 1 : 0);
        QCOMPARE(heard(top), kept ? 2 : 0);
    }

    void deviceCommandsAreForwardedAndLogged_data()
    {
        // Brings the columns as well as the shared rows, so it has to come before the rows added
        // here.
        addDeviceCommandRows();
        QTest::newRow("catalogue name") << 1 << "火警";
        // A code the catalogue does not know is still sent and filed; only the name of the action
        // stays empty.
        QTest::newRow("unknown") << 999 << "";
    }

    void deviceCommandsAreForwardedAndLogged()
    {
        QFETCH(int, code);
        QFETCH(QString, action);
        QTopWidget top;
        QSignalSpy sent(&top, &QTopWidget::sendDataToServer);
        QSignalSpy logged(&top, &QTopWidget::sendWriteEventRec);
        CEvent command;
        command.m_nEventCode = code;
        command.m_strDeviceCode = QStringLiteral("00100200300");
        top.slotReceiveCmdFromSet(QStringLiteral("SetControl"), QVariant::fromValue(command));
        QCOMPARE(sent.count(), 1);
        const CEvent sentCommand = CEvent::fromVariant(sent.last().at(1).value<QVariant>());
        QCOMPARE(sentCommand.m_nEventCode, code);
        // Filed once the server answers that it passed the command on.
        QCOMPARE(logged.count(), 0);
        top.commands()->onControlAnswered(sentCommand.m_nCommandNumber, true);
        QCOMPARE(lastRecord(logged).m_strAction, action);
        QCOMPARE(lastRecord(logged).m_strContent, QStringLiteral("编码:00100200300"));
    }

    void laterDeviceOfOneCodeWins()
    {
        QTopWidget top;
        CDevice first;
        CDevice second;
        first.m_strDeviceCode = second.m_strDeviceCode = QStringLiteral("X");
        top.addDevice(&first);
        top.addDevice(&second);
        // The table holds the pointer and not a copy, so the devices have to live as long as the
        // panel uses them.
        QCOMPARE(top.deviceTable().value(QStringLiteral("X")), &second);
        QCOMPARE(top.deviceTable().size(), 1);
    }

    void resetButtonSendsOnceConfirmed_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("refused") << false;
        QTest::newRow("confirmed") << true;
    }

    void resetButtonSendsOnceConfirmed()
    {
        QFETCH(bool, confirmed);
        QTopWidget top;
        top.commands()->setRightsChecks([confirmed] { return confirmed; }, [] { return false; });
        QSignalSpy sent(&top, &QTopWidget::sendDataToServer);
        top.onDevEventCountChanged(1, 1);
        top.resetButton()->click();
        // Confirmed or refused, pressing the button clears nothing on the panel. The counts and
        // the sound change only when the controllers report.
        QCOMPARE(top.eventCount(1), 1);
        QCOMPARE(heard(top), 1);
        QCOMPARE(sent.count(), confirmed ? 1 : 0);
        QCOMPARE(top.commands()->resetRequested(), confirmed);
    }

    void viewLogOpensTheRunLog()
    {
        QTopWidget top;
        top.show();
        // The helper picks the entry from the real menu, so the panel has to be on the screen
        // before it is called.
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QSignalSpy shown(&top, &QTopWidget::sendShowEventRec);
        QVERIFY(chooseFromSystemMenu(&top, QStringLiteral("日志查询")));
        QCOMPARE(shown.count(), 1);
        // The panel passes itself along with the request, so the receiver knows which widget asked
        // for the run log.
        QCOMPARE(shown.first().at(0).value<QWidget *>(), &top);
    }
};

QTEST_MAIN(tst_TopWidget)
#include "tst_topwidget.moc"
