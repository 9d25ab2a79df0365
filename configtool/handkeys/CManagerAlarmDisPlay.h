#pragma once

#include "CManager.h"
#include "CRowUndo.h"

class modeDevice;

// The definition manager of the fire display panels of one KorSeries
// controller: the loop devices of type 10 on the controller's loops, each
// showing one range of zones (config3 start zone, config4 end zone).
class CManagerAlarmDisPlay : public CManager
{
public:
    enum { DisplayDeviceType = 10, RecordKind = 13 };
    enum Column { ColLoop, ColOneCode, ColLocal, ColType, ColStartZone, ColEndZone, ColDescription, ColumnCount };

    explicit CManagerAlarmDisPlay(int controllerNumber);
    ~CManagerAlarmDisPlay() override;

    // Makes every controller of family 250 get one of these managers.
    static void registerWithControllers();

    int controllerNumber() const { return m_nControllerId; }
    modeDevice *gridModel() const { return m_pGrid; }
    QSqlTableModel *tableModel() const { return m_pTable; }
    void setSaveTickMs(int ms) { setQuietSaveTickMs(ms); }

    void loadTree() override {}
    void addItem(CEvent) override {}
    void deleteItem(int) override {}
    bool undo() override;
    bool acceptRecord(uchar) override { return true; }
    void upLoadDataUpdate(CEvent event) override;
    QAbstractItemModel *getModel(int branchValue, int controllerNumber) override;
    CDevice toDevice(QSqlRecord record) override;
    QSqlRecord toRecord(CDevice) override { return QSqlRecord(); }

    void loadDisplayPanels(int controllerNumber);
    bool checkZoneRange(const QString &text, const QSqlRecord &record, int row, int column);

    void receiveEvent(QVariant event) override;
    void DataSubmit() override;
    void receiveData(QVariant device) override { CManager::receiveData(device); }
    void beforeUpdate(int firstRow, int column, int count) override;
    bool capture(int firstRow, int column, int count);
    void receiveUpdate(QString text, int firstRow, int count, int column) override;

    // A stored zone as the table shows it: six digits, "000000" for none.
    static QString zoneText(const QString &stored);

protected:
    void quietSave() override;
    bool takesUpload(const CEvent &event) const override { return event.m_uchKind == BranchAlarmDisplay; }

private:
    void applyEdit(const QString &text, int row, int column);
    // The cells of a row as its stored record gives them.
    QStringList rowTexts(const QSqlRecord &record) const;
    QString undoScope() const;
    // Submits the table; the unsaved flag clears only when the rows are stored.
    bool saveTable();
    static void warn(const QString &text);

    int m_nControllerId = 0;
    int m_nBranchValue = 0;
    int m_nRowCount = 0;
    QSqlTableModel *m_pTable = nullptr;
    modeDevice *m_pGrid = nullptr;
    QHash<int, QString> m_previous;
    bool m_bRefreshAfterSave = false;
    CRowUndo m_undo;
};
