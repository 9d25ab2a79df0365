/*
 * Ties the chart's settings, scale and renderer to a Qt item view. Setters pass their values on,
 * updateChart recomputes the limits from the model, and painting is left to ChartXYRender. The
 * overrides for items, scrolling and selection are neutral, as the chart offers none of these.
 */
#include "ChartXY.h"

#include "ChartXYGrid.h"
#include "ChartXYRender.h"
#include "ChartXYScale.h"
#include "ChartXYSetting.h"

#include <QMouseEvent>

// The settings are created first because the renderer receives them.
ChartXY::ChartXY(QWidget *parent)
    : QAbstractItemView(parent), m_setting(new ChartXYSetting(this)), m_render(new ChartXYRender(m_setting, this))
{
}

// Renderer and scale must agree, or a hidden curve would still stretch the limits.
void ChartXY::setColumn1Hidden(bool hidden)
{
    m_render->setColumn1Hidden(hidden);
    m_setting->scale()->setColumn1Hidden(hidden);
}

void ChartXY::setColumn2Hidden(bool hidden)
{
    m_render->setColumn2Hidden(hidden);
    m_setting->scale()->setColumn2Hidden(hidden);
}

void ChartXY::setColumn3Hidden(bool hidden)
{
    m_render->setColumn3Hidden(hidden);
    m_setting->scale()->setColumn3Hidden(hidden);
}

void ChartXY::setLineWidth(unsigned width)
{
    m_render->setLineWidth(width);
}

void ChartXY::updateChart()
{
    const ChartXYGrid *grid = m_setting->grid();
    // One less than the major count is passed for each axis: 5 ticks enclose 4 intervals.
    m_setting->scale()->computeLimits(model(), grid->xTick().major() - 1, grid->yTick().major() - 1);
    // An item view paints on its viewport, so that is the widget to refresh.
    viewport()->update();
}

QRect ChartXY::visualRect(const QModelIndex &) const
{
    return QRect();
}

void ChartXY::scrollTo(const QModelIndex &, ScrollHint)
{
    update();
}

QModelIndex ChartXY::indexAt(const QPoint &) const
{
    return QModelIndex();
}

QModelIndex ChartXY::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    return QModelIndex();
}

int ChartXY::horizontalOffset() const
{
    return 0;
}

int ChartXY::verticalOffset() const
{
    return 0;
}

bool ChartXY::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void ChartXY::setSelection(const QRect &, QItemSelectionModel::SelectionFlags)
{
    update();
}

QRegion ChartXY::visualRegionForSelection(const QItemSelection &) const
{
    return QRegion();
}

void ChartXY::paintEvent(QPaintEvent *)
{
    m_render->paint();
}

void ChartXY::resizeEvent(QResizeEvent *)
{
    updateGeometries();
}

void ChartXY::scrollContentsBy(int, int)
{
}

// The cross cursor shows while the left button is held.
void ChartXY::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setCursor(Qt::CrossCursor);
}

void ChartXY::mouseReleaseEvent(QMouseEvent *)
{
    setCursor(Qt::ArrowCursor);
}
