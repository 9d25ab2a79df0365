#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// What in the project refers to a zone by its number: devices (loop devices,
// network nodes, displays), and every zone of the ranges of defined hand
// keys, KorSeries fire display panels and linkage formulas.  Read before a zone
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
    struct Range
    {
        int first;
        int last;
    };
    // Every zone something refers to: single zones, and the ranges of fire
    // display panels, keys and formula items with every zone between their ends.
    static QList<Range> referencedRanges();
    static QString inRange(const QString &first, const QString &last);
    static QStringList zoneNumbers(const QString &statement, int count);
};
