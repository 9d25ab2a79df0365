#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>

#include "CDevice.h"

namespace QtCharts {
class QCategoryAxis;
class QChartView;
class QScatterSeries;
class QSplineSeries;
}

// The real-time curve of one device's value: every second the value the
// device holds is sampled (the last ten are kept), every five seconds the
// server is asked for a fresh one.  Values come back as device events that
// the model stores in the device; the curve never waits for an answer.
class QDialogRealCurve : public QDialog
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 1000;
    static constexpr int QueryIntervalMs = 5000;
    static constexpr int maxPoints = 10;
    static constexpr int xRange = 300;

    QDialogRealCurve(QWidget *parent, CDevice *device);

    // The request for a device's value: the command word and its data.
    static QString readValueCommand(const CDevice &device);

    // Tests give their own clock and intervals.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);
    void setIntervals(int refreshMs, int queryMs);

    void updateCurve();
    const QList<double> &values() const { return curveValues; }
    QList<QPointF> splinePoints() const;
    QList<QPointF> scatterPoints() const;
    // The category labels with their end values, in axis order.
    QList<QPair<QString, double>> axisCategories() const;
    // The vertical axis range and title.
    QPair<double, double> valueRange() const;
    QString valueTitle() const;
    QString chartTitle() const;
    int refreshTimerId() const { return m_nRefreshTimerId; }
    QTimer &queryTimerRef() { return queryTimer; }

signals:
    void sendDataToServer(QString command, QVariant data);

public slots:
    void queryReal();

protected:
    void closeEvent(QCloseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void appendCategories(const QDateTime &now);
    void stopTimers();
    // The device left while the curve was open: said once, then closed.
    bool deviceGone();

    QPointer<CDevice> m_pDevice;
    QList<double> curveValues;
    QStringList axisLabels;
    QtCharts::QSplineSeries *m_pSpline = nullptr;
    QtCharts::QScatterSeries *m_pScatter = nullptr;
    QtCharts::QCategoryAxis *m_pCategoryAxis = nullptr;
    QtCharts::QChartView *m_pChartView = nullptr;
    int m_nRefreshTimerId = 0;
    QTimer queryTimer;
    Clock m_clock;
    bool m_bGoneReported = false;
};
