#pragma once

#include <QDateTime>
#include <QDialog>

#include <functional>

class ChartXY;
class QStandardItemModel;
class QToolButton;

// The curve of one loop device over the last 30 seconds, drawn once from
// three numbers of the device's definition and the clock: a green line at
// the sample, a red one at the device's level.  The window reads no device
// data and has no timer, so its picture stays as it was opened.
class QWidgetRealCurve : public QDialog
{
    Q_OBJECT
public:
    // Where the window reads the time; tests hand in a fixed one.
    using Clock = std::function<QDateTime()>;

    QWidgetRealCurve(QWidget *parent, int first, int second, int third, const QString &code,
                     Clock clock = Clock());
    // The window of the device a definition table shows at row position of
    // loop of the selected controller, code its device type's first three
    // characters; nullptr when the loop has no such device.
    static QWidgetRealCurve *ofLoopDevice(QWidget *parent, int loop, int position, const QString &code);
    // The same for the device with that primary number in the loop.
    static QWidgetRealCurve *ofNumberedDevice(QWidget *parent, int loop, int oneCode, const QString &code);

    QStandardItemModel *model() const { return m_model; }
    ChartXY *chart() const { return m_chart; }
    QToolButton *backButton() const { return m_backButton; }
    int level() const { return m_level; }

    void appendSample(int value);

public slots:
    void InitModel_slot();
    void exitShow();
    // Never connected; kept for the window's declared interface.
    void timer_slot();

private:
    // From the first row of a DeviceInfo query of the selected controller.
    static QWidgetRealCurve *ofDeviceRow(QWidget *parent, const QString &condition, int loop, int value,
                                         const QString &code);
    void setSeries(int row, int column, float value, const QColor &color);

    QStandardItemModel *m_model = nullptr;
    ChartXY *m_chart = nullptr;
    QToolButton *m_backButton = nullptr;
    int m_level = 0;
    Clock m_clock;
};
