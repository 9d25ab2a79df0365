/*
 * Finds what still refers to a zone number and words it as one line per zone. usedLines brings the
 * numbers to six digits and has each counted table by table; usedLinesBeyond first reads all
 * referenced ranges in one query, so that this counting runs only for zones that fall into one of
 * them. Both ways have to agree on what a range covers. All queries run on the default connection,
 * and a count that cannot be read is logged and taken as 0.
 */
#include "CZoneUsage.h"

#include "CConfig.h"
#include "CProjectSchema.h"
#include "CZoneTexts.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>

#include <algorithm>

namespace {

// The controllers that have formula tables of their own.
QList<int> formulaControllers()
{
    QList<int> controllers;
    // Lists every controller of ControllerInfo; formulaTables then drops those without the tables.
    QSqlQuery query(QStringLiteral("select ControllerID from ControllerInfo"));
    while (query.next())
        controllers << query.value(0).toInt();
    return controllers;
}

// Fire display panels carry a zone range only in the KorSeries; the Orvx
// type of the same code is an ordinary device whose option words are no zones.
bool hasFireDisplays()
{
    return CConfig::instance()->controllerType() != 240;
}

// Shared by of and referencedRanges, so both take the same device rows for displays. It holds no
// placeholder and leaves the number of bindings as it is.
const char *const DisplayCondition = "DeviceType = 10 and type = 0";

} // namespace

int CZoneUsage::count(const QString &statement, const QVariant &value, int bindings)
{
    QSqlQuery query;
    // One value goes to every placeholder, so bindings must equal the number of "?" in the
    // statement: 1 for a plain comparison, 4 for one inRange, 8 for two.
    query.prepare(statement);
    for (int i = 0; i < bindings; ++i)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        qWarning().noquote() << "use of zone" << value.toString() << "not read:" << query.lastError().text();
        return 0;
    }
    return query.value(0).toInt();
}

// The pairs of formula item tables, "in" before "out", of the controllers that have both.
QStringList CZoneUsage::formulaTables()
{
    QStringList tables;
    for (int controller : formulaControllers()) {
        // Table names are built from controller numbers only.
        const QString in = QStringLiteral("FormulaInItems_%1").arg(controller);
        const QString out = QStringLiteral("FormulaOutItems_%1").arg(controller);
        // Tables are added in pairs only, which keeps the list even for the steps of two in
        // formulaCount.
        if (CProjectSchema::tableExists(QSqlDatabase::database(), in)
            && CProjectSchema::tableExists(QSqlDatabase::database(), out))
            tables << in << out;
    }
    return tables;
}

int CZoneUsage::formulaCount(const QString &zoneNo)
{
    int formulas = 0;
    const QStringList tables = formulaTables();
    // The union drops repeated ids, so a formula that names the zone in several items, or in both
    // tables, counts once. Ids are unique per controller only, hence one count for each pair,
    // added up.
    for (int i = 0; i + 1 < tables.size(); i += 2)
        formulas += count(QStringLiteral("select count(*) from (select FormulaId from %1 where %3 "
                                         "union select FormulaId from %2 where %3)")
                              .arg(tables.at(i), tables.at(i + 1), inRange(QStringLiteral("Zone0"), QStringLiteral("Zone1"))),
                          zoneNo, 8);
    return formulas;
}

// The zone (bound four times) is the first or the last of the range, or
// lies between them; a range without its last zone is its first zone alone.
QString CZoneUsage::inRange(const QString &first, const QString &last)
{
    // The ends are compared as given, the zones between them as integers: 000007 lies in 000005 to
    // 000009 because 5 < 7 < 9. Without the checks for empty ends a missing first zone would be
    // cast to 0 and take in every zone below the last. In a reversed range only the two ends
    // match.
    return QStringLiteral("(%1 = ? or %2 = ? or (ifnull(%1, '') <> '' and ifnull(%2, '') <> '' "
                          "and cast(%1 as integer) < cast(? as integer) and cast(? as integer) < cast(%2 as integer)))")
        .arg(first, last);
}

CZoneUsage::Counts CZoneUsage::of(const QString &zoneNo)
{
    Counts counts;
    counts.devices = count(QStringLiteral("select count(*) from DeviceInfo where ZoneNo = ?"), zoneNo, 1);
    counts.keys = count(QStringLiteral("select count(*) from KeyInfo where KeyType <> 0 and %1")
                            .arg(inRange(QStringLiteral("ZoneNo"), QStringLiteral("EndZoneNo"))),
                        zoneNo, 4);
    // The config columns are compared as integers, so the zone is bound as one too: "000007" as 7.
    if (hasFireDisplays())
        counts.displays = count(QStringLiteral("select count(*) from DeviceInfo where %1 and %2")
                                    .arg(QLatin1String(DisplayCondition),
                                         inRange(QStringLiteral("cast(config3 as integer)"),
                                                 QStringLiteral("cast(config4 as integer)"))),
                                zoneNo.toInt(), 4);
    counts.formulas = formulaCount(zoneNo);
    return counts;
}

QStringList CZoneUsage::usedLines(const QStringList &zoneNumbers)
{
    QStringList lines;
    QSet<QString> seen;
    for (const QString &number : zoneNumbers) {
        const QString zoneNo = CZoneTexts::sixDigits(number);
        // Padding comes before the look into seen, so "7" and "000007" give one line. Empty
        // numbers and 000000 stand for no zone.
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
        if (counts.displays > 0)
            parts << tr("%1个火灾显示盘").arg(counts.displays);
        if (counts.formulas > 0)
            parts << tr("%1条联动公式").arg(counts.formulas);
        lines << tr("分区%1：%2").arg(zoneNo, parts.join(tr("，")));
    }
    return lines;
}

QStringList CZoneUsage::zoneNumbers(const QString &statement, int count)
{
    QStringList numbers;
    QSqlQuery query;
    query.prepare(statement);
    query.addBindValue(count);
    if (!query.exec()) {
        qWarning().noquote() << "zone numbers not read:" << query.lastError().text();
        return numbers;
    }
    while (query.next())
        numbers << query.value(0).toString();
    return numbers;
}

QList<CZoneUsage::Range> CZoneUsage::referencedRanges()
{
    // Each select has to give two columns, first and last zone, to fit the union; a device has one
    // zone and names it twice.
    QStringList selects{QStringLiteral("select ZoneNo, ZoneNo from DeviceInfo"),
                        QStringLiteral("select ZoneNo, EndZoneNo from KeyInfo where KeyType <> 0")};
    for (const QString &table : formulaTables())
        selects << QStringLiteral("select Zone0, Zone1 from %1").arg(table);
    if (hasFireDisplays())
        selects << QStringLiteral("select config3, config4 from DeviceInfo where %1").arg(QLatin1String(DisplayCondition));
    QList<Range> ranges;
    QSqlQuery query;
    if (!query.exec(selects.join(QStringLiteral(" union "))))
        qWarning().noquote() << "zones in use not read:" << query.lastError().text();
    while (query.next()) {
        const QString first = query.value(0).toString().trimmed();
        const QString last = query.value(1).toString().trimmed();
        // Both ends count as single zones whatever their order, as in inRange: 5 to 9 gives 5-5,
        // 9-9 and 5-9, but 9 to 5 only 9-9 and 5-5.
        if (!first.isEmpty())
            ranges << Range{first.toInt(), first.toInt()};
        if (!last.isEmpty())
            ranges << Range{last.toInt(), last.toInt()};
        if (!first.isEmpty() && !last.isEmpty() && first.toInt() < last.toInt())
            ranges << Range{first.toInt(), last.toInt()};
    }
    return ranges;
}

QStringList CZoneUsage::usedLinesBeyond(int count)
{
    // Both statements order by id, so they split the table without gap or overlap. A negative
    // count is raised to 0, because SQLite reads a negative limit as no limit; the second
    // statement uses just that, as an offset needs a limit before it.
    const QStringList kept =
        zoneNumbers(QStringLiteral("select ZoneNo from ZoneInfo order by id limit ?"), qMax(count, 0));
    const QStringList left = zoneNumbers(QStringLiteral("select ZoneNo from ZoneInfo order by id limit -1 offset ?"),
                                         qMax(count, 0));
    const QSet<QString> keptNumbers(kept.cbegin(), kept.cend());
    const QList<Range> referenced = referencedRanges();
    const auto isReferenced = [&referenced](const QString &number) {
        const int zone = number.toInt();
        return std::any_of(referenced.cbegin(), referenced.cend(),
                           [zone](const Range &range) { return range.first <= zone && zone <= range.last; });
    };
    // Only the few numbers something refers to are counted one by one.
    QStringList used;
    for (const QString &number : left) {
        if (!keptNumbers.contains(number) && !number.trimmed().isEmpty() && isReferenced(number))
            used << number;
    }
    return usedLines(used);
}
