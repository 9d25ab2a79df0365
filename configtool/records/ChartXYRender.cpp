/*
 * Paints the chart from back to front on the view's viewport: paint() fills the border colour,
 * then paintGrid() lays down the plot background, the optional grid lines, the axes with their
 * labels and last the curves. Grid lines, ticks and labels take their pixel positions from
 * majorX() and majorY(), while curve points go through dataGridPosition() and edgePosition().
 * Labels and points both read the scale's view limits, so ChartXYScale::computeLimits() must have
 * produced limits of one type per axis before either can appear.
 */
#include "ChartXYRender.h"

#include "ChartXY.h"
#include "ChartXYBorder.h"
#include "ChartXYGrid.h"
#include "ChartXYScale.h"
#include "ChartXYSetting.h"
#include "ChartXYValue.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QFontInfo>
#include <QPainter>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// How far outside the data area a point may lie: far enough that a clipped
// segment keeps its direction, near enough that the raster engine never
// meets an overflowing coordinate.
constexpr double kFarOutside = 1e6;

// Where `value` falls between the edges `first` (at lo) and `last` (at hi).
// A limit pair of zero span puts every value in the middle rather than
// dividing by zero; a value beyond reach is held far outside.
double edgePosition(double first, double last, double lo, double hi, double value)
{
    // Linear mapping from values to pixels: with edges 50 and 250 and limits 0 to 10, the value
    // 2.5 lands at 50 + 200 * 0.25 = 100. Nothing requires first to be below last, so the Y axis
    // can pass its bottom edge first.
    const double span = hi - lo;
    const double middle = (first + last) / 2;
    if (span == 0 || std::isnan(span))
        return middle;
    const double position = first + (last - first) * ((value - lo) / span);
    // An infinite span can make the quotient NaN, and std::clamp would hand a NaN straight on to
    // the painter.
    if (std::isnan(position))
        return middle;
    // The edges are sorted first because on the Y axis first is the larger one, and std::clamp
    // needs its lower bound not above its upper.
    const double low = std::min(first, last) - kFarOutside;
    const double high = std::max(first, last) + kFarOutside;
    return std::clamp(position, low, high);
}

// A label wider than its rectangle spills into the border instead of being
// cut: "1e+300" cut to "+300" would show a wrong number.  A rectangle of no
// width is a border with no room for labels at all.
int labelFlags(const QRectF &label)
{
    return label.width() > 0 ? Qt::TextDontClip : 0;
}

QPen tickPen(const QColor &color, int width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QString calendarText(const QVariant &value, int type, const QString &format)
{
    if (!value.canConvert(type))
        return QString();
    switch (type) {
    case QMetaType::QTime:
        return value.toTime().toString(format);
    case QMetaType::QDate:
        return value.toDate().toString(format);
    default:
        return value.toDateTime().toString(format);
    }
}

} // namespace

// The renderer is a child of the view and goes with it. The viewport is fetched once, here; its
// QPointer turns null if that widget is destroyed, which the painting methods test. The settings
// are held by a plain pointer and read without a test, so they must outlive the painting.
ChartXYRender::ChartXYRender(ChartXYSetting *settings, ChartXY *view)
    : QObject(view), m_view(view), m_viewport(view->viewport()), m_settings(settings)
{
}

// Only columns 1 to 3 can be hidden; later ones are shown regardless. Column 0 holds X and must
// not be passed, as it would index before the array. ChartXYScale keeps hidden flags of its own,
// so hiding a curve here does not take it out of the limits.
bool ChartXYRender::isColumnShown(int column) const
{
    return column > 3 || !m_columnHidden[column - 1];
}

int ChartXYRender::margin() const
{
    return m_settings->grid()->margin();
}

QRect ChartXYRender::plotRect() const
{
    const ChartXYBorder *border = m_settings->border();
    const int width = m_viewport ? m_viewport->width() : 0;
    const int height = m_viewport ? m_viewport->height() : 0;
    // Both corners are inclusive pixels, hence the minus one: a viewport 400 wide with borders of
    // 50 and 10 gives columns 50 to 389, 340 in all.
    return QRect(QPoint(border->left(), border->top()),
                 QPoint(width - 1 - border->right(), height - 1 - border->bottom()));
}

QRect ChartXYRender::dataRect() const
{
    const int m = margin();
    return plotRect().adjusted(m, m, -m, -m);
}

// Number of pixels between the margins, both end pixels counted: columns 50 to 389 with a margin
// of 5 leave 55 to 384, which is 330. A result of zero or less means the margins have used up the
// rectangle.
double ChartXYRender::innerWidth(const QRect &rect) const
{
    return (rect.right() - margin()) - (rect.left() + margin()) + 1;
}

double ChartXYRender::innerHeight(const QRect &rect) const
{
    return (rect.bottom() - margin()) - (rect.top() + margin()) + 1;
}

// Spreads n ticks over n - 1 equal intervals: a length of 300 and 4 ticks give offsets 0, 100, 200
// and 300. ChartXYGridTick keeps n at 2 or more, so the divisor is never zero. The double length
// keeps fractions of a pixel that integer division would drop.
double ChartXYRender::majorX(const QRect &rect, double length, unsigned number) const
{
    const unsigned n = m_settings->grid()->xTick().major();
    return (rect.left() + margin()) + length * number / (n - 1);
}

// Tick 0 sits at the bottom and the numbers climb upwards, against the direction of pixel rows, so
// the smallest limit is at the lower end.
double ChartXYRender::majorY(const QRect &rect, double length, unsigned number) const
{
    const unsigned n = m_settings->grid()->yTick().major();
    return (rect.bottom() - margin()) - length * number / (n - 1);
}

void ChartXYRender::paint()
{
    if (!m_viewport)
        return;
    // Qt allows a painter on a widget only while that widget handles a paint event, so this has to
    // be called from there.
    QPainter painter(m_viewport);
    paintBorder(painter);
    paintGrid(painter);
}

// Fills the whole viewport, not just a frame; the plot background is painted over the middle
// afterwards. Called after paintGrid(), it would wipe out the chart.
void ChartXYRender::paintBorder(QPainter &painter)
{
    if (m_viewport)
        painter.fillRect(m_viewport->rect(), m_settings->border()->color());
}

void ChartXYRender::paintGrid(QPainter &painter)
{
    const ChartXYBorder *border = m_settings->border();
    const int m = margin();
    const int width = m_viewport ? m_viewport->width() : 0;
    const int height = m_viewport ? m_viewport->height() : 0;
    // Stops when the data area would have no pixel left. Borders of 50 and 10 with a margin of 5
    // need a width of at least 71, which leaves a data area exactly one pixel wide.
    if (width - 1 < border->left() + border->right() + 2 * m
        || height - 1 < border->top() + border->bottom() + 2 * m)
        return;
    const QRect plot = plotRect();
    painter.fillRect(plot, m_settings->grid()->backgroundColor());
    if (m_settings->grid()->showLines())
        paintGridLine(painter, plot);
    paintAxis(painter, plot);
    paintData(painter, dataRect());
}

void ChartXYRender::paintGridLine(QPainter &painter, const QRect &rect)
{
    painter.save();
    paintGridLineX(painter, rect);
    paintGridLineY(painter, rect);
    painter.restore();
}

void ChartXYRender::paintGridLineX(QPainter &painter, const QRect &rect)
{
    painter.setPen(QPen(QBrush(m_settings->grid()->lineColor()), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    // The pixel count includes both ends, so the distance from first to last pixel is one less:
    // 330 pixels from column 55 put the last line at 55 + 329 = 384.
    const double length = innerWidth(rect) - 1;
    const unsigned n = m_settings->grid()->xTick().major();
    for (unsigned i = 0; i < n; ++i) {
        const double x = majorX(rect, length, i);
        // The line runs over the full height of the plot, margins included, while its X position
        // stays within them.
        painter.drawLine(QLineF(x, rect.top(), x, rect.bottom()));
    }
}

void ChartXYRender::paintGridLineY(QPainter &painter, const QRect &rect)
{
    painter.setPen(QPen(QBrush(m_settings->grid()->lineColor()), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    const double length = innerHeight(rect) - 1;
    const unsigned n = m_settings->grid()->yTick().major();
    for (unsigned j = 0; j < n; ++j) {
        const double y = majorY(rect, length, j);
        painter.drawLine(QLineF(rect.left(), y, rect.right(), y));
    }
}

void ChartXYRender::paintAxis(QPainter &painter, const QRect &rect)
{
    painter.save();
    paintAxisX(painter, rect);
    paintAxisY(painter, rect);
    painter.restore();
}

void ChartXYRender::paintAxisX(QPainter &painter, const QRect &rect)
{
    const QColor color = m_settings->grid()->lineColor();
    painter.setPen(tickPen(color, 2));
    painter.drawLine(QLine(rect.left(), rect.bottom(), rect.right(), rect.bottom()));
    const ChartXYGridTick &tick = m_settings->grid()->xTick();
    const double length = innerWidth(rect);
    const double interval = length / (tick.major() - 1);
    const double y = rect.bottom();
    for (unsigned i = 0; i < tick.major(); ++i) {
        const double x = majorX(rect, length, i);
        // No minor ticks follow the last major one, since no interval begins there.
        if (i + 1 < tick.major()) {
            painter.setPen(tickPen(color, 1));
            for (unsigned j = 0; j < tick.minor(); ++j) {
                // Minor positions include both ends of the interval: 4 of them in an interval of
                // 90 fall at 0, 30, 60 and 90. The first and last coincide with major ticks.
                const double xx = x + interval * j / (tick.minor() - 1);
                painter.drawLine(QLineF(xx, y, xx, y + 6));
            }
        }
        // The minor loop has left a thin pen behind, so the wide one is set again for each major
        // tick. Drawing it after the minor ticks lets it cover the one at the same place.
        painter.setPen(tickPen(color, 2));
        painter.drawLine(QLineF(x, y, x, y + 8));
    }
    paintAxisXTickvalue(painter, rect);
}

void ChartXYRender::paintAxisY(QPainter &painter, const QRect &rect)
{
    const QColor color = m_settings->grid()->lineColor();
    painter.setPen(tickPen(color, 2));
    painter.drawLine(QLine(rect.left(), rect.bottom(), rect.left(), rect.top()));
    const ChartXYGridTick &tick = m_settings->grid()->yTick();
    const double length = innerHeight(rect);
    const double interval = length / (tick.major() - 1);
    const double x = rect.left();
    for (unsigned j = 0; j < tick.major(); ++j) {
        const double y = majorY(rect, length, j);
        if (j + 1 < tick.major()) {
            painter.setPen(tickPen(color, 1));
            for (unsigned k = 0; k < tick.minor(); ++k) {
                // Subtracts because the next major tick lies higher up, at a smaller pixel row.
                const double yy = y - interval * k / (tick.minor() - 1);
                painter.drawLine(QLineF(x, yy, x - 6, yy));
            }
        }
        painter.setPen(tickPen(color, 2));
        painter.drawLine(QLineF(x, y, x - 8, y));
    }
    paintAxisYTickvalue(painter, rect);
}

void ChartXYRender::paintAxisXTickvalue(QPainter &painter, const QRect &rect)
{
    const int ps = QFontInfo(painter.font()).pixelSize();
    const ChartXYGridTick &tick = m_settings->grid()->xTick();
    const ChartXYLimitAxis axis = m_settings->scale()->viewLimits().x;
    const double length = innerWidth(rect);
    // Each label reaches a third of an interval to either side of its tick, which leaves a third
    // free between neighbours: an interval of 90 gives labels 60 wide with gaps of 30.
    const double third = length / (tick.major() - 1) / 3;
    for (unsigned i = 0; i < tick.major(); ++i) {
        const double x = majorX(rect, length, i);
        // The offset of 12 clears the major ticks, which reach 8 pixels below the axis.
        const QRectF label(x - third, rect.bottom() + 12, static_cast<int>(2 * third), ps);
        painter.drawText(label, labelFlags(label) | Qt::AlignHCenter | Qt::AlignTop,
                         tickValueToString(tickValue(axis, tick, i)));
    }
}

void ChartXYRender::paintAxisYTickvalue(QPainter &painter, const QRect &rect)
{
    const int left = m_settings->border()->left();
    // The label width is the left border less 16, so a narrower border would make it negative. A
    // border of 60 gives labels 44 wide that end 12 pixels left of the axis, clear of the ticks.
    if (left < 16)
        return;
    const int ps = QFontInfo(painter.font()).pixelSize();
    // Half the font's pixel size, rounded down: 12 and 13 both give 6. It centres the label on its
    // tick.
    const int half = (10 * ps + 5) / 20;
    const ChartXYGridTick &tick = m_settings->grid()->yTick();
    const ChartXYLimitAxis axis = m_settings->scale()->viewLimits().y;
    const double length = innerHeight(rect);
    for (unsigned j = 0; j < tick.major(); ++j) {
        const double y = majorY(rect, length, j);
        const QRectF label(rect.left() - 12 - (left - 16), y - half, left - 16, ps);
        painter.drawText(label, labelFlags(label) | Qt::AlignRight | Qt::AlignVCenter,
                         tickValueToString(tickValue(axis, tick, j)));
    }
}

void ChartXYRender::paintData(QPainter &painter, const QRect &rect)
{
    const QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    // Starts at 1 because column 0 supplies the X values shared by all curves.
    for (int column = 1; column < model->columnCount(); ++column) {
        if (isColumnShown(column))
            paintDataColumn(painter, rect, column);
    }
}

void ChartXYRender::paintDataColumn(QPainter &painter, const QRect &rect, int column)
{
    const QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    // The decoration of row 0 colours the whole curve. If it is not a QColor, the painter's
    // current pen stays in use, width included.
    const QVariant decoration = model->index(0, column).data(Qt::DecorationRole);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Points beyond the limits keep positions outside the data area; the clip cuts their segments
    // at its edge, so a curve leaves the plot in its true direction.
    painter.setClipRect(rect, Qt::ReplaceClip);
    if (decoration.userType() == QMetaType::QColor)
        painter.setPen(QPen(QBrush(decoration.value<QColor>()), m_lineWidth, Qt::SolidLine, Qt::SquareCap,
                            Qt::BevelJoin));
    const ChartXYLimits limits = m_settings->scale()->viewLimits();
    const int xType = limits.x.commonType();
    const int yType = limits.y.commonType();
    // Without limits of one type per axis there is nothing to place a point by.
    if (xType != QMetaType::UnknownType && yType != QMetaType::UnknownType) {
        bool first = true;
        QPointF previous;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QVariant x = model->index(row, 0).data(Qt::DisplayRole);
            const QVariant y = model->index(row, column).data(Qt::DisplayRole);
            // The type must match exactly: an int cell is skipped when the limits are doubles. A
            // skipped row does not break the curve, because the next accepted point is joined to
            // the last one drawn.
            if (x.userType() != xType || y.userType() != yType)
                continue;
            // A value that is not a number has no place on the axis.
            if (!std::isfinite(variantToNumber(x)) || !std::isfinite(variantToNumber(y)))
                continue;
            const QPointF point = dataGridPosition(rect, x, y);
            // The first accepted point has no predecessor, so its segment starts and ends at the
            // point itself.
            if (first)
                previous = point;
            first = false;
            painter.drawLine(QLineF(previous, point));
            previous = point;
        }
    }
    painter.restore();
}

QVariant ChartXYRender::tickValue(const ChartXYLimitAxis &axis, const ChartXYGridTick &tick, unsigned number)
{
    const int type = axis.commonType();
    if (type == QMetaType::UnknownType)
        return QVariant();
    // The end ticks return the limits themselves, so no rounding from the interpolation can change
    // their labels.
    if (number == 0)
        return axis.min;
    if (number + 1 == tick.major())
        return axis.max;
    const double weight = static_cast<double>(number) / (tick.major() - 1);
    // Weighted mean of the two limits: tick 1 of 3 has weight 0.5, so limits 10 and 30 give 20.
    const auto between = [weight](double lo, double hi) { return lo * (1 - weight) + hi * weight; };
    switch (type) {
    case QMetaType::QTime: {
        const double ms = between(variantToNumber(axis.min), variantToNumber(axis.max));
        // An invalid QTime reports -1 for each part and so becomes a negative number; a negative
        // double must not be cast to an unsigned type, so it is held at 0. Halfway between 08:00
        // and 09:00 is 30600000 ms, or 08:30.
        return numberToTimeVariant(ms > 0 ? static_cast<quint64>(ms) : 0);
    }
    case QMetaType::QDateTime:
        return numberToDateTimeVariant(
            static_cast<qint64>(between(variantToNumber(axis.min), variantToNumber(axis.max))));
    case QMetaType::QDate:
        // The time of day is dropped, so a tick takes the date it falls within: halfway from 1 to
        // 4 January is noon on the 2nd, labelled as the 2nd.
        return numberToDateVariant(
            static_cast<qint64>(between(variantToNumber(axis.min), variantToNumber(axis.max))));
    default:
        break;
    }
    bool loOk = false;
    bool hiOk = false;
    const double lo = axis.min.toDouble(&loOk);
    const double hi = axis.max.toDouble(&hiOk);
    if (!loOk || !hiOk)
        return QVariant();
    // The weighted sum leaves rounding dust where the ticks cross zero: a
    // tick of -300 to 150 would read -2.9e-14 instead of 0.
    const double value = between(lo, hi);
    return std::fabs(value) <= std::fabs(hi - lo) * 1e-12 ? 0.0 : value;
}

QString ChartXYRender::tickValueToString(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QTime:
        return calendarText(value, QMetaType::QTime, QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return calendarText(value, QMetaType::QDateTime, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::QDate:
        return calendarText(value, QMetaType::QDate, QStringLiteral("dd/MM/yyyy"));
    default:
        break;
    }
    // An invalid variant, which tickValue() returns when it has no usable limits, fails this
    // conversion and yields an empty label.
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return QString();
    // Six significant digits, with an exponent for large numbers: 1234567 reads 1.23457e+06.
    return QStringLiteral("%1").arg(number, 1, 'g', 6);
}

QPointF ChartXYRender::dataGridPosition(const QRect &rect, const QVariant &x, const QVariant &y)
{
    const ChartXYLimits limits = m_settings->scale()->viewLimits();
    // Bottom is passed before top because pixel rows grow downwards: with rows 10 to 210 and
    // limits 0 to 30, the value 15 lands on row 110 and 30 on row 10.
    return QPointF(edgePosition(rect.left(), rect.right(), variantToNumber(limits.x.min),
                                variantToNumber(limits.x.max), variantToNumber(x)),
                   edgePosition(rect.bottom(), rect.top(), variantToNumber(limits.y.min),
                                variantToNumber(limits.y.max), variantToNumber(y)));
}
