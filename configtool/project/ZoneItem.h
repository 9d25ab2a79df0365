#pragma once

#include <QHash>
#include <QString>

class QProject;

// One zone of the open project.  Building it brings the zone's stored number
// into its six-digit form in the project database.
class ZoneItem
{
public:
    enum StoredNumber { NormaliseStoredNumber, StoredNumberDone };

    // StoredNumberDone: the caller has normalised the number already, as
    // normaliseStoredNumbers does for a whole zone load in one statement.
    ZoneItem(QProject *project, int id, StoredNumber stored = NormaliseStoredNumber);

    // The six-digit text of a zone number ("000005"); longer numbers stay whole.
    static QString sixDigits(int zoneNumber);
    // What building the record of each of the first `limit` zones (by id)
    // does to the stored numbers, in one statement.
    static void normaliseStoredNumbers(int limit);

    QString description;
    int id = 0;
    QString zoneNo;
    quint8 mode = 0;
    quint8 sounderMode = 0;
    quint8 resounderMode = 0;
    QString pas;
    QString silence;
    QString autoSilence;
    QString walkTest;
    QProject *project = nullptr;
    // Zone-local number to device entry; nothing fills it yet.
    QHash<quint8, void *> devices;

private:
    void normaliseStoredNumber() const;
};
