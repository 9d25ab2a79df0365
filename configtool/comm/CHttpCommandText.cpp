/*
 * Builds command strings framed by '@' with '&' between fields: a query from one event, or a
 * download from a whole queue of records. Both work only from their arguments and keep no state.
 * An empty result means the input has no command text.
 */
#include "CHttpCommandText.h"

#include <QStringList>

namespace {

QString fields(const QStringList &values)
{
    // Each value is followed by '&', the last included; download() relies on that when it cuts one
    // character at the end.
    QString text;
    for (const QString &value : values)
        text += value + QLatin1Char('&');
    return text;
}

QString num(int value)
{
    return QString::number(value);
}

QString rangeQuery(const QString &head, const CEvent &e, const QStringList &extra = QStringList())
{
    // The range is inclusive and goes out as start and count: first 3 and last 9 send 3 and 7.
    const QStringList values = QStringList{num(e.m_uchControllerId), num(e.m_uchAddress), num(e.m_uchFirst),
                                           num(e.m_nLast - e.m_uchFirst + 1)}
        + extra;
    return QStringLiteral("@Query$1$") + head + values.join(QLatin1Char('&')) + QLatin1Char('@');
}

} // namespace

QString CHttpCommandText::query(const CEvent &e)
{
    if (e.m_nCommand != 1)
        return QString();
    const QString controller = num(e.m_uchControllerId);
    switch (e.m_uchKind) {
    case 3: return rangeQuery(QStringLiteral("3&5&"), e, {num(e.m_nCount)});
    case 4: return rangeQuery(QStringLiteral("1&4&"), e);
    case 7: return rangeQuery(QStringLiteral("6&4&"), e);
    case 8: return rangeQuery(QStringLiteral("14&4&"), e);
    case 5: return QStringLiteral("@Query$1$11&3&%1&%2&1@").arg(controller).arg(e.m_nNumber1);
    // The text is appended after arg(), so a '%1' inside it is sent as it stands.
    case 10: return QStringLiteral("@Query$1$13&3&%1&").arg(controller) + e.m_strText3 + QStringLiteral("&1@");
    default: return QString();
    }
}

QString CHttpCommandText::download(const QList<CDevice> &records)
{
    if (records.isEmpty())
        return QString();
    QString text = QStringLiteral("@Download$%1$").arg(records.size());
    for (const CDevice &r : records) {
        const QString controller = num(r.m_nControllerId);
        switch (r.m_uchRecordKind) {
        case 6:
            text += QStringLiteral("108&5&")
                + fields({controller, num(r.m_nOnline), num(r.m_uchOneCode), num(r.m_uchConfig3), r.m_strDescription,
                          QStringLiteral(" ")});
            break;
        case 7:
        case 8:
            // Assigns rather than appends, dropping the counted header too; the added '&' is there
            // for the final chop to remove.
            text = QStringLiteral("@Download$") + r.m_strDescription + QLatin1Char('&');
            break;
        case 2:
            text = QStringLiteral("@Download$1$104&4&")
                + fields({controller, num(r.m_uchLoopId), num(r.m_uchOneCode), r.m_strDescription});
            break;
        case 5:
        case 4:
            text += (r.m_uchRecordKind == 5 ? QStringLiteral("106&5&") : QStringLiteral("115&5&"))
                + fields({controller, num(r.m_uchLoopId), num(r.m_uchOneCode), r.m_strCode, r.m_strDescription});
            break;
        default:
            // The device type is padded to two digits, so 7 goes out as 07.
            text += QStringLiteral("101&7&")
                + fields({controller, num(r.m_uchLoopId), num(r.m_uchOneCode), r.m_strCode,
                          QStringLiteral("%1").arg(r.m_uchDevType, 2, 10, QLatin1Char('0')), num(r.m_uchConfig3),
                          r.m_strDescription});
            break;
        }
    }
    // Every branch leaves a trailing '&', so this never cuts a field's own text.
    text.chop(1);
    return text + QLatin1Char('@');
}
