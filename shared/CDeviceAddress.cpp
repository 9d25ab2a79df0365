#include "CDeviceAddress.h"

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
    QString code;
    for (int i = 0; i < 3; ++i)
        code += lastDigits(quint8(codeBytes.at(i)), 2);
    code += lastDigits(quint8(codeBytes.at(3)), zoneLocalDigits(series));
    return code + lastDigits(deviceType, typeDigits(series));
}

QString CDeviceAddress::layoutNumber() const
{
    return layoutNumber(m_nSeries, zoneText(m_nZone), m_nZoneLocal, m_nDeviceType);
}

QString CDeviceAddress::layoutNumber(int series, const QString &zoneNo, int zoneLocal, int deviceType)
{
    return zoneNo + lastDigits(zoneLocal, zoneLocalDigits(series)) + lastDigits(deviceType, typeDigits(series));
}
