#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

class QProgressDialog;
struct sqlite3;

// Holds what one phase of an import may make SQLite do on one connection,
// for as long as this object lives.  Every statement counts its virtual
// machine steps against one budget and is interrupted past it, and no value
// may grow beyond kMostValueBytes, so a file from outside (its own schema
// computes columns) cannot keep the window waiting or fill the memory.
//
// With a dialog parent the operator can stop the work: once it has run for
// the dialog delay a progress dialog with 取消 shows, and the window's events
// are handled between steps.  Only a connection nothing else of the program
// uses may run events this way: SQLite forbids the connection to be used
// from inside its own progress handler, and a timer of the window may write
// the project database at any moment.
class CImportBound
{
    Q_DECLARE_TR_FUNCTIONS(CImportBound)

public:
    enum Stop { NotStopped, Cancelled, OverBudget };

    // Large enough for a panel file fifty times the size of a controller's
    // (some 2,000 devices and 500 formulas take about 3 million steps).
    static constexpr qint64 kDefaultBudget = 400'000'000;
    static constexpr int kMostValueBytes = 1024 * 1024;

    CImportBound(const QSqlDatabase &database, qint64 budget, QWidget *dialogParent = nullptr,
                 bool withDialog = false);
    ~CImportBound();
    CImportBound(const CImportBound &) = delete;
    CImportBound &operator=(const CImportBound &) = delete;

    bool isInstalled() const { return m_pHandle != nullptr; }
    Stop stop() const { return m_stop; }
    // What the operator is told of a stopped import; empty when not stopped.
    QString problem() const;

    // How long the work runs before the dialog shows (tests show it at once).
    static void setDialogDelay(int milliseconds);

private:
    static int onProgress(void *bound);
    bool keepGoing();
    void showDialog();

    sqlite3 *m_pHandle = nullptr;
    int m_nOldValueLimit = -1;
    qint64 m_nBudget;
    qint64 m_nSteps = 0;
    Stop m_stop = NotStopped;
    bool m_bWithDialog;
    QPointer<QWidget> m_pDialogParent;
    QPointer<QProgressDialog> m_pDialog;
    QElapsedTimer m_started;
    qint64 m_nLastEventsMs = -1;
};
