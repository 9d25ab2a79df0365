#pragma once

// The station stamps every message it writes with its monotonic clock ("p",
// a whole number of milliseconds, different at every run): the bytes of a
// message compared whole are its bytes without the stamp, once the stamp
// was found where the indented writing puts it.
#include <QByteArray>
#include <QRegularExpression>

namespace StampedMessage {

// The message without its stamp; empty when it carries none.
inline QByteArray unstamped(const QByteArray &raw)
{
    static const QRegularExpression inside(QStringLiteral("\n    \"p\": \\d+,(?=\n)"));
    static const QRegularExpression last(QStringLiteral(",\n    \"p\": \\d+(?=\n\\})"));
    QString text = QString::fromUtf8(raw);
    const int before = text.size();
    text.remove(inside);
    if (text.size() == before)
        text.remove(last);
    return text.size() == before ? QByteArray() : text.toUtf8();
}

} // namespace StampedMessage
