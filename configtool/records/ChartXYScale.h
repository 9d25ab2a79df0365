#pragma once

#include "ChartXYLimits.h"

#include <QObject>

class QAbstractItemModel;

// The axis limits the painter uses and how they follow the data: fixed Y
// limits picked by yRangeValue, Y limits from the data (autoScale), limits
// replaced on every update (autoScroll), and alignment to whole steps.
class ChartXYScale : public QObject
{
    Q_OBJECT
public:
    explicit ChartXYScale(QObject *parent = nullptr);

    // Picks the fixed Y range while autoScale is off; the curve window
    // writes it directly.
    int yRangeValue = 0;

    ChartXYLimits viewLimits() const { return m_viewLimits; }
    bool autoScale() const { return m_autoScale; }
    bool autoScroll() const { return m_autoScroll; }
    bool niceLimits() const { return m_niceLimits; }
    void setAutoScale(bool on) { m_autoScale = on; }
    void setAutoScroll(bool on) { m_autoScroll = on; }
    void setNiceLimits(bool on) { m_niceLimits = on; }
    void setColumn1Hidden(bool hidden) { m_columnHidden[0] = hidden; }
    void setColumn2Hidden(bool hidden) { m_columnHidden[1] = hidden; }
    void setColumn3Hidden(bool hidden) { m_columnHidden[2] = hidden; }

    // Column 0 of the model holds X, every further column one curve.
    void computeLimits(const QAbstractItemModel *model, unsigned xIntervals, unsigned yIntervals);

    // Widens min and max to whole multiples of a step that splits them into
    // `intervals` equal parts.  Dates, times, pairs of two types and empty
    // or reversed pairs stay as they are, and so does a pair the alignment
    // cannot express in its own type.
    static void alignLimits(QVariant &min, QVariant &max, unsigned intervals, double unit);

    // The fixed upper Y limit for a yRangeValue.
    static float fixedYMax(int rangeValue);

private:
    bool isColumnCounted(int column) const;

    ChartXYLimits m_viewLimits;
    bool m_autoScale = false;
    bool m_autoScroll = false;
    bool m_niceLimits = false;
    bool m_columnHidden[3] = {false, false, false};
};
