#pragma once

#include "CManager.h"
#include "CRowUndo.h"

#include <QHash>
#include <QPointer>
#include <QStandardItemModel>
#include <QStringList>

class QSortFilterProxyModel;
class QTimer;

// What the display and direct-control panel managers have in common: a
// PanelInfo row per panel and a numbered DeviceInfo row per key or output,
// one table model per panel, a grid of the panel on show rebuilt on every
// request, cell edits saved after a quiet period with one level of undo
// (the rows as they were, per panel),
// uploads saved after a delay, and the records of a download.  A subclass
// gives the defaults of a new row and what each grid column shows and writes.
class CPanelManager : public CManager
{
public:
    struct Kind
    {
        int dataKind;  // data kind of the events this manager serves
        int gridKind;  // branch kind the grid model is made with
        int panelType; // PanelInfo.paneltype
        int rowType;   // DeviceInfo.type
        QString treeText;
        QString logName;
        QStringList captions;
    };

    CPanelManager(int controllerId, Kind kind);
    ~CPanelManager() override;

    void loadTree() override;
    void addItem(CEvent event) override;
    void deleteItem(int panelNo) override;
    bool undo() override;
    bool acceptRecord(uchar panelNo) override;
    void upLoadDataUpdate(CEvent event) override;
    QAbstractItemModel *getModel(int panelNo, int controllerId) override;
    // The fields every panel row carries; subclasses add their own.
    CDevice toDevice(QSqlRecord record) override;
    QSqlRecord toRecord(CDevice device) override;

    void DataSubmit() override;
    void beforeUpdate(int row, int column, int count) override;
    void receiveUpdate(QString text, int firstRow, int count, int column) override;

    int currentPanel() const { return m_nCurrentPanel; }
    int keysPerPanel() const { return m_nKeysPerPanel; }
    // Whether the first row of the last edit was kept before it.
    bool alreadyCaptured() const { return m_bAlreadyCaptured; }
    int undoCount() const { return m_undo.count(); }
    QStandardItemModel *gridModel() const { return m_pGrid; }
    QSqlTableModel *currentModel() const { return m_pModel; }
    QSqlTableModel *panelModel(int panelNo) const { return m_hashPanels.value(panelNo); }
    int saveTimerId() const { return quietSaveTimerId(); }
    QTimer *uploadTimer() const { return m_pUploadTimer; }
    void setUploadDelayMs(int milliseconds) { m_nUploadDelayMs = milliseconds; }
    // The progress dialog of a whole-panel edit while it is on show.
    QProgressDialog *saveProgress() const { return m_pSaveProgress; }

protected:
    bool takesUpload(const CEvent &event) const override { return event.m_uchKind == m_kind.dataKind; }
    bool storeUpload() override
    {
        return storeDelayedUpload(m_pUploadTimer, [this] { return savePanels(); });
    }
    enum RowUse { ShownRows, MadeRows };
    virtual int rowsPerPanel(RowUse use) const = 0;
    // The kind's own defaults of a new row.
    virtual void fillNewRow(QSqlRecord &record) const = 0;
    virtual void writeGridRow(int row, const QSqlRecord &record) = 0;
    // Checked once for a whole edit: false writes no row.
    virtual bool acceptText(const QString &text, int column);
    virtual void writeField(QSqlRecord &record, const QString &text, int column) = 0;
    // Fields of an uploaded row beyond zone, number, type and description.
    virtual void uploadFields(QSqlRecord &record, const CEvent &event);

    void setCell(int row, int column, const QString &text);
    // Panel number, key number, zone, zone-local number and device type sit in
    // columns 0 to 4 of every panel kind; the helpers below serve those columns.
    static bool isZoneColumn(int column) { return column >= 2 && column <= 4; }
    void writeZoneCells(int row, const QSqlRecord &record);
    static void writeZoneField(QSqlRecord &record, const QString &text, int column);
    QString controllerName() const;
    int controllerId() const { return m_nControllerId; }
    const QString &logName() const { return m_kind.logName; }

private:
    bool savePanels();
    bool makeRows(int panelNo);
    bool storeNewPanel(int panelNo);
    bool writeRows(const QString &text, int first, int rows, int column);
    QString undoScope() const;

    Kind m_kind;
    int m_nControllerId = 0;
    int m_nCurrentPanel = 0;
    int m_nKeysPerPanel = 0;
    bool m_bAlreadyCaptured = false;
    QHash<int, QSqlTableModel *> m_hashPanels;
    CRowUndo m_undo;
    QPointer<QStandardItemModel> m_pGrid;
    QPointer<QSortFilterProxyModel> m_pProxy;
    QPointer<QProgressDialog> m_pSaveProgress;
    QTimer *m_pUploadTimer = nullptr;
    int m_nUploadDelayMs = 2000;
};
