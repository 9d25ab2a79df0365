#pragma once

#include <QObject>

class ChartXYBorder;
class ChartXYGrid;
class ChartXYScale;

// The chart's appearance and axis limits; owns its three parts.
class ChartXYSetting : public QObject
{
    Q_OBJECT
public:
    explicit ChartXYSetting(QObject *parent = nullptr);

    ChartXYBorder *border() const { return m_border; }
    ChartXYGrid *grid() const { return m_grid; }
    ChartXYScale *scale() const { return m_scale; }

private:
    ChartXYBorder *m_border;
    ChartXYGrid *m_grid;
    ChartXYScale *m_scale;
};
