#pragma once

// Tick counts of one axis, both ends counted: major ticks on the axis and
// minor tick positions within one major interval.  Neither is ever below 2,
// so an axis always has at least one interval.
class ChartXYGridTick
{
public:
    ChartXYGridTick(unsigned major = 4, unsigned minor = 4);

    unsigned major() const { return m_major; }
    unsigned minor() const { return m_minor; }
    void setMajor(unsigned count);
    void setMinor(unsigned count);

private:
    static unsigned atLeastTwo(unsigned count) { return count < 2 ? 2 : count; }

    unsigned m_major;
    unsigned m_minor;
};
