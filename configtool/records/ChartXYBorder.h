#pragma once

#include <QColor>
#include <QObject>

// The frame between the viewport's edge and the plot area; the bottom and
// left widths leave room for the tick labels.
class ChartXYBorder : public QObject
{
    Q_OBJECT
public:
    explicit ChartXYBorder(QObject *parent = nullptr);

    int top() const { return m_top; }
    int right() const { return m_right; }
    int bottom() const { return m_bottom; }
    int left() const { return m_left; }
    QColor color() const { return m_color; }
    void setTop(int pixels) { m_top = pixels; }
    void setRight(int pixels) { m_right = pixels; }
    void setBottom(int pixels) { m_bottom = pixels; }
    void setLeft(int pixels) { m_left = pixels; }
    void setColor(const QColor &color) { m_color = color; }

private:
    int m_top = 16;
    int m_right = 16;
    int m_bottom = 64;
    int m_left = 64;
    QColor m_color = Qt::white;
};
