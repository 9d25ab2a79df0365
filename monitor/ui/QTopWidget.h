#pragma once

#include "CFirstAlarmLine.h"
#include "CLinkStatuses.h"
#include "CPowerFaults.h"
#include "ClientRecords.h"
#include "EventTypeInfo.h"
#include "ILayoutView.h"
#include "CTopPanelSound.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>

class CAlarmSound;
class CHeldMessages;
class CNoticeLine;
class CTopPanelMenu;
class CDeviceInfoDialogs;
class COperatorCommands;
class CDevice;
class CIntervalPushButton;
class MainWindow;
class QAction;
class QDialog;
class QGraphicsItem;
class QMenu;
class QPushButton;
class QTabEventWidget;
class QTreeWidgetItem;
class QZoneGraphicsScene;
class XMLProject;

// The operator strip across the top of the main window: the logo, the
// first-alarm line, one button per event category coloured while it has
// events, the link buttons "通讯" and "远程", the operator buttons and the
// system menu.  It keeps the current-event counts per category, plays the
// looped sound of the most important one and turns the system events of the
// controllers and the server into statuses, run-log records and link texts
// for the status bar.
class QTopWidget : public QWidget, public IDeviceRegistry
{
    Q_OBJECT

public:
    static constexpr int StatusIntervalMs = 10000;
    static constexpr int ResetCode = 11;
    static constexpr int CommStatus = CLinkStatuses::CommStatus;
    static constexpr int NetworkStatus = CLinkStatuses::NetworkStatus;
    static constexpr int RemoteStatus = CLinkStatuses::RemoteStatus;
    static constexpr int FaultCategory = CTopPanelSound::FaultCategory;

    // The event widget's counts drive the category buttons; the sounds are
    // read from "sound/" of the application folder (the program's own unless
    // one is given).
    explicit QTopWidget(QWidget *parent = nullptr, QTabEventWidget *eventWidget = nullptr,
                        const QString &appFolder = QString());

    void addDevice(CDevice *device) override;
    // Drops the button of category 2 unless a system 2, 3, 5 or 6 is in use.
    void pruneCategoryButton(const QHash<QString, EventTypeInfo> &systemsInUse);
    // Gives the run-log records the system name of a controller type.
    void setLayoutReader(XMLProject *reader);

    // The sound operations, shared with the operator commands.
    void playSound(int category);
    void stopSound();
    void updateSound(int category, bool rising);
    bool hasActiveStatus() const;
    void releaseSilence();
    void updateCategoryButton(int category);
    void setSystemStatus(int code, bool on);
    // Stops the sound until a new or more important alarm; sends nothing.
    void silenceSound();
    void clearPanelOnControllerReset();
    // Tells the status bar and the run log when alarms cannot be heard; the
    // main window asks once its links exist, later changes tell themselves.
    void reportSoundState();
    void writeSystemEvent(const QString &text);

    int eventCount(int category) const { return eventCounts.value(category); }
    int playingSound() const { return m_pSound->playing(); }
    bool isSilenced() const { return m_pSound->isSilenced(); }
    bool statusOn(int code) const { return m_statuses.isOn(code); }
    const QList<int> &priority() const { return m_pSound->priority(); }
    QPushButton *categoryButton(int category) const { return categoryButtons.value(category); }
    QClickedLabel *firstAlarmLine() const { return m_pFirstAlarmLine; }
    CNoticeLine *noticeLine() const { return m_pNoticeLine; }
    // What the operator must see before it goes: read until clicked.
    CHeldMessages *heldMessages() const { return m_pHeldMessages; }
    CTopPanelSound *panelSound() const { return m_pSound; }
    // Whether any controller's link state has been told since the start.
    bool linkStateKnown() const { return m_statuses.linkStateKnown(); }
    QPushButton *silenceButton() const { return m_pSilenceButton; }
    QPushButton *resetButton() const { return m_pResetButton; }
    CIntervalPushButton *menuButton() const { return m_pMenuButton; }
    QMenu *systemMenu() const;
    // The menu action of that text, placed or not; null when there is none.
    QAction *menuAction(const QString &text) const;
    const QHash<QString, CDevice *> &deviceTable() const { return devices; }
    CAlarmSound *sound(int category) const { return m_pSound->sound(category); }
    QTimer &statusTimerRef() { return statusTimer; }
    // How long a controller has to carry out a reset before the operator is
    // told to reset at the controller.
    static constexpr int ResetAnswerMs = 10000;
    QTimer &resetAnswerTimer() { return m_resetAnswerTimer; }
    // What the buttons send and log; the main window gives it the rights checks.
    COperatorCommands *commands() const { return m_pCommands; }
    CDeviceInfoDialogs *infoDialogs() const { return m_pInfoDialogs; }
    // The remote-control command dialog runs modally; tests replace the run.
    using DialogRun = std::function<int(QDialog *dialog)>;
    void setDialogRun(DialogRun run) { m_dialogRun = std::move(run); }

signals:
    void sendShowEventDefend(QWidget *widget);
    void sendShowEventRec(QWidget *widget);
    void sendConnectStatus(QString strName, bool bNormal, int nType);
    // A link's state for the status bar, with the time it came about.
    void sendSystemMessage(QString text, bool alarm, QDateTime since);
    void sendDataToServer(QString strCmd, QVariant varData);
    void sendWriteEventRec(QVariant var);
    void sendBtnReset();
    void sendMonitorMode(bool bMonitorMode);
    CDevice *FindDevice(QString strDevCode);
    QZoneGraphicsScene *FindScene(int nZoneNo);
    void treeItemClicked(QTreeWidgetItem *item, int column);
    QTreeWidgetItem *FindTreeItem(int nZoneNo);
    void locateCenter(QZoneGraphicsScene *scene, QGraphicsItem *item);

public slots:
    void onDevEventCountChanged(int eventType, int count);
    // The server's list of current events is complete.
    void onCurrentListClosed(bool resetUnseen = false);
    // The server's system log refuses the events (false), or stores them again.
    void onServerStoring(bool storing);
    // The server reads no event catalogue (false), or a login found it does.
    void onServerCatalogue(bool readable);
    // The server's log is not the one the station's place was in: what the
    // station files of the gap starts where its record of that log ended.
    // The run log keeps it; the screen tells it with the gap's count.
    void onServerHistoryOfAnotherLog();
    // Held on the panel until the operator has seen it.
    void holdMessage(QString text, bool alarm);
    void onFirstFireAlarm(QVariant firstFireAlarm);
    // No fire alarm is shown any more.
    void onFirstFireAlarmEnded();
    void onLastFireAlarm(QVariant lastFireAlarm);
    void slotProFirstAlarm();
    // Filed with the time the server gives, the client's own when it gives
    // none; a restated report is filed only when not filed yet.
    void onSystemEvent(UCHAR sysEventType, UCHAR uchEventValue, UCHAR uchContorlID, UCHAR uchComNo,
                       int nControllerType = 0, const QString &eventTime = QString(), bool restated = false);
    // A controller event of the server's record of a gap, filed only.
    void onHistorySystemEvent(UCHAR code, UCHAR value, UCHAR controller, int controllerType,
                              const QString &eventTime);
    void onPowerFaultEndedUnseen(UCHAR code, UCHAR controller);
    // Whether the station shows live events: while it does not, the link
    // button shows a fault whatever the controllers' links were.
    void onLiveChanged(bool live);
    bool isBlind() const { return m_bBlind; }
    void handleTimeoutStatus();
    void onBtnSilence();
    void onBtnReset();
    void onResetUnanswered();
    void onBtnCompare();
    void slotSetRemoteAllowed();
    void onMonitorMode();
    void slotReceiveCmdFromSet(QString str, QVariant var);
    void sltResendWriteEventRec(QVariant var);
    void onViewLog();
    void onExitSys();
    void onDefend();
    void slotSetPanel();
    void onDeviceInfo();
    void onSearchRecord();
    void onDevicePic();
    void onSystemName(QString strSystemName);
    void slotAbout();
    // The duty-user switch, the system user's switch or login, and the
    // duty-user management behind the access code.
    void slotUserLogin();
    void slotUserReLogin();
    void slotMngUser();

protected:
    void timerEvent(QTimerEvent *) override {}

private:
    void createCommands();
    void onRemoteSwitched(bool allowed);
    void createLayout();
    QWidget *createButtons();
    QString statusStyle(int code, bool on) const;
    void closeDialogs();
    void tellResetNotMade();
    // A controller reported its reset: no reset asked for waits any more.
    void answerResetRequest();
    QString recordUser() const;
    // The content of a system event's run-log record; false when none is written.
    bool handleSystemEvent(int code, int value, int controllerType, EventRecordStru &record);
    void changeFaultCount(int controller, int code, int value);
    void countFaults(bool rising);
    void refreshLinkButton();
    void reportSilentAlarms(const QString &file);
    void onAudibleChanged(bool audible);
    bool hasEvents() const;
    void changeControllerLink(int controller, int value, EventRecordStru &record);
    void changeLinkStatus(int code, int value, bool statusOn, const QString &faultText, const QString &normalText,
                          EventRecordStru &record);
    static bool isLatchingEventCategory(int category);

    MainWindow *mainWindow = nullptr;
    COperatorCommands *m_pCommands = nullptr;
    CDeviceInfoDialogs *m_pInfoDialogs = nullptr;
    DialogRun m_dialogRun;
    QPointer<QTabEventWidget> m_pEventWidget;
    XMLProject *m_pLayoutReader = nullptr;
    QHash<QString, CDevice *> devices;
    QHash<int, int> eventCounts;
    QMap<int, QPushButton *> categoryButtons;
    CTopPanelSound *m_pSound = nullptr;
    CLinkStatuses m_statuses;
    CPowerFaults powerFaults;
    int deviceFaults = 0;
    bool m_bBlind = false;
    bool soundFailureReported = false;
    QTimer statusTimer;
    QTimer m_resetAnswerTimer;

    CFirstAlarmLine *m_pFirstAlarmLine = nullptr;
    CNoticeLine *m_pNoticeLine = nullptr;
    CHeldMessages *m_pHeldMessages = nullptr;
    QPushButton *m_pSilenceButton = nullptr;
    QPushButton *m_pResetButton = nullptr;
    CIntervalPushButton *m_pMenuButton = nullptr;
    CTopPanelMenu *m_pMenu = nullptr;
};
