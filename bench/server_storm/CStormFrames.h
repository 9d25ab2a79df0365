#pragma once

#include <QByteArray>
#include <QList>

// The server's messages in what a connection reads: the server writes each
// as indented JSON, so a message ends at the first line that begins with a
// closing brace (a brace of an inner object or list is indented, and a
// string holds no line's end).  Found with a search for that line, not a
// walk through every byte: fifty connections read in a storm leave the
// bench no time for more, and the bench that falls behind times itself.
class CStormFrames
{
public:
    QList<QByteArray> feed(const QByteArray &bytes);
    void clear() { m_partial.clear(); }

private:
    QByteArray m_partial;
};
