#pragma once

#include "CLinkCounts.h"
#include "CLogControllers.h"
#include "CSysLogWriter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>

class QSqlDatabase;
class QSqlQuery;

class CEvent;

// One row of the table syslog, kept until its transaction commits.
struct SysLogRow
{
    QString action;
    QString atime;
    QString content;
    QString controller;
    QString user;
    // The link of the row's event (not a column: its detail names it).
    int com = 0;
};

// The system log: one syslog row per known controller event, written in
// batches by flushPending().  A row's content is the readable line, then a
// tab and the rest of the event as a JSON object, from which a restarted
// server rebuilds the event.
//
// A transient failure (database closed, locked, commit refused) keeps every
// row for the next flush, but memory stays bounded: a row the database
// refuses while the rows beside it are accepted is logged and set aside, a
// read-only database keeps no rows at all, and at most maxPending rows wait.
// The controllers' acknowledgements wait for these commits (CLogCommitGate):
// each commit is made durable on disk before it counts as done.  The
// server's own commits run on the writer's thread (commitInBackground());
// the rows they carry count as pending, and are read back as such, until
// the commit is through.
class CSysLog : public QObject
{
    Q_OBJECT

public:
    static const int kDefaultMaxPending = 20000;
    // Commits in a storm are spread at least this far apart: each one waits
    // for the disk several times over, and many rows share one such wait.
    static const int kCommitGapMs = 200;

    // An empty folder means the application folder.
    explicit CSysLog(const QString &folder = QString());
    ~CSysLog() override;

    void openDatabase(const QString &folder);
    bool writeEvent(const CEvent &event);
    // Commits what is pending now and returns once it is through.
    bool flushPending();
    // Hands what is pending now to the writer's thread and returns at once;
    // false when nothing was handed (nothing pending, a commit under way, no
    // database to take it).  The gate hears of the end.
    bool commitInBackground();
    bool isCommitting() const { return m_writer.isBusy(); }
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
    // The rows from the first one a current state may still come from on
    // (CReplayStart), and before it those of the kept codes, oldest first;
    // rows still pending come last.
    QList<SysLogRow> rowsSinceLastReset(const QSet<qint32> &resetCodes, const QSet<qint32> &keptCodes);
    // The rows written since a catalogue was last read, oldest first; rows
    // still pending come last.
    QList<SysLogRow> rowsWithoutCatalogue();
    // The codes as the list of an SQL "In".
    static QString codeList(const QSet<qint32> &codes);
    // The newest count rows, oldest first; rows still pending come last.
    QList<SysLogRow> newestRows(int count);
    int pendingCount() const { return int(pending.size() + m_flight.rows.size()); }
    // What a process killed outright loses: everything not yet committed.
    void dropUncommitted();
    // Rows or a link's place wait for the next commit.
    bool hasPending() const
    {
        return !pending.isEmpty() || m_counts.hasPending() || !m_flight.rows.isEmpty() || m_flight.counts.hasPending();
    }
    // Where a link's count stands now: written with the next commit.
    void noteCount(int com, const CLinkCounts::Kept &kept) { m_counts.note(com, kept); }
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

signals:
    // A commit is through: its rows are written, or wait again.
    void commitEnded(bool committed);

private:
    // What one commit carries, from when it is handed to the writer until
    // it is through.
    struct Flight
    {
        QMap<qint32, SysLogRow> rows;
        CLinkCounts counts;
        // Filled by the commit: rows refused on their own, and the outcome.
        QMap<qint32, QString> refused;
        bool committed = false;
    };

    // The database can take a commit now: no rows are kept for one that
    // never can.
    bool readyToCommit();
    void beginFlight();
    // The transaction itself, on whichever thread and connection runs it.
    void commitFlight(QSqlDatabase &database);
    // The rows are written, or wait again for the next commit.
    void endFlight();
    // Rows read back by the caller include those of a commit under way.
    void settleFlight() { m_writer.finish(); }
    static int busyTimeoutOf(const QSqlDatabase &database);
    static void useWriteAheadLog(QSqlQuery &pragma);
    static QJsonObject detailOf(const CEvent &event);
    QList<SysLogRow> rowsFrom(const QString &condition, const QVariant &bound) const;
    static QList<SysLogRow> rowsOf(QSqlQuery &query);
    bool readOnlyDatabase();
    void setAside(qint32 id, const QString &reason);

    // Since the last commit was tried.
    QElapsedTimer m_sinceCommit;
    CLinkCounts m_counts;
    // Used by the commit under way, on the writer's thread, and otherwise
    // on this one.
    CLogControllers m_controllers;
    Flight m_flight;
    bool m_commitAgain = false;
    CSysLogWriter m_writer;
    int m_setAside = 0;
    QString m_identity;
    bool m_readOnlyReported = false;
    bool m_capReported = false;
};
