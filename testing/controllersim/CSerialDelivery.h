#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

class CFakeSerialController;

// The frames written to the serial port and whether a reader has taken
// them.  A pty keeps what no one reads, so a frame written while no server
// reads the port would reach the next server that opens it, late and out of
// turn; a frame not taken in time is dropped from the port instead.
class CSerialDelivery
{
public:
    struct Frame
    {
        QString what;       // empty for a heartbeat
        int bytes = 0;
        QElapsedTimer written;
    };
    struct Outcome
    {
        QList<Frame> taken;
        QList<Frame> dropped;
    };

    explicit CSerialDelivery(CFakeSerialController &serial);

    // False when the frame did not go out whole.
    bool write(const QByteArray &frame, const QString &what);
    // The frames a reader took since the last look, in order, and, when no
    // server has the port open, those that waited longer than limitMs
    // (dropped from the port).
    Outcome look(int limitMs);
    bool isWaiting() const { return !m_frames.isEmpty(); }

private:
    CFakeSerialController &m_serial;
    QList<Frame> m_frames;
};
