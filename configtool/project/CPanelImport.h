#pragma once

#include "SlotEntry.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class CPreparedStatements;
class QWidget;

// The import of one controller's definitions from its panel database
// (KorPanelData.db).  read() checks the file is a panel database of the
// project's series, that every number placing a row is in range, and plans
// the boards; write() then attaches the file to the project connection and
// replaces the controller's devices, panels, boards, keys and formulas in one
// transaction, copying the panel's rows with insert ... select, so a bad file
// changes nothing.  The project connection must not be inside a transaction
// of its own: SQLite attaches only outside one.

class CPanelImport
{
    Q_DECLARE_TR_FUNCTIONS(CPanelImport)

public:
    CPanelImport(int controllerId, int projectType);

    // With a dialog parent a long read shows a progress dialog whose 取消
    // stops it (see CImportBound); write() is bounded the same way but runs
    // no events, since timers of the window use the project connection.
    void setDialogParent(QWidget *parent) { m_pDialogParent = parent; m_bWithDialog = true; }
    // The steps SQLite may take for each of read() and write().
    void setStepBudget(qint64 steps) { m_nStepBudget = steps; }

    // The most rows of one table and the largest file the import takes: a
    // controller's own file holds a few thousand rows of a kind in about a
    // megabyte, so these lie far above it, and they keep the work of a
    // file from outside within seconds.
    static constexpr qint64 kMostRows = 100000;
    static constexpr qint64 kMostFileBytes = 64 * 1024 * 1024;

    bool read(const QSqlDatabase &panel, QString *problem);
    bool write(const QSqlDatabase &project, QString *problem);
    // The controller's slot table as the written board rows give it; empty
    // when the panel database has no board rows.
    QMap<int, SlotEntry> slotTable() const { return m_mapSlots; }

private:
    struct PanelRow
    {
        int number = 0;
        QString name;
        int type = 0;
    };
    struct SlotRow
    {
        int slot = 0;
        int panelType = 0;
        int panelName = 0;
    };

    // The panel file's tables must be ordinary tables as SQLite itself
    // counts them, in the file alone (schema "main") and once attached to
    // the project (schema "panel"): a view or a virtual table (whose rows
    // may come from a view) could run without end, or give other rows once
    // attached than the checks read; a computed column runs the file's own
    // expression for every row read.  Their row counts, taken by read(), are
    // the plan: write() finds the same counts after the attach and copies no
    // more rows.
    static const QStringList &panelTableNames();
    static bool plainTables(const QSqlDatabase &database, const QString &schema, QString *problem);
    static bool noComputedColumns(const QSqlDatabase &database, const QString &schema, QString *problem);
    static bool withinSize(const QSqlDatabase &database, const QString &schema, QString *problem);
    bool boundedTables(const QSqlDatabase &database, const QString &schema, QMap<QString, qint64> *counts,
                       QString *problem) const;
    bool readChecked(const QSqlDatabase &panel, QString *problem);
    bool writeChecked(const QSqlDatabase &project, const QStringList &formulaTables, QString *problem);
    bool countRows(const QSqlDatabase &database, const QString &schema, QMap<QString, qint64> *counts,
                   QString *problem) const;
    qint64 plannedRows(const char *table) const { return m_mapRowCounts.value(QLatin1String(table)); }
    // A board position p takes slots up to 2p, which must fit a slot byte.
    static constexpr int kHighestBoardNumber = 127;
    static bool numbersInRange(const QList<QVariantList> &panels, const QList<QVariantList> &devices,
                               QString *problem);
    // Checks the table has the columns and runs `select` (by default all its
    // rows of them in file order), appending what it gives to rows.
    static bool readTable(const QSqlDatabase &panel, const QString &table, const QStringList &columns,
                          QList<QVariantList> *rows, QString *problem, const QString &select = QString());
    // 0 a board position, 1 a line-key panel, 2 a hand-key panel, -1 a row
    // the import leaves alone.
    int panelKind(int type) const;
    bool panelsOnce(QString *problem) const;
    void planBoards();
    void writeSlot(int slot, int kind, int node = 0);
    void copyDevices(int loopId, int type);
    void writePanelRows(CPreparedStatements &statements) const;
    void writeDevices(CPreparedStatements &statements) const;
    void writeKeys(CPreparedStatements &statements) const;
    void writeFormulas(CPreparedStatements &statements, const QStringList &tables) const;
    int lastSlot() const { return m_mapSlots.isEmpty() ? 0 : m_mapSlots.lastKey(); }
    bool isOrvx() const { return m_nProjectType == 240; }

    int m_nControllerId;
    int m_nProjectType;
    QString m_strPanelPath;
    QList<PanelRow> m_listPanels;
    // Empty unless a key cell is a real or a blob: keys are stored as the
    // text Qt gives of each value, which SQL cannot give of those.
    QList<QVariantList> m_listKeys;
    // No device's loop or type cell is other than an integer of a byte.
    bool m_bPlainDeviceNumbers = true;
    // What write() puts in: PanelInfo rows and device copies, in order.
    QList<SlotRow> m_listSlotRows;
    QList<QPair<int, int>> m_listDeviceCopies;
    QMap<int, SlotEntry> m_mapSlots;
    QMap<QString, qint64> m_mapRowCounts;
    int m_nLoopCounter = 0;
    QWidget *m_pDialogParent = nullptr;
    bool m_bWithDialog = false;
    qint64 m_nStepBudget;
};
