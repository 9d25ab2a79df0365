#pragma once

#include "CPtyPair.h"

#include <QByteArray>
#include <QList>

// A controller of the serial series at the far end of a pty pair: the server
// opens portPath() as its serial port.  The fake sends frames whole, split
// over several writes, joined, with a bad CRC or as garbage, and collects
// every frame the server writes back.
class CFakeSerialController
{
public:
    bool isOpen() const { return m_pty.isOpen(); }
    QString portPath() const { return m_pty.slavePath(); }

    // True when every byte was written.
    bool sendRaw(const QByteArray &bytes) { return m_pty.write(bytes) == bytes.size(); }
    void sendFrame(quint8 code, const QByteArray &data);
    // Writes the bytes in pieces of at most pieceSize, running the event
    // loop for pauseMs between them so they reach the server in several reads.
    void sendSplit(const QByteArray &bytes, int pieceSize, int pauseMs);

    // Waits until the server has written count frames in all (or the time is up).
    bool waitForFrames(int count, int timeoutMs = 3000);
    // Reads for a while and says whether the server stayed silent.
    bool staysSilent(int waitMs);
    // For a far end driven by the event loop: watch descriptor() and take in
    // what arrived with takeAvailable().
    int descriptor() const { return m_pty.masterDescriptor(); }
    void takeAvailable();
    QList<QByteArray> frames() const { return m_frames; }
    void clear() { m_frames.clear(); m_pending.clear(); }
    // Bytes sent that the server has not read yet, and dropping them.
    int unreadByServer() const { return m_pty.unreadByFarEnd(); }
    void dropUnread() { m_pty.dropUnread(); }
    bool isServerAttached() const { return m_pty.isOpenElsewhere(); }

private:
    void collect(int timeoutMs, int minimumBytes);
    void cutFrames();

    CPtyPair m_pty;
    QByteArray m_pending;
    QList<QByteArray> m_frames;
};
