/*
 * Builds the texts of the UDP commands as strings; it sends nothing and keeps no state. Fields are
 * parted by & and a closing @ ends each text. Upload queries go through one switch on the event's
 * kind, while the other commands are fixed patterns filled from their arguments. Free text such as
 * names and notes goes in as it comes.
 */
#include "CUdpCommandText.h"

#include <QStringList>

namespace {

// The second number in head has to match the number of fields, since nothing here derives it:
// "3&5&" goes with five fields.
QString queryText(const QString &head, const QList<int> &fields)
{
    QStringList texts;
    for (int field : fields)
        texts.append(QString::number(field));
    return QStringLiteral("@Query$1$") + head + texts.join(QLatin1Char('&')) + QLatin1Char('@');
}

} // namespace

QString CUdpCommandText::query(const CEvent &e)
{
    const int controller = e.m_uchControllerId;
    // Both ends count, so first 1 and last 10 give 10. Kind 4 with controller 2 and address 1 then
    // yields @Query$1$1&4&2&1&1&10@.
    const int range = e.m_nLast - e.m_uchFirst + 1;
    switch (e.m_uchKind) {
    case 3:
        return queryText(QStringLiteral("3&5&"), {controller, e.m_uchAddress, e.m_uchFirst, range, e.m_nCount});
    case 4:
        return queryText(QStringLiteral("1&4&"), {controller, e.m_uchAddress, e.m_uchFirst, range});
    case 5:
        return queryText(QStringLiteral("11&3&"), {controller, e.m_nNumber1, e.m_nLast - e.m_uchFirst});
    case 6:
        return queryText(QStringLiteral("2&4&"), {controller, e.m_uchAddress, e.m_uchFirst, range});
    case 7:
    case 23:
        return queryText(QStringLiteral("6&4&"), {controller, e.m_uchAddress, e.m_uchFirst, range});
    case 8:
        return queryText(QStringLiteral("14&4&"), {controller, e.m_uchAddress, e.m_uchFirst, range});
    case 10:
        if (e.m_nNumber1 == 1)
            return QStringLiteral("@Query$1$13&3&%1&%2&all&all@").arg(controller).arg(e.m_nLast);
        return QStringLiteral("@Query$1$13&")
            + QStringList{QString::number(e.m_uchFirst), QString::number(e.m_nNumber3), e.m_strText3,
                          QString::number(e.m_nLast), QString::number(e.m_nCount)}
                  .join(QLatin1Char('&'))
            + QLatin1Char('@');
    case 15:
        return queryText(QStringLiteral("15&1&"), {controller});
    default:
        return QString();
    }
}

QString CUdpCommandText::heartbeat(int controller)
{
    return QStringLiteral("sendHeart@%1@").arg(controller);
}

QString CUdpCommandText::cancel()
{
    return QStringLiteral("Canceloperate@");
}

QString CUdpCommandText::preparedDownload(int count, const QString &records)
{
    // The count is filled in before the records are appended, so a "%1" inside a record stays as
    // it is.
    return QStringLiteral("@Download$%1$").arg(count) + records + QLatin1Char('@');
}

QString CUdpCommandText::recordQuery(int controller)
{
    return QStringLiteral("@Query$1$17&1&%1@").arg(controller);
}

QString CUdpCommandText::dirtinessQuery(int controller, int loop)
{
    return QStringLiteral("@Query$1$18&2&%1&%2@").arg(controller).arg(loop);
}

QString CUdpCommandText::projectInfo(const QString &name, const QString &note)
{
    return QStringLiteral("@Download$1$118&2&") + name + QLatin1Char('&') + note + QStringLiteral("&@");
}

QString CUdpCommandText::fileAnnouncement(const QString &text2, const QString &text1, int controller)
{
    return QStringLiteral("@Download$2$120&2&") + text2 + QLatin1Char('&') + text1 + QLatin1Char('&')
        + QString::number(controller) + QLatin1Char('@');
}

QString CUdpCommandText::pictureAnnouncement(int controller, const QString &fileName)
{
    // Only the controller number goes through arg; the file name is appended afterwards, which
    // keeps percent signs in it literal.
    return QStringLiteral("@Download$1$216&9&%1&").arg(controller) + fileName + QStringLiteral("&2@");
}

QString CUdpCommandText::pictureDone()
{
    return QStringLiteral("@Download$1$217&9&picdownOK&2@");
}
