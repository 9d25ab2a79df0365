#pragma once

#include <QIODevice>

// Hands a file to an XML stream reader a line at a time.  The reader
// decodes each piece it reads before it parses it, so with the whole file in
// one piece a badly encoded byte anywhere is reported on line 1; a line at a
// time, the reader has counted the lines before it when it meets it.  A byte
// that no UTF-8 text has there starts a piece too, so the reader has counted
// the columns before it as well.  (A file in another encoding is only cut
// into more pieces: the reader's decoder carries over from one to the next.)
class CLineChunkDevice : public QIODevice
{
public:
    explicit CLineChunkDevice(QIODevice *source);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // The reader needs a few bytes at once to tell the encoding.
    static constexpr qint64 kMinimumPiece = 4;
    QIODevice *m_source;
    qint64 m_nHanded = 0;
};
