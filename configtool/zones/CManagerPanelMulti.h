#pragma once

#include "CManager.h"

#include <QBasicTimer>
#include <QHash>
#include <QPointer>
#include <QStringList>

class QSortFilterProxyModel;
class QStandardItemModel;
class QTimer;

// The direct-control (multi-line) panels of one controller: a PanelInfo row
// of type 11 per panel and a DeviceInfo row of type 1 per output, shown as an
// eight-column grid, edited with a delayed save and one level of undo,
// downloaded as panel-output records and filled from uploads.
class CManagerPanelMulti : public CManager
{
public:
    explicit CManagerPanelMulti(int controllerId);
    ~CManagerPanelMulti() override;

    void loadTree() override;
    void addItem(CEvent event) override;
    void deleteItem(int panelNo) override;
    bool undo() override;
    bool acceptRecord(uchar panelNo) override;
    void upLoadDataUpdate(CEvent event) override;
    QAbstractItemModel *getModel(int panelNo, int controllerId) override;
    CDevice toDevice(QSqlRecord record) override;
    QSqlRecord toRecord(CDevice device) override;

    void receiveEvent(QVariant event) override;
    void DataSubmit() override;
    void receiveData(QVariant device) override;
    void beforeUpdate(int row, int column, int count) override;
    void receiveUpdate(QString text, int firstRow, int count, int column) override;

    int currentPanel() const { return m_nCurrentPanel; }
    int keysPerPanel() const { return m_nKeysPerPanel; }
    bool alreadyCaptured() const { return m_bAlreadyCaptured; }
    QStandardItemModel *gridModel() const { return m_pGrid; }
    QSqlTableModel *currentModel() const { return m_pModel; }
    QSqlTableModel *panelModel(int panelNo) const { return m_hashPanels.value(panelNo); }
    int saveTimerId() const { return m_saveTimer.timerId(); }
    QTimer *uploadTimer() const { return m_pUploadTimer; }

    // Outputs per panel of a controller model: none given means 16.
    static int outputsPerPanel(int mulDeviceInPanel);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int outputs() const;
    void makeOutputRows(int panelNo);
    void writeGridRow(int row, const QSqlRecord &record);
    void setCell(int row, int column, const QString &text);
    void restartSave();
    bool writeRows(const QString &text, int first, int rows, int column);
    static QStringList propertyTexts(const QSqlRecord &record);
    static QString capturedValue(const QSqlRecord &record, int column);

    int m_nControllerId = 0;
    int m_nKind = BranchMultiLine;
    int m_nCurrentPanel = 0;
    int m_nKeysPerPanel = 0;
    bool m_bAlreadyCaptured = false;
    QStringList m_listPropertyParts;
    QHash<int, QSqlTableModel *> m_hashPanels;
    QPointer<QStandardItemModel> m_pGrid;
    QPointer<QSortFilterProxyModel> m_pProxy;
    QBasicTimer m_saveTimer;
    int m_nTicks = 0;
    QTimer *m_pUploadTimer = nullptr;
};
