/*
 * Holds the device and key definitions that download commands set for one controller, and gives
 * them back as lookups, counts, a listing, upload records or a file. A command goes through
 * take(), which strips its frame, and readRecords(), which cuts the text into records and hands
 * those of this controller to keepDevice() or keepKeys(). A place (loop and address) stands in
 * m_devices or in m_undefined, never in both; the limit in keepDevice() and the merge in
 * deviceRecords() rely on that. save() writes the same command form that take() reads, so load()
 * just feeds each line back through it.
 */
#include "CDownloadedDevices.h"

#include "CDeviceAddress.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {
const QString kDeviceRecord = QStringLiteral("101");
const QString kKeyRecord = QStringLiteral("104");
// The rows of a loop where nothing is defined: type 0, and in the KorSeries
// also 1 (its "undefined type"; in the Orvx series 1 is a smoke detector).
int firstDefinedType(SimulatorMessages::Series series)
{
    return series == SimulatorMessages::Series::Kor ? 2 : 1;
}
// A kept file holds no more lines than a controller keeps definitions.
const int kLongestFile = CDownloadedDevices::MaxDevices + 4096;

// The fields after "<code>&<second number>&" of each record the tool's
// download sends (its CUdpDownloadText), by record code.
int fieldCount(const QString &code)
{
    // The code and the number after it are not counted here: a 101 record has 11 fields and so
    // fills 13 places of the split text.
    static const QHash<QString, int> counts{
        {QStringLiteral("101"), 11}, {QStringLiteral("102"), 11}, {QStringLiteral("104"), 4},
        {QStringLiteral("105"), 4},  {QStringLiteral("106"), 5},  {QStringLiteral("108"), 7},
        {QStringLiteral("111"), 2},  {QStringLiteral("112"), 1},  {QStringLiteral("115"), 7},
        {QStringLiteral("116"), 7}};
    // With -1 readRecords() stops, since without a length it cannot tell where the next record
    // begins.
    return counts.value(code, -1);
}

// The record as one download command of its own, as the file keeps it.
QString command(const QString &code, const QStringList &record)
{
    // The record's text is put in last, so a "%1" inside a description is not taken for a place
    // marker. A device record becomes "@Download$1$101&11&...@".
    return QStringLiteral("@Download$1$%1&%2&%3@").arg(code).arg(record.size()).arg(record.join(QLatin1Char('&')));
}

// "1 000001 * 23" and the like; "N un" is a key left undefined.
bool isDefinedKey(const QString &entry)
{
    return !entry.trimmed().endsWith(QLatin1String(" un")) && !entry.trimmed().isEmpty();
}
} // namespace

CDownloadedDevices::CDownloadedDevices(SimulatorMessages::Series series, int controllerId)
    : m_series(series)
    , m_controllerId(controllerId)
{
}

int CDownloadedDevices::take(const QString &command, QList<int> *others)
{
    // Cleared first, so that after a command that is no download lastTaken() gives 0 and not the
    // count of an earlier one.
    m_lastTaken = 0;
    if (!command.startsWith(QLatin1String("@Download$")) || !command.endsWith(QLatin1Char('@')))
        return 0;
    // Drops the "@" at both ends, then "Download" and the count, which is not checked. The section
    // runs to the end of the text, so a "$" within a record stays in it.
    const QString records = command.mid(1, command.size() - 2).section(QLatin1Char('$'), 2);
    m_lastTaken = readRecords(records.split(QLatin1Char('&')), others);
    return m_lastTaken;
}

int CDownloadedDevices::readRecords(const QStringList &fields, QList<int> *others)
{
    int taken = 0;
    int at = 0;
    while (at + 1 < fields.size()) {
        const QString code = fields.at(at);
        const int count = fieldCount(code);
        // Checks the whole length before any field is read: a 101 record at position 0 needs 13
        // fields, and with 12 the loop ends. Records taken before that point stay kept.
        if (count < 0 || at + 2 + count > fields.size())
            break;
        const QStringList record = fields.mid(at + 2, count);
        const int controller = record.at(0).toInt();
        // Added once for each foreign record, whatever its code, so a number can appear in the
        // list several times.
        if (controller != m_controllerId && others)
            others->append(controller);
        if (controller == m_controllerId) {
            if (code == kDeviceRecord) {
                keepDevice(record);
                ++taken;
            } else if (code == kKeyRecord) {
                // Fields 1 and 2 are the panel and the part, which together pick the key list;
                // field 3 holds the entries, joined by "+".
                keepKeys(qMakePair(record.at(1).toInt(), record.at(2).toInt()), record.at(3).split(QLatin1Char('+')));
                ++taken;
            }
        }
        // Records of known codes that are not kept are stepped over by their length too, so the
        // ones behind them are still found.
        at += 2 + count;
    }
    return taken;
}

// controller, loop, address, code, type, option, description, ...
void CDownloadedDevices::keepDevice(const QStringList &record)
{
    const QPair<int, int> place(record.at(1).toInt(), record.at(2).toInt());
    // A place already held may change even when the limit is reached; only a new place is turned
    // away then. Undefined rows count towards the limit.
    const bool known = m_devices.contains(place) || m_undefined.contains(place);
    if (!known && m_devices.size() + m_undefined.size() >= MaxDevices)
        return;
    if (record.at(4).toInt() < firstDefinedType(m_series)) {
        // Taken out of the one map before it goes into the other, so that find() no longer sees a
        // device the download has cleared.
        m_devices.remove(place);
        m_undefined.insert(place, record);
        return;
    }
    m_undefined.remove(place);
    const int series = m_series == SimulatorMessages::Series::Kor ? CDeviceAddress::KorSeries : CDeviceAddress::OrvxSeries;
    const CDeviceAddress address = CDeviceAddress::fromDownload(series, record.at(3), record.at(4).toInt());
    Device device;
    // A code the controller cannot read is reported as code 0.
    if (address.isValid()) {
        // The loop below reads four bytes, so a valid address has to report at least that many.
        const QByteArray bytes = address.reportedBytes();
        for (int i = 0; i < 4; ++i)
            device.code.parts[i] = quint8(bytes.at(i));
        device.code.type = quint8(address.deviceType());
    }
    device.description = record.at(6);
    device.record = record;
    m_devices.insert(place, device);
}

void CDownloadedDevices::keepKeys(const QPair<int, int> &part, const QStringList &entries)
{
    // The key number is the first word of the entry: "1 000001 * 23" gives 1. An entry that does
    // not start with a number counts as key 0.
    const auto keyNumber = [](const QString &entry) { return entry.trimmed().section(QLatin1Char(' '), 0, 0).toInt(); };
    QStringList &held = m_keys[part];
    for (const QString &entry : entries) {
        // An entry with a known number replaces the old text, also when the new one is undefined.
        // With keys 1 and 3 held, a download of "2 ..." and "3 un" leaves 1, 2 and "3 un".
        const auto same = std::find_if(held.begin(), held.end(),
                                       [&](const QString &kept) { return keyNumber(kept) == keyNumber(entry); });
        if (same != held.end())
            *same = entry;
        else
            held.append(entry);
    }
    std::stable_sort(held.begin(), held.end(),
                     [&](const QString &a, const QString &b) { return keyNumber(a) < keyNumber(b); });
}

QMap<QPair<int, int>, QStringList> CDownloadedDevices::deviceRecords() const
{
    // No place is in both maps, so the inserts overwrite nothing. The map sorts by loop, then
    // address, which is also the order save() writes.
    QMap<QPair<int, int>, QStringList> records = m_undefined;
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it)
        records.insert(it.key(), it->record);
    return records;
}

bool CDownloadedDevices::find(int loop, int address, Device *device) const
{
    // When the place is unknown or undefined, *device is left as it was.
    const auto found = m_devices.constFind(qMakePair(loop, address));
    if (found == m_devices.cend())
        return false;
    *device = found.value();
    return true;
}

bool CDownloadedDevices::isFireDisplay(const Device &device)
{
    return device.record.value(4).toInt() == FireDisplayType;
}

QString CDownloadedDevices::zoneOf(const Device &device)
{
    // The download's code is the zone (six digits) and the zone-local number.
    return device.record.value(3).left(6);
}

int CDownloadedDevices::deviceCount() const
{
    // Undefined rows are not in m_devices and so are in neither this count nor that of the panels.
    int count = 0;
    for (const Device &device : m_devices)
        count += isFireDisplay(device) ? 0 : 1;
    return count;
}

int CDownloadedDevices::fireDisplayCount() const
{
    return m_devices.size() - deviceCount();
}

int CDownloadedDevices::keyCount() const
{
    int count = 0;
    // Entries of undefined keys are held for the upload but not counted.
    for (const QStringList &entries : m_keys) {
        for (const QString &entry : entries)
            count += isDefinedKey(entry) ? 1 : 0;
    }
    return count;
}

QString CDownloadedDevices::summary() const
{
    return QStringLiteral("%1 device(s), %2 fire display panel(s), %3 bus-control key(s)")
        .arg(deviceCount())
        .arg(fireDisplayCount())
        .arg(keyCount());
}

QString CDownloadedDevices::listing() const
{
    QString text;
    QTextStream out(&text);
    out << QStringLiteral("controller %1 holds %2\n").arg(m_controllerId).arg(summary());
    out << QStringLiteral("devices (loop/address, code, type, zone, description):\n");
    // The texts go in through one arg() call with several values, which fills them all at once, so
    // a "%" in a description is not read as a marker.
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (!isFireDisplay(it.value()))
            out << QStringLiteral("  %1/%2  code %3  type %4  zone %5  \"%6\"\n")
                       .arg(it.key().first)
                       .arg(it.key().second)
                       .arg(SimulatorMessages::codeText(m_series, it->code), it->record.value(4), zoneOf(it.value()),
                            it->description);
    }
    out << QStringLiteral("fire display panels (loop/address, code, zones shown, description):\n");
    for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
        if (isFireDisplay(it.value()))
            out << QStringLiteral("  %1/%2  code %3  zones %4-%5  \"%6\"\n")
                       .arg(it.key().first)
                       .arg(it.key().second)
                       .arg(SimulatorMessages::codeText(m_series, it->code), it->record.value(5), it->record.value(7),
                            it->description);
    }
    out << QStringLiteral("bus-control keys (panel, key: zone, device number, device type):\n");
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        for (const QString &entry : it.value()) {
            if (isDefinedKey(entry))
                out << QStringLiteral("  panel %1  key %2\n").arg(it.key().first).arg(entry.trimmed());
        }
    }
    out.flush();
    return text;
}

bool CDownloadedDevices::load(QString *error)
{
    if (m_storeFile.isEmpty())
        return true;
    QFile file(m_storeFile);
    // A file that is not there yet is no error: the controller starts with nothing defined.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    for (int lines = 0; !in.atEnd(); ++lines) {
        // What was read up to the limit, 65536 + 4096 = 69632 lines, stays held although the
        // result is false.
        if (lines >= kLongestFile) {
            *error = QStringLiteral("more than %1 lines; the rest is not read").arg(kLongestFile);
            return false;
        }
        // Lines go through the same checks as a download, so records of another controller in the
        // file are passed over. Each call also sets lastTaken() anew.
        take(in.readLine());
    }
    return true;
}

bool CDownloadedDevices::save(QString *error) const
{
    if (m_storeFile.isEmpty())
        return true;
    // QSaveFile puts the new text in place of the old file only at commit(), so a failed write
    // leaves the earlier definitions on disk.
    QSaveFile file(m_storeFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QStringList &record : deviceRecords())
        out << command(kDeviceRecord, record) << '\n';
    // The fields follow the order readRecords() expects of a 104 record: controller, panel, part,
    // entries.
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        out << command(kKeyRecord, {QString::number(m_controllerId), QString::number(it.key().first),
                                    QString::number(it.key().second), it.value().join(QLatin1Char('+'))})
            << '\n';
    // The stream buffers its text, so it has to be flushed before commit() closes the file.
    out.flush();
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
