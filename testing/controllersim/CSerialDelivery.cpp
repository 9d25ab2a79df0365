#include "CSerialDelivery.h"

#include "CFakeSerialController.h"

CSerialDelivery::CSerialDelivery(CFakeSerialController &serial)
    : m_serial(serial)
{
}

bool CSerialDelivery::write(const QByteArray &frame, const QString &what)
{
    if (!m_serial.sendRaw(frame))
        return false;
    Frame written;
    written.what = what;
    written.bytes = frame.size();
    written.written.start();
    m_frames.append(written);
    return true;
}

CSerialDelivery::Outcome CSerialDelivery::look(int limitMs)
{
    Outcome outcome;
    // The port is read in order: a frame is taken once no more than the
    // bytes of the frames after it are unread.
    const int unread = m_serial.unreadByServer();
    int after = 0;
    for (const Frame &frame : qAsConst(m_frames))
        after += frame.bytes;
    while (!m_frames.isEmpty()) {
        after -= m_frames.first().bytes;
        if (unread > after)
            break;
        outcome.taken.append(m_frames.takeFirst());
    }
    // A server that has the port open reads it when it can; with no server
    // the frames would wait for whichever opens the port next.
    if (!m_frames.isEmpty() && m_frames.first().written.elapsed() > limitMs && !m_serial.isServerAttached()) {
        m_serial.dropUnread();
        outcome.dropped = m_frames;
        m_frames.clear();
    }
    return outcome;
}
