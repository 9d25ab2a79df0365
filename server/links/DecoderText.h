#pragma once

#include <QLatin1Char>
#include <QString>

// Number texts of the controller decoders, appended in place: the decoders
// run for every message, so they avoid a temporary string per number.
namespace DecoderText {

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
