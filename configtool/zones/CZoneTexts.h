#pragma once

#include <QString>
#include <QStringList>

// The texts of the zone table and of the zone download: display texts of the
// mode columns, zone numbers, the descriptions of new zones and the blocks of
// zone records that go to a controller.  Plain functions, no database.
class CZoneTexts
{
public:
    // One zone record of a download block.
    struct Record
    {
        QString controller;
        int position = 0;
        QString zoneNo;
        QString description;
        int total = 0;
        QString settings;
        // "1" all zones, "0" a selection, empty for a per-controller download.
        QString allFlag;
    };

    static QString pasText(const QString &stored);
    static QString sounderText(const QString &stored);
    static QString resoundText(const QString &stored);
    // The display text of view column 2, 3 or 4; other columns as stored.
    static QString displayText(int column, const QString &stored);

    static QString sixDigits(const QString &text);
    // A zone number an operator or a controller may give: 1 to 6 decimal
    // digits below 900000 (an empty text is "no zone").
    static bool isZoneNumber(const QString &text);
    static QString defaultDescription(int zoneNumber);
    static QString addedDescription(int zoneNumber);

    // The settings field from the texts of view columns 2 to 5.
    static QString settingsField(int controllerType, int fitType, const QStringList &modeTexts);
    static QString recordText(const Record &record);
    // "<n>$" followed by the records.
    static QString blockText(const QStringList &records);
};
