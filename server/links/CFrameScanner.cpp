#include "CFrameScanner.h"

#include "ControllerFrames.h"

using namespace ControllerFrames;

int CFrameScanner::frameLength(int index) const
{
    return qint8(m_buffer.at(index + 4)) + kHeadSize + kCrcSize;
}

CFrameScanner::Candidate CFrameScanner::candidateAt(int index) const
{
    const int size = m_buffer.size();
    if (index + 1 >= size)
        return m_buffer.at(index) == kStart ? Candidate::Incomplete : Candidate::Invalid;
    if (m_buffer.at(index) != kStart || m_buffer.at(index + 1) != kStart2)
        return Candidate::Invalid;
    if (size - index < kHeadSize)
        return Candidate::Incomplete;
    // A signed length byte: 0x80..0xFF would put the end before the start.
    const int len = qint8(m_buffer.at(index + 4));
    if (len < m_minimumLen || len > kMaxLen)
        return Candidate::Invalid;
    const int length = frameLength(index);
    if (index + length > size)
        return Candidate::Incomplete;
    const char *frame = m_buffer.constData() + index;
    const int body = length - kCrcSize;
    const quint16 crc = crc16(frame, body);
    const bool valid = quint8(frame[body]) == (crc >> 8) && quint8(frame[body + 1]) == (crc & 0xFF);
    return valid ? Candidate::Valid : Candidate::Invalid;
}

bool CFrameScanner::validFrameFrom(int index) const
{
    for (int i = index; i < m_buffer.size(); ++i) {
        if (candidateAt(i) == Candidate::Valid)
            return true;
    }
    return false;
}

QList<QByteArray> CFrameScanner::takeFrames()
{
    QList<QByteArray> frames;
    int index = 0;
    int keepFrom = m_buffer.size();
    while (index < m_buffer.size()) {
        const Candidate candidate = candidateAt(index);
        if (candidate == Candidate::Valid) {
            const int length = frameLength(index);
            frames.append(m_buffer.mid(index, length - kCrcSize));
            index += length;
            continue;
        }
        // A frame still arriving is kept; noise that merely looks like a
        // frame start must not hold back a complete frame behind it.  Kept
        // bytes stay below one frame's size, so the buffer cannot grow.
        if (candidate == Candidate::Incomplete && !validFrameFrom(index + 1)) {
            keepFrom = index;
            break;
        }
        ++index;
    }
    m_buffer.remove(0, keepFrom);
    return frames;
}
