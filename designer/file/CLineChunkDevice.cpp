#include "CLineChunkDevice.h"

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
        char byte = 0;
        if (!m_source->getChar(&byte))
            break;
        data[taken++] = byte;
        if (byte == '\n' && taken >= kMinimumPiece)
            break;
    }
    return taken;
}
