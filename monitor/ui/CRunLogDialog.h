#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <QPrinter>
#include <functional>

class EventRecord;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QTableView;

// The run-log dialog "运行日志": a query by time range, controller, log type
// and subsystem over the run log's table model, print preview and export of
// the shown rows.  The run log goes on writing while it is open; a new row
// shows at the next search.
class CRunLogDialog : public QDialog
{
    Q_OBJECT

public:
    // systemNames: the systems in use of the layout, for the subsystem choice.
    CRunLogDialog(EventRecord *log, const QStringList &systemNames, QWidget *parent = nullptr);
    ~CRunLogDialog() override;

    // The operator's run-log command: the dialog, modal, with parent as owner.
    static int run(EventRecord *log, const QStringList &systemNames, QWidget *parent);

    // Asks for the export file name; the application's own save dialog by
    // default, tests answer themselves.
    using FileChooser = std::function<QString(QWidget *parent)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    QComboBox *actionBox() const { return m_pActionBox; }
    QComboBox *controllerBox() const { return m_pControllerBox; }
    QComboBox *subsystemBox() const { return m_pSubsystemBox; }
    QDateTimeEdit *startEdit() const { return m_pStartEdit; }
    QDateTimeEdit *endEdit() const { return m_pEndEdit; }
    QTableView *tableView() const { return m_pView; }
    // The window shown while a print job runs; null otherwise.
    QDialog *waitWindow() const { return m_pWaitWindow; }

    // The filter of the dialog's current choices.
    QString currentFilter() const;

public slots:
    void onSearchRecord();
    void onPrintView();
    void onExportData();
    void printPreview(QPrinter *printer);
    void slotWatcherStarted();
    void slotWatcherFinished();

private:
    void buildChoices(const QStringList &systemNames);
    void buildLayout();
    bool refuseRowCount(const QString &text);

    QPointer<EventRecord> m_pLog;
    QComboBox *m_pActionBox = nullptr;
    QComboBox *m_pControllerBox = nullptr;
    QComboBox *m_pSubsystemBox = nullptr;
    QLabel *m_pSubsystemLabel = nullptr;
    QDateTimeEdit *m_pStartEdit = nullptr;
    QDateTimeEdit *m_pEndEdit = nullptr;
    QTableView *m_pView = nullptr;
    QPrinter m_printer{QPrinter::ScreenResolution};
    QFutureWatcher<void> m_watcher;
    QPointer<QDialog> m_pWaitWindow;
    FileChooser m_chooseFile;
};
