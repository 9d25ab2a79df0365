/*
 * Supplies a fixed table in which two controller series write the same kinds of zone and device
 * differently.
 */
#include "DeviceNumberRows.h"

QList<DeviceNumberRow> deviceNumberRows()
{
    const int kor = 250;
    const int orvx = 240;
    const auto bytes = [](const char *hex) { return QByteArray::fromHex(hex); };
    // The code bytes hold the zone as pairs of decimal digits: 001234 with 242 gives 0, 12, 34,
    // 242, or 000c22f2. The last column pads the type to three digits for kor; for orvx it keeps
    // two, so 130 ends in 30.
    return {
        {"Kor, zone 2, 3, smoke", kor, "000002", 3, 23, "00000203", bytes("00000203"), "000002003023"},
        {"Kor, zone-local past 99", kor, "000002", 123, 23, "000002123", bytes("0000027b"), "000002123023"},
        {"Kor, zone-local 242, type past 127", kor, "001234", 242, 153, "001234242", bytes("000c22f2"),
         "001234242153"},
        {"Kor, zone stored without its zeros", kor, "12", 4, 7, "00001204", bytes("00000c04"), "000012004007"},
        {"Orvx, zone 2, 3, smoke", orvx, "000002", 3, 1, "00000203", bytes("00000203"), "0000020301"},
        {"Orvx, zone 123456, 99", orvx, "123456", 99, 52, "12345699", bytes("0c223863"), "1234569952"},
        {"Orvx, type past 127", orvx, "000002", 3, 130, "00000203", bytes("00000203"), "0000020330"},
        {"Orvx, zone stored without its zeros", orvx, "2", 3, 1, "00000203", bytes("00000203"), "0000020301"},
    };
}
