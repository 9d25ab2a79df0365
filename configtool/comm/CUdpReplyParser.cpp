/*
 * Turns a controller datagram into events in three steps that the caller chains: bytes to text,
 * text to a typed reply, and the fields of an upload reply to events or record information. A
 * table gives each grouped record code its least length, group size and event kind; one function
 * then maps the fields of a group to event members by code. The functions keep no state between
 * calls, so the caller passes in the current number that some events carry.
 */
#include "CUdpReplyParser.h"

#include <QHash>

namespace {

struct CodeLayout
{
    int leastLength;
    int groupSize;
    int kind;
};

// Records that carry several items in groups of a fixed size from f[2] on.
const QHash<int, CodeLayout> &groupedCodes()
{
    static const QHash<int, CodeLayout> codes{
        {201, {13, 13, 4}}, {202, {13, 13, 6}}, {2201, {13, 13, 23}}, {214, {8, 8, 8}},
        {206, {7, 7, 7}},   {213, {9, 9, 10}},  {203, {6, 6, 3}},     {211, {8, 8, 5}},
        {217, {7, 7, 0}}};
    return codes;
}

// Keeps the low eight bits: "300" becomes 44, and text that is no number becomes 0.
quint8 byteOf(const QString &text)
{
    return static_cast<quint8>(CUdpReplyParser::number(text) & 0xFF);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString utf8UpToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

int CUdpReplyParser::number(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Works in a single pass, so decoded bytes are not decoded again: "%41" gives "A", while "%2541"
// gives "%41". An escape cut short at the end, such as "%4", is copied unchanged.
QByteArray CUdpReplyParser::decodePercent(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size()) {
            const int high = hexValue(bytes[i + 1]);
            const int low = hexValue(bytes[i + 2]);
            if (high >= 0 && low >= 0) {
                out.append(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.append(bytes[i]);
    }
    return out;
}

QString CUdpReplyParser::decodeDatagram(const QByteArray &datagram)
{
    return utf8UpToZero(datagram);
}

CUdpReplyParser::Reply CUdpReplyParser::parse(const QString &text)
{
    // Escapes are decoded before splitting, so "%40" acts as a separator just like "@". The zero
    // check is repeated because "%00" can bring in a new zero byte.
    const QString decoded = utf8UpToZero(decodePercent(text.toUtf8()));
    const QStringList parts = decoded.split(QLatin1Char('@'));
    Reply reply;
    if (parts.value(0) == QLatin1String("OK")) {
        reply.type = Ok;
        return reply;
    }
    static const QHash<QString, Type> answers{{QStringLiteral("NetOK"), NetOk},
                                              {QStringLiteral("NetFail"), NetFail},
                                              {QStringLiteral("sendHeartOK"), HeartOk},
                                              {QStringLiteral("sendHeartFail"), HeartFail},
                                              {QStringLiteral("LoopIdError"), LoopIdError},
                                              {QStringLiteral("sendIsDefineFail"), IsDefineFail}};
    const QString second = parts.value(1);
    if (answers.contains(second)) {
        reply.type = answers.value(second);
        return reply;
    }
    // The short answers above need only one "@", but an upload record must also have its closing
    // one; a record cut off before it stays Unknown.
    if (parts.size() <= 2)
        return reply;
    const QStringList pieces = second.split(QLatin1Char('$'));
    // "@Upload$1$203&5&1&2&3&x&@" gives the count 1 and the fields 203, 5, 1, 2, 3, x and a last
    // empty one from the trailing "&".
    if (pieces.size() > 2 && pieces[0] == QLatin1String("Upload") && number(pieces[1]) > 0) {
        reply.type = Upload;
        reply.uploadCount = number(pieces[1]);
        reply.fields = pieces[2].split(QLatin1Char('&'));
    }
    return reply;
}

// Builds the event of one group, whose fields start at base. Codes 213, 211 and 217 fill their own
// members and return early; the others share the group count, the ordinal and the caller's current
// number.
CEvent CUdpReplyParser::groupEvent(int code, int kind, const QStringList &f, int base, int groups, int ordinal,
                                   int currentNumber1)
{
    // Indexes are relative to the group, and value() returns an empty string past the end of the
    // list, so a missing field becomes empty text or 0.
    auto g = [&](int i) { return f.value(base + i); };
    CEvent e;
    e.m_nCommand = 9;
    e.m_uchKind = static_cast<quint8>(kind);
    // This code carries no controller number: its first field goes to m_nNumber3 and the
    // controller is set to 0.
    if (code == 213) {
        e.m_nNumber3 = number(g(0));
        e.m_uchControllerId = 0;
        e.m_strText3 = g(1);
        e.m_nLast = number(g(2));
        e.m_strText2 = g(3);
        e.m_strText4 = g(4);
        e.m_nCount = number(g(5));
        e.m_nTotal = number(g(6));
        return e;
    }
    e.m_uchControllerId = byteOf(g(0));
    if (code == 211) {
        e.m_nNumber1 = number(g(1));
        e.m_uchFirst = byteOf(g(2));
        e.m_nLast = number(g(3));
        e.m_strText2 = g(4);
        e.m_nCount = number(g(5));
        e.m_strText3 = g(6);
        return e;
    }
    e.m_uchAddress = byteOf(g(1));
    e.m_uchFirst = byteOf(g(2));
    if (code == 217) {
        e.m_nLast = number(g(3));
        e.m_strText2 = g(4);
        return e;
    }
    e.m_nNumber1 = currentNumber1;
    e.m_nLast = groups;
    e.m_strText1 = QString::number(ordinal);
    if (code == 203) {
        e.m_strText2 = g(3);
        return e;
    }
    e.m_strText3 = g(3);
    if (code == 214) {
        e.m_strText2 = g(4);
        e.m_uchExtra1 = byteOf(g(5));
    } else if (code == 206) {
        e.m_strText2 = g(4);
    } else {
        // Codes 201, 202 and 2201 arrive here; they differ only in the event kind.
        e.m_nCount = number(g(4));
        e.m_strText2 = g(5);
        e.m_nNumber4 = number(g(6));
        e.m_nNumber5 = number(g(7));
        e.m_uchExtra2 = byteOf(g(8));
        e.m_uchExtra3 = byteOf(g(9));
        e.m_uchExtra1 = byteOf(g(10));
    }
    return e;
}

void CUdpReplyParser::groupedEvents(UploadResult &upload, const QStringList &f, int groupSize, int kind, int currentNumber1)
{
    // Integer division ignores an incomplete tail, including the empty field after the last "&".
    // Two groups of code 203 give 13 fields: 13 / 6 = 2, with bases 2 and 8. The step of 6 covers
    // the four fields read and the two places before the next base.
    const int groups = f.size() / groupSize;
    for (int i = 0; i < groups; ++i) {
        const CEvent event = groupEvent(upload.code, kind, f, 2 + i * groupSize, groups, i + 1, currentNumber1);
        if (upload.code == 217)
            upload.dirtyValues.append(event);
        else
            upload.events.append(event);
    }
}

CUdpReplyParser::UploadResult CUdpReplyParser::upload(const QStringList &f, int uploadCount, int currentNumber1)
{
    UploadResult upload;
    upload.code = number(f.value(0));
    if (groupedCodes().contains(upload.code)) {
        const CodeLayout layout = groupedCodes().value(upload.code);
        // A record that is too short returns with its code set but accepted still false, so the
        // caller can tell which one was refused.
        if (f.size() < layout.leastLength)
            return upload;
        upload.accepted = true;
        groupedEvents(upload, f, layout.groupSize, layout.kind, currentNumber1);
        return upload;
    }
    if (upload.code == 215) {
        upload.accepted = true;
        upload.closesFile = true;
        CEvent e;
        e.m_nCommand = 9;
        e.m_uchKind = 15;
        e.m_uchControllerId = byteOf(f.value(2));
        // The text has seven "&" whatever the record's length, since absent fields leave nothing
        // between two of them.
        QString text = QStringLiteral("&");
        for (int i = 3; i <= 8; ++i)
            text += f.value(i) + QLatin1Char('&');
        e.m_strText2 = text;
        upload.events.append(e);
    } else if (upload.code == 216) {
        upload.accepted = true;
        upload.closesFile = true;
        // The upload count goes in front, which moves every field up by one: the record code is at
        // index 1.
        upload.recordInfo = QStringList{QString::number(uploadCount)} + f;
    }
    return upload;
}
