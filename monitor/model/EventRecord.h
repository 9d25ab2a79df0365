#pragma once

#include "ClientRecords.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <utility>
#include <functional>

class QSqlTableModel;
class QWidget;

// The client's run log EventRec.db: every writer queues its records here and
// they are written every 5 s in one transaction, also while the run-log
// dialog or the server's remote query reads the file: the file keeps a
// write-ahead log, so a reader never holds a commit back.  The dialog works on
// tableModel() through search(), addMaintenanceRecord(), recordsToHtml() and
// writeExport(); the server reads the same table, so its name, columns and
// the text form of atime are fixed.
class EventRecord : public QObject
{
    Q_OBJECT

public:
    // The database is the given folder (the application folder by default)
    // followed by "/" and the file name.
    EventRecord(QObject *parent, const QString &fileName, const QString &folder = QString());
    ~EventRecord() override;

    static const QString CreateStatement;
    static constexpr int WriteIntervalMs = 5000;
    // The write period records take when made: WriteIntervalMs; the
    // program's test build shortens it.
    static void setDefaultWriteIntervalMs(int milliseconds);
    static int defaultWriteIntervalMs();
    static constexpr int MaxShownRows = 2000;

    bool isOpen() const;
    QString databasePath() const { return m_strPath; }
    QSqlTableModel *tableModel() const { return m_pModel; }
    // Rows not written yet: the queue, then the rows held back.
    QList<EventRecordStru> pendingRecords() const { return m_listQueue + m_listHeld; }
    // Rows of the server's record of a gap filed since the last call (rows
    // the run log held already are not counted).
    int takeServerRecordRows() { return std::exchange(m_nServerRecordRows, 0); }
    QTimer &writeTimer() { return m_writeTimer; }

    // While the server's record of a gap is awaited, what the station is
    // told meanwhile (the list of current events, live events) and its own
    // rows wait: the record tells the gap's events in the order the server
    // logged them, some of them again as the list or live, and a row filed
    // before the record would stand before events that came earlier.  The
    // waiting rows follow the record's, each once.  The wait ends with the
    // record, with the link, or after HoldLimitMs (a server that stopped
    // answering).
    static constexpr int HoldLimitMs = 15000;
    void holdForServerRecord();
    void releaseHeldRows();
    bool isHolding() const { return m_holdTimer.isActive(); }

    static QString timeText(const QDateTime &time);
    // The row filter of a query; an empty choice adds no condition.  Values
    // are SQL literals with their quotes doubled, so a name holding a quote
    // matches itself.
    QString filter(const QString &start, const QString &end, const QString &action = QString(),
                   const QString &controller = QString(), const QString &subsystem = QString()) const;
    // Sets the filter, selects and loads every matching row.
    void search(const QString &filterText);

    // Adds a maintenance record at once (not through the queue).
    bool addMaintenanceRecord(const QString &timeText, const QString &content);

    // The windows behind the top panel's run-log and maintenance entries
    // belong to the client's window library, which hands them in here.
    using Viewer = std::function<void(QWidget *parent)>;
    // Runs the maintenance editor modally; true with the text when accepted.
    using MaintenanceEditor = std::function<bool(QWidget *parent, QString *text)>;
    void setRunLogViewer(Viewer viewer) { m_runLogViewer = std::move(viewer); }
    void setMaintenanceEditor(MaintenanceEditor editor) { m_maintenanceEditor = std::move(editor); }

    // The shown rows as an HTML table, the row number first and the id left
    // out; every text is escaped, so a value cannot add markup.
    QString recordsToHtml() const;
    static bool isPrintableCount(int rows) { return rows > 0 && rows <= MaxShownRows; }
    // The chosen name with ".xls" appended unless it already ends so.
    static QString exportFileName(const QString &chosen);
    // Writes the HTML table as UTF-8; false (and the old file kept) on failure.
    bool writeExport(const QString &path) const;

public slots:
    void onWriteEventRec(QVariant var);
    // Writes the queue in one transaction; on failure every record stays
    // queued for the next tick and the operator is warned once.  True when
    // nothing is left queued.
    bool saveAll();
    void onShowEventRec(QWidget *parent);
    // The time is taken before the editor opens; an accepted note becomes a
    // "维保记录" row of the duty user.
    void onShowEventDefend(QWidget *parent);

private:
    bool writeQueue(QString *error);
    // The content of the controller event a choice of kind also finds.
    static QString controllerContentOf(const QString &action);
    // Queued unless it is a row told again that the run log holds already.
    void file(const EventRecordStru &record);
    // Whether the queue or the table holds a row with the record's texts.
    bool isFiled(const EventRecordStru &record) const;
    static bool isSameRow(const EventRecordStru &one, const EventRecordStru &other);

    QString m_strPath;
    QString m_strConnection;
    QList<EventRecordStru> m_listQueue;
    QList<EventRecordStru> m_listHeld;
    // The record's rows told while rows were held, filed or found filed.
    QList<EventRecordStru> m_listToldByRecord;
    QTimer m_holdTimer;
    int m_nServerRecordRows = 0;
    QTimer m_writeTimer;
    QSqlTableModel *m_pModel = nullptr;
    bool m_bWarned = false;
    Viewer m_runLogViewer;
    MaintenanceEditor m_maintenanceEditor;
};
