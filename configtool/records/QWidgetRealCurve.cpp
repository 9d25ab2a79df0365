/*
 * Builds a fixed-size curve window from a model of 30 rows: time, sample, level and a third
 * series. The constructor fills the model with a flat history, hands it to the chart and appends
 * one sample of zero, so the window opens with a complete picture. The static makers look a device
 * up in the database and return nullptr when there is none. New samples push the oldest row out,
 * so the row count stays the same.
 */
#include "QWidgetRealCurve.h"

#include "ChartXY.h"
#include "ChartXYBorder.h"
#include "ChartXYGrid.h"
#include "ChartXYScale.h"
#include "ChartXYSetting.h"
#include "CGlobal.h"

#include <QLabel>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

// The row count is also the length of the time axis in seconds, since InitModel_slot spaces the
// rows one second apart.
constexpr int kRows = 30;
constexpr int kColumns = 4;
// The highest sample the curve shows; higher ones are held at it.
constexpr int kSampleCeiling = 180;

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

QFont titleFont()
{
    // After the family come point size, weight and italic, so 75 is a weight and not a size.
    QFont font(QStringLiteral("Arial"), 13, 75, false);
    return font;
}

} // namespace

// Q_INIT_RESOURCE must not be expanded inside a namespace, which is why this function stands
// outside the anonymous one above.
static void initRecordsResources()
{
    Q_INIT_RESOURCE(records);
}

// The level is first + third - second: 100, 20 and 5 give 85.
QWidgetRealCurve::QWidgetRealCurve(QWidget *parent, int first, int second, int third, const QString &code,
                                   Clock clock)
    : QDialog(parent), m_level(first + third - second), m_clock(std::move(clock))
{
    initRecordsResources();
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
    setWindowTitle(tr("实时曲线"));
    setFixedSize(800, 430);

    m_chart = new ChartXY(this);
    m_chart->setObjectName(QStringLiteral("CurveChart"));
    m_chart->setGeometry(5, 40, 790, 380);

    auto *label = new QLabel(tr("编码:") + code, this);
    label->setFont(titleFont());
    label->setStyleSheet(QStringLiteral("background-color: rgb(99, 198, 255);color:rgb(255,255,255);"));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(5, 0, 800, 40);

    // Created after the label, the button is stacked above it where the two overlap.
    m_backButton = new QToolButton(this);
    m_backButton->setFont(titleFont());
    m_backButton->setIcon(QIcon(QStringLiteral(":/ico/Ico/back.png")));
    m_backButton->setIconSize(QSize(20, 20));
    m_backButton->setGeometry(10, 3, 71, 37);
    connect(m_backButton, &QToolButton::clicked, this, &QWidgetRealCurve::exitShow);

    m_model = new QStandardItemModel(kRows, kColumns, this);
    // Needs both m_chart and m_model, because it sets the chart's Y range as well as the rows.
    InitModel_slot();

    m_chart->setLineWidth(2);
    m_chart->setModel(m_model);
    ChartXYSetting *setting = m_chart->setting();
    setting->border()->setLeft(75);
    setting->border()->setTop(5);
    setting->border()->setRight(33);
    setting->border()->setBottom(28);
    setting->border()->setColor(QColor(0, 0, 0));
    setting->grid()->xTick().setMajor(5);
    setting->grid()->xTick().setMinor(5);
    setting->grid()->yTick().setMajor(7);
    setting->grid()->setBackgroundColor(QColor(0, 0, 0));
    setting->grid()->setLineColor(QColor(255, 255, 255));
    setting->scale()->setAutoScroll(true);
    setting->scale()->setNiceLimits(false);
    setting->scale()->setAutoScale(false);
    m_chart->setWindowTitle(QStringLiteral("RealCurve"));
    m_chart->updateChart();
    m_chart->setFocusProxy(this);
    // The history ends one second before now; this drops its oldest row and adds one for now.
    appendSample(0);
}

QWidgetRealCurve *QWidgetRealCurve::ofLoopDevice(QWidget *parent, int loop, int position, const QString &code)
{
    // A negative position, such as -1, names no row, so no query is run.
    if (position < 0)
        return nullptr;
    return ofDeviceRow(parent, QStringLiteral("order by DevOneCode limit 1 offset ?"), loop, position, code);
}

QWidgetRealCurve *QWidgetRealCurve::ofNumberedDevice(QWidget *parent, int loop, int oneCode, const QString &code)
{
    return ofDeviceRow(parent, QStringLiteral("and DevOneCode = ?"), loop, oneCode, code);
}

// The condition must hold exactly one placeholder, as value is bound third, after the loop and the
// controller. The query runs on the default connection.
QWidgetRealCurve *QWidgetRealCurve::ofDeviceRow(QWidget *parent, const QString &condition, int loop, int value,
                                                const QString &code)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select config1, config2, config4, ZoneNo, ZoneLocalNo from DeviceInfo "
                                 "where loopid = ? and type = 0 and ControllerId = ? ")
                  + condition);
    query.addBindValue(loop);
    query.addBindValue(static_cast<int>(CGlobal::instance()->selectedControllerId()));
    query.addBindValue(value);
    if (!query.exec() || !query.next())
        return nullptr;
    // Zone "12", local number 7 and code "001" give "12007001".
    const QString label = query.value(3).toString()
                          + QString::number(query.value(4).toInt()).rightJustified(3, QLatin1Char('0')) + code;
    return new QWidgetRealCurve(parent, query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(),
                                label);
}

void QWidgetRealCurve::setSeries(int row, int column, float value, const QColor &color)
{
    const QModelIndex index = m_model->index(row, column);
    m_model->setData(index, QVariant(value), Qt::EditRole);
    m_model->setData(index, color, Qt::DecorationRole);
}

void QWidgetRealCurve::InitModel_slot()
{
    m_chart->setting()->scale()->yRangeValue = m_level;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Row 0 is 30 seconds back and row 29 one second back. QTime wraps at midnight, so
        // 00:00:10 gives 23:59:40 for row 0.
        m_model->setData(m_model->index(row, 0), m_clock().time().addSecs(row - kRows), Qt::EditRole);
        setSeries(row, 1, 0.0f, kGreen);
        setSeries(row, 2, static_cast<float>(m_level), kRed);
        setSeries(row, 3, 0.1f, kYellow);
    }
}

void QWidgetRealCurve::appendSample(int value)
{
    m_model->removeRow(0);
    // Read after the removal, the count is 29, which is the index of the new last row.
    const int row = m_model->rowCount();
    m_model->insertRow(row);
    m_model->setData(m_model->index(row, 0), m_clock().time(), Qt::EditRole);
    m_chart->setColumn1Hidden(false);
    m_chart->setColumn2Hidden(false);
    m_chart->setColumn3Hidden(true);
    setSeries(row, 1, static_cast<float>(qMin(value, kSampleCeiling)), kGreen);
    setSeries(row, 2, static_cast<float>(m_level), kRed);
}

// Closing hides the window; no delete-on-close is set here, so the object lives until its parent
// or owner deletes it.
void QWidgetRealCurve::exitShow()
{
    close();
}

void QWidgetRealCurve::timer_slot()
{
}
