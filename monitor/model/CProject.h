#pragma once

#include "CPowerFaults.h"
#include "CShownEvents.h"
#include "CShownFires.h"
#include "ClientRecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QTimer>
#include <QVariant>

class CDevice;
class CZone;
class XMLProject;

// The client's model of the published project and the entry point of every
// server event: system events are announced, device events change device
// and zone states and go on to the event lists and the run log.
class CProject : public QObject
{
    Q_OBJECT

public:
    using DevicesByCode = QHash<QString, CDevice *>;
    using DevicesByType = QHash<int, DevicesByCode>;

    explicit CProject(QObject *parent = nullptr);

    void addZone(CZone *zone);
    void addDevice(CDevice *device);

    // The reader whose system names go into run-log records; the main window
    // sets it once the layout has been read.
    void setLayoutReader(const XMLProject *reader) { m_pLayoutReader = reader; }

    QString deviceTypeName(int typeId, quint8 controllerType) const;
    QString innerTypeName(int typeId, quint8 controllerType) const;
    // The fire alarms shown, oldest first: the first-alarm line names the
    // oldest.
    QList<FirstFireAlarm> shownFireAlarms() const;

    QString m_strProjectName;
    QString m_strCurrentUser;
    bool m_bDisplayByUser = false;
    QMap<int, CZone *> m_mapZones;
    DevicesByCode m_hashDevices;
    DevicesByType m_hashDevicesByType;
    QHash<int, DevicesByType> m_hashActiveDevices;   // by event type
    QTimer m_selfTestTimer;
    qint32 m_nSelfTestStep = 0;
    FirstFireAlarm m_lastFireAlarm;
    CShownEvents m_shownEvents;

signals:
    void sendDeviceEvent(QVariant deviceEvent);
    // The time is the one the server gives; restated, the server tells again
    // what it told before (its list of current events).
    void sendSystemEvent(UCHAR eventCode, UCHAR occurred, UCHAR controller = 0, UCHAR source = 0,
                         int controllerType = 0, QString eventTime = QString(), bool restated = false);
    void sendFirstFireAlarm(QVariant alarm);
    // No fire alarm is shown any more: the first-alarm line names none.
    void firstFireAlarmEnded();
    void sendLastFireAlarm(QVariant alarm);
    void sendWriteEventRec(QVariant record);
    void sendSysRemoteEvent(QVariant data);
    void sendBtnDeviceInfo(QVariant data);
    // The server's list of current events is complete: what is shown now is
    // what the server holds active.  A fire shown before and not in the list
    // as shown proves a reset the client did not see.
    void currentListClosed(bool resetUnseen = false);
    // An event of the server's record of a gap: filed in the run log only,
    // the screen is what the list of current events says.
    void sendHistorySystemEvent(UCHAR eventCode, UCHAR occurred, UCHAR controller, int controllerType,
                                QString eventTime);
    // A controller's mains or battery fault the list of current events no
    // longer holds: it ended while the client was not told.
    void powerFaultEndedUnseen(UCHAR eventCode, UCHAR controller);

public slots:
    void onBtnReset();
    void onServerEvent(QVariant data);
    // What the server logged while the station was away ("HistoryEvent").
    void onServerHistory(QVariant data);
    // The server keeps such a record: what ended in a gap is filed from it,
    // with the server's times, not guessed by the station.
    void onServerHistoryEnded() { m_bServerKeepsRecord = true; }
    void onViewClose() {}
    void handleTimeoutSelfTest();
    CDevice *onFindDevice(QString code);

private:
    bool handleCurrentListMarker(const CEvent &event);
    void dropStaleEvents();
    // Ends what ended while the client was not told, as its restoration
    // would.  The run log has the end from the server's record when the
    // server keeps one; otherwise it is filed at the time the client learnt
    // it, but never after the newer occurrence that proved it (given).
    void endUnseen(const QList<DeviceEvent> &ended, const QString &notAfter = QString());
    bool handleSystemEvent(const CEvent &event);
    // Ends what a reset of that source and controller ends
    // (DeviceEvent::isResetBy), every shown event for 0 and 0.
    void endOnSymbols(const QList<DeviceEvent> &ended);
    void resetStates(int source, int controller);
    void notePowerState(const CEvent &event);
    void endUnconfirmedPowerFaults();
    void distributeLoopEvent(const CEvent &event);

    void handleDeviceEvent(const CEvent &event);
    DeviceEvent deviceEventOf(const CEvent &event) const;
    static QString unplacedDescription(const CEvent &event);
    // A row of the server's record is filed once, as a restated one.
    void writeRunLog(DeviceEvent record, bool fromServerRecord = false);
    void applyDeviceEvent(DeviceEvent record);
    QList<CDevice *> findTargetDevices(const DeviceEvent &record) const;
    void checkFirstFireAlarm(const DeviceEvent &record, const QList<CDevice *> &symbols);
    // Only the symbols of the oldest fire shown carry the first-alarm mark.
    void markFirstFireAlarm();
    void updateLastFireAlarm(const DeviceEvent &record);
    // Whatever ends a shown event ends the lines that name it: they name
    // the oldest and the newest fire alarm still shown.
    void forgetFireAlarms(const QList<DeviceEvent> &ended);
    FirstFireAlarm fireAlarmOf(const DeviceEvent &record) const;

    const XMLProject *m_pLayoutReader = nullptr;
    CShownFires m_shownFires;
    QString m_strLastFireKey;
    QList<CDevice *> m_listFirstAlarmSymbols;
    bool m_bResetUnseen = false;
    bool m_bServerKeepsRecord = false;
    // The controllers' power faults shown, and those a list being received
    // has not told again yet.
    CPowerFaults m_powerFaults;
    QSet<int> m_setUnconfirmedPower;
};
