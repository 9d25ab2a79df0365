#pragma once

#include "CJsonKeyCheck.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// Cuts complete top-level JSON objects out of a TCP byte stream.  Bytes are
// kept until an object's closing brace arrives, so a message split over
// reads is whole again and messages joined in one read all come out.
// Braces inside strings (escapes respected) do not count.  A message larger
// than the cap is dropped whole, and so is anything between objects that is
// not white space, and so is a message with an object whose key comes twice
// (see CJsonKeyCheck); each drop leaves a line in dropped().
class CJsonFramer
{
public:
    static constexpr int kMaxMessageSize = 64 * 1024;

    explicit CJsonFramer(int maxMessageSize = kMaxMessageSize) : m_maxSize(maxMessageSize) {}

    // A peer that proved who it is may send more (the message being read
    // included, if it is not dropped already).
    void setMaxMessageSize(int maxMessageSize) { m_maxSize = maxMessageSize; }

    // The objects completed by these bytes, in order, each as its raw text.
    QList<QByteArray> feed(const QByteArray &bytes);
    // What was dropped since the last call, one line each.
    QStringList takeDropped();
    // Bytes of an object still waiting for its end.
    int pendingSize() const { return m_current.size(); }
    bool isInsideObject() const { return m_depth > 0; }
    // A message past the cap was met since the last reset, whether its end
    // came in the same read or is still awaited.
    bool metOversized() const { return m_metOversized; }
    void reset();

private:
    void dropStrayBytes();
    // Walks one byte of a kept object; false once the object repeats a key.
    bool checkKeys(char c);
    void finish(QList<QByteArray> &objects, const char *data, int start, int end);

    QByteArray m_current;
    QByteArray m_stray;
    QStringList m_dropped;
    int m_maxSize;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_discarding = false;
    bool m_repeatedKey = false;
    bool m_metOversized = false;
    CJsonKeyCheck m_keys;
    qint64 m_discardedSize = 0;
    qint64 m_strayCount = 0;
};
