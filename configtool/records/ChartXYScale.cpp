#include "ChartXYScale.h"

#include "ChartXYValue.h"

#include <QAbstractItemModel>
#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Widens an extent so that it takes in `value`; ties keep the earlier value.
// A value that is not a number would stick as a limit, since nothing
// compares below or above it, and leave no point a place on the axis.
void takeIn(QVariant &least, QVariant &greatest, const QVariant &value)
{
    const double number = variantToNumber(value);
    if (std::isnan(number))
        return;
    if (!least.isValid() || number < variantToNumber(least))
        least = value;
    if (!greatest.isValid() || number > variantToNumber(greatest))
        greatest = value;
}

// The smallest count c >= 0 with start + c * step not below target.  The
// quotient may round one count off either way; one look at each neighbour
// puts it right without a loop that huge counts could make endless.
double stepsToReach(double start, double target, double step)
{
    if (start >= target)
        return 0;
    double count = std::ceil((target - start) / step);
    if (count > 0 && start + (count - 1) * step >= target)
        count -= 1;
    else if (start + count * step < target)
        count += 1;
    return count;
}

// The largest count c >= 0 with start + c * step not above limit.
double stepsWithin(double start, double limit, double step)
{
    if (start + step > limit)
        return 0;
    double count = std::floor((limit - start) / step);
    if (start + count * step > limit)
        count -= 1;
    else if (start + (count + 1) * step <= limit)
        count += 1;
    return std::max(count, 0.0);
}

// A limit as the pair's own type, or an invalid variant when that type
// cannot hold it (an int cannot hold a limit past INT_MAX, a float none past
// its range): a wrapped limit would put the axis upside down.
QVariant limitOfType(double value, int type)
{
    QVariant limit(value);
    if (!limit.convert(type))
        return QVariant();
    const double held = variantToNumber(limit);
    if (!(std::fabs(held - value) <= 1.0 + std::fabs(value) * 1e-6))
        return QVariant();
    return limit;
}

bool isCalendarType(int type)
{
    return type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime;
}

} // namespace

ChartXYScale::ChartXYScale(QObject *parent) : QObject(parent)
{
}

bool ChartXYScale::isColumnCounted(int column) const
{
    return column > 3 || !m_columnHidden[column - 1];
}

float ChartXYScale::fixedYMax(int rangeValue)
{
    if (rangeValue <= 20)
        return 30;
    if (rangeValue <= 40)
        return 60;
    if (rangeValue <= 60)
        return 90;
    if (rangeValue <= 80)
        return 120;
    if (rangeValue <= 100)
        return 150;
    return 180;
}

void ChartXYScale::computeLimits(const QAbstractItemModel *model, unsigned xIntervals, unsigned yIntervals)
{
    if (!m_autoScale && !m_autoScroll)
        return;
    QVariant xMin, xMax, yMin, yMax;
    const int rows = model ? model->rowCount() : 0;
    const int columns = model ? model->columnCount() : 0;
    for (int row = 0; row < rows; ++row) {
        takeIn(xMin, xMax, model->index(row, 0).data(Qt::DisplayRole));
        if (!m_autoScale)
            continue;
        for (int column = 1; column < columns; ++column) {
            if (isColumnCounted(column))
                takeIn(yMin, yMax, model->index(row, column).data(Qt::DisplayRole));
        }
    }
    if (!m_autoScale) {
        yMin = QVariant(0.0f);
        yMax = QVariant(fixedYMax(yRangeValue));
    }
    qDebug() << "y----" << yMin << yMax;
    if (m_niceLimits) {
        alignLimits(xMin, xMax, xIntervals, 1.0);
        alignLimits(yMin, yMax, yIntervals, 1.0);
    }
    const ChartXYLimits result{{xMin, xMax}, {yMin, yMax}};
    // Limits of one common type, once set, stay under autoScale alone.
    if (m_autoScale
        && (m_viewLimits.commonType() == QMetaType::UnknownType
            || m_viewLimits.commonType() != result.commonType()))
        m_viewLimits = result;
    if (m_autoScroll)
        m_viewLimits = result;
}

void ChartXYScale::alignLimits(QVariant &min, QVariant &max, unsigned intervals, double unit)
{
    const int type = min.userType();
    if (isCalendarType(type) || type != max.userType())
        return;
    bool loOk = false;
    bool hiOk = false;
    const double lo = min.toDouble(&loOk);
    const double hi = max.toDouble(&hiOk);
    const double range = hi - lo;
    if (!loOk || !hiOk || !(hi > lo) || !std::isfinite(range) || intervals == 0 || !(unit > 0))
        return;
    const double n = intervals;

    double m = unit;
    while (n * m > range) {
        const double smaller = m / 10;
        if (!(smaller > 0))
            break;
        m = smaller;
    }
    // The smallest whole multiple of m that n times covers the range,
    // computed at once: adding m up to it takes 10^11 steps on a wide range.
    double step = std::max(stepsToReach(0, range, n * m), 1.0) * m;

    // The top is the first multiple of step from 0 (from lo when the range
    // lies below 0) that reaches hi; the step grows by m until n steps down
    // from there reach lo.  A few passes settle every ordinary range; past
    // them the step jumps to one a whole step wider than the range needs,
    // where both ends always fit.  One interval can never take in a range
    // across 0, as its bottom would have to be both 0 and below it.
    const double start = hi >= 0 ? 0 : lo;
    constexpr int kPlainPasses = 1000;
    double u = 0;
    double v = 0;
    for (int pass = 0;; ++pass) {
        u = start + stepsToReach(start, hi, step) * step;
        v = u - n * step;
        if (v <= lo)
            break;
        if (pass > kPlainPasses + 2)
            return;
        if (pass == kPlainPasses) {
            if (intervals < 2 && lo < 0)
                return;
            const double wide = intervals < 2 ? hi : range / (n - 1);
            step = std::max(step, std::max(stepsToReach(0, wide, m), 1.0) * m);
        } else {
            step += m;
        }
    }
    const double shift = stepsWithin(v, lo, step) * step;
    v += shift;
    u += shift;

    const QVariant newMin = limitOfType(v, type);
    const QVariant newMax = limitOfType(u, type);
    if (!newMin.isValid() || !newMax.isValid())
        return;
    min = newMin;
    max = newMax;
}
