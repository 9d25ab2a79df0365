#include "CLineChunkDevice.h"

namespace {

// The length of the UTF-8 character at the start of bytes, or 0 when no
// UTF-8 character starts there (a stray or cut sequence).  Overlong and
// surrogate forms are left to the reader's decoder.
int utf8Length(const char *bytes, qint64 size)
{
    const auto byte = static_cast<unsigned char>(bytes[0]);
    int length = 0;
    if (byte < 0x80)
        return 1;
    if (byte >= 0xc2 && byte <= 0xdf)
        length = 2;
    else if (byte >= 0xe0 && byte <= 0xef)
        length = 3;
    else if (byte >= 0xf0 && byte <= 0xf4)
        length = 4;
    else
        return 0;
    // A character cut by the end of the file is the decoder's to report.
    for (int i = 1; i < length && i < size; ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xc0) != 0x80)
            return 0;
    }
    return int(qMin<qint64>(length, size));
}

} // namespace

CLineChunkDevice::CLineChunkDevice(QIODevice *source)
    : m_source(source)
{
}

qint64 CLineChunkDevice::bytesAvailable() const
{
    return m_source->bytesAvailable() + QIODevice::bytesAvailable();
}

qint64 CLineChunkDevice::readData(char *data, qint64 maxSize)
{
    qint64 taken = 0;
    while (taken < maxSize && !m_source->atEnd()) {
        char next[4];
        const qint64 seen = m_source->peek(next, qMin<qint64>(sizeof next, maxSize - taken));
        if (seen <= 0)
            break;
        const int length = utf8Length(next, seen);
        // A byte that cannot be UTF-8 here starts a piece of its own, so the
        // reader has counted the columns before it when it meets it.
        if (length == 0 && taken > 0 && m_nHanded >= kMinimumPiece)
            break;
        const qint64 read = m_source->read(data + taken, qMax(length, 1));
        if (read <= 0)
            break;
        taken += read;
        m_nHanded += read;
        if (data[taken - 1] == '\n' && taken >= kMinimumPiece)
            break;
    }
    return taken;
}
