#pragma once

#include "CFrameScanner.h"
#include "CRepeatFilter.h"
#include "Controller.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSerialPort>
#include <functional>

// The link to a controller of type 250 on a serial port (115200 8N1): it cuts
// CRC-checked frames out of what arrives each 100 ms tick, answers with the
// time or the fixed acknowledgement (the latter once the frame's event is in
// the committed system log), writes the poll frame on request and
// shows the remote-centre lamp on the DTR line.  The controller sends one
// frame at a time and sends it again while no acknowledgement comes; the
// acknowledgement carries no sequence, so the same frame again within the
// resend window is its copy: acknowledged again, passed on marked as a copy.
// Copies read together after a stall are answered once.
class ControllerVex : public Controller
{
    Q_OBJECT

public:
    ControllerVex(const QString &portText, int id, int type);

    bool sendPoll() override;
    bool sendRequest11() override { return false; }
    bool sendRequest3() override { return false; }
    bool openPort() override;
    void processReceived() override;
    void pollTick() override;
    int checkReply(int kind) override;

    bool sendAnswer(int kind);
    bool setRemoteLight(int mode);
    void parseFrame(const QByteArray &frame);

    // Tries that failed since the port was last open.
    int failedOpens() const { return m_nFailedOpens; }

    // The clock of the time answers; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    quint8 m_bLightLevel = 0;
    int m_nBlinkTimerId = 0;
    int m_nLightMode = 0;
    QDateTime m_dtBlinkUntil;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Why the port did not open, as the operator reads it.
    static QString openFailureText(QSerialPort::SerialPortError error);

    void setDtr(bool level);
    void noteFailedOpen();
    void releaseExclusiveMode();

    CFrameScanner m_scanner;
    CRepeatFilter m_repeats;
    QElapsedTimer m_steadyClock;
    bool m_bConnected = false;
    int m_nFailedOpens = 0;
    QString m_strLastFailure;
    std::function<QDateTime()> m_clock;
};
