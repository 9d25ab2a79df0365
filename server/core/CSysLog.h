#pragma once

#include "CLinkCounts.h"
#include "CLogControllers.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>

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
// each commit is made durable on disk before it counts as done.
class CSysLog : public QObject
{
    Q_OBJECT

public:
    static const int kDefaultMaxPending = 20000;
    // Commits in a storm are spread at least this far apart: each one waits
    // for the disk several times over, and the event loop waits with it.
    static const int kCommitGapMs = 200;

    // An empty folder means the application folder.
    explicit CSysLog(const QString &folder = QString());
    ~CSysLog() override;

    void openDatabase(const QString &folder);
    bool writeEvent(const CEvent &event);
    bool flushPending();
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
    QList<SysLogRow> rowsSinceLastReset(const QSet<qint32> &resetCodes, const QSet<qint32> &keptCodes) const;
    // The rows written since a catalogue was last read, oldest first; rows
    // still pending come last.
    QList<SysLogRow> rowsWithoutCatalogue() const;
    // The codes as the list of an SQL "In".
    static QString codeList(const QSet<qint32> &codes);
    // The newest count rows, oldest first; rows still pending come last.
    QList<SysLogRow> newestRows(int count) const;
    int pendingCount() const { return int(pending.size()); }
    // What a process killed outright loses: everything not yet committed.
    void dropUncommitted();
    // Rows or a link's place wait for the next commit.
    bool hasPending() const { return !pending.isEmpty() || m_counts.hasPending(); }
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

private:
    static QJsonObject detailOf(const CEvent &event);
    QList<SysLogRow> rowsFrom(const QString &condition, const QVariant &bound) const;
    static QList<SysLogRow> rowsOf(QSqlQuery &query);
    bool readOnlyDatabase();
    void setAside(qint32 id, const QString &reason);

    // Since the last commit was tried.
    QElapsedTimer m_sinceCommit;
    CLinkCounts m_counts;
    CLogControllers m_controllers;
    int m_setAside = 0;
    QString m_identity;
    bool m_readOnlyReported = false;
    bool m_capReported = false;
};
