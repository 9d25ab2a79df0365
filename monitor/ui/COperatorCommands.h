#pragma once

#include "ClientRecords.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <functional>

class QSettings;

// What the operator's buttons send to the server and write to the run log:
// reset, silence, time synchronisation, the remote-centre switch, the switch
// between monitoring and debug mode, and the control commands of the panel
// command dialog and the zone pictures.  The top panel owns the buttons, the
// sounds and the colours and calls in here; every action that needs rights
// asks through the checks it is given and does nothing when they refuse.
class COperatorCommands : public QObject
{
    Q_OBJECT

public:
    enum Code { Reset = 11, Silence = 16, Start = 144, Stop = 145, Disable = 146, Enable = 147 };
    // Texts a control record may carry; anything longer is refused unsent.
    static constexpr int MaxCodeLength = 32;
    static constexpr int MaxTextLength = 128;

    using RightsCheck = std::function<bool()>;
    // The remote-connection dialog preset with the current value: -1 when it
    // was not accepted, else the new value (0 or 1).
    using RemoteQuestion = std::function<int(bool allowed)>;

    COperatorCommands(QSettings *settings, QObject *parent = nullptr);

    // The timed kind-1 confirmation and the access-code check.
    void setRightsChecks(RightsCheck confirm, RightsCheck accessCode);
    void setRemoteQuestion(RemoteQuestion question) { m_remoteQuestion = std::move(question); }
    // The timed confirmation, for the panel's other guarded entries.
    bool confirmRights() const { return m_confirm(); }

    static CEvent controlRecord(int controller, int code);
    static CEvent remoteControlRecord(int controller, int code, const QDateTime &now);
    static bool isSendable(const CEvent &record);
    // The run-log action of a device command.
    static QString commandAction(int eventType);

    bool silenceRequested() const { return m_bSilenceRequested; }
    bool timeSyncRequested() const { return m_bTimeSyncRequested; }
    bool remoteAllowed() const { return m_bRemoteAllowed; }
    // A reset was asked for and no controller has reported one since.
    bool resetRequested() const { return m_bResetRequested; }
    void clearResetRequest() { m_bResetRequested = false; }
    // The station is not logged in, or has lost its server: a command would
    // not leave.
    void setBlind(bool blind) { m_bBlind = blind; }
    void clearSilenceRequest() { m_bSilenceRequested = false; }
    void clearTimeSyncRequest() { m_bTimeSyncRequested = false; }
    // How long a command waits for the server's answer before the operator
    // is told it was not confirmed (10 s; tests shorten it).
    void setAnswerWaitMs(int waitMs) { m_nAnswerWaitMs = waitMs; }
    // Commands sent that the server has not answered yet.
    int unansweredCount() const { return m_pending.size(); }

public slots:
    // False when the confirmation refused and nothing was done.
    bool onBtnReset();
    // The panel calls this only while a sound plays and it is not silenced.
    void onBtnSilence();
    bool onBtnCompare();
    // Gives the value now in force.
    bool slotSetRemoteAllowed();
    // From monitoring mode (true) to debug mode and back; false when the
    // access code was refused and the mode stays.
    bool onMonitorMode(bool inMonitorMode);
    void slotReceiveCmdFromSet(QString command, QVariant data);
    void sltResendWriteEventRec(QVariant record);
    void sendRemoteControl(int controller, int code);
    // The server's answer to the command of that number: passed on to the
    // controllers (done) or refused as late.
    void onControlAnswered(int number, bool done);

signals:
    void sendDataToServer(QString command, QVariant data);
    void sendWriteEventRec(QVariant record);
    void sendBtnReset();
    // The server passed a reset on to the controllers: their reports may come.
    void resetPassedOn();
    void sendMonitorMode(bool on);
    void remoteSwitched(bool allowed);
    // A line for the status bar saying what a command did; alarm when it
    // could not go out.
    void told(QString text, bool alarm);

private:
    // A command sent and not answered yet: what the run log files once the
    // server passed it on (nothing for a remote control), or tells when it
    // did not.
    struct PendingCommand
    {
        int code = 0;
        QString action;
        QString user;
        QString content;
        QDeadlineTimer answerBy;
    };

    void writeRecord(const QString &action, const QString &content, const QString &user);
    static QString operatorName();
    // Sends the command numbered; the run log files the content under the
    // action only once the server confirms it (no content, nothing filed).
    bool sendControl(CEvent record, const QString &action = QString(), const QString &content = QString(),
                     const QString &user = QString());
    void commandDone(const PendingCommand &command);
    void commandNotMade(const PendingCommand &command, const char *content);
    void checkAnswers();
    static bool hasSerialController();

    QSettings *m_pSettings = nullptr;
    RightsCheck m_confirm;
    RightsCheck m_accessCode;
    RemoteQuestion m_remoteQuestion;
    bool m_bSilenceRequested = false;
    bool m_bTimeSyncRequested = false;
    bool m_bResetRequested = false;
    bool m_bBlind = false;
    bool m_bRemoteAllowed = false;
    QHash<int, PendingCommand> m_pending;
    int m_nLastNumber = 0;
    int m_nAnswerWaitMs = 10000;
    QTimer m_answerCheck;
};
