/*
 * Builds the JSON text in one growing buffer: the constructor opens the object, each added member
 * writes its own separator, key and value, and finish() closes it. A character the writer cannot
 * express only lowers a flag, and finish() reports that flag.
 */
#include "CFlatJsonText.h"

namespace {
char shortEscape(ushort unit)
{
    switch (unit) {
    case '"':
        return '"';
    case '\\':
        return '\\';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    default:
        return 0;
    }
}

// Expects a unit of 0x80 or above that is no surrogate, so two or three bytes are enough: 0xE9
// becomes C3 A9, and 0x20AC becomes E2 82 AC.
void appendUtf8(ushort unit, QByteArray *text)
{
    if (unit < 0x800) {
        text->append(char(0xc0 | (unit >> 6)));
    } else {
        text->append(char(0xe0 | (unit >> 12)));
        text->append(char(0x80 | ((unit >> 6) & 0x3f)));
    }
    text->append(char(0x80 | (unit & 0x3f)));
}
} // namespace

CFlatJsonText::CFlatJsonText()
{
    m_text.reserve(512);
    m_text.append("{\n");
}

void CFlatJsonText::addText(const QString &key, const QString &value)
{
    startMember(key);
    appendQuoted(value);
}

void CFlatJsonText::addNumber(const QString &key, qint64 value)
{
    startMember(key);
    m_text.append(QByteArray::number(value));
}

bool CFlatJsonText::finish(QByteArray *text)
{
    // The last member leaves no newline behind it, so one is added here unless the object is
    // empty. The brace goes into the member buffer itself, so this is called once, after the last
    // member.
    m_text.append(m_empty ? "}\n" : "\n}\n");
    *text = m_text;
    return m_written;
}

void CFlatJsonText::startMember(const QString &key)
{
    m_text.append(m_empty ? "    " : ",\n    ");
    m_empty = false;
    appendQuoted(key);
    m_text.append(": ");
}

void CFlatJsonText::appendQuoted(const QString &value)
{
    m_text.append('"');
    for (const QChar character : value) {
        const ushort unit = character.unicode();
        if (const char escape = shortEscape(unit)) {
            m_text.append('\\');
            m_text.append(escape);
        } else if (unit >= 0x20 && unit < 0x7f) {
            m_text.append(char(unit));
        } else if (unit >= 0x80 && !character.isSurrogate()) {
            appendUtf8(unit, &m_text);
        } else {
            // The character is dropped and writing goes on; the flag is not raised again, so the
            // text stays refused.
            m_written = false;
        }
    }
    m_text.append('"');
}
