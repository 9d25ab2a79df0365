#pragma once

#include "CManager.h"

#include <QBasicTimer>
#include <QHash>
#include <QStringList>

class QAbstractItemModel;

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
    bool isSavePending() const { return m_pSaveTimer->isActive(); }
    int saveTimerId() const { return m_pSaveTimer->timerId(); }
    QSqlTableModel *currentModel() const { return m_pModel; }
    const QHash<int, QSqlTableModel *> &loopModels() const { return m_hashLoopModels; }

    void receiveEvent(QVariant event) override;
    void DataSubmit() override;
    void receiveData(QVariant device) override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void addLoop(int controllerId, int loopId);
    bool writeDefaultRows(QSqlTableModel *model, int controllerId, int loopId);
    QSqlTableModel *newLoopModel(const QString &filter, bool manualSubmit);
    void saveNow();
    void showLoopIdError();

    QAbstractItemModel *m_pViewModel = nullptr;
    QStringList m_listPendingSql;
    QHash<int, QSqlTableModel *> m_hashLoopModels;
    int m_nLoopId = 0;
    int m_nControllerType = 250;
    QBasicTimer *m_pSaveTimer = nullptr;
    int m_nControllerId = 0;
    int m_nSaveTicks = 0;
    int m_nBranchType = BranchLoop;
    int m_nDevicesPerLoop = 0;
    QString m_strControllerName;
};
