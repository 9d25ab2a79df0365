#include "CDeviceAddress.h"

#include <algorithm>

namespace {

// The last digits of the value, as many as asked for: a controller's byte
// written into a fixed-width field of the code.
QString lastDigits(int value, int digits)
{
    QString text = QString::number(value).rightJustified(digits, QLatin1Char('0'));
    return text.right(digits);
}

} // namespace

CDeviceAddress::CDeviceAddress(int series, int zone, int zoneLocal, int deviceType)
    : m_nSeries(series)
    , m_nZone(zone)
    , m_nZoneLocal(zoneLocal)
    , m_nDeviceType(deviceType)
{
}

QString CDeviceAddress::zoneText(int zone)
{
    return lastDigits(zone, ZoneDigits);
}

QString CDeviceAddress::downloadCode(const QString &zoneNo, const QString &zoneLocal)
{
    return zoneNo.rightJustified(ZoneDigits, QLatin1Char('0'), true) + zoneLocal.rightJustified(2, QLatin1Char('0'));
}

CDeviceAddress CDeviceAddress::fromDownload(int series, const QString &code, int deviceType)
{
    bool zoneRead = false;
    bool localRead = false;
    const int zone = code.left(ZoneDigits).toInt(&zoneRead);
    const int local = code.mid(ZoneDigits).toInt(&localRead);
    if (code.size() <= ZoneDigits || !zoneRead || !localRead)
        return CDeviceAddress();
    return CDeviceAddress(series, zone, local, deviceType);
}

CDeviceAddress::UploadCode CDeviceAddress::splitUploadCode(int series, const QString &code)
{
    constexpr int uploadTypeDigits = 3;
    constexpr int shortestCode = ZoneDigits + 2;
    UploadCode parts;
    // Only a code as long as the widest zone-local number and a whole type
    // holds a three-digit zone-local number; a shorter one has two, and a
    // type as short as it comes (none at all: type 0).
    const int widest = ZoneDigits + zoneLocalDigits(series) + uploadTypeDigits;
    if (code.size() < shortestCode || code.size() > widest)
        return parts;
    const int localDigits = code.size() == widest ? zoneLocalDigits(series) : 2;
    parts.zone = code.left(ZoneDigits);
    parts.zoneLocal = code.mid(ZoneDigits, localDigits);
    parts.type = code.mid(ZoneDigits + localDigits);
    const auto digits = [](const QString &text) {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    parts.valid = digits(parts.zone) && digits(parts.zoneLocal) && digits(parts.type);
    return parts;
}

QByteArray CDeviceAddress::reportedBytes() const
{
    QByteArray bytes;
    bytes.append(char(m_nZone / 10000 % 100));
    bytes.append(char(m_nZone / 100 % 100));
    bytes.append(char(m_nZone % 100));
    bytes.append(char(m_nZoneLocal & 0xFF));
    return bytes;
}

QString CDeviceAddress::reportedCode(int series, const QByteArray &codeBytes, int deviceType)
{
    if (codeBytes.size() < 4)
        return QString();
    const quint8 bytes[4] = {quint8(codeBytes.at(0)), quint8(codeBytes.at(1)), quint8(codeBytes.at(2)),
                             quint8(codeBytes.at(3))};
    return reportedCode(series, bytes, quint8(deviceType));
}

QString CDeviceAddress::reportedCode(int series, const quint8 (&codeBytes)[4], quint8 deviceType)
{
    // Written in place: the decoders make a code for every device message.
    char text[ZoneDigits + 6];
    int length = 0;
    const auto append = [&](unsigned value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[length + i] = char('0' + value % 10);
        length += digits;
    };
    for (int i = 0; i < 3; ++i)
        append(codeBytes[i], 2);
    append(codeBytes[3], zoneLocalDigits(series));
    append(deviceType, typeDigits(series));
    return QString::fromLatin1(text, length);
}

QString CDeviceAddress::layoutNumber() const
{
    return layoutNumber(m_nSeries, m_nZone, m_nZoneLocal, m_nDeviceType);
}

QString CDeviceAddress::layoutNumber(int series, int zone, int zoneLocal, int deviceType)
{
    return zoneText(zone) + lastDigits(zoneLocal, zoneLocalDigits(series)) + lastDigits(deviceType, typeDigits(series));
}
