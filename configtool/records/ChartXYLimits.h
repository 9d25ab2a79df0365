#pragma once

#include <QVariant>

// Lower and upper limit of one axis.  The common type is the variant type
// both limits share, or 0 (invalid) when they differ.
struct ChartXYLimitAxis
{
    QVariant min;
    QVariant max;

    int commonType() const;
    bool operator==(const ChartXYLimitAxis &other) const;
    bool operator!=(const ChartXYLimitAxis &other) const { return !(*this == other); }
};

// The limits of both axes; their common type is 0 unless both axes share one.
struct ChartXYLimits
{
    ChartXYLimitAxis x;
    ChartXYLimitAxis y;

    int commonType() const;
    bool operator==(const ChartXYLimits &other) const;
    bool operator!=(const ChartXYLimits &other) const { return !(*this == other); }
};
