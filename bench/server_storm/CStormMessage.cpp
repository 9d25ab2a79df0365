/*
 * Indexes a message's one-letter members as offsets into its bytes, so that only text() copies
 * any. The constructor fills one span a letter, line by line, and the lookups all go through
 * span(). The message is held by reference, so it must outlive this object unchanged.
 */
#include "CStormMessage.h"

#include <cstring>

CStormMessage::CStormMessage(const QByteArray &message)
    : m_message(message)
{
    const char *const start = message.constData();
    const char *const end = start + message.size();
    for (const char *line = start; line < end;) {
        const char *lineEnd = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line)));
        if (!lineEnd)
            lineEnd = end;
        const char *key = static_cast<const char *>(std::memchr(line, '"', size_t(lineEnd - line)));
        // "k": value
        if (key && lineEnd - key >= 5 && key[2] == '"' && key[3] == ':' && key[4] == ' ' && key[1] >= 'a'
            && key[1] <= 'z') {
            const char *from = key + 5;
            const char *to = lineEnd;
            while (to > from && (to[-1] == ',' || to[-1] == ' ' || to[-1] == '\r'))
                --to;
            // For the line "n": "12", the comma has gone already and the quotes go here, leaving
            // 12 with size 2; escapes inside the quotes stay as written.
            if (to - from >= 2 && *from == '"' && to[-1] == '"') {
                ++from;
                --to;
            }
            Span &span = m_spans[key[1] - 'a'];
            // A later line with the same letter, nested deeper or not, leaves the first one's span
            // in place.
            if (span.from < 0)
                span = {int(from - start), int(to - from)};
        }
        line = lineEnd + 1;
    }
}

const CStormMessage::Span &CStormMessage::span(char key) const
{
    static const Span none;
    return key >= 'a' && key <= 'z' ? m_spans[key - 'a'] : none;
}

QByteArray CStormMessage::text(char key) const
{
    const Span &found = span(key);
    return found.from < 0 ? QByteArray() : m_message.mid(found.from, found.size);
}

bool CStormMessage::is(char key, const char *text) const
{
    const Span &found = span(key);
    // Sizes are compared first, so a mere prefix does not match and memcmp stays inside the
    // member.
    return found.from >= 0 && int(std::strlen(text)) == found.size
           && std::memcmp(m_message.constData() + found.from, text, size_t(found.size)) == 0;
}

int CStormMessage::number(char key) const
{
    const Span &found = span(key);
    if (found.from < 0)
        return 0;
    const char *digit = m_message.constData() + found.from;
    const char *const end = digit + found.size;
    const bool negative = digit < end && *digit == '-';
    digit += negative ? 1 : 0;
    long long value = 0;
    for (; digit < end; ++digit) {
        // One byte that is no digit voids the whole member: -7 gives -7, but 1.5 gives 0.
        if (*digit < '0' || *digit > '9')
            return 0;
        value = value * 10 + (*digit - '0');
    }
    return int(negative ? -value : value);
}
