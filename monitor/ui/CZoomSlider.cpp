/*
 * Turns clicks on the step buttons, clicks on the zoom buttons and drags of the slider into one
 * scale factor. The slider holds the current step and both kinds of button just move it, so its
 * value change is the one road to valueChanged. A zoom set from outside moves the same slider with
 * that road cut.
 */
#include "CZoomSlider.h"

#include "ClientResources.h"
#include "ui_CZoomSlider.h"

#include <QToolButton>

namespace {
// Indexed by step minus one, so step 4 gives 1.5.
constexpr double StepFactors[] = {0.5, 0.8, 1.0, 1.5, 2.0, 3.0};
constexpr int ResetStep = 3;
}

CZoomSlider::CZoomSlider(QWidget *parent)
    : QWidget(parent)
{
    initClientResources();
    ui = new Ui_CZoomSlider;
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("background-color: transparent;border:none;"));
    ui->horizontalSlider->setStyleSheet(QStringLiteral("background-color: transparent;"));
    ui->horizontalLayoutWidget_2->setStyleSheet(QStringLiteral("background-color: transparent;border:none;"));
    for (QToolButton *button : {ui->toolButton_1, ui->toolButton_2, ui->toolButton_3, ui->toolButton_4,
                                ui->toolButton_5, ui->toolButton_6})
        connect(button, &QToolButton::clicked, this, &CZoomSlider::onValueClicked);
    connect(ui->toolButton_zoomin, &QToolButton::clicked, this, &CZoomSlider::onZoomClicked);
    connect(ui->toolButton_zoomout, &QToolButton::clicked, this, &CZoomSlider::onZoomClicked);
    connect(ui->horizontalSlider, &QSlider::valueChanged, this, &CZoomSlider::onValueChanged);
}

CZoomSlider::~CZoomSlider()
{
    delete ui;
}

int CZoomSlider::value() const
{
    return ui->horizontalSlider->value();
}

void CZoomSlider::onValueClicked()
{
    if (!sender())
        return;
    // The step is the number in the button's object name: toolButton_4 leaves 4. A name without a
    // number moves nothing.
    QString name = sender()->objectName();
    name.remove(QStringLiteral("toolButton_"));
    bool ok = false;
    const int step = name.toInt(&ok);
    if (ok)
        ui->horizontalSlider->setValue(step);
}

void CZoomSlider::onZoomClicked()
{
    if (!sender())
        return;
    QString name = sender()->objectName();
    name = name.remove(QStringLiteral("toolButton_zoom")).toLower();
    QSlider *slider = ui->horizontalSlider;
    if (name == QLatin1String("out") && slider->value() > slider->minimum())
        slider->setValue(slider->value() - 1);
    else if (name == QLatin1String("in") && slider->value() < slider->maximum())
        slider->setValue(slider->value() + 1);
}

void CZoomSlider::onValueChanged(int value)
{
    // A slider range wider than the table must not index past it.
    if (value < 1 || value > 6)
        return;
    emit valueChanged(StepFactors[value - 1]);
}

int CZoomSlider::stepForPercent(int percent)
{
    // Each limit lies between two neighbouring factors: 130 still gives step 3, 131 gives step 4.
    if (percent <= 65)
        return 1;
    if (percent <= 90)
        return 2;
    if (percent <= 130)
        return 3;
    if (percent <= 170)
        return 4;
    if (percent <= 250)
        return 5;
    return 6;
}

void CZoomSlider::setZoomPercent(int percent)
{
    // Reporting the step would replace the zoom just set: 120 percent falls on step 3, whose
    // factor is 1.0.
    disconnect(ui->horizontalSlider, &QSlider::valueChanged, this, &CZoomSlider::onValueChanged);
    ui->horizontalSlider->setValue(stepForPercent(percent));
    connect(ui->horizontalSlider, &QSlider::valueChanged, this, &CZoomSlider::onValueChanged);
}

void CZoomSlider::resetZoom()
{
    ui->horizontalSlider->setValue(ResetStep);
}
