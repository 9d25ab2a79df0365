#include "QTopWidget.h"

#include "CClientSocket.h"
#include "CUserLogin.h"
#include "CDeviceInfoDialogs.h"
#include "CEventWords.h"
#include "CDevice.h"
#include "CEventConfig.h"
#include "CFirstAlarmLine.h"
#include "CHeldMessages.h"
#include "CIntervalPushButton.h"
#include "CNoticeLine.h"
#include "ControllerEventTexts.h"
#include "CTopPanelButtons.h"
#include "CTopPanelMenu.h"
#include "COperatorCommands.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "MainWindow.h"
#include "QClickedLabel.h"
#include "QDialogRemote.h"
#include "QDialogSetClient.h"
#include "QTabEventWidget.h"
#include "QZoneGraphicsScene.h"
#include "XMLProject.h"
#include "qdlgSetPanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
constexpr int FireCategory = 1;
// A controller's report as the run log keeps it: the catalogue's system
// event names, which CEventWords lists for the translation.
QString kept(const char *word)
{
    return CEventWords::kept(word);
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

const CEventConfig &catalogue()
{
    return CSysConfig::instance().eventConfig();
}

bool english()
{
    return CSysConfig::instance().m_bEnglishUi;
}

QList<int> keptStatuses()
{
    QList<int> codes{13, 14, QTopWidget::CommStatus, QTopWidget::NetworkStatus};
    if (!english())
        codes << QTopWidget::RemoteStatus;
    return codes;
}
}

QTopWidget::QTopWidget(QWidget *parent, QTabEventWidget *eventWidget, const QString &appFolder)
    : QWidget(parent)
    , mainWindow(qobject_cast<MainWindow *>(parent))
    , m_pEventWidget(eventWidget)
    , m_statuses(keptStatuses())
{
    if (!m_pEventWidget && mainWindow)
        m_pEventWidget = mainWindow->eventWidget;
    createCommands();
    m_pInfoDialogs = new CDeviceInfoDialogs(this, devices);
    m_dialogRun = [](QDialog *dialog) { return dialog->exec(); };
    m_pSound = new CTopPanelSound(appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder, this);
    connect(m_pSound, &CTopPanelSound::failed, this, &QTopWidget::reportSilentAlarms);
    connect(m_pSound, &CTopPanelSound::audibleChanged, this, &QTopWidget::onAudibleChanged);
    createLayout();
    if (!m_pSound->isAudible())
        onAudibleChanged(false);
    if (!catalogue().isRead())
        m_pNoticeLine->setNotice(CNoticeLine::OwnCatalogueMissing,
                                 tr("系统故障: 本机事件目录无法读取，事件按未知类型显示") + QLatin1Char(' ')
                                     + catalogue().problem());
    if (m_pEventWidget)
        connect(m_pEventWidget, &QTabEventWidget::devEventCountChanged, this, &QTopWidget::onDevEventCountChanged);
    connect(m_pFirstAlarmLine, &QClickedLabel::clicked, this, &QTopWidget::slotProFirstAlarm);

    connect(&statusTimer, &QTimer::timeout, this, &QTopWidget::handleTimeoutStatus);
    statusTimer.start(StatusIntervalMs);
    m_resetAnswerTimer.setSingleShot(true);
    m_resetAnswerTimer.setInterval(ResetAnswerMs);
    connect(&m_resetAnswerTimer, &QTimer::timeout, this, &QTopWidget::onResetUnanswered);
}

// The commands' signals leave through the panel, where the main window
// wires them.
void QTopWidget::createCommands()
{
    m_pCommands = new COperatorCommands(mainWindow ? mainWindow->settings : nullptr, this);
    connect(m_pCommands, &COperatorCommands::sendDataToServer, this, &QTopWidget::sendDataToServer);
    // The controllers' reports are awaited from when the server passed the
    // reset on: one it refused or never answered is told as such instead.
    connect(m_pCommands, &COperatorCommands::resetPassedOn, &m_resetAnswerTimer, qOverload<>(&QTimer::start));
    connect(m_pCommands, &COperatorCommands::sendWriteEventRec, this, &QTopWidget::sendWriteEventRec);
    connect(m_pCommands, &COperatorCommands::sendBtnReset, this, &QTopWidget::sendBtnReset);
    connect(m_pCommands, &COperatorCommands::sendMonitorMode, this, &QTopWidget::sendMonitorMode);
    connect(m_pCommands, &COperatorCommands::remoteSwitched, this, &QTopWidget::onRemoteSwitched);
    // A command not carried out (or not sent) stays before the operator's
    // eyes: the links' next message takes the status bar's line.
    connect(m_pCommands, &COperatorCommands::told, this, [this](const QString &text, bool alarm) {
        emit sendConnectStatus(text, alarm, 1);
        if (alarm)
            holdMessage(text, true);
    });
    m_pCommands->setRemoteQuestion(&QDialogRemote::ask);
}

void QTopWidget::createLayout()
{
    auto *logo = new QLabel(this);
    logo->setFrameShape(QFrame::NoFrame);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/top.png")));
    logo->setFixedSize(150, 64);

    m_pFirstAlarmLine = new CFirstAlarmLine(this);
    m_pNoticeLine = new CNoticeLine(this);
    m_pHeldMessages = new CHeldMessages(this);
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(m_pFirstAlarmLine);
    lines->addWidget(m_pNoticeLine);
    lines->addWidget(m_pHeldMessages);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addLayout(lines, 7);
    layout->addWidget(createButtons(), 5, Qt::AlignRight | Qt::AlignVCenter);
}

QWidget *QTopWidget::createButtons()
{
    auto *block = new CTopPanelButtons(this, m_pEventWidget.data(), m_pCommands->remoteAllowed());
    categoryButtons = block->buttons();
    connect(categoryButtons.value(RemoteStatus), &QPushButton::clicked, this, &QTopWidget::slotSetRemoteAllowed);
    m_pSilenceButton = block->silenceButton();
    m_pResetButton = block->resetButton();
    m_pMenuButton = block->menuButton();
    connect(m_pSilenceButton, &QPushButton::clicked, this, &QTopWidget::onBtnSilence);
    connect(m_pResetButton, &QPushButton::clicked, this, &QTopWidget::onBtnReset);
    m_pMenu = new CTopPanelMenu(this, !english());
    m_pMenuButton->setMenu(m_pMenu);
    return block;
}

QMenu *QTopWidget::systemMenu() const
{
    return m_pMenu;
}

QAction *QTopWidget::menuAction(const QString &text) const
{
    return m_pMenu->action(text);
}

void QTopWidget::setLayoutReader(XMLProject *reader)
{
    m_pLayoutReader = reader;
    m_pInfoDialogs->setLayoutReader(reader);
}

void QTopWidget::addDevice(CDevice *device)
{
    if (device)
        devices.insert(device->m_strDeviceCode, device);
}

void QTopWidget::pruneCategoryButton(const QHash<QString, EventTypeInfo> &systemsInUse)
{
    constexpr int PrunedCategory = 2;
    if (!categoryButtons.contains(PrunedCategory))
        return;
    for (const EventTypeInfo &system : systemsInUse)
        if (QList<int>{2, 3, 5, 6}.contains(system.m_nSystemNo))
            return;
    delete categoryButtons.take(PrunedCategory);
}

bool QTopWidget::isLatchingEventCategory(int category)
{
    return !english() && QList<int>{1, 2, 4, 6}.contains(category);
}

void QTopWidget::onDevEventCountChanged(int eventType, int count)
{
    if (!categoryButtons.contains(eventType))
        return;
    if (eventType == FaultCategory) {
        deviceFaults = count;
        count += powerFaults.count();
    }
    const int old = eventCounts.value(eventType);
    eventCounts.insert(eventType, count);
    if (old == 0 && count > 0) {
        updateCategoryButton(eventType);
    } else if (old > 0 && count == 0) {
        if (!isLatchingEventCategory(eventType))
            updateCategoryButton(eventType);
        releaseSilence();
    }
    updateSound(eventType, old < count);
    if (eventType == FireCategory && count >= 1)
        closeDialogs();
    if (!hasEvents())
        m_pNoticeLine->clearNotice(CNoticeLine::ResetAtController);
}

bool QTopWidget::hasEvents() const
{
    for (auto it = eventCounts.cbegin(); it != eventCounts.cend(); ++it)
        if (it.key() <= 16 && it.value() > 0)
            return true;
    return false;
}

// The server answers a reset it cannot pass to the controller with its list
// of current events: what is still in it after a reset was asked for was not
// reset, and the operator has to do it at the controller.  A reset the list
// proves, made while the client was not told, unlatches as a seen one.
void QTopWidget::onCurrentListClosed(bool resetUnseen)
{
    if (resetUnseen)
        clearPanelOnControllerReset();
    tellResetNotMade();
}

// Where the server passes the reset on, a controller that carries it out
// reports its reset, which clears the request; one that does not leaves the
// events active, and the operator is told the same.
void QTopWidget::onResetUnanswered()
{
    tellResetNotMade();
}

void QTopWidget::answerResetRequest()
{
    m_pCommands->clearResetRequest();
    m_pNoticeLine->clearNotice(CNoticeLine::ResetAtController);
}

void QTopWidget::tellResetNotMade()
{
    if (!m_pCommands->resetRequested())
        return;
    m_pCommands->clearResetRequest();
    m_resetAnswerTimer.stop();
    if (hasEvents())
        m_pNoticeLine->setNotice(CNoticeLine::ResetAtController, tr("控制器未复位，请在控制器上复位"));
}

// A new fire takes the operator's eyes off any open dialog of the panel.
void QTopWidget::closeDialogs()
{
    const QList<QDialog *> dialogs = findChildren<QDialog *>();
    for (QDialog *dialog : dialogs)
        dialog->close();
}

void QTopWidget::updateCategoryButton(int category)
{
    QPushButton *button = categoryButtons.value(category);
    if (!button)
        return;
    const bool coloured = eventCounts.value(category) > 0;
    button->setStyleSheet(coloured ? CSysConfig::colorToStyleSheet(catalogue().deviceEvent(category).m_color, true)
                                   : QString());
}

// Events the server cannot store are lost to the run record of the site:
// the operator is told for as long as it lasts, and the run log keeps when
// it began and ended.
void QTopWidget::onServerStoring(bool storing)
{
    if (storing == !m_pNoticeLine->hasNotice(CNoticeLine::EventsNotStored))
        return;
    const QString text = storing ? tr("服务器恢复存储事件") : tr("服务器系统日志无法写入，事件未被存储");
    if (storing)
        m_pNoticeLine->clearNotice(CNoticeLine::EventsNotStored);
    else
        m_pNoticeLine->setNotice(CNoticeLine::EventsNotStored, text);
    writeSystemEvent(text);
}

// Lasts until a login finds a server that reads its catalogue: only a
// restart of the server reads it.
void QTopWidget::onServerCatalogue(bool readable)
{
    if (readable == !m_pNoticeLine->hasNotice(CNoticeLine::ServerCatalogueMissing))
        return;
    if (readable) {
        m_pNoticeLine->clearNotice(CNoticeLine::ServerCatalogueMissing);
        return;
    }
    const QString text = tr("系统故障: 服务器无法读取事件目录，事件按未知类型显示");
    m_pNoticeLine->setNotice(CNoticeLine::ServerCatalogueMissing, text);
    writeSystemEvent(text);
}

void QTopWidget::onServerHistoryOfAnotherLog()
{
    const QString text = tr("服务器的事件记录不是本站上次所在的记录（换了服务器或恢复了数据库）："
                            "本站从其记录的末尾起补入服务器记录的事件");
    writeSystemEvent(text);
}

void QTopWidget::holdMessage(QString text, bool alarm)
{
    m_pHeldMessages->hold(text, alarm);
}

// A row of the run log for what happened to the client itself.
void QTopWidget::writeSystemEvent(const QString &text)
{
    EventRecordStru record;
    record.m_strAction = CEventWords::kept(CEventWords::SystemEvent);
    record.m_strTimeText = now();
    record.m_strContent = text;
    record.m_strController = QStringLiteral("0");
    record.m_strUser = recordUser();
    emit sendWriteEventRec(QVariant::fromValue(record));
}

void QTopWidget::reportSilentAlarms(const QString &file)
{
    qWarning().noquote() << "top panel: alarm sound cannot be played:" << file;
}

// An operator who counts on hearing an alarm must know when it cannot be
// heard: on the panel for as long as it lasts, and told once each time it
// begins on the status bar and in the run log.
void QTopWidget::onAudibleChanged(bool audible)
{
    if (audible) {
        qInfo().noquote() << "top panel: alarm sounds can be heard again";
        m_pNoticeLine->clearNotice(CNoticeLine::SilentAlarms);
        soundFailureReported = false;
        return;
    }
    qWarning().noquote() << "top panel: alarms cannot be heard: no audio output or a sound that fails";
    m_pNoticeLine->setNotice(CNoticeLine::SilentAlarms, tr("报警声音无法播放，报警时将没有声音"));
    if (!soundFailureReported)
        reportSoundState();
}

void QTopWidget::reportSoundState()
{
    if (m_pSound->isAudible())
        return;
    soundFailureReported = true;
    const QString text = tr("报警声音无法播放，报警时将没有声音");
    emit sendConnectStatus(text, true, 1);
    writeSystemEvent(text);
}

void QTopWidget::playSound(int category)
{
    m_pSound->play(category);
}

void QTopWidget::stopSound()
{
    m_pSound->stop();
}

void QTopWidget::updateSound(int category, bool rising)
{
    m_pSound->update(category, rising, eventCounts, hasActiveStatus());
}

bool QTopWidget::hasActiveStatus() const
{
    return m_statuses.anyOn();
}

void QTopWidget::releaseSilence()
{
    m_pSound->releaseSilence(eventCounts, hasActiveStatus());
}

QString QTopWidget::statusStyle(int code, bool on) const
{
    const EventTypeInfo info = catalogue().systemEvent(code);
    return CSysConfig::colorToStyleSheet(on ? info.m_onColor : info.m_offColor, true);
}

void QTopWidget::setSystemStatus(int code, bool on)
{
    m_statuses.set(code, on);
    updateSound(FaultCategory, on);
    if (code != CommStatus && code != NetworkStatus && code != RemoteStatus)
        return;
    if (!catalogue().m_mapSystemEvents.contains(code))
        return;
    if (code == CommStatus)
        refreshLinkButton();
    else if (QPushButton *button = categoryButtons.value(code))
        button->setStyleSheet(statusStyle(code, on));
}

void QTopWidget::onLiveChanged(bool live)
{
    m_bBlind = !live;
    m_pCommands->setBlind(m_bBlind);
    refreshLinkButton();
}

// A fault while the station is blind or any controller's link is down;
// plain while a link state is not known; else the controllers' links.
void QTopWidget::refreshLinkButton()
{
    QPushButton *button = categoryButtons.value(CommStatus);
    if (!button || !catalogue().m_mapSystemEvents.contains(CommStatus))
        return;
    if (m_bBlind || m_statuses.isOn(CommStatus))
        button->setStyleSheet(statusStyle(CommStatus, true));
    else if (!linkStateKnown())
        button->setStyleSheet(QString());
    else
        button->setStyleSheet(statusStyle(CommStatus, m_statuses.isOn(CommStatus)));
}

void QTopWidget::onFirstFireAlarm(QVariant firstFireAlarm)
{
    m_pFirstAlarmLine->showFirst(FirstFireAlarm::fromVariant(firstFireAlarm));
    slotProFirstAlarm();
}

void QTopWidget::onFirstFireAlarmEnded()
{
    m_pFirstAlarmLine->end();
}

void QTopWidget::onLastFireAlarm(QVariant lastFireAlarm)
{
    if (!english())
        return;
    m_pFirstAlarmLine->showLast(FirstFireAlarm::fromVariant(lastFireAlarm));
}

void QTopWidget::slotProFirstAlarm()
{
    CDevice *device = emit FindDevice(m_pFirstAlarmLine->deviceCode());
    if (!device)
        return;
    const int zoneNo = device->m_nZoneNo;
    QZoneGraphicsScene *scene = emit FindScene(zoneNo);
    if (!scene)
        return;
    QGraphicsItem *item = scene->findDeviceItem(device->m_strDeviceCode);
    if (!item)
        return;
    for (QGraphicsItem *other : scene->deviceItems())
        other->setSelected(false);
    emit treeItemClicked(emit FindTreeItem(zoneNo), 0);
    item->setSelected(true);
    emit locateCenter(scene, item);
}

QString QTopWidget::recordUser() const
{
    const CSysConfig &config = CSysConfig::instance();
    return config.m_bEnglishUi ? config.m_strLoginUser : config.m_strLastUser;
}

void QTopWidget::onSystemEvent(UCHAR sysEventType, UCHAR uchEventValue, UCHAR uchContorlID, UCHAR,
                               int nControllerType, const QString &eventTime, bool restated)
{
    EventRecordStru record;
    record.m_strAction = CEventWords::kept(CEventWords::ControllerEvent);
    record.m_strTimeText = eventTime.isEmpty() ? now() : eventTime;
    record.m_bRestated = restated;
    record.m_strController = QString::number(uchContorlID);
    record.m_strUser = recordUser();
    if (m_pLayoutReader)
        record.m_strSubsystem = m_pLayoutReader->eventName(nControllerType);
    if (handleSystemEvent(sysEventType, uchEventValue, nControllerType, record))
        emit sendWriteEventRec(QVariant::fromValue(record));
}

bool QTopWidget::handleSystemEvent(int code, int value, int controllerType, EventRecordStru &record)
{
    if (!ControllerEventTexts::isTaken(code)) {
        qInfo().noquote() << "top panel: system event" << code << "has no meaning here, ignored";
        return false;
    }
    record.m_strContent = ControllerEventTexts::content(code, value, controllerType);
    switch (code) {
    case ResetCode:
        answerResetRequest();
        // A controller's reset ends its power faults at the server.
        if (!powerFaults.endByReset(record.m_strController.toInt()).isEmpty())
            countFaults(false);
        clearPanelOnControllerReset();
        return true;
    case 13:
    case 14:
        changeFaultCount(record.m_strController.toInt(), code, value);
        return true;
    case 16:
        m_pCommands->clearSilenceRequest();
        if (!isSilenced() && playingSound())
            silenceSound();
        return true;
    case CommStatus:
        changeControllerLink(record.m_strController.toInt(), value, record);
        // A state not known is no fault and no return to normal: nothing to file.
        return value == 0 || value == 1;
    case 19:
        if (m_pCommands->timeSyncRequested()) {
            m_pCommands->clearTimeSyncRequest();
            CMessageSink::information(this, tr("提示"), tr("控制器对时成功"), tr("确定"));
        }
        return true;
    case NetworkStatus:
        changeLinkStatus(code, value, value == 1, kept("网络通讯故障"), kept("网络通讯正常"), record);
        return true;
    case RemoteStatus:
        if (english()) {
            record.m_strContent.clear();
            return true;
        }
        if (!m_pCommands->remoteAllowed()) {
            record.m_strAction = CEventWords::kept(CEventWords::SystemEvent);
            record.m_strContent = CEventWords::kept(QT_TRANSLATE_NOOP("CEventWords", "远程通讯关闭"));
            return true;
        }
        if (value != 0 && value != 1)
            return false;
        setSystemStatus(RemoteStatus, value == 1);
        releaseSilence();
        return true;
    case 10:
    case 23:
    case 29:
    case 30:
    case 32:
    case 33:
    case 34:
        return true;
    default:
        // The modes a kind of controller has no use for are not filed.
        return !record.m_strContent.isEmpty();
    }
}

// A controller event of the server's record of a gap: filed with the
// server's time, once; the panel shows what the list of current events says.
void QTopWidget::onHistorySystemEvent(UCHAR code, UCHAR value, UCHAR controller, int controllerType,
                                      const QString &eventTime)
{
    if (code == RemoteStatus && english())
        return;
    // A controller's reset the station learns only from the server's record
    // of a gap answers the reset asked for as a live one does: what the
    // list holds after it is what is current since, not what was not reset.
    if (code == ResetCode)
        answerResetRequest();
    EventRecordStru record;
    record.m_strAction = CEventWords::kept(CEventWords::ControllerEvent);
    record.m_strTimeText = eventTime;
    record.m_bRestated = true;
    record.m_bFromServerRecord = true;
    record.m_strController = QString::number(controller);
    record.m_strUser = recordUser();
    if (m_pLayoutReader)
        record.m_strSubsystem = m_pLayoutReader->eventName(controllerType);
    record.m_strContent = ControllerEventTexts::content(code, value, controllerType);
    if (!record.m_strContent.isEmpty())
        emit sendWriteEventRec(QVariant::fromValue(record));
}

// Power faults count as events of the fault category, each controller's
// mains or battery fault once, however often the server tells it again.
void QTopWidget::changeFaultCount(int controller, int code, int value)
{
    if (value == 0 || value == 1)
        powerFaults.note(controller, code, value == 1);
    countFaults(value == 1);
}

// The fault button counts the devices' faults the list shows and the
// controllers' power faults, each of its own source.
void QTopWidget::countFaults(bool rising)
{
    eventCounts.insert(FaultCategory, deviceFaults + powerFaults.count());
    updateCategoryButton(FaultCategory);
    updateSound(FaultCategory, rising);
    releaseSilence();
}

void QTopWidget::onPowerFaultEndedUnseen(UCHAR code, UCHAR controller)
{
    changeFaultCount(controller, code, 0);
}

// Every controller's link is its own: the record tells this controller's
// state, the status stays on while any controller's link is down.
void QTopWidget::changeControllerLink(int controller, int value, EventRecordStru &record)
{
    const bool anyDown = m_statuses.noteControllerLink(controller, value, QDateTime::currentDateTime());
    changeLinkStatus(CommStatus, value, anyDown, kept("控制器通讯故障"), kept("控制器通讯正常"),
                     record);
}

void QTopWidget::changeLinkStatus(int code, int value, bool statusOn, const QString &faultText,
                                  const QString &normalText, EventRecordStru &record)
{
    if (value != 0 && value != 1) {
        setSystemStatus(code, statusOn);
        return;
    }
    record.m_strContent = value == 1 ? faultText : normalText;
    const QDateTime now = QDateTime::currentDateTime();
    m_statuses.noteChange(code, statusOn, now);
    emit sendSystemMessage(CEventWords::shown(record.m_strContent), value == 1, now);
    setSystemStatus(code, statusOn);
    releaseSilence();
}

// A controller's reset, in either interface. The event lists have told the
// counts the reset left before this runs: a category without events loses
// its colour, a latched one too; with no event left the first-alarm line and
// the sound stop.
void QTopWidget::clearPanelOnControllerReset()
{
    bool eventsLeft = false;
    for (auto it = categoryButtons.cbegin(); it != categoryButtons.cend(); ++it) {
        if (it.key() > 16)
            continue;
        if (eventCounts.value(it.key()) > 0)
            eventsLeft = true;
        else
            it.value()->setStyleSheet(QString());
    }
    if (eventsLeft)
        return;
    m_pFirstAlarmLine->showNone();
    stopSound();
    m_pSound->clearSilence();
}

// While a link is faulty, or the controllers' links are not told yet, the
// status bar is reminded of it with the time it began; both in turn when
// both are.  A link that is well is not told again: the last message stays.
void QTopWidget::handleTimeoutStatus()
{
    QString text;
    QDateTime since;
    if (m_statuses.nextReminder(text, since))
        emit sendSystemMessage(text, true, since);
}

void QTopWidget::silenceSound()
{
    m_pSound->silence();
}

// The command goes out first; the sound stops here whatever the controller does.
void QTopWidget::onBtnSilence()
{
    if (isSilenced() || playingSound() == 0)
        return;
    m_pCommands->onBtnSilence();
    silenceSound();
}

void QTopWidget::onBtnReset()
{
    m_pCommands->onBtnReset();
}

void QTopWidget::onBtnCompare()
{
    m_pCommands->onBtnCompare();
}

void QTopWidget::slotSetRemoteAllowed()
{
    m_pCommands->slotSetRemoteAllowed();
}

void QTopWidget::onRemoteSwitched(bool allowed)
{
    if (!allowed && m_statuses.isOn(RemoteStatus))
        setSystemStatus(RemoteStatus, false);
    if (QPushButton *remote = categoryButtons.value(RemoteStatus))
        remote->setStyleSheet(CTopPanelButtons::remoteStyle(allowed));
}

void QTopWidget::onMonitorMode()
{
    const bool inMonitorMode = mainWindow ? mainWindow->monitorMode() : true;
    if (!m_pCommands->onMonitorMode(inMonitorMode))
        return;
    if (QAction *action = qobject_cast<QAction *>(sender()))
        action->setText(inMonitorMode ? tr("返回监控模式") : tr("进入调试模式"));
}

void QTopWidget::slotReceiveCmdFromSet(QString str, QVariant var)
{
    m_pCommands->slotReceiveCmdFromSet(str, var);
}

void QTopWidget::sltResendWriteEventRec(QVariant var)
{
    m_pCommands->sltResendWriteEventRec(var);
}

void QTopWidget::onViewLog()
{
    emit sendShowEventRec(this);
}

void QTopWidget::onExitSys()
{
    if (mainWindow)
        mainWindow->close();
}

void QTopWidget::slotUserLogin()
{
    if (mainWindow && mainWindow->login())
        mainWindow->login()->userLogin(3);
}

void QTopWidget::slotUserReLogin()
{
    if (mainWindow && mainWindow->login())
        mainWindow->login()->userLogin(loginState != 0 ? 2 : 1);
}

void QTopWidget::slotMngUser()
{
    if (!mainWindow || !mainWindow->checkUserRights(2))
        return;
    auto *dialog = new QDialogSetClient(mainWindow->settings, mainWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void QTopWidget::onDefend()
{
    if (!m_pCommands->confirmRights())
        return;
    emit sendShowEventDefend(this);
}

void QTopWidget::slotSetPanel()
{
    if (!m_pCommands->confirmRights())
        return;
    QPointer<qdlgSetPanel> dialog = new qdlgSetPanel(this);
    connect(dialog, &qdlgSetPanel::sendWriteEventRec, this, &QTopWidget::sltResendWriteEventRec);
    connect(dialog, &qdlgSetPanel::sendCmdToTop, this, &QTopWidget::slotReceiveCmdFromSet);
    m_dialogRun(dialog);
    // A fire alarm may have closed it already; it is not reused.
    if (dialog)
        dialog->deleteLater();
}

void QTopWidget::onDeviceInfo()
{
    m_pInfoDialogs->onDeviceInfo();
}

void QTopWidget::onSearchRecord()
{
    m_pInfoDialogs->onSearchRecord();
}

void QTopWidget::onDevicePic()
{
    m_pInfoDialogs->onDevicePic();
}

void QTopWidget::onSystemName(QString strSystemName)
{
    m_pInfoDialogs->onSystemName(strSystemName);
}

void QTopWidget::slotAbout()
{
    m_pInfoDialogs->slotAbout();
}
