#pragma once

#include "ChartXYGridTick.h"
#include "ChartXYLimits.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>

class ChartXY;
class ChartXYSetting;
class QPainter;
class QWidget;

// Draws a ChartXY: the border, the plot area with its dotted grid, both axes
// with major and minor ticks and their labels, and one polyline per data
// column of the view's model.  Every step is a slot of its own so the steps
// can be drawn one by one; the painter reads the settings and the model
// afresh on every call.
class ChartXYRender : public QObject
{
    Q_OBJECT
public:
    ChartXYRender(ChartXYSetting *settings, ChartXY *view);

    unsigned lineWidth() const { return m_lineWidth; }
    void setLineWidth(unsigned width) { m_lineWidth = width; }
    void setColumn1Hidden(bool hidden) { m_columnHidden[0] = hidden; }
    void setColumn2Hidden(bool hidden) { m_columnHidden[1] = hidden; }
    void setColumn3Hidden(bool hidden) { m_columnHidden[2] = hidden; }

    // The rectangle inside the border, and that one less the grid margin.
    QRect plotRect() const;
    QRect dataRect() const;

public slots:
    void paint();
    void paintBorder(QPainter &painter);
    void paintGrid(QPainter &painter);
    void paintGridLine(QPainter &painter, const QRect &rect);
    void paintGridLineX(QPainter &painter, const QRect &rect);
    void paintGridLineY(QPainter &painter, const QRect &rect);
    void paintAxis(QPainter &painter, const QRect &rect);
    void paintAxisX(QPainter &painter, const QRect &rect);
    void paintAxisXTickvalue(QPainter &painter, const QRect &rect);
    void paintAxisY(QPainter &painter, const QRect &rect);
    void paintAxisYTickvalue(QPainter &painter, const QRect &rect);
    void paintData(QPainter &painter, const QRect &rect);
    void paintDataColumn(QPainter &painter, const QRect &rect, int column);
    QVariant tickValue(const ChartXYLimitAxis &axis, const ChartXYGridTick &tick, unsigned number);
    QString tickValueToString(const QVariant &value);
    QPointF dataGridPosition(const QRect &rect, const QVariant &x, const QVariant &y);

private:
    bool isColumnShown(int column) const;
    // Pixel positions of the major ticks; `length` is the inner width or
    // height the ticks spread over.
    double majorX(const QRect &rect, double length, unsigned number) const;
    double majorY(const QRect &rect, double length, unsigned number) const;
    double innerWidth(const QRect &rect) const;
    double innerHeight(const QRect &rect) const;
    int margin() const;

    ChartXY *m_view;
    QPointer<QWidget> m_viewport;
    ChartXYSetting *m_settings;
    unsigned m_lineWidth = 2;
    bool m_columnHidden[3] = {false, false, false};
};
