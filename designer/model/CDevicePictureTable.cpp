/*
 * Stores symbol numbers per device type, tagged with the position of the section that gave them.
 * Sections are opened in order and filled before the next one, which keeps each list sorted for
 * the binary search in picture().
 */
#include "CDevicePictureTable.h"

#include <algorithm>

void CDevicePictureTable::beginSection(const QString &name)
{
    m_sectionPositions.insert(name, m_nSections++);
}

void CDevicePictureTable::add(int deviceTypeId, int picture)
{
    const int position = m_nSections - 1;
    // No section has been opened yet, so the entry has nowhere to belong and is dropped.
    if (position < 0)
        return;
    QVector<QPair<int, int>> &entries = m_entries[deviceTypeId];
    // Same id twice in one section: overwritten in place, so the count stays unchanged.
    if (!entries.isEmpty() && entries.last().first == position) {
        entries.last().second = picture;
        return;
    }
    entries.append({position, picture});
    ++m_nStoredEntries;
}

int CDevicePictureTable::picture(const QString &section, int deviceTypeId) const
{
    const auto sectionIt = m_sectionPositions.constFind(section);
    const auto entryIt = m_entries.constFind(deviceTypeId);
    if (sectionIt == m_sectionPositions.cend() || entryIt == m_entries.cend())
        return 0;
    const QVector<QPair<int, int>> &entries = entryIt.value();
    // The latest entry given at or before the section.
    const int position = sectionIt.value();
    // Finds the first entry past the section, then steps back one. With entries at positions 0 and
    // 2, section 1 gets the entry of 0.
    const auto after = std::upper_bound(entries.cbegin(), entries.cend(), position,
                                        [](int wanted, const QPair<int, int> &entry) { return wanted < entry.first; });
    return after == entries.cbegin() ? 0 : (after - 1)->second;
}
