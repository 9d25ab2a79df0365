/*
 * Plots the latest values of one device against clock times, driven by two independent timers. The
 * refresh timer samples the value the device holds and redraws both series, while the query timer
 * emits a request for a new one. An answer has to reach the device's m_nValue to show up at a
 * later refresh. Both paths first call deviceGone(), which stops the timers once the device no
 * longer exists.
 */
#include "QDialogRealCurve.h"

#include "CDevice.h"
#include "CMessageSink.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {
constexpr int LabelStepSeconds = 5;
constexpr int LabelCount = 5;
}

QDialogRealCurve::QDialogRealCurve(QWidget *parent, CDevice *device)
    : QDialog(parent)
    , m_pDevice(device)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_pSpline = new QSplineSeries(this);
    m_pScatter = new QScatterSeries(this);
    m_pScatter->setMarkerSize(10);
    m_pCategoryAxis = new QCategoryAxis(this);
    appendCategories(m_clock());

    m_pChartView = new QChartView(this);
    m_pChartView->setRenderHint(QPainter::Antialiasing);
    QChart *chart = m_pChartView->chart();
    chart->addSeries(m_pSpline);
    chart->addSeries(m_pScatter);
    chart->legend()->hide();
    chart->setTitle(tr("设备编码：") + (device ? device->m_strDeviceCode + device->m_strTypeText.left(2) : QString()));
    chart->resize(500, 360);
    // Default axes are built from the series already in the chart, so this has to follow both
    // addSeries() calls.
    chart->createDefaultAxes();
    chart->axes(Qt::Horizontal).first()->setRange(0, xRange);
    const int unit = device ? device->valueUnit() : 0;
    QAbstractAxis *valueAxis = chart->axes(Qt::Vertical).first();
    // Units 1 and 2 get a fixed scale that stays put while values change. Any other unit, or no
    // device, keeps the default range without a title.
    if (unit == 1) {
        valueAxis->setRange(0, 3000);
        valueAxis->setTitleText(QStringLiteral("mA"));
    } else if (unit == 2) {
        valueAxis->setRange(0, 255);
        valueAxis->setTitleText(QStringLiteral("℃"));
    }
    // The time categories take the place of the default horizontal axis.
    chart->removeAxis(chart->axes(Qt::Horizontal).first());
    m_pCategoryAxis->setRange(0, xRange);
    chart->addAxis(m_pCategoryAxis, Qt::AlignBottom);
    // A series can only be attached to an axis its chart already has, so addAxis() comes first.
    m_pSpline->attachAxis(m_pCategoryAxis);
    m_pScatter->attachAxis(m_pCategoryAxis);

    auto *close = new QPushButton(tr("关闭"), this);
    close->setFixedHeight(20);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pChartView);
    layout->addWidget(close);
    setWindowTitle(tr("实时曲线"));

    m_nRefreshTimerId = startTimer(RefreshIntervalMs, Qt::CoarseTimer);
    connect(&queryTimer, &QTimer::timeout, this, &QDialogRealCurve::queryReal);
    queryTimer.start(QueryIntervalMs);
}

QString QDialogRealCurve::readValueCommand(const CDevice &device)
{
    // Loop 3 and address 17 give "ReadValue 3 17".
    return QStringLiteral("ReadValue %1 %2").arg(device.m_uchLoopNumber).arg(device.m_uchLoopAddress);
}

void QDialogRealCurve::setClock(Clock clock)
{
    // An empty function restores the system clock, so m_clock can be called without a check.
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

void QDialogRealCurve::setIntervals(int refreshMs, int queryMs)
{
    // The running timer must be killed before its id is overwritten, or it would go on firing with
    // an id that nothing here knows.
    stopTimers();
    m_nRefreshTimerId = startTimer(refreshMs, Qt::CoarseTimer);
    queryTimer.start(queryMs);
}

void QDialogRealCurve::stopTimers()
{
    // Id 0 stands for no running timer, which makes repeated calls harmless.
    if (m_nRefreshTimerId) {
        killTimer(m_nRefreshTimerId);
        m_nRefreshTimerId = 0;
    }
    queryTimer.stop();
}

bool QDialogRealCurve::deviceGone()
{
    // The QPointer turns null by itself when the device is destroyed.
    if (m_pDevice)
        return false;
    stopTimers();
    if (!m_bGoneReported) {
        // Set before the message is shown, so that a call arriving while it is open does not
        // report again.
        m_bGoneReported = true;
        CMessageSink::information(this, tr("提示"), tr("设备已不在工程中，曲线停止更新。"), tr("确定"));
    }
    return true;
}

void QDialogRealCurve::queryReal()
{
    if (deviceGone())
        return;
    emit sendDataToServer(readValueCommand(*m_pDevice), QVariant(m_pDevice->valueUnit()));
}

void QDialogRealCurve::appendCategories(const QDateTime &now)
{
    for (int i = 0; i < LabelCount; ++i) {
        // The labels run from 20 seconds ago up to now. At 12:00:20 the first is 12:00:00 with end
        // value 60 and the last is 12:00:20 with end value 300.
        const QString label = now.addSecs(-LabelStepSeconds * (LabelCount - 1 - i)).toString(QStringLiteral("hh:mm:ss"));
        m_pCategoryAxis->append(label, (i + 1) * (xRange / LabelCount));
        axisLabels.append(label);
    }
}

void QDialogRealCurve::updateCurve()
{
    if (deviceGone())
        return;
    const QDateTime now = m_clock();
    // Sampling comes before the visibility check, so a hidden dialog goes on collecting and shows
    // recent values when it appears again.
    curveValues.append(double(m_pDevice->m_nValue));
    while (curveValues.size() > maxPoints)
        curveValues.removeFirst();
    if (!isVisible())
        return;
    m_pSpline->clear();
    m_pScatter->clear();
    const int step = xRange / (maxPoints - 1);
    // Fewer than ten values are set to the right. The step is 300 / 9 = 33, so four values start
    // at 6 * 33 = 198 and end at 297, where the newest value is always drawn.
    int x = (maxPoints - curveValues.size()) * step;
    for (double value : qAsConst(curveValues)) {
        m_pSpline->append(x, value);
        m_pScatter->append(x, value);
        x += step;
    }
    // The old labels must go first: the axis ignores a label it already has and needs rising end
    // values, so times shared with the last refresh would keep their old places.
    for (const QString &label : qAsConst(axisLabels))
        m_pCategoryAxis->remove(label);
    axisLabels.clear();
    appendCategories(now);
}

void QDialogRealCurve::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_nRefreshTimerId)
        updateCurve();
    else
        QDialog::timerEvent(event);
}

void QDialogRealCurve::closeEvent(QCloseEvent *event)
{
    stopTimers();
    QDialog::closeEvent(event);
}

QList<QPointF> QDialogRealCurve::splinePoints() const
{
    return m_pSpline->points();
}

QList<QPointF> QDialogRealCurve::scatterPoints() const
{
    return m_pScatter->points();
}

QList<QPair<QString, double>> QDialogRealCurve::axisCategories() const
{
    QList<QPair<QString, double>> categories;
    for (const QString &label : m_pCategoryAxis->categoriesLabels())
        categories.append({label, m_pCategoryAxis->endValue(label)});
    return categories;
}

QPair<double, double> QDialogRealCurve::valueRange() const
{
    // Without a vertical value axis the cast gives null and the range is reported as 0 to 0.
    const auto *axis = qobject_cast<QValueAxis *>(m_pChartView->chart()->axes(Qt::Vertical).value(0));
    return axis ? qMakePair(axis->min(), axis->max()) : qMakePair(0.0, 0.0);
}

QString QDialogRealCurve::valueTitle() const
{
    const QAbstractAxis *axis = m_pChartView->chart()->axes(Qt::Vertical).value(0);
    return axis ? axis->titleText() : QString();
}

QString QDialogRealCurve::chartTitle() const
{
    return m_pChartView->chart()->title();
}
