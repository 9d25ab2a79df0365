/*
 * Answers the configuration tool's upload queries from the devices and keys held here. A query
 * text is first split into numbers and checked; the answer then picks the matching device records
 * or key texts, turns each into a group of fields joined with "&", and wraps the groups in one
 * datagram. Nothing is kept between calls, and a query must have passed the check before it is
 * answered.
 */
#include "CUploadAnswer.h"

namespace {
const int kLoopQuery = 1;
const int kKeyQuery = 3;
const int kDisplayQuery = 6;
const int kDeviceFields = 13;
const int kKeyFields = 6;
// The most addresses of one loop or parts of one panel a query can name.
const int kLongestRange = 256;

// The download's device fields: controller, loop, address, code (zone and
// zone-local number), type, option word 3, description, option word 4,
// PAS, panel number (day/night), registration.
QStringList deviceGroup(const QStringList &record)
{
    // QStringList::value gives an empty string for a missing field, so a short record still yields
    // 13 fields. The description (6) goes before option word 3 (5), the reverse of the record's
    // order, and the type is appended to the code as three digits: type 23 adds "023".
    const int type = record.value(4).toInt();
    return {record.value(0), record.value(1), record.value(2),
            record.value(3) + QStringLiteral("%1").arg(type, 3, 10, QLatin1Char('0')), QString::number(type),
            record.value(6), record.value(5), record.value(7), record.value(8), record.value(9), record.value(10),
            QStringLiteral("0"), QStringLiteral("0")};
}

// An address the controller holds nothing at.
QStringList emptyGroup(int controller, int loop, int address)
{
    // Has to keep the field count and order of deviceGroup, because the upload states 13 fields
    // for either.
    return {QString::number(controller), QString::number(loop), QString::number(address), QStringLiteral("00000000000"),
            QStringLiteral("0"), QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
}
} // namespace

bool CUploadAnswer::parse(const QString &text, Query *query)
{
    if (!text.startsWith(QLatin1String("@Query$1$")) || !text.endsWith(QLatin1Char('@')))
        return false;
    // Drops the nine characters of the prefix and the closing "@": "@Query$1$1&0&5&2&1&10@" gives
    // code 1, controller 5, loop 2, first 1 and range 10. Field 1 is not read, nor is anything
    // after field 5.
    const QStringList fields = text.mid(9, text.size() - 10).split(QLatin1Char('&'));
    if (fields.size() < 6)
        return false;
    bool ok[5] = {};
    query->code = fields.at(0).toInt(&ok[0]);
    query->controller = fields.at(2).toInt(&ok[1]);
    query->place = fields.at(3).toInt(&ok[2]);
    query->first = fields.at(4).toInt(&ok[3]);
    query->range = fields.at(5).toInt(&ok[4]);
    for (bool read : ok) {
        if (!read)
            return false;
    }
    const bool known = query->code == kLoopQuery || query->code == kKeyQuery || query->code == kDisplayQuery;
    return known && query->first >= 0 && query->range > 0 && query->range <= kLongestRange;
}

QByteArray CUploadAnswer::answer(const CDownloadedDevices &held, const Query &query)
{
    if (query.controller != held.controllerId())
        return QByteArray();
    // No matching key means no datagram at all, whereas a device query gets at least the empty
    // group below.
    if (query.code == kKeyQuery)
        return upload(QStringLiteral("203"), kKeyFields, keyGroups(held, query));
    const bool displays = query.code == kDisplayQuery;
    QStringList groups = deviceGroups(held, query, displays);
    // A controller that holds nothing in the range says so with the first address empty.
    if (groups.isEmpty())
        groups << emptyGroup(held.controllerId(), query.place, qMax(1, query.first)).join(QLatin1Char('&'));
    return upload(displays ? QStringLiteral("2201") : QStringLiteral("201"), kDeviceFields, groups);
}

QStringList CUploadAnswer::deviceGroups(const CDownloadedDevices &held, const Query &query, bool displaysOnly)
{
    QStringList groups;
    const QMap<QPair<int, int>, QStringList> records = held.deviceRecords();
    for (int address = query.first; address < query.first + query.range; ++address) {
        const auto found = records.constFind(qMakePair(query.place, address));
        if (found == records.cend())
            continue;
        // Only the display query filters by type; the loop query returns displays on that loop as
        // well.
        if (displaysOnly && found->value(4).toInt() != CDownloadedDevices::FireDisplayType)
            continue;
        groups << deviceGroup(found.value()).join(QLatin1Char('&'));
    }
    return groups;
}

QStringList CUploadAnswer::keyGroups(const CDownloadedDevices &held, const Query &query)
{
    QStringList groups;
    const QMap<QPair<int, int>, QStringList> &keys = held.keyTexts();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (it.key().first != query.place)
            continue;
        // The keys the query names, by their numbers, and no other.
        QStringList asked;
        for (const QString &entry : it.value()) {
            // An entry starts with its key number, up to the first space; one that starts
            // otherwise reads as 0.
            const int key = entry.trimmed().section(QLatin1Char(' '), 0, 0).toInt();
            if (key >= query.first && key < query.first + query.range)
                asked << entry;
        }
        if (asked.isEmpty())
            continue;
        groups << QStringList{QString::number(held.controllerId()), QString::number(it.key().first),
                              QString::number(it.key().second), asked.join(QLatin1Char('+')),
                              QStringLiteral("0"), QStringLiteral("0")}
                      .join(QLatin1Char('&'));
    }
    return groups;
}

QByteArray CUploadAnswer::upload(const QString &code, int fieldsPerGroup, const QStringList &groups)
{
    if (groups.isEmpty())
        return QByteArray();
    // The groups are filled in last, so a "%1" inside a description stays as it is. Two devices of
    // a loop give "@Upload$2$201&13&...@".
    const QString text = QStringLiteral("@Upload$%1$%2&%3&%4@")
                             .arg(groups.size())
                             .arg(code)
                             .arg(fieldsPerGroup)
                             .arg(groups.join(QLatin1Char('&')));
    return text.toUtf8();
}

int CUploadAnswer::recordCount(const QByteArray &answer)
{
    // Reads the count back from between the first two "$"; the empty group counts as 1.
    return answer.isEmpty() ? 0 : QString::fromUtf8(answer).section(QLatin1Char('$'), 1, 1).toInt();
}
