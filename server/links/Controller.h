#pragma once

#include "CLogThrottle.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

class QSerialPort;

// The contract of a controller link: open, close, send, and one signal that
// carries every decoded controller event (a CEvent in a QVariant) to the link
// manager.  The manager's supervision reads and sets the communication times
// and state kept here.  A link lives on the thread that creates it.
class Controller : public QObject
{
    Q_OBJECT

public:
    Controller(const QString &portText, int id, int type, const QString &name);
    ~Controller() override;

    virtual bool open();
    virtual bool close();
    virtual bool isOpen() const;
    virtual bool sendPoll() { return true; }
    virtual bool sendRequest11() { return true; }
    virtual bool sendRequest3() { return true; }
    virtual bool openPort() { return false; }
    virtual bool activate() { return false; }
    virtual void processReceived() {}
    virtual void pollTick() {}
    virtual int checkReply(int kind);
    virtual bool sendRequest5() { return false; }
    virtual bool writeBytes(const char *data, int len);
    virtual bool takeBytes(QByteArray &out, int count);

    QDateTime lastCommTime() const { return m_dtLastComm; }
    bool setLastCommTime(const QDateTime &time);
    // The controller's own words arrived: only then can its link be normal.
    void noteHeard();
    bool heardSinceStart() const { return m_bHeard; }
    // A start judges the link anew: nothing heard yet.
    void forgetHeard() { m_bHeard = false; }
    QDateTime createTime() const { return m_dtCreated; }
    int commState() const { return m_nCommState; }
    void setCommState(int state);
    bool sendTestCommand(const QByteArray &) { return false; }
    // The source byte of every event the link passes on: its row's number
    // (1 to 255), so that the controllers behind one link are told apart
    // from those behind another that carry the same number.
    quint8 sourceByte() const { return quint8(m_nId & 0xFF); }
    // Why the last open failed (empty when it did not).
    QString openError() const { return m_strOpenError; }

    // The settling pause before a first close and before a reopen; tests
    // shorten it.
    void setSettleMs(int milliseconds) { m_nSettleMs = milliseconds; }
    void setPollInterval(int milliseconds) { m_nPollInterval = milliseconds; }

    QString m_strPortName;
    QString m_strName;
    int m_nId = 0;
    int m_nType = 0;
    int m_nLinkState = -1;
    QSerialPort *m_pPort = nullptr;
    QString m_strPortText;
    QString m_strModel;
    QDateTime m_dtLastComm;
    QDateTime m_dtCreated;
    int m_nCommState = -1;
    quint8 m_bActive = 0;
    quint8 m_bTimeSync = 0;
    QTimer m_timerPoll;
    QByteArray m_baReceived;
    bool m_bClosed = false;
    int m_nPendingRequest = 5;
    int m_nNoReplyCount = 0;
    int m_nPollInterval = 100;

signals:
    void sendEvent(const QVariant &event);

public slots:
    void receiveCommand(const QVariant &request);
    void receiveData();
    void handleTimeout();

protected:
    // Waits the settling pause with the event loop running.
    void settle();
    // A message whose code a catalogue that was read does not hold is
    // dropped; the daily log says so, bounded.
    void noteUncatalogued(const QByteArray &message, int sequence);

    int m_nSettleMs = 1000;
    QString m_strOpenError;
    bool m_bHeard = false;
    CLogThrottle m_uncataloguedLog;
};
