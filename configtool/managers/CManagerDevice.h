#pragma once

#include "CLoopRowsModel.h"
#include "CManager.h"
#include "CRowUndo.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>

class QAbstractItemModel;
class QProgressDialog;
class QSortFilterProxyModel;
class modeDevice;
class QStandardItem;
class QSqlQuery;

// The definition manager of the loop devices of one controller: the
// DeviceInfo rows of type 0, one table model per loop.  It shows the loops in
// the project tree, gives a new loop its default rows, turns rows into loop
// device records for a download and saves edits once they have gone quiet.
class CManagerDevice : public CManager
{
public:
    explicit CManagerDevice(int controllerId);
    ~CManagerDevice() override;

    void loadTree() override;
    void addItem(CEvent event) override;
    void deleteItem(int loopId) override;
    bool acceptRecord(uchar loopId) override;
    CDevice toDevice(QSqlRecord record) override;
    QSqlRecord toRecord(CDevice device) override;
    bool undo() override;
    void upLoadDataUpdate(CEvent event) override;
    // The device table of a loop: one row per device, 13 columns of texts.
    QAbstractItemModel *getModel(int loopId, int controllerId) override;
    void createLoopModel(int controllerId, int loopId);

    // The two option words of a row from its property cells; see
    // CDeviceOptionWords.  known, when given, tells whether every text is an option.
    QStringList encodeConfig(int row, const QString &deviceTypeText, bool *known = nullptr);
    QStringList encodeIoModes(const QString &inputMode, const QString &outputMode);
    // A type change: the new type's texts in the row and its words queued.
    void applyTypeDefaults(const QString &deviceTypeText, const QSqlRecord &record, int row);
    void showSwitches(const QSqlRecord &record, int row, int deviceType);
    void paintRegistration(const QString &registered, int row);

    // The default option words of the device type, into the record.
    void setTypeDefaultWords(QSqlRecord *record, int deviceType) const;
    // Queues the reset of the row's option words to its new type's defaults.
    void updateConfig(const QSqlRecord &record, int row, int deviceType);
    // Every writer of the device rows ends its change here: the save follows
    // once no change has come for three ticks of the save timer.
    void scheduleSave();
    // Makes the loop's model the one that saves and undo act on.
    void selectLoop(int loopId);

    static QString zoneCode(const QVariant &zoneNo, const QVariant &zoneLocalNo);

    int controllerId() const { return m_nControllerId; }
    int devicesPerLoop() const { return m_nDevicesPerLoop; }
    int controllerType() const { return m_nControllerType; }
    QString controllerName() const { return m_strControllerName; }
    QStringList pendingSql() const { return m_listPendingSql; }
    bool isSavePending() const { return isQuietSavePending(); }
    int saveTimerId() const { return quietSaveTimerId(); }
    // Every loop model of this manager is made by newLoopModel().
    CLoopRowsModel *currentModel() const { return static_cast<CLoopRowsModel *>(m_pModel); }
    const QHash<int, QSqlTableModel *> &loopModels() const { return m_hashLoopModels; }

    void receiveEvent(QVariant event) override;
    void DataSubmit() override;
    void receiveData(QVariant device) override;
    void beforeUpdate(int row, int column, int count) override;
    void receiveUpdate(QString text, int firstRow, int count, int column) override;

    modeDevice *viewModel() const { return m_pViewModel; }
    int loopId() const { return m_nLoopId; }
    int undoCount() const { return m_undo.count(); }

    static QString onText();
    static QString offText();

    // The description of the stored zone; empty when it has none.
    static QString zoneDescription(const QString &zoneNo, bool *found = nullptr, QSqlQuery *prepared = nullptr);

protected:
    void quietSave() override { saveNow(); }
    bool storeUpload() override;
    bool takesUpload(const CEvent &event) const override { return event.m_uchKind == BranchLoop; }

private:
    void addLoop(int controllerId, int loopId);
    bool writeDefaultRows(QSqlTableModel *model, int controllerId, int loopId);
    CLoopRowsModel *newLoopModel(const QString &filter, bool manualSubmit);
    void saveNow();
    void showLoopIdError();

    // Texts of the table (CManagerDeviceTable.cpp).
    // The stored values a table row is made from; empty beyond the stored rows.
    struct RowValues
    {
        QVariant loopId, oneCode, zoneNo, zoneLocalNo, deviceType, config3, config4, pas, panelNo, description,
            isOnline;
    };
    RowValues storedValues(int row, const QVector<int> &columns) const;
    // What the table's rows are built from: the stored columns, found once,
    // and each zone's name, read once.
    struct StoredRows
    {
        int count = 0;
        QVector<int> columns;
        QSqlQuery zoneQuery;
        QHash<QString, QString> zones;
    };
    StoredRows storedRows() const;
    // The row as stored; past the stored rows, an empty one.
    QList<QStandardItem *> storedRowItems(int row, StoredRows &rows);
    // zones caches the descriptions the build has read so far.
    QList<QStandardItem *> rowItems(const RowValues &values, int row, QSqlQuery *zoneQuery,
                                    QHash<QString, QString> *zones);
    QStringList propertyTexts(const QString &deviceType, const QString &config3, const QString &config4, int row);
    QString typeText(int deviceType) const;
    bool hasPasProperty(int deviceType) const;
    static bool hasDayNight(int deviceType);
    void setCell(int row, int column, const QString &text);
    QString cell(int row, int column) const;
    // Writes pending edits of the loop shown before another table replaces it.
    void flushPendingEdits();

    // Edits (CManagerDeviceEdits.cpp).
    void writeEdit(QSqlRecord *record, int row, int column, const QString &text, const QString &firstType);
    void writeOptionWords(QSqlRecord *record, int row, const QString &firstType);
    QString undoScope() const;
    void showStoredRow(int row);
    void dropQueuedReset(const QSqlRecord &record);
    void openEditProgress(int count);

    // Uploads (CManagerDeviceUpload.cpp).
    QSqlTableModel *uploadModel(int loopId);

    modeDevice *m_pViewModel = nullptr;
    QStringList m_listPendingSql;
    QHash<int, QSqlTableModel *> m_hashLoopModels;
    int m_nLoopId = 0;
    int m_nControllerType = 250;
    int m_nControllerId = 0;
    int m_nBranchType = BranchLoop;
    int m_nDevicesPerLoop = 0;
    QString m_strControllerName;
    QStringList m_listProperty1;
    QStringList m_listProperty2;
    QStringList m_listProperty3;
    QPointer<QProgressDialog> m_pEditProgressDialog;
    // Loop models an upload wrote besides the one shown; saved with it.
    QSet<QSqlTableModel *> m_setUploadModels;
    // Decoded property texts by type code and words: the lists behind them never change.
    QHash<QString, QString> m_hashPropertyTexts;
    CRowUndo m_undo;
};
