/*
 * Turns device records into the download commands of the UDP link. pack walks the list in order:
 * most kinds become one record text each and gather in a shared envelope, while kinds that stand
 * alone close that envelope and go out as their own packet. A record whose text would break the
 * format is left out and its reason goes to the rejected list, so one bad record doesn't stop the
 * rest.
 */
#include "CUdpDownloadText.h"

namespace {

// These values are compared with m_uchRecordKind, so they can't be renumbered freely. A value
// without a name here, such as 3, is packed as the general 101 record.
enum RecordKind {
    PanelKey = 1,
    HandKey = 2,
    NetworkNode = 4,
    DisplayPanel = 5,
    Formula = 6,
    ZoneText = 7,
    FinishedText = 8,
    BoardInfo = 9,
    KindSixteen = 10,
    ClearFormulas = 11
};

const QString fieldDescription = QStringLiteral("描述");
const QString fieldCode = QStringLiteral("编码");
const QString fieldPosition = QStringLiteral("序号");
const QString fieldBoard = QStringLiteral("板块信息");

// Joins fields as "f&f&...&" after "<code>&<second>&".
QString joinRecord(const QString &head, const QStringList &fields)
{
    // The trailing & stays on, so that records can be put end to end without a separator; envelope
    // removes the last one.
    QString text = head;
    for (const QString &field : fields)
        text += field + QLatin1Char('&');
    return text;
}

QString num(int value)
{
    return QString::number(value);
}

// Returns the first separator error among (field name, text) pairs.
QString firstError(std::initializer_list<std::pair<QString, QString>> fields)
{
    for (const auto &field : fields) {
        const QString error = CUdpDownloadText::separatorError(field.first, field.second);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

} // namespace

QString CUdpDownloadText::separatorError(const QString &field, const QString &text)
{
    for (const QChar separator : {QLatin1Char('&'), QLatin1Char('$'), QLatin1Char('@')}) {
        // The two-argument form of arg fills both places at once, so a "%1" or "%2" inside the
        // field isn't replaced in turn.
        if (text.contains(separator))
            return QStringLiteral("%1不能包含“&”、“$”或“@”：%2").arg(field, text);
    }
    return QString();
}

QString CUdpDownloadText::emptyTextError()
{
    return QStringLiteral("下载文本为空");
}

QString CUdpDownloadText::twoDigits(int value)
{
    // Pads but never cuts: 7 gives "07" and 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool CUdpDownloadText::standsAlone(const CDevice &record)
{
    const int kind = record.m_uchRecordKind;
    // A kind added here also needs its own branch in standaloneText, which treats everything but
    // HandKey as a finished text.
    return kind == HandKey || kind == ZoneText || kind == FinishedText;
}

QString CUdpDownloadText::standaloneText(const CDevice &record, QString *error)
{
    // The error string must be empty on entry, because a good finished text leaves it untouched.
    // The text is returned even when an error is set, so the caller has to look at the error
    // first.
    if (record.m_uchRecordKind == HandKey) {
        *error = separatorError(fieldDescription, record.m_strDescription);
        return envelope({joinRecord(QStringLiteral("104&4&"),
                                    {num(record.m_nControllerId), num(record.m_uchLoopId),
                                     num(record.m_uchOneCode), record.m_strDescription})});
    }
    // Finished texts already hold "<count>$<records>" without the closing "@".
    if (record.m_strDescription.isEmpty())
        *error = emptyTextError();
    // The description isn't checked for separators, since a finished text needs them for its own
    // structure.
    return QStringLiteral("@Download$") + record.m_strDescription + QLatin1Char('@');
}

QString CUdpDownloadText::recordText(const CDevice &r, int controllerType, QString *error)
{
    // Some kinds never write to error and BoardInfo only adds to an empty one, so pass a fresh
    // string for each record.
    switch (r.m_uchRecordKind) {
    case PanelKey:
        *error = firstError({{fieldCode, r.m_strCode}, {fieldDescription, r.m_strDescription}});
        return joinRecord(QStringLiteral("102&7&"),
                          {num(r.m_nControllerId), num(r.m_uchLoopId), num(r.m_uchOneCode), r.m_strCode,
                           twoDigits(r.m_uchDevType), num(r.m_uchConfig3), r.m_strDescription,
                           num(r.m_uchConfig4), num(r.m_uchPASProperty), num(r.m_uchPanelNo),
                           num(r.m_nOnline)});
    case NetworkNode:
        *error = firstError({{fieldCode, r.m_strCode}, {fieldDescription, r.m_strDescription}});
        return joinRecord(QStringLiteral("115&5&"),
                          {num(r.m_nControllerId), num(r.m_uchLoopId), num(r.m_uchOneCode), r.m_strCode,
                           r.m_strDescription, twoDigits(r.m_uchDevType), num(r.m_nOnline)});
    case DisplayPanel:
        // Type 240 gets the description as a fifth field. Other types are sent only the code, so
        // only the code is checked for them.
        if (controllerType == 240) {
            *error = firstError({{fieldCode, r.m_strCode}, {fieldDescription, r.m_strDescription}});
            return joinRecord(QStringLiteral("106&5&"),
                              {num(r.m_nControllerId), num(r.m_uchLoopId), num(r.m_uchOneCode), r.m_strCode,
                               r.m_strDescription});
        }
        *error = separatorError(fieldCode, r.m_strCode);
        return joinRecord(QStringLiteral("105&4&"),
                          {num(r.m_nControllerId), num(r.m_uchLoopId), num(r.m_uchOneCode), r.m_strCode});
    case Formula:
        *error = firstError({{fieldDescription, r.m_strDescription}, {fieldPosition, r.m_strPosition}});
        return joinRecord(QStringLiteral("108&5&"),
                          {num(r.m_nControllerId), num(r.m_nOnline), num(r.m_uchOneCode), num(r.m_uchConfig3),
                           r.m_strDescription, num(r.m_nRecordCount), r.m_strPosition});
    case BoardInfo: {
        const QStringList p = r.m_strDescription.split(QLatin1Char('&'));
        // The six parts are indexed directly below, so any other number must be turned away here.
        if (p.size() != 6) {
            *error = QStringLiteral("%1格式错误：%2").arg(fieldBoard, r.m_strDescription);
            return QString();
        }
        for (const QString &part : p) {
            if (error->isEmpty())
                *error = separatorError(fieldBoard, part);
        }
        // The parts go out in another order than they are stored: a&b&c&d&e&f for controller 1
        // becomes 116&7&1&a&e&b&f&d&c&.
        return joinRecord(QStringLiteral("116&7&"),
                          {num(r.m_nControllerId), p[0], p[4], p[1], p[5], p[3], p[2]});
    }
    case KindSixteen:
        return joinRecord(QStringLiteral("112&1&"), {num(r.m_nControllerId)});
    case ClearFormulas:
        return joinRecord(QStringLiteral("111&1&"), {num(r.m_nControllerId), num(r.m_uchClearOption)});
    default:
        break;
    }
    // Only the general record is refused for controller 0; the kinds handled above have already
    // returned.
    if (r.m_nControllerId == 0) {
        *error = QStringLiteral("控制器号为0的记录无法下载");
        return QString();
    }
    *error = firstError({{fieldCode, r.m_strCode}, {fieldDescription, r.m_strDescription}});
    // This record reads m_nConfig3 and m_nConfig4, whereas PanelKey reads m_uchConfig3 and
    // m_uchConfig4. Keep them apart when changing either.
    return joinRecord(QStringLiteral("101&7&"),
                      {num(r.m_nControllerId), num(r.m_uchLoopId), num(r.m_uchOneCode), r.m_strCode,
                       twoDigits(r.m_uchDevType), num(r.m_nConfig3), r.m_strDescription, num(r.m_nConfig4),
                       num(r.m_uchPASProperty), num(r.m_uchPanelNo), num(r.m_nOnline)});
}

QString CUdpDownloadText::envelope(const QStringList &records)
{
    QString text = QStringLiteral("@Download$") + num(records.size()) + QLatin1Char('$') + records.join(QString());
    // Drops the last record's trailing & before the closing @: 112&1&1& and 112&1&2& give
    // @Download$2$112&1&1&112&1&2@. The list must not be empty, or the $ after the count would be
    // cut instead.
    text.chop(1);
    return text + QLatin1Char('@');
}

CUdpDownloadText::Result CUdpDownloadText::pack(const QList<CDevice> &records, int controllerType, int mode)
{
    Result result;
    QStringList pending;
    int pendingController = 0;
    int pendingMade = 0;
    auto flush = [&] {
        // Nothing is sent for an empty run, which also keeps envelope from getting an empty list.
        if (!pending.isEmpty())
            result.packets.append({envelope(pending), 0, pendingController, QString(), pendingMade});
        pending.clear();
        pendingMade = 0;
    };
    for (const CDevice &record : records) {
        QString error;
        if (standsAlone(record)) {
            const QString text = standaloneText(record, &error);
            if (!error.isEmpty()) {
                result.rejected.append(error);
                continue;
            }
            // Records gathered so far must leave first, so that the packets keep the order of the
            // list. A rejected record doesn't get this far and leaves the run whole.
            flush();
            // In mode 1 a zone text is filed under controller 0, whatever number the record holds.
            const bool networkZone = record.m_uchRecordKind == ZoneText && mode == 1;
            result.packets.append({text, 0, networkZone ? 0 : record.m_nControllerId, QString(), record.m_nItemsMade});
            continue;
        }
        const QString text = recordText(record, controllerType, &error);
        if (!error.isEmpty()) {
            result.rejected.append(error);
            continue;
        }
        pending.append(text);
        pendingController = record.m_nControllerId;
        // A negative m_nItemsMade counts as one item and 0 adds none: -1, 0 and 3 make 4. Packets
        // that stand alone pass the negative value on, and acknowledgeCurrent then uses the record
        // count.
        pendingMade += record.m_nItemsMade < 0 ? 1 : record.m_nItemsMade;
    }
    // The last run has no standalone record after it to close it; without this call it would be
    // lost.
    flush();
    return result;
}
