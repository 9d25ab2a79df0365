#pragma once

#include "CLinkCounts.h"
#include "CLogWriter.h"
#include "SysLogRow.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QObject>
#include <QString>

class QSqlQuery;

class CEvent;

// The system log: one syslog row per known controller event, written in
// batches by its writer (CLogWriter) on a thread of its own: startCommit()
// hands over what waits and returns at once, flushPending() waits for the
// commit.  A row stays pending until the commit that holds it is known here,
// so that what the log holds is always the committed rows and the pending
// ones, never both or neither.  A row's content is the readable line, then a
// tab and the rest of the event as a JSON object, from which a restarted
// server rebuilds the event.
//
// A transient failure (database closed, locked, commit refused) keeps every
// row for the next flush, but memory stays bounded: a row the database
// refuses while the rows beside it are accepted is logged and set aside, a
// read-only database keeps no rows at all, and at most maxPending rows wait.
// The controllers' acknowledgements wait for these commits (CLogCommitGate):
// each commit is made durable on disk before it counts as done.
class CSysLog : public QObject
{
    Q_OBJECT

public:
    static const int kDefaultMaxPending = 20000;
    // Commits in a storm are spread at least this far apart: each one waits
    // for the disk several times over.
    static const int kCommitGapMs = 200;

    // An empty folder means the application folder.
    explicit CSysLog(const QString &folder = QString());
    // Waits for the last commit.
    ~CSysLog() override;

    void openDatabase(const QString &folder);
    bool writeEvent(const CEvent &event);
    // Hands every change waiting now to the writer and waits for its commit.
    bool flushPending();
    // Hands every change waiting now to the writer, without waiting; false
    // when the database cannot take them now.  While a commit is under way
    // the changes go with the next one.
    bool startCommit();
    // A commit of what waits now, once the gap since the last one has passed.
    void commitSoon();
    bool commitInFlight() const { return m_writer.isBusy(); }
    // Counts every change the log was given (rows and links' places): an
    // action that waits for the changes up to a number waits for the
    // commit that reaches it.
    qint64 changeSerial() const { return m_changes; }
    qint64 committedSerial() const { return m_committed; }
    // Rows of the database from this number on may be pending rows still
    // (0: none is).
    qint64 firstRowInFlight() const { return m_writer.firstRowInFlight(); }
    // How long the writer waits for another connection's lock.
    void setBusyTimeoutMs(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // Held while the log is read on the server's connection: the writer's
    // transaction and the read take turns (CLogWriter::transactionLock).
    QMutex *readLock() const { return m_writer.transactionLock(); }
    // Runs on the writer's thread just before each commit (for tests).
    void setBeforeCommit(std::function<void()> hook) { m_writer.setBeforeCommit(std::move(hook)); }
    // The database can take rows: it is open here and not read-only.
    bool canCommit() const;
    // How long a commit asked for now waits for the gap since the last one.
    int msToNextCommit() const;

    static SysLogRow rowFor(const CEvent &event);
    static QString nameFor(const CEvent &event);
    // The event a row was written for: what its readable line and its
    // detail hold.
    static CEvent eventOf(const SysLogRow &row);
    static bool hasDetail(const SysLogRow &row);
    // The row a query's first four columns hold: Action, atime, content,
    // controller.
    static SysLogRow rowOf(const QSqlQuery &query);
    // The device code a row's content was built with.
    static QString deviceCodeOf(const SysLogRow &row);
    // What the start reads back, each row once.  The state is rebuilt from
    // `replay`: the rows from the first one a current state may still come
    // from on (CReplayStart), and before it those of the kept codes, oldest
    // first; rows still pending come last.  The controllers' order is
    // rebuilt from the newest rows of the log (as newestRows gives them):
    // the replay's rows from `orderFrom` on, and before them
    // `olderForOrder`, the rows just before the replay's first when the
    // replay holds too few.
    struct StartRows
    {
        QList<SysLogRow> replay;
        int orderFrom = 0;
        QList<SysLogRow> olderForOrder;
    };
    StartRows startRows(const QSet<qint32> &resetCodes, const QSet<qint32> &keptCodes, int orderRows);
    // The rowid of the count-th newest row of the server's own log; 0 when
    // it holds fewer rows or is no such log.
    qint64 rowidOfNewest(int count) const;
    // Up to count rows of the controller (its number as the column holds
    // it) before the rowid, newest first, each with its rowid.
    QList<QPair<qint64, SysLogRow>> controllerRowsBefore(int controller, qint64 before, int count) const;
    // The rows written since a catalogue was last read, oldest first; rows
    // still pending come last.
    QList<SysLogRow> rowsWithoutCatalogue();
    // The codes as the list of an SQL "In".
    static QString codeList(const QSet<qint32> &codes);
    // The newest count rows, oldest first; rows still pending come last.
    QList<SysLogRow> newestRows(int count);
    int pendingCount() const { return int(pending.size()); }
    // What a process killed outright loses: everything not yet committed.
    void dropUncommitted();
    // Rows or a link's place wait for a commit, or are in the one under way.
    bool hasPending() const { return !pending.isEmpty() || !m_counts.isEmpty() || m_writer.isBusy(); }
    // Where a link's count stands now: written with the next commit.
    void noteCount(int com, const CLinkCounts::Kept &kept);
    // The places the database keeps, by link.
    QHash<int, CLinkCounts::Kept> keptCounts() const;
    // Rows the database refused on their own since the log was made.
    int setAsideCount() const { return m_setAside; }
    // The log's own name (CLogIdentity); empty when the database keeps none.
    QString identity() const { return m_identity; }

    qint32 nextId = 0;
    bool databaseOpen = false;
    QMap<qint32, SysLogRow> pending;
    int maxPending = kDefaultMaxPending;

private:
    QList<SysLogRow> rowsFrom(const QString &condition, const QVariant &bound) const;
    QList<SysLogRow> newestRowsBefore(const QVariant &place, int count) const;
    bool hasUnsent() const;
    void onResultReady();
    // The commit under way, if any, waited for and taken; false when it failed.
    bool settleInFlight();
    bool settle(const LogBatchResult &result);
    static QList<SysLogRow> rowsOf(QSqlQuery &query);
    bool readOnlyDatabase();
    void setAside(qint32 id, const QString &reason);

    void timerEvent(QTimerEvent *event) override;

    // Since the last commit was tried.
    QElapsedTimer m_sinceCommit;
    QBasicTimer m_commitTimer;
    // A commit was asked for while one was under way.
    bool m_commitAfterThis = false;
    QHash<int, CLinkCounts::Kept> m_counts;
    // What the commit under way holds: the pending rows' numbers, the places.
    QList<qint32> m_rowsInFlight;
    QHash<int, CLinkCounts::Kept> m_countsInFlight;
    qint64 m_changes = 0;
    qint64 m_serialInFlight = 0;
    qint64 m_committed = 0;
    int m_busyTimeoutMs = LogBatch::kDefaultBusyTimeoutMs;
    CLogWriter m_writer;
    int m_setAside = 0;
    QString m_identity;
    // The newest row's logged time: a row is never logged before it, so
    // that a server clock set back never hides a row behind older ones.
    qint64 m_lastLogged = 0;
    bool m_readOnlyReported = false;
    bool m_capReported = false;
};
