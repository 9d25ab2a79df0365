#pragma once

#include <QByteArray>
#include <QLatin1Char>
#include <QString>

#include <cstring>

// Helpers both controller decoders share.  Number texts are appended in
// place: the decoders run for every message, so they avoid a temporary
// string per number.
namespace DecoderText {

// A byte of the message, 0 past its end: short messages never read out of bounds.
inline quint8 byteAt(const QByteArray &message, int index)
{
    return index >= 0 && index < message.size() ? quint8(message.at(index)) : 0;
}

// Two bytes, high byte first.
inline int wordAt(const QByteArray &message, int index)
{
    return byteAt(message, index) * 256 + byteAt(message, index + 1);
}

inline bool inRange(int code, int low, int high)
{
    return code >= low && code <= high;
}

// A fixed-width text field ends at its first zero byte, or where the
// message ends when that comes first; returns the field's length.
inline int zeroEndedLength(const QByteArray &message, int start, int width)
{
    const int available = qBound(0, message.size() - start, width);
    if (available == 0)
        return 0;
    const char *field = message.constData() + start;
    const void *zero = memchr(field, 0, size_t(available));
    return zero ? int(static_cast<const char *>(zero) - field) : available;
}

// The last width characters of "00…0" followed by the decimal value
// (5 gives "05", 123 gives "23", -5 gives "-5").
inline void appendLastDigits(QString &out, int value, int width)
{
    char digits[12];
    int count = 0;
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[count++] = '-';
    for (int i = width - 1; i >= 0; --i)
        out.append(QLatin1Char(i < count ? digits[i] : '0'));
}

inline void appendNumber(QString &out, int value)
{
    const int width = value < 0 ? 11 : value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 10;
    if (width == 10 || width == 11)
        out.append(QString::number(value));
    else
        appendLastDigits(out, value, width);
}

} // namespace DecoderText
