/*
 * Turns the mouse entering and leaving into one signal, enter(bool), whose false side can be held
 * back by a timer that re-entering cancels.
 */
#include "CEnterLeaveSplitter.h"

#include <QTimerEvent>

CEnterLeaveSplitter::CEnterLeaveSplitter(QWidget *parent)
    : QSplitter(parent)
{
}

CEnterLeaveSplitter::CEnterLeaveSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
}

CEnterLeaveSplitter::~CEnterLeaveSplitter()
{
    leaveTimer.stop();
}

void CEnterLeaveSplitter::setLeaveDelay(int seconds)
{
    leaveDelay_ = seconds;
    // A count already running keeps the length it was started with.
    if (seconds <= 0)
        leaveTimer.stop();
    else if (!leaveTimer.isActive())
        leaveTimer.start(seconds * 1000, this);
}

void CEnterLeaveSplitter::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != leaveTimer.timerId())
        return;
    // QBasicTimer repeats, so it is stopped here to report one leave once.
    leaveTimer.stop();
    emit enter(false);
}

void CEnterLeaveSplitter::enterEvent(QEvent *event)
{
    emit enter(true);
    if (leaveDelay_ > 0)
        leaveTimer.stop();
    QSplitter::enterEvent(event);
}

void CEnterLeaveSplitter::leaveEvent(QEvent *event)
{
    // With a delay of 3, leaving starts a 3000 ms count; -1 starts none.
    if (leaveDelay_ == 0)
        emit enter(false);
    else if (leaveDelay_ > 0 && !leaveTimer.isActive())
        leaveTimer.start(leaveDelay_ * 1000, this);
    QSplitter::leaveEvent(event);
}
