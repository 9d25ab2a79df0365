#pragma once

#include "CManager.h"
#include "CRowUndo.h"

#include <QSet>

class modeDevice;
class QSortFilterProxyModel;
class QStandardItem;

// The definition manager of the bus control panels of one KorSeries
// controller: 16 KeyInfo rows per panel, each key a device type over a zone
// and device-number range.  It keeps one table model per panel, builds the
// seven-column key grid, checks the range of every edited cell, keeps undo
// snapshots and applies the key texts a controller uploads.
class CManagerKorSeriesHandKey : public CManager
{
public:
    enum { ManagerKind = BranchHandKey, KeysPerPanel = 16, KeyDefined = 5 };
    enum Column { ColPanel, ColKey, ColType, ColStartZone, ColStartDevice, ColEndZone, ColEndDevice, ColumnCount };

    explicit CManagerKorSeriesHandKey(int controllerNumber);
    ~CManagerKorSeriesHandKey() override;

    // Makes every controller of family 250 get one of these managers.
    static void registerWithControllers();

    int controllerNumber() const { return m_nControllerId; }
    int currentPanel() const { return m_nCurrentPanel; }
    modeDevice *gridModel() const { return m_pGrid; }
    QSqlTableModel *currentModel() const { return m_pModel; }
    // The delays of the edit save and the upload save; tests shorten them.
    void setSaveDelays(int editTickMs, int uploadMs);

    void loadTree() override;
    void addItem(CEvent event) override;
    // The number of panels an add event handled; 0 when it is not for us.
    int addPanels(const CEvent &event);
    void deleteItem(int number) override;
    bool undo() override;
    bool acceptRecord(uchar) override { return true; }
    void checkRange(QString text, int row, int column) override;
    bool isRangeAccepted(const QString &text, int row, int column);
    void upLoadDataUpdate(CEvent event) override;
    QAbstractItemModel *getModel(int panelNo, int controllerNumber) override;
    CDevice toDevice(QSqlRecord) override { return CDevice(); }
    QSqlRecord toRecord(CDevice) override { return QSqlRecord(); }

    void DataSubmit() override;
    void receiveData(QVariant device) override { CManager::receiveData(device); }
    void beforeUpdate(int row, int column, int count) override;
    bool takeSnapshot(int row, int column, int count);
    void receiveUpdate(QString text, int firstRow, int count, int column) override;

    // One key of a key text ("3 000005 * 12") as the record values it stands for.
    struct KeyFields
    {
        int keyNo = 0;
        int keyType = 0;
        int deviceType = 0;
        QString zone, device, endZone, endDevice;
    };
    static KeyFields parseKey(const QString &key);

protected:
    void quietSave() override;
    bool takesUpload(const CEvent &) const override { return true; }
    bool storeUpload() override { return storeDelayedUpload(m_pUploadTimer, [this] { return saveKeys(); }); }

private:
    bool saveKeys();

private:
    QSqlTableModel *panelModel(int controller, int panelNo, const QString &order = QString()) const;
    void fillGridRow(int row, const QSqlRecord &record);
    QString undoScope() const;
    void applyEdit(const QString &text, int row, int column);
    void setRangeCellsEnabled(int row, bool enabled);
    void setCell(int row, int column, const QString &text);
    QString cell(int row, int column) const;
    QStandardItem *item(int row, int column) const;
    void warn(const QString &text) const;
    static QString typeText(int code);
    static QString padded(const QString &text, int width);

    int m_nControllerId = 0;
    int m_nCurrentPanel = 0;
    modeDevice *m_pGrid = nullptr;
    QString m_strRangeMarker;
    QTimer *m_pUploadTimer = nullptr;
    int m_nUploadMs = 2000;
    // Panel models written by uploads for panels other than the one shown.
    QSet<QSqlTableModel *> m_uploadModels;
    QList<QSqlTableModel *> m_ownModels;
    CRowUndo m_undo;
};
