#pragma once

#include <QByteArray>
#include <QString>

// Where a device of a zone-addressed controller sits, and the one rule by
// which the programs name it. The configuration tool gives the device a
// zone and a number within the zone (its zone-local number) and sends both
// to the controller in the device's record; the controller reports the
// device's events with four code bytes (the zone as three base-100 digits,
// then the zone-local number) and the device type; the server writes each
// code byte as decimal digits and the type after them; the layout places the
// device under exactly that text, so the client finds the symbol by it.
//
// Orvx series:  zone 2 + zone-local 3 + type 1 -> "0000020301"
//               (6 + 2 + 2 digits)
// KorSeries:    zone 2 + zone-local 3 + type 23 -> "000002003023"
//               (6 + 3 + 3 digits)
class CDeviceAddress
{
public:
    static constexpr int OrvxSeries = 240;
    static constexpr int KorSeries = 250;
    static constexpr int ZoneDigits = 6;

    CDeviceAddress() = default;
    CDeviceAddress(int series, int zone, int zoneLocal, int deviceType);

    // Controllers of these types name their devices by zone.
    static bool zoneAddressed(int controllerType) { return controllerType == OrvxSeries || controllerType == KorSeries; }
    // Digits of the zone-local number and of the type in a reported code.
    static int zoneLocalDigits(int series) { return series == KorSeries ? 3 : 2; }
    static int typeDigits(int series) { return series == KorSeries ? 3 : 2; }
    // The zone number as the project keeps it: six digits.
    static QString zoneText(int zone);

    // The code field of the device's record in a download: the zone's six
    // digits and the zone-local number, at least two digits ("00000203",
    // "000002123").
    static QString downloadCode(const QString &zoneNo, const QString &zoneLocal);
    // The device a received record names: its code field and its type.
    static CDeviceAddress fromDownload(int series, const QString &code, int deviceType);

    // The code field of a device record a controller gives back: the
    // download code, then the type in three digits ("00000203001",
    // "000002123023"). The zone-local number is two digits, or three in a
    // KorSeries code of full length (addresses from 100 on); a code cut
    // short after the zone-local number has a shorter type, or none.
    struct UploadCode
    {
        QString zone;
        QString zoneLocal;
        QString type;
        bool valid = false;
    };
    static UploadCode splitUploadCode(int series, const QString &code);

    // The four code bytes a controller reports for the device.
    QByteArray reportedBytes() const;
    // The code the server makes of a device event's code bytes and type:
    // each byte read unsigned, as decimal digits in the series' widths.  The
    // one writer of that code, for both series' decoders; empty for fewer
    // than four bytes.
    static QString reportedCode(int series, const QByteArray &codeBytes, int deviceType);
    static QString reportedCode(int series, const quint8 (&codeBytes)[4], quint8 deviceType);
    // The device number the layout holds for the device: the reported code.
    // The zone is a number, as the download sends it, whatever padding the
    // project's text of it has.
    QString layoutNumber() const;
    static QString layoutNumber(int series, int zone, int zoneLocal, int deviceType);

    bool isValid() const { return m_nSeries != 0; }
    int series() const { return m_nSeries; }
    int zone() const { return m_nZone; }
    int zoneLocal() const { return m_nZoneLocal; }
    int deviceType() const { return m_nDeviceType; }

private:
    int m_nSeries = 0;
    int m_nZone = 0;
    int m_nZoneLocal = 0;
    int m_nDeviceType = 0;
};
