#pragma once

#include "CIOCom.h"

// The serial transport the main window keeps under key 3: query and data
// frames one at a time, a poll step every 50 ms while a frame is in flight,
// command 5 to the managers for every reply taken and command 7 when a job
// ends unanswered.
//
// A reply counts only when it is whole and its sum is right; bytes of a
// reply may come over several poll steps.  The fifth step without one is a
// time-out: the frame is sent again, up to three times, and after that the
// job ends with command 7 and its queued records are dropped.  Input is
// flushed before every frame so a late answer to an earlier frame cannot be
// taken for this one's.
class CIOComNController : public CIOCom
{
public:
    static constexpr int pollMs = 50;
    static constexpr int timeoutSteps = 4;  // the step after the fourth is the time-out
    static constexpr int maxResends = 3;

    CIOComNController();

    bool open(const QString &name) override;
    bool isOpen() override;
    bool isReady() override;
    void sendQuery() override;
    void sendDownLoad() override;
    void receiveEvent(QVariant event) override;
    void readPortData() override;

    // Tests shorten the steps, or drive them themselves with a long interval.
    void setPollInterval(int ms);
    int recordCount() const { return m_recordCount; }
    int tickCount() const { return m_tickCount; }

private:
    void startPolling();
    void sendFrame(const QByteArray &frame);
    void writeFrame();
    void takeReply(const QByteArray &reply);
    void endFrameByTimeout();
    void endJob();
    void reportToManagers(int command);
    void portError(QSerialPort::SerialPortError error);

    QByteArray m_frameBuffer;  // the frame in flight; empty when a query had nothing to ask
    QByteArray m_rxBuffer;
    int m_sequence = 0;
    quint8 m_recordCount = 4;
    int m_resends = 0;
    int m_pollMs = pollMs;
};
