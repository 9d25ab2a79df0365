/*
 * Acts as a controller behind a pty, writing frames to the server and cutting what comes back into
 * frames. Nothing is read in the background: collect and takeAvailable pull bytes into one pending
 * buffer, and cutFrames moves the complete frames from there to the list the tests look at.
 */
#include "CFakeSerialController.h"

#include "AwaitEvents.h"
#include "ServerControllerFrames.h"

#include <QElapsedTimer>

void CFakeSerialController::sendFrame(quint8 code, const QByteArray &data)
{
    sendRaw(ServerControllerFrames::frame(code, data));
}

void CFakeSerialController::sendSplit(const QByteArray &bytes, int pieceSize, int pauseMs)
{
    for (int i = 0; i < bytes.size(); i += pieceSize) {
        sendRaw(bytes.mid(i, pieceSize));
        awaitEventsFor(pauseMs);
    }
}

void CFakeSerialController::collect(int timeoutMs, int minimumBytes)
{
    m_pending.append(m_pty.read(minimumBytes, timeoutMs));
    cutFrames();
}

void CFakeSerialController::takeAvailable()
{
    m_pending.append(m_pty.readAvailable());
    cutFrames();
}

void CFakeSerialController::cutFrames()
{
    // Whole frames only; a frame still arriving stays pending.
    while (m_pending.size() >= 5) {
        // Byte 4 counts the data; five bytes before it and two after make up the rest, so a value
        // of 3 means a 10-byte frame.
        const int length = quint8(m_pending.at(4)) + 7;
        if (m_pending.size() < length)
            break;
        m_frames.append(m_pending.left(length));
        m_pending.remove(0, length);
    }
}

bool CFakeSerialController::waitForFrames(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_frames.size() < count && timer.elapsed() < timeoutMs)
        collect(20, 1);
    return m_frames.size() >= count;
}

bool CFakeSerialController::staysSilent(int waitMs)
{
    const int before = m_frames.size();
    collect(waitMs, 1 << 20);
    // Part of a frame also breaks the silence, even one left pending from before the call.
    return m_frames.size() == before && m_pending.isEmpty();
}
