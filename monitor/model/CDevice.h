#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class CZone;

// One placed device: what the layout says about it, the event types active
// on it and the state, colour and value that follow from them.
class CDevice : public QObject
{
    Q_OBJECT

public:
    static constexpr int NormalState = 9000;

    explicit CDevice(QObject *parent = nullptr);

    int state() const { return m_nState; }
    bool hasState(int state) const { return m_listStates.contains(state); }
    // A state may be held by several events: two devices that report this
    // symbol's code, or two kinds of one type on one device.  Given the
    // holding event's identity, a state is added once and removed when its
    // last holder ends; without one, a state stands alone (the test state).
    bool addState(int state, int source, const QString &holder = QString());
    bool removeState(int state, int source, const QString &holder = QString());
    void clearStates(int source);
    void setState(int state);
    // The symbol carries the first-alarm mark while its fire is the oldest
    // shown.
    void setFirstFireAlarm(bool first);
    void updateColor();
    void setValue(int value);
    int valueUnit();
    bool isDetector() const;
    bool isGasDevice() const;

    quint8 m_uchControllerId = 0;
    quint8 m_uchLoopAddress = 0;
    QString m_strDeviceCode;
    quint8 m_uchLoopNumber = 0;
    qint32 m_nZoneNo = 0;
    QString m_strZoneNo;
    quint8 m_uchDeviceType = 0;
    QString m_strTypeText;
    QString m_strTypeName;
    quint8 m_uchDevProp = 0;
    QString m_strDescription;
    QDateTime m_time;
    QString m_strMark2;
    qint32 m_nCenterX = 0;
    qint32 m_nCenterY = 0;
    qint32 m_nWidth = 0;
    qint32 m_nHeight = 0;
    qint32 m_nImageId = 0;
    qint32 m_nControllerType = 0;
    qint32 m_nReserved = 0;
    QString m_strReserved;
    qint32 m_nPanelType = 0;
    quint8 m_uchSystemNo = 0;
    quint8 m_uchSpare = 1;
    bool m_bFirstFireAlarm = false;
    qint32 m_nAlarmValue = 0;
    CZone *m_pZone = nullptr;
    QColor m_color;
    QList<int> m_listStates;   // ascending; 7 may occur more than once
    qint32 m_nStateSource = 0;
    qint32 m_nValue = 0;

signals:
    void stateChanged(int oldState, int newState);
    void valueChanged(int oldValue, int newValue);
    void firstFireAlarmChanged(bool first);

private:
    QHash<int, QSet<QString>> m_holdersByState;
    qint32 m_nState = NormalState;
    qint32 m_nValueUnit = 0;
    bool m_bValueUnitKnown = false;
};
