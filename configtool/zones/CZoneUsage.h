#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// What in the project refers to a zone by its number: devices (loop devices,
// network nodes, displays), defined hand keys, the first and last zones of
// KorSeries fire display panels and linkage formulas.  Read before a zone
// number is cleared or the zone count lowered, so the engineer learns what
// would lose its zone.
class CZoneUsage
{
    Q_DECLARE_TR_FUNCTIONS(CZoneUsage)

public:
    struct Counts
    {
        int devices = 0;
        int keys = 0;
        int displays = 0;
        int formulas = 0;
        bool isUsed() const { return devices > 0 || keys > 0 || displays > 0 || formulas > 0; }
    };

    // Counts for one six-digit zone number on the default connection.
    static Counts of(const QString &zoneNo);
    // One line per used zone of the list ("分区000007：4个设备，2条联动公式");
    // empty when none of them is used.
    static QStringList usedLines(const QStringList &zoneNumbers);
    // The lines of the used zones a zone count of `count` leaves out: the
    // zone rows after the first `count`, unless a kept row has the number too.
    static QStringList usedLinesBeyond(int count);

private:
    static int count(const QString &statement, const QVariant &value, int bindings);
    static int formulaCount(const QString &zoneNo);
    static QStringList formulaTables();
    // Every zone number something refers to, as stored (a fire display's as six digits).
    static QSet<QString> referencedNumbers();
    static QStringList zoneNumbers(const QString &statement, int count);
};
