#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What in the project refers to a zone by its number: devices (loop devices,
// network nodes, displays), defined hand keys and linkage formulas.  Read
// before a zone number is cleared, so the engineer learns what would lose
// its zone.
class CZoneUsage
{
    Q_DECLARE_TR_FUNCTIONS(CZoneUsage)

public:
    struct Counts
    {
        int devices = 0;
        int keys = 0;
        int formulas = 0;
        bool isUsed() const { return devices > 0 || keys > 0 || formulas > 0; }
    };

    // Counts for one six-digit zone number on the default connection.
    static Counts of(const QString &zoneNo);
    // One line per used zone of the list ("分区000007：4个设备，2条联动公式");
    // empty when none of them is used.
    static QStringList usedLines(const QStringList &zoneNumbers);

private:
    static int count(const QString &statement, const QString &zoneNo, int bindings);
    static int formulaCount(const QString &zoneNo);
};
