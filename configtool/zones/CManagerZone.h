#pragma once

#include "CManager.h"
#include "CRowUndo.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QProgressDialog>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QProject;
class QSortFilterProxyModel;
class QSqlTableModel;
class QStandardItemModel;
class CZoneTable;
class ZoneItem;

// The definition manager of the zones of the open project (table ZoneInfo):
// one per project, owned by the main window.  It fills an empty table with
// the default zones, builds the six-column model of the zone view, writes
// the operator's edits back and saves them shortly after the last one, keeps
// one level of undo, adds and deletes runs of zones, and downloads zones to
// and uploads them from a controller through the base dispatch.
//
// Like every manager it has no meta-object of its own: it overrides the
// base's virtual hooks and slots and emits the base's signals.
class CManagerZone : public CManager
{
public:
    explicit CManagerZone(QObject *parent = nullptr);
    ~CManagerZone() override;

    void loadTree() override;
    void addItem(CEvent event) override;
    void deleteItem(int number) override;
    void deleteItems(int first, int count) override;
    bool undo() override;
    bool acceptRecord(uchar loopId) override;
    void upLoadDataUpdate(CEvent event) override;
    QAbstractItemModel *getModel(int kind, int number) override;
    CDevice toDevice(QSqlRecord record) override;
    QSqlRecord toRecord(CDevice device) override;

    void DataSubmit() override;
    void receiveData(QVariant device) override;
    void beforeUpdate(int row, int column, int count) override;
    void receiveUpdate(QString text, int first, int count, int column) override;

    // The result addItem has no way to return: the saved run's save result,
    // the number of rows that already hold a number of the run, or 0.
    int addZones(const CEvent &event);
    void uploadZones(int firstRow, int count);
    // The zones of the view rows, each asked for by its position; none, all.
    void uploadZoneRows(const QList<int> &rows);
    void downloadZones(int firstRow, int count, int controllerId);
    void downloadControllerZones(int controllerId);
    // Validates an edited zone number of a view row; may pad or fill the text.
    bool checkZoneNumber(QString &text, int row);

    // The largest zone count the controller family has.
    static int zoneLimit();
    // Every wait for the controller's next zone is multiplied by scale, as
    // the link's waits are (tests run in milliseconds).
    void setAnswerWaitScale(double scale) { m_answerWaitScale = scale; }

    QStandardItemModel *viewModel() const { return m_pViewModel; }
    int maxZone() const { return m_nMaxZone; }
    bool isMaxZonePending() const { return m_bMaxZonePending; }
    bool isSavePending() const { return isQuietSavePending(); }
    const CRowUndo &rowUndo() const { return m_undo; }
    static QString undoScope();
    const QMap<int, ZoneItem *> &zoneMap() const { return m_mapZones; }

protected:
    void quietSave() override;
    bool takesUpload(const CEvent &event) const override;

private:
    static QSqlTableModel *openZoneTable();
    static void fetchAll(QSqlTableModel *model);
    void refreshZoneMap();
    ZoneItem *zoneOfRow(int row) const;
    void ensureZoneModel();
    void fillViewModel();
    // Reads the zone table again after rows were added or deleted.
    void reloadZoneModel();
    // Marks the project unsaved and restarts the quiet period.
    void queueQuietSave();
    void openSavingDialog(int rows);
    void closeSavingDialog();
    bool saveZoneModel();
    void restoreViewCell(int row, int column, const QString &text);
    void showRow(int row);
    void dropNameOfClearedZone(int row);
    void warnOnce(const QString &text);
    bool writeCell(int row, int column, const QString &text);
    QString viewText(int row, int column) const;
    bool checkDescriptions(int firstRow, int lastRow);
    void sendBlocks(CEvent event, const QList<QStringList> &passes);
    // Between the zones of one answer the link no longer waits: the bound of
    // the wait for the next zone is kept here, restarted by every zone.
    void awaitNextZone(const CEvent &event);
    void endSilentUpload();

    // The data kind of every zone record.
    int m_nKind = BranchZone;
    QStandardItemModel *m_pViewModel = nullptr;
    QSortFilterProxyModel *m_pProxy = nullptr;
    QTimer m_saveTimer;
    QTimer m_nextZoneWait;
    // The dialog of a save of many rows, among the base's progress dialogs.
    QPointer<QProgressDialog> m_pSavingDialog;
    double m_answerWaitScale = 1.0;
    QProject *m_pProject = nullptr;
    QMap<int, ZoneItem *> m_mapZones;
    int m_nMaxZone = 0;
    bool m_bMaxZonePending = false;
    // The zone rows being edited; created on first use.
    std::unique_ptr<CZoneTable> m_pZoneTable;
    // Records of zones this manager added; the project's map holds the
    // records it loaded itself.
    std::vector<std::unique_ptr<ZoneItem>> m_addedZones;
    QMap<int, ZoneItem *> m_mapAdded;
    CRowUndo m_undo;
};
