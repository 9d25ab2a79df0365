#pragma once

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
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
// once the view is shown.  Rows that come together (a page of a client's
// login list) wait as one item, made together.
class CLogViewFeed : public QObject
{
public:
    // Rows in the order they came, the newest last.
    using Show = std::function<void(const QList<QStringList> &rows)>;
    // Makes a row's cells when it goes into the view; no cells: no row.
    using MakeRow = std::function<QStringList()>;
    // Makes rows, the oldest first, when they go into the view.
    using MakeRows = std::function<QList<QStringList>()>;

    static const int kDefaultBatchMs = 100;

    CLogViewFeed(int maxRows, Show show, QObject *parent = nullptr);

    // The view whose sight decides when rows go in; none: always in sight.
    void watch(QWidget *view);
    bool isInSight() const;

    void add(const QStringList &cells);
    void addMade(MakeRow make);
    // At most the count of rows given.
    void addMadeRows(int rows, MakeRows make);
    // What waits goes into the view now.
    void flush();
    // The view may have come into sight: what waits goes in.
    void wake();
    void clear();
    // Rows that wait, at most.
    int waiting() const { return m_waitingRows; }

protected:
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One row or several.
    struct Waiting
    {
        MakeRow row;
        MakeRows rows;
        int count = 1;
    };

    void append(Waiting waiting);
    QList<QStringList> takeRows();

    int m_maxRows;
    Show m_show;
    QPointer<QWidget> m_view;
    std::deque<Waiting> m_waiting;
    int m_waitingRows = 0;
    QBasicTimer m_timer;
};
