#pragma once

#include "ChartXYGridTick.h"

#include <QColor>
#include <QObject>

// The plot area: its fill, the dotted grid and the tick counts of both axes.
class ChartXYGrid : public QObject
{
    Q_OBJECT
public:
    explicit ChartXYGrid(QObject *parent = nullptr);

    bool showLines() const { return m_showLines; }
    int margin() const { return m_margin; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor lineColor() const { return m_lineColor; }
    void setShowLines(bool show) { m_showLines = show; }
    void setMargin(int pixels) { m_margin = pixels; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    void setLineColor(const QColor &color) { m_lineColor = color; }

    // Changed in place by the chart's users.
    ChartXYGridTick &xTick() { return m_xTick; }
    ChartXYGridTick &yTick() { return m_yTick; }
    const ChartXYGridTick &xTick() const { return m_xTick; }
    const ChartXYGridTick &yTick() const { return m_yTick; }

private:
    bool m_showLines = true;
    int m_margin = 8;
    QColor m_backgroundColor = QColor(192, 192, 192, 255);
    QColor m_lineColor = QColor(0, 0, 0, 255);
    ChartXYGridTick m_yTick;
    ChartXYGridTick m_xTick;
};
