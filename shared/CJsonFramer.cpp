#include "CJsonFramer.h"

namespace {
bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

// The bytes of an object are copied once, as a run of the read, not byte by
// byte: a list of tens of thousands of events is framed at the speed it is
// read.
QList<QByteArray> CJsonFramer::feed(const QByteArray &bytes)
{
    QList<QByteArray> objects;
    const char *data = bytes.constData();
    const int size = bytes.size();
    // Where the kept part of the object being read begins in these bytes;
    // -1 while none is kept here.
    int start = m_depth > 0 && !m_discarding ? 0 : -1;
    for (int i = 0; i < size; ++i) {
        const char c = data[i];
        if (m_depth == 0) {
            if (c != '{') {
                if (!isJsonSpace(c)) {
                    if (m_stray.size() < 32)
                        m_stray.append(c);
                    ++m_strayCount;
                }
                continue;
            }
            dropStrayBytes();
            m_depth = 1;
            m_inString = m_escaped = m_discarding = m_repeatedKey = false;
            m_discardedSize = 0;
            m_current.clear();
            m_keys.reset();
            m_keys.open('{');
            start = i;
            continue;
        }
        if (m_discarding)
            ++m_discardedSize;
        else if (!m_repeatedKey && !checkKeys(c))
            m_repeatedKey = true;
        if (m_inString) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inString = false;
        } else if (c == '"') {
            m_inString = true;
        } else if (c == '{') {
            ++m_depth;
        } else if (c == '}') {
            --m_depth;
        }
        // The closing brace counts: a message ending one byte past the cap
        // is past it.
        const int kept = m_discarding ? 0 : m_current.size() + (i - start + 1);
        if (!m_discarding && kept > m_maxSize) {
            // Its end may still be awaited, but nothing more of it is kept.
            m_discarding = true;
            m_metOversized = true;
            m_discardedSize = kept - m_maxSize;
            m_current.clear();
            m_current.squeeze();
            start = -1;
        }
        if (m_depth == 0) {
            finish(objects, data, start, i + 1);
            start = -1;
        }
    }
    if (start >= 0)
        m_current.append(data + start, size - start);
    return objects;
}

// The key check follows the framer's own reading of strings, one byte behind
// it: it sees each byte with the state that byte was read in.
bool CJsonFramer::checkKeys(char c)
{
    if (m_inString) {
        if (m_escaped || c != '"')
            m_keys.stringByte(c);
        else
            m_keys.stringEnds();
        return true;
    }
    switch (c) {
    case '"':
        m_keys.stringBegins();
        return true;
    case '{':
    case '[':
        m_keys.open(c);
        return true;
    case '}':
    case ']':
        return m_keys.close();
    case ',':
        m_keys.comma();
        return true;
    default:
        return true;
    }
}

// The object ended at end (exclusive) of these bytes.
void CJsonFramer::finish(QList<QByteArray> &objects, const char *data, int start, int end)
{
    if (m_discarding) {
        m_dropped << QStringLiteral("message of %1 bytes dropped: larger than %2 bytes")
                         .arg(m_discardedSize + m_maxSize)
                         .arg(m_maxSize);
    } else if (m_repeatedKey) {
        m_dropped << QStringLiteral("message of %1 bytes dropped: key \"%2\" comes twice in one object")
                         .arg(m_current.size() + end - start)
                         .arg(QString::fromUtf8(m_keys.repeatedKey().left(64)));
    } else if (m_current.isEmpty()) {
        objects.append(QByteArray(data + start, end - start));
    } else {
        m_current.append(data + start, end - start);
        objects.append(m_current);
    }
    m_current.clear();
    m_discarding = m_repeatedKey = false;
    m_keys.reset();
}

void CJsonFramer::dropStrayBytes()
{
    if (m_strayCount == 0)
        return;
    m_dropped << QStringLiteral("%1 bytes outside a JSON object dropped, starting \"%2\"")
                     .arg(m_strayCount)
                     .arg(QString::fromUtf8(m_stray));
    m_stray.clear();
    m_strayCount = 0;
}

QStringList CJsonFramer::takeDropped()
{
    // Stray bytes are reported once no object follows them in this read.
    if (m_depth == 0)
        dropStrayBytes();
    QStringList dropped;
    dropped.swap(m_dropped);
    return dropped;
}

void CJsonFramer::reset()
{
    m_current.clear();
    m_stray.clear();
    m_strayCount = 0;
    m_dropped.clear();
    m_depth = 0;
    m_inString = m_escaped = m_discarding = m_repeatedKey = m_metOversized = false;
    m_discardedSize = 0;
    m_keys.reset();
}
