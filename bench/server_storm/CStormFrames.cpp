/*
 * Cuts a connection's byte stream into messages, holding an unfinished one back until a later read
 * completes it.
 */
#include "CStormFrames.h"

#include <cstring>

QList<QByteArray> CStormFrames::feed(const QByteArray &bytes)
{
    m_partial += bytes;
    QList<QByteArray> messages;
    const char *const data = m_partial.constData();
    const int size = m_partial.size();
    int from = 0;
    while (from < size) {
        const void *found = memmem(data + from, size_t(size - from), "\n}", 2);
        if (!found)
            break;
        const int brace = int(static_cast<const char *>(found) - data) + 1;
        // Skips whatever precedes the opening brace, such as the line end left after the previous
        // message's closing brace.
        int start = from;
        while (start < brace && data[start] != '{')
            ++start;
        // Up to and with the brace, as a framer hands it on.
        messages.append(m_partial.mid(start, brace + 1 - start));
        from = brace + 1;
    }
    m_partial.remove(0, from);
    return messages;
}
