#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

// Symbol numbers of the device types of SysSet.xml, per controller-family
// section.  A section also answers for the entries of the sections before it,
// its own entries winning.  Each entry is stored once, with the position of
// the section that gave it, so a file with many sections costs memory in
// proportion to its entries instead of one copy of the whole table per section.
class CDevicePictureTable
{
public:
    // Opens the next section in document order; a repeated name stands for
    // its last occurrence, as a later table replaced an earlier one.
    void beginSection(const QString &name);
    // An entry of the section opened last; a later equal id replaces it.
    void add(int deviceTypeId, int picture);

    bool contains(const QString &section) const { return m_sectionPositions.contains(section); }
    bool isEmpty() const { return m_sectionPositions.isEmpty(); }
    // Symbol number of a device type as the section sees it, 0 when neither
    // the section nor one before it has the type.
    int picture(const QString &section, int deviceTypeId) const;
    // Number of stored entries: one per distinct id of each section.
    int storedEntries() const { return m_nStoredEntries; }

private:
    // Device type id -> (section position, symbol number), positions ascending.
    QHash<int, QVector<QPair<int, int>>> m_entries;
    QHash<QString, int> m_sectionPositions;
    int m_nSections = 0;
    int m_nStoredEntries = 0;
};
