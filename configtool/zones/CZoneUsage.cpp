#include "CZoneUsage.h"

#include "CProjectSchema.h"
#include "CZoneTexts.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>

namespace {

// The controllers that have formula tables of their own.
QList<int> formulaControllers()
{
    QList<int> controllers;
    QSqlQuery query(QStringLiteral("select ControllerID from ControllerInfo"));
    while (query.next())
        controllers << query.value(0).toInt();
    return controllers;
}

} // namespace

int CZoneUsage::count(const QString &statement, const QString &zoneNo, int bindings)
{
    QSqlQuery query;
    query.prepare(statement);
    for (int i = 0; i < bindings; ++i)
        query.addBindValue(zoneNo);
    if (!query.exec() || !query.next()) {
        qWarning().noquote() << "use of zone" << zoneNo << "not read:" << query.lastError().text();
        return 0;
    }
    return query.value(0).toInt();
}

int CZoneUsage::formulaCount(const QString &zoneNo)
{
    int formulas = 0;
    for (int controller : formulaControllers()) {
        // Table names are built from controller numbers only.
        const QString in = QStringLiteral("FormulaInItems_%1").arg(controller);
        const QString out = QStringLiteral("FormulaOutItems_%1").arg(controller);
        if (!CProjectSchema::tableExists(QSqlDatabase::database(), in)
            || !CProjectSchema::tableExists(QSqlDatabase::database(), out))
            continue;
        formulas += count(QStringLiteral("select count(*) from (select FormulaId from %1 where Zone0 = ? or Zone1 = ? "
                                         "union select FormulaId from %2 where Zone0 = ? or Zone1 = ?)")
                              .arg(in, out),
                          zoneNo, 4);
    }
    return formulas;
}

CZoneUsage::Counts CZoneUsage::of(const QString &zoneNo)
{
    Counts counts;
    counts.devices = count(QStringLiteral("select count(*) from DeviceInfo where ZoneNo = ?"), zoneNo, 1);
    counts.keys = count(QStringLiteral("select count(*) from KeyInfo where KeyType <> 0 and (ZoneNo = ? or "
                                       "EndZoneNo = ?)"),
                        zoneNo, 2);
    counts.formulas = formulaCount(zoneNo);
    return counts;
}

QStringList CZoneUsage::usedLines(const QStringList &zoneNumbers)
{
    QStringList lines;
    QSet<QString> seen;
    for (const QString &number : zoneNumbers) {
        const QString zoneNo = CZoneTexts::sixDigits(number);
        if (number.trimmed().isEmpty() || zoneNo == QLatin1String("000000") || seen.contains(zoneNo))
            continue;
        seen.insert(zoneNo);
        const Counts counts = of(zoneNo);
        if (!counts.isUsed())
            continue;
        QStringList parts;
        if (counts.devices > 0)
            parts << tr("%1个设备").arg(counts.devices);
        if (counts.keys > 0)
            parts << tr("%1个按键").arg(counts.keys);
        if (counts.formulas > 0)
            parts << tr("%1条联动公式").arg(counts.formulas);
        lines << tr("分区%1：%2").arg(zoneNo, parts.join(tr("，")));
    }
    return lines;
}
