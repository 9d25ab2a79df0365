/*
 * Passes every count, constructed or set, through atLeastTwo(), so code dividing by count minus
 * one never divides by zero.
 */
#include "ChartXYGridTick.h"

ChartXYGridTick::ChartXYGridTick(unsigned major, unsigned minor)
    : m_major(atLeastTwo(major)), m_minor(atLeastTwo(minor))
{
}

void ChartXYGridTick::setMajor(unsigned count)
{
    m_major = atLeastTwo(count);
}

void ChartXYGridTick::setMinor(unsigned count)
{
    m_minor = atLeastTwo(count);
}
