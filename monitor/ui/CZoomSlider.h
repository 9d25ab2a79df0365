#pragma once

#include <QWidget>

class Ui_CZoomSlider;

// The six-step zoom control floating on the zone picture: one button per
// step, zoom-in and zoom-out buttons, and the scale factor of the chosen step.
class CZoomSlider : public QWidget
{
    Q_OBJECT

public:
    explicit CZoomSlider(QWidget *parent = nullptr);
    ~CZoomSlider() override;

    // Moves the slider to the step of a zoom in percent without reporting it.
    void setZoomPercent(int percent);
    // Back to the 100 % step; reports the factor only when the step changes.
    void resetZoom();

    int value() const;
    static int stepForPercent(int percent);

signals:
    void valueChanged(double factor);

public slots:
    void onValueClicked();
    void onZoomClicked();
    void onValueChanged(int value);

private:
    Ui_CZoomSlider *ui;
};
