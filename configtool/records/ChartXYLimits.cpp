/*
 * Compares limits by variant type and value; the scale and the painter ask commonType() whether
 * limits can place a value. Unset limits give 0, the type of an invalid variant.
 */
#include "ChartXYLimits.h"

int ChartXYLimitAxis::commonType() const
{
    return min.userType() == max.userType() ? min.userType() : QMetaType::UnknownType;
}

bool ChartXYLimitAxis::operator==(const ChartXYLimitAxis &other) const
{
    return min == other.min && max == other.max;
}

int ChartXYLimits::commonType() const
{
    const int type = x.commonType();
    return type == y.commonType() ? type : QMetaType::UnknownType;
}

bool ChartXYLimits::operator==(const ChartXYLimits &other) const
{
    return x == other.x && y == other.y;
}
