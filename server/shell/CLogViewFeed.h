#pragma once

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

// Rows for one of the window's log views, put into the view a batch at a
// time.  The views show every event received and every message sent to
// each client: in a storm that is tens of thousands of rows a second, and a
// view that took them one by one (a row inserted into a model of a thousand,
// a sort, a column measured again) would hold up the routing and the
// acknowledgements, which share the thread with the window.  A batch costs
// the view what one row did.  At most the view's row bound waits: older
// rows would only be dropped from the view again.
//
// What the operator cannot see costs nothing: while the watched view is out
// of sight (its tab not chosen, its window hidden) its rows wait here, not
// even written out (a row is made when it goes in), and go in as one batch
// once the view is shown.
class CLogViewFeed : public QObject
{
public:
    // Rows in the order they came, the newest last.
    using Show = std::function<void(const QList<QStringList> &rows)>;
    // Makes a row's cells when it goes into the view; no cells: no row.
    using MakeRow = std::function<QStringList()>;

    static const int kDefaultBatchMs = 100;

    CLogViewFeed(int maxRows, Show show, QObject *parent = nullptr);

    // The view whose sight decides when rows go in; none: always in sight.
    void watch(QWidget *view);
    bool isInSight() const;

    void add(const QStringList &cells);
    void addMade(MakeRow make);
    // What waits goes into the view now.
    void flush();
    // The view may have come into sight: what waits goes in.
    void wake();
    void clear();
    int waiting() const { return int(m_waiting.size()); }

protected:
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_maxRows;
    Show m_show;
    QPointer<QWidget> m_view;
    QList<MakeRow> m_waiting;
    QBasicTimer m_timer;
};
