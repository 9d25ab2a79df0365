#include "ZoneItem.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

ZoneItem::ZoneItem(QProject *owner, int zoneId, StoredNumber stored)
    : id(zoneId), project(owner)
{
    if (stored == NormaliseStoredNumber)
        normaliseStoredNumber();
}

QString ZoneItem::sixDigits(int zoneNumber)
{
    return QStringLiteral("%1").arg(zoneNumber, 6, 10, QLatin1Char('0'));
}

void ZoneItem::normaliseStoredNumber() const
{
    // Only the plain decimal form ("5") is rewritten; "05" and the like are
    // left as they are, and a zone already stored in six digits is untouched.
    const QString padded = sixDigits(id);
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(*) from ZoneInfo where ZoneNo = ?"));
    query.addBindValue(padded);
    if (!query.exec() || !query.next() || query.value(0).toInt() > 0)
        return;
    query.prepare(QStringLiteral("update ZoneInfo set ZoneNo = ? where zoneno = ?"));
    query.addBindValue(padded);
    query.addBindValue(QString::number(id));
    if (!query.exec())
        qWarning().noquote() << "zone number of" << id << "not normalised:" << query.lastError().text();
}

void ZoneItem::normaliseStoredNumbers(int limit)
{
    // A zone stored in plain decimal ("5") of a loaded id becomes "000005"
    // unless some zone already holds the six-digit form; the records of
    // different ids never touch each other's rows, so one statement does
    // what building them one by one would.
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "update ZoneInfo set ZoneNo = printf('%06d', CAST(ZoneNo AS INTEGER)) "
        "where ZoneNo in (select CAST(id AS TEXT) from (select id from ZoneInfo order by id limit ?)) "
        "and not exists (select 1 from ZoneInfo z where z.ZoneNo = printf('%06d', CAST(ZoneInfo.ZoneNo AS INTEGER)))"));
    query.addBindValue(limit);
    if (!query.exec())
        qWarning().noquote() << "zone numbers not normalised:" << query.lastError().text();
}
