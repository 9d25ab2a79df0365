/*
 * Builds the text record of an event and frames it for sending. isForwarded decides whether an
 * event yields a record, build repeats that test and returns an empty string otherwise, and frame
 * puts the byte count in front. No state is kept between calls.
 */
#include "CRemoteRecord.h"

#include "CEvent.h"
#include "CEventCatalog.h"

#include <QtEndian>

QString CRemoteRecord::systemName(qint32 panelType)
{
    switch (panelType) {
    case 30:
    case 31:
    case 32:
        return QStringLiteral("可燃气体报警系统");
    case 40:
    case 41:
        return QStringLiteral("气体灭火系统");
    case 200:
        return QStringLiteral("电气火灾监控系统");
    case 231:
    case 233:
        return QStringLiteral("防火门监控系统");
    default:
        return QStringLiteral("火灾报警系统");
    }
}

bool CRemoteRecord::isForwarded(const CEvent &event, const CEventCatalog *catalog)
{
    return event.eventGroup != 0 && catalog && catalog->byCode.contains(event.eventCode);
}

QString CRemoteRecord::build(const CEvent &event, const CEventCatalog *catalog, const QDateTime &now,
                             const QHostAddress &serverAddress)
{
    // This also rules out a null catalogue, which the next step dereferences.
    if (!isForwarded(event, catalog))
        return QString();
    QString text = catalog->byCode.value(event.eventCode).name;
    if (event.eventGroup == 17)
        text += event.eventProperty == 0 ? QStringLiteral(" 正常") : QStringLiteral(" 故障");
    const QString system = systemName(event.panelType);
    // For panel type 40, panel 3 and code "12" the third field starts "气体灭火系统3设备12:". Groups up to
    // 9 go out as DeviceData, higher ones as Controller.
    const QString panel = QString::number(event.panelId);
    const QString address = serverAddress.isNull() ? QString() : serverAddress.toString();
    // Filled piece by piece: a device code or text holding "%1" stays as it is.
    return (event.eventGroup > 9 ? QStringLiteral("Controller") : QStringLiteral("DeviceData")) + QStringLiteral("||")
           + system + QStringLiteral("||") + system + panel + QStringLiteral("设备") + event.code + QLatin1Char(':')
           + text + QStringLiteral("||") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("||")
           + address + QStringLiteral("||") + panel + QStringLiteral("||0");
}

QByteArray CRemoteRecord::frame(const QString &record)
{
    // The length counts bytes, not characters: "火警" is two characters but six bytes, so its header
    // is 06 00 00 00.
    const QByteArray text = record.toUtf8();
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(text.size(), bytes.data());
    return bytes + text;
}
