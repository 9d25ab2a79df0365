#pragma once

#include <QByteArray>
#include <QList>

// Cuts controller frames out of the bytes received so far.  Only frames whose
// CRC is right come out; a frame not yet complete is kept for the next call,
// unless a complete frame further on shows its start was noise.  Bytes in
// front of a frame start are dropped.
class CFrameScanner
{
public:
    // Serial frames need a message code (LEN 1); UDP messages of LEN 0 reach
    // the decoder, which refuses them.
    explicit CFrameScanner(int minimumLen = 1) : m_minimumLen(minimumLen) {}

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The complete frames, each without its two CRC bytes.
    QList<QByteArray> takeFrames();

    const QByteArray &pending() const { return m_buffer; }
    void clear() { m_buffer.clear(); }

private:
    enum class Candidate { Valid, Invalid, Incomplete };
    Candidate candidateAt(int index) const;
    bool validFrameFrom(int index) const;
    int frameLength(int index) const;

    QByteArray m_buffer;
    int m_minimumLen;
};
