/*
 * Turns the text of an HTTP answer into events. The body is cut at a zero byte, decoded, then
 * split at @, $ and & in turn; the first field picks the Layout, which tells how many fields a
 * group has and how groupEvent maps them. Text that fits no frame or known code gives an empty
 * list, so a caller sees no difference between a bad answer and one without records.
 */
#include "CHttpReplyParser.h"

#include "CUdpReplyParser.h"

#include <QStringList>

namespace {

struct Layout
{
    const char *code;
    int groupSize;  // also the least length of the field list
    int kind;
};

// The least length of each code equals its group size.
const Layout layouts[] = {
    {"201", 8, 4}, {"206", 7, 7}, {"214", 7, 8}, {"213", 6, 10}, {"203", 6, 3}, {"211", 8, 5},
};

QByteArray upToZero(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

CEvent groupEvent(const Layout &layout, const QStringList &f, int base)
{
    // The base already points past a group's two leading fields, so index 0 is the controller id.
    // value() yields an empty string for an index past the end.
    const auto text = [&](int i) { return f.value(base + i); };
    const auto number = [&](int i) { return CUdpReplyParser::number(text(i)); };
    CEvent e;
    e.m_nCommand = 9;
    e.m_nCount = 1;
    e.m_uchKind = static_cast<quint8>(layout.kind);
    e.m_uchControllerId = static_cast<quint8>(number(0));
    switch (layout.kind) {
    case 4:
        e.m_uchAddress = static_cast<quint8>(number(1));
        e.m_uchFirst = static_cast<quint8>(number(2));
        e.m_strText3 = text(3);
        e.m_nCount = number(4);
        e.m_strText2 = text(5);
        break;
    case 7:
    case 8:
        e.m_uchAddress = static_cast<quint8>(number(1));
        e.m_uchFirst = static_cast<quint8>(number(2));
        e.m_strText3 = text(3);
        e.m_strText2 = text(4);
        break;
    case 10:
        e.m_strText3 = text(1);
        e.m_strText1 = text(2);
        e.m_strText2 = text(3);
        break;
    case 3:
        e.m_uchAddress = static_cast<quint8>(number(1));
        e.m_uchFirst = static_cast<quint8>(number(2));
        e.m_strText2 = text(3);
        break;
    case 5:
        e.m_nNumber1 = number(1);
        e.m_uchFirst = static_cast<quint8>(number(2));
        e.m_nLast = number(3);
        e.m_strText2 = text(4);
        break;
    default:
        break;
    }
    return e;
}

} // namespace

QList<CEvent> CHttpReplyParser::parse(const QByteArray &body)
{
    // Cut twice, because an encoded %00 turns into a zero byte only after decoding.
    const QByteArray decoded = upToZero(CUdpReplyParser::decodePercent(upToZero(body)));
    const QStringList parts = QString::fromUtf8(decoded).split(QLatin1Char('@'));
    // A whole frame splits into three parts, the outer two empty; without the closing @ there are
    // only two.
    if (parts.size() < 3)
        return {};
    const QStringList sections = parts.at(1).split(QLatin1Char('$'));
    if (sections.size() < 3 || sections.at(0) != QLatin1String("Upload") || CUdpReplyParser::number(sections.at(1)) <= 0)
        return {};
    const QStringList f = sections.at(2).split(QLatin1Char('&'));
    for (const Layout &layout : layouts) {
        if (f.first() != QLatin1String(layout.code))
            continue;
        QList<CEvent> events;
        if (f.size() < layout.groupSize)
            return events;
        // Leftover fields that do not fill a group are ignored. Sixteen fields of code 201 give
        // two groups with bases 2 and 10, which read fields 2 to 7 and 10 to 15.
        const int groups = f.size() / layout.groupSize;
        for (int g = 0; g < groups; ++g)
            events.append(groupEvent(layout, f, 2 + g * layout.groupSize));
        return events;
    }
    return {};
}
