#pragma once

#include <QBasicTimer>
#include <QSplitter>

// The side bar's splitter: reports the mouse entering at once and, after an
// adjustable delay, the mouse having left, so the side bar can fold away.
class CEnterLeaveSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit CEnterLeaveSplitter(QWidget *parent = nullptr);
    CEnterLeaveSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~CEnterLeaveSplitter() override;

    // Seconds after leaving until `enter(false)`; 0 reports at once, below 0
    // never. A positive delay starts counting at once.
    void setLeaveDelay(int seconds);
    int leaveDelay() const { return leaveDelay_; }
    bool isCountingLeave() const { return leaveTimer.isActive(); }
    int leaveTimerId() const { return leaveTimer.timerId(); }

signals:
    void enter(bool entered);

protected:
    void timerEvent(QTimerEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QBasicTimer leaveTimer;
    int leaveDelay_ = -1;
};
