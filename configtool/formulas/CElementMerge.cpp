/*
 * Joins two addresses of one DevType into a range: canMergeElements() admits the pair, then
 * mergeElements() writes lower and higher end into the target.
 */
#include "CElementMerge.h"

#include "CElement.h"

bool canMergeElements(const CElement &target, const CElement &moved)
{
    if (target.DevType != moved.DevType)
        return false;
    if (!target.Zone1.isEmpty() || !target.DevNum1.isEmpty() || !moved.Zone1.isEmpty() || !moved.DevNum1.isEmpty())
        return false;
    if (target.Zone0 == moved.Zone0)
        return !target.DevNum0.isEmpty() && !moved.DevNum0.isEmpty() && target.DevNum0 != moved.DevNum0;
    // Different zones join only as whole zones, so neither side may name a device.
    return target.DevNum0.isEmpty() && moved.DevNum0.isEmpty();
}

void mergeElements(CElement &target, const CElement &moved)
{
    // Keeps the old address readable while target is overwritten.
    const CElement before = target;
    // Compares as numbers, so devices 10 and 9 give DevNum0 9 and DevNum1 10, where text order
    // would reverse them.
    auto lower = [](const QString &a, const QString &b) { return CElement::number(a) < CElement::number(b); };
    if (before.Zone0 == moved.Zone0) {
        target.DevNum0 = lower(before.DevNum0, moved.DevNum0) ? before.DevNum0 : moved.DevNum0;
        target.DevNum1 = lower(moved.DevNum0, before.DevNum0) ? before.DevNum0 : moved.DevNum0;
        return;
    }
    const CElement &low = lower(before.Zone0, moved.Zone0) ? before : moved;
    const CElement &high = lower(moved.Zone0, before.Zone0) ? before : moved;
    target.Zone0 = low.Zone0;
    target.DevNum0 = low.DevNum0;
    target.Zone1 = high.Zone0;
    target.DevNum1 = high.DevNum0;
}
