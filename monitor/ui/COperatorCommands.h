#pragma once

#include "ClientRecords.h"

#include <QDateTime>
#include <QObject>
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

signals:
    void sendDataToServer(QString command, QVariant data);
    void sendWriteEventRec(QVariant record);
    void sendBtnReset();
    void sendMonitorMode(bool on);
    void remoteSwitched(bool allowed);
    // A line for the status bar saying what a command did; alarm when it
    // could not go out.
    void told(QString text, bool alarm);

private:
    void writeRecord(const QString &action, const QString &content, const QString &user);
    static QString operatorName();
    bool sendControl(const CEvent &record);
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
};
