#pragma once

#include "CDevice.h"
#include "CEvent.h"
#include "CIODevice.h"
#include "CSerialFrame.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcSerial)

// Base of the serial transport (key 3): owns the port, the poll timer, the
// current job's event and the records waiting for a serial download.  The
// frame protocol and the poll step are the subclass's.
//
// Records count for a serial job only: records given since the last job
// command belong to the job of that command, and are dropped when it is
// another transport's.
class CIOCom : public CIODevice
{
    Q_OBJECT

public:
    static constexpr int transportKey = 3;
    static constexpr int defaultPortNumber = 5;

    CIOCom();
    ~CIOCom() override;

    // A port name ("COM3", "USB1") or a device path; empty names COM5.
    bool open(const QString &name) override;
    bool isOpen() override;
    bool isReady() override;
    void sendDownLoad() override;
    void sendQuery() override;

    void clearBuffers();
    void printReceived();

    static quint8 hexToByte(const QString &text);
    // The device a port name stands for here: COMn is /dev/ttyS(n-1), USBn
    // is /dev/ttyUSB(n-1), a path stays as it is.
    static QString devicePath(const QString &name);

    int portNumber() const { return m_portNumber; }
    QString portName() const;
    QList<CDevice> recordQueue() const { return m_recordQueue; }
    CEvent currentEvent() const { return m_currentEvent; }
    int pollInterval() const { return m_pollTimer.interval(); }
    bool isPolling() const { return m_pollTimer.isActive(); }

public slots:
    virtual void readPortData();
    void receiveEvent(QVariant event) override;
    void receiveData(QVariant device) override;

protected:
    quint8 m_portNumber = 0;
    CEvent m_currentEvent;
    QPointer<QSerialPort> m_serialPort;
    QTimer m_pollTimer;
    int m_tickCount = 5;
    QByteArray m_receivedBytes;
    QList<CDevice> m_recordQueue;

private:
    QList<CDevice> m_unclaimedRecords;  // given since the last job command
};
