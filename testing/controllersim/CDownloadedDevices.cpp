#include "CDownloadedDevices.h"

#include "CDeviceAddress.h"

namespace {
const QString kDeviceRecord = QStringLiteral("101");

// The fields after "<code>&<second number>&" of each record the tool's
// download sends (its CUdpDownloadText), by record code.
int fieldCount(const QString &code)
{
    static const QHash<QString, int> counts{
        {QStringLiteral("101"), 11}, {QStringLiteral("102"), 11}, {QStringLiteral("104"), 4},
        {QStringLiteral("105"), 4},  {QStringLiteral("106"), 5},  {QStringLiteral("108"), 7},
        {QStringLiteral("111"), 2},  {QStringLiteral("112"), 1},  {QStringLiteral("115"), 7},
        {QStringLiteral("116"), 7}};
    return counts.value(code, -1);
}
} // namespace

CDownloadedDevices::CDownloadedDevices(SimulatorMessages::Series series, int controllerId)
    : m_series(series)
    , m_controllerId(controllerId)
{
}

int CDownloadedDevices::take(const QString &command)
{
    if (!command.startsWith(QLatin1String("@Download$")) || !command.endsWith(QLatin1Char('@')))
        return 0;
    const QString records = command.mid(1, command.size() - 2).section(QLatin1Char('$'), 2);
    return readRecords(records.split(QLatin1Char('&')));
}

int CDownloadedDevices::readRecords(const QStringList &fields)
{
    int defined = 0;
    int at = 0;
    while (at + 1 < fields.size()) {
        const QString code = fields.at(at);
        const int count = fieldCount(code);
        if (count < 0 || at + 2 + count > fields.size())
            break;
        if (code == kDeviceRecord) {
            const QStringList record = fields.mid(at + 2, count);
            if (record.at(0).toInt() == m_controllerId) {
                keepDevice(record);
                ++defined;
            }
        }
        at += 2 + count;
    }
    return defined;
}

// controller, loop, address, code, type, option, description, ...
void CDownloadedDevices::keepDevice(const QStringList &record)
{
    const int series = m_series == SimulatorMessages::Series::Kor ? CDeviceAddress::KorSeries : CDeviceAddress::OrvxSeries;
    const CDeviceAddress address = CDeviceAddress::fromDownload(series, record.at(3), record.at(4).toInt());
    const QPair<int, int> place(record.at(1).toInt(), record.at(2).toInt());
    if (!m_devices.contains(place) && m_devices.size() >= MaxDevices)
        return;
    Device device;
    // A code the controller cannot read leaves the device as undefined.
    if (address.isValid()) {
        const QByteArray bytes = address.reportedBytes();
        for (int i = 0; i < 4; ++i)
            device.code.parts[i] = quint8(bytes.at(i));
        device.code.type = quint8(address.deviceType());
    }
    device.description = record.at(6);
    m_devices.insert(place, device);
}

bool CDownloadedDevices::find(int loop, int address, Device *device) const
{
    const auto found = m_devices.constFind(qMakePair(loop, address));
    if (found == m_devices.cend())
        return false;
    *device = found.value();
    return true;
}
