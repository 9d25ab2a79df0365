#pragma once

class CElement;

// Two elements of one kind dropped onto each other become one element: two
// devices of a zone a device range, two whole zones a zone range.
bool canMergeElements(const CElement &target, const CElement &moved);
// Changes only the target's address.
void mergeElements(CElement &target, const CElement &moved);
