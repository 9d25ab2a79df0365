#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QComboBoxEx;
class QDateTimeEdit;
class QDelegateCell;
class QDelegateDevtype;
class QGroupBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QToolButton;

// What the two record query windows share: the form with its search panel,
// the record and revision-log models behind one proxy, the row count, the
// import of a controller's records and the export to a workbook.  The series
// windows give the tabs, the type selector and the record statement.
class QWidgetQueryBase : public QDialog
{
    Q_OBJECT

public:
    // What sets the two series' windows apart.
    struct Series
    {
        const char *objectName;
        QStringList tabTitles;
        QString tabStyle;
        int tabFontSize;
        QList<int> selectorTypes;   // after "全部"
        bool revisionEntry;         // "调试" at the end of the selector
        QString countText;
        QString failureText;
        int controllerType;
        int selectorTabIndex;       // the tab that offers the type selector
    };

    // Replaces the project's records by those of the panel database that
    // arrived; true when it did.
    using RecordImport = std::function<bool()>;

    ~QWidgetQueryBase() override;

    void setRecordImport(RecordImport import) { m_recordImport = std::move(import); }
    // The export behind the Excel button, without the file dialog; true when
    // the workbook was written.  Reports the result as the button does.
    bool exportToFile(const QString &fileName);
    // Whether the records table holds any record to export.
    bool hasRecords() const;

    int countRows(QSqlQueryModel *model);
    QTabWidget *tabWidget() const { return m_pTabs; }
    QTableView *table() const { return tableView; }
    QSqlQueryModel *recordModel() const { return m_pRecordModel; }
    QSqlQueryModel *revisionModel() const { return m_pRevisionModel; }
    QSortFilterProxyModel *proxyModel() const { return m_pProxy; }

signals:
    void sendEvent(QVariant event);

public slots:
    void on_btnShow_clicked();
    void on_btnCloseInfo_clicked();
    void on_btnExcel_clicked();
    void getRecordInfo(QStringList list);
    virtual void on_btnSearchInfo_clicked() = 0;
    virtual void slotTabLogSelectChanged(int index) = 0;
    void slotFirstQuery();

protected:

    QWidgetQueryBase(QWidget *parent, const Series &series);

    // The record statement of a type and its bound values.
    virtual QString recordStatement(int recordType, QVariantList *values) = 0;
    virtual QStringList recordHeaders() const = 0;
    // After the widths: hidden columns and the extra delegates of a series.
    virtual void finishRecordColumns() {}

    void queryRecords(int recordType);
    void showRecords(int recordType);
    void queryRevisionLog();
    void showRevisionLog();
    void initTabs();
    void initLayout();
    void initSearchPanel();
    void initTable();
    void placeWidgets();
    QString startText() const { return m_strStart; }
    QString endText() const { return m_strEnd; }
    void readDates();

    QLabel *labCount = nullptr;
    QToolButton *btnShow = nullptr;
    QLabel *label_Title = nullptr;
    QGroupBox *grpSearchInfo = nullptr;
    QWidget *widget_2 = nullptr;
    QLabel *label_8 = nullptr;
    QLabel *label_11 = nullptr;
    QDateTimeEdit *dateTimeStart = nullptr;
    QLabel *label_12 = nullptr;
    QDateTimeEdit *dateTimeStop = nullptr;
    QLabel *label_9 = nullptr;
    QComboBoxEx *cmbInfoType = nullptr;
    QPushButton *btnSearchInfo = nullptr;
    QPushButton *btnCloseInfo = nullptr;
    QTableView *tableView = nullptr;
    QToolButton *btnHidden = nullptr;   // btnUpLoad or btnPrint
    QToolButton *btnExcel = nullptr;

private:
    void buildForm();
    void runQuery(QSqlQueryModel *model, const QString &statement, const QVariantList &values);
    void showModel(QSqlQueryModel *model);

    Series m_series;
    QPointer<QWidget> m_pMainWindow;
    QTabWidget *m_pTabs = nullptr;
    QSqlQueryModel *m_pRecordModel = nullptr;
    QSqlQueryModel *m_pRevisionModel = nullptr;
    QSortFilterProxyModel *m_pProxy = nullptr;
    QDelegateDevtype *m_pDevtypeDelegate = nullptr;
    QString m_strStart;
    QString m_strEnd;
    QHash<QSqlQueryModel *, QVariantList> m_hashBoundValues;
    RecordImport m_recordImport;

protected:
    QDelegateCell *cellDelegate();

private:
    QDelegateCell *m_pCellDelegate = nullptr;
};
