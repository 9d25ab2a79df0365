#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class CEvent;

// One row of the table syslog, kept until its transaction commits.
struct SysLogRow
{
    QString action;
    QString atime;
    QString content;
    QString controller;
    QString user;
};

// The system log: one syslog row per known controller event, written in
// batches by flushPending().
class CSysLog : public QObject
{
    Q_OBJECT

public:
    // An empty folder means the application folder.
    explicit CSysLog(const QString &folder = QString());
    ~CSysLog() override;

    void openDatabase(const QString &folder);
    bool writeEvent(const CEvent &event);
    bool flushPending();

    static SysLogRow rowFor(const CEvent &event);
    int pendingCount() const { return int(pending.size()); }

    qint32 nextId = 0;
    bool databaseOpen = false;
    QMap<qint32, SysLogRow> pending;
};
