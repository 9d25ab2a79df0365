#pragma once

#include <QAbstractItemView>

class ChartXYRender;
class ChartXYSetting;

// A line chart on an item view: column 0 of the model gives the X value of
// each row, every further column one curve, whose colour is the decoration
// of its row 0.  The chart only reads the model; its limits follow the data
// when updateChart runs, never by themselves.
class ChartXY : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit ChartXY(QWidget *parent = nullptr);

    ChartXYSetting *setting() const { return m_setting; }
    ChartXYRender *chartRender() const { return m_render; }

    // A hidden data column is neither drawn nor counted in the limits.
    void setColumn1Hidden(bool hidden);
    void setColumn2Hidden(bool hidden);
    void setColumn3Hidden(bool hidden);
    void setLineWidth(unsigned width);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

public slots:
    void updateChart();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ChartXYSetting *m_setting;
    ChartXYRender *m_render;
};
