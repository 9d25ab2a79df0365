#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

class CDevice;

// The devices of one zone picture (or folder) and the zone state derived
// from them: the lowest state under which any of its devices is listed.
class CZone : public QObject
{
    Q_OBJECT

public:
    explicit CZone(QObject *parent = nullptr);

    void addDevice(CDevice *device);
    void addChildZone(CZone *zone);
    void clearStates(int source);
    QHash<int, int> stateCounts() const;
    QStringList activeDeviceCodes() const { return m_listActiveCodes; }
    void setState(int state);
    int state() const { return m_nState; }

    qint32 m_nZoneNo = 0;
    QString m_strName;
    QString m_strUser;
    QHash<QString, CDevice *> m_hashDevices;
    QHash<int, QList<CDevice *>> m_hashDevicesByState;
    QHash<int, CZone *> m_hashChildZones;
    bool m_bInFolder = false;

signals:
    void stateChanged(int oldState, int newState);

public slots:
    void onDevStateChanged(int oldState, int newState);

private:
    void forgetDevice(CDevice *device);
    void updateZoneState();

    qint32 m_nState = 9000;
    QStringList m_listActiveCodes;
};
