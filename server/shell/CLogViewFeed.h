#pragma once

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

// Rows for one of the window's log views, put into the view a batch at a
// time.  The views show every event received and every message sent to
// each client: in a storm that is tens of thousands of rows a second, and a
// view that took them one by one (a row inserted into a model of a thousand,
// a sort, a column measured again) would hold up the routing and the
// acknowledgements, which share the thread with the window.  A batch costs
// the view what one row did.  At most the view's row bound waits: older
// rows would only be dropped from the view again.
class CLogViewFeed : public QObject
{
public:
    // Rows in the order they came, the newest last.
    using Show = std::function<void(const QList<QStringList> &rows)>;

    static const int kDefaultBatchMs = 100;

    CLogViewFeed(int maxRows, Show show, QObject *parent = nullptr);

    void add(const QStringList &cells);
    // What waits goes into the view now.
    void flush();
    void clear();
    int waiting() const { return int(m_waiting.size()); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int m_maxRows;
    Show m_show;
    QList<QStringList> m_waiting;
    QBasicTimer m_timer;
};
