#pragma once

#include "CDevice.h"
#include "CEvent.h"

#include <QBasicTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractItemModel;
class QSqlTableModel;
class QTimer;

// Branch kinds of the project tree, also the data kinds of CEvent::m_uchKind.
enum eumBranchType {
    BranchController = 1,
    BranchDirectPanel = 2,
    BranchHandKey = 3,
    BranchLoop = 4,
    BranchFormula = 5,
    BranchMultiLine = 6,
    BranchDisplay = 7,
    BranchNetNode = 8,
    BranchZone = 10,
    BranchText = 14,
    BranchBoardInfo = 15,
    BranchBare = 16,
    BranchClearFormula = 17,
    BranchPreparedText = 19,
    BranchRecordLog = 20,
    BranchDirtiness = 21,
    BranchProjectInfo = 22,
    BranchAlarmDisplay = 23,
    BranchPicture = 25
};

// The base of every definition manager: the table models of one kind of
// definition rows of one controller, the download, query and upload plumbing
// shared by all of them, and the progress dialog of a transfer.  It carries
// the only meta-object of the family: subclasses override the virtual hooks
// and slots and declare no signals or slots of their own.
class CManager : public QObject
{
    Q_OBJECT

public:
    // Runs the event loop for the given time; the tests replace it so that a
    // job's pauses are recorded instead of waited out.
    using Waiter = std::function<void(int milliseconds)>;

    explicit CManager(QObject *parent = nullptr);
    ~CManager() override;

    virtual void loadTree();
    virtual void addItem(CEvent event);
    virtual void deleteItem(int number);
    virtual void deleteItems(int first, int count);
    virtual bool submitModel();
    virtual bool undo();
    virtual bool acceptRecord(uchar loopId);
    virtual void checkRange(QString text, int row, int column);
    virtual void upLoadDataUpdate(CEvent event);
    virtual QAbstractItemModel *getModel(int kind, int number);
    virtual CDevice toDevice(QSqlRecord record);
    virtual QSqlRecord toRecord(CDevice device);

    // The DeviceInfo rows of one branch; the caller owns the model.
    QSqlTableModel *deviceModel(int controllerId, int loopId, const QString &typeCode, int kind);

    static void setWaiter(Waiter waiter);
    static void resetWaiter();

    QProgressDialog *progressDialog() const { return m_pProgressDialog; }
    int progressValue() const { return m_nProgressValue; }
    bool isCanceled() const { return m_bCanceled; }
    bool isProgressTimerActive() const;
    QSqlTableModel *branchModel(int branchNo) const { return m_hashModels.value(branchNo); }

    // The delayed save of cell edits: each edit restarts the count, and the
    // third tick of the interval after the last edit runs quietSave().
    void setQuietSaveTickMs(int milliseconds) { m_nQuietTickMs = milliseconds; }
    int quietSaveTimerId() const { return m_quietSaveTimer.timerId(); }
    bool isQuietSavePending() const { return m_quietSaveTimer.isActive(); }
    // Runs a save the quiet period still holds back, now; false when that
    // save failed.  Nothing held back is nothing to save.
    bool saveEdits();

    // The queries of one upload after the one about to be asked: each is
    // asked once the answer to the one before has ended, and the upload ends
    // once, after the last.  Replaces whatever an earlier upload left.
    void queueQueries(const QList<CEvent> &queries) { m_queuedQueries = queries; }

signals:
    void sendFormulaEvent(QVariant event);
    void sendManagerFormulaEvent(QVariant event);
    void sendEvent(QVariant event);
    void sendDevEvent(QVariant event);
    void sendZoneEvent(QVariant event);
    void sendNetNodeEvent(QVariant event);
    void sendPanEvent(QVariant event);
    void sendDisPlayEvent(QVariant event);
    void sendHandKeyEvent(QVariant event);
    void sendEventToIoDevice(QVariant event);
    void sendData(QVariant device);
    void sendUpdate();
    void sendrefreshZone();
    void refreshView();
    void sendrefresh(int first, int second, int third);
    void senDelController(QVariant event);
    void sendUnDoEvent(bool enabled);
    void sendWarning(QString text);
    void delTreeNode(int number, eumBranchType kind, int first, int second, int third);

public slots:
    virtual void receiveEvent(QVariant event);
    virtual void DataSubmit();
    virtual void updateProgressValue();
    virtual void receiveData(QVariant device);
    virtual void beforeUpdate(int row, int column, int count);
    virtual void ProgressDialogCancel();
    virtual void updateProgressDialog();
    virtual void receiveUpdate(QString text, int firstRow, int count, int column);

protected:
    void startQuietSave();
    void stopQuietSave() { m_quietSaveTimer.stop(); }
    // What the quiet period ends in; saves like the upload delay does.
    virtual void quietSave() { DataSubmit(); }
    // Whether an uploaded record is this manager's to write into its tables.
    virtual bool takesUpload(const CEvent &) const { return false; }
    // Stores what the upload brought before its end is reported; false when
    // the store failed, which the manager has said.
    virtual bool storeUpload() { return saveEdits(); }
    // storeUpload of a manager that holds an upload's save back on a delay of
    // its own: the delay is cut short by the save given.
    bool storeDelayedUpload(const QTimer *delay, const std::function<bool()> &save);
    void timerEvent(QTimerEvent *event) override;

    static void wait(int milliseconds);
    // The warning every failed save gives; the unsaved flag stays set.
    static void warnSaveFailed();
    static bool takeEvent(const QVariant &value, CEvent *event);

    QHash<int, QSqlTableModel *> m_hashModels;
    QPointer<QProgressDialog> m_pProgressDialog;
    int m_nProgressValue = 0;
    bool m_bCanceled = false;
    QSqlTableModel *m_pModel = nullptr;
    int m_nReserved1 = 0;
    int m_nReserved2 = 0;
    int m_nReserved3 = 0;
    QTimer *m_pProgressTimer = nullptr;

private:
    // How long the last frame of an answer stays alone before the upload is over.
    static constexpr int kAnswerQuietMs = 1000;

    QBasicTimer m_quietSaveTimer;
    int m_nQuietTicks = 0;
    int m_nQuietTickMs = 300;
    // Counts the frames of an answer that ended: a later one takes over the report.
    quint64 m_nUploadFrameEnds = 0;
    // Whether an Orvx key panel's upload has brought the keys yet.
    bool m_bPanelKeysIn = false;
    QList<CEvent> m_queuedQueries;

    void download(const CEvent &event, QSqlTableModel *model);
    void downloadRows(const CEvent &event, QSqlTableModel *model, int count);
    void downloadRowJob(const CEvent &event, QSqlTableModel *model, int count);
    void downloadFormula(const CEvent &event);
    void downloadZone(const CEvent &event);
    void downloadHandKeyText(const CEvent &event);
    void query(const CEvent &event);
    void uploadProgress(const CEvent &event);
    bool uploadProgressOfKind(const CEvent &event);
    // The end of the upload told with `end`, or the generic notice.
    void uploadGenericProgress(const CEvent &event, const QString &end = QString());
    QSqlTableModel *jobModel(const CEvent &event, bool *ownsModel);
    CDevice textRecord(const CEvent &event, int recordKind) const;
    void emitStart(CEvent event);
    void forward(const CEvent &event);
    void emitRecord(const CDevice &device);
    void openBusyDialog(const QString &label, bool show);
    void openCancelableDialog();
    void closeProgressDialog();
    void finishUpload(const QString &message);
    void reportStored(const QString &message);
    static void warn(const QString &text);
    static QString typeCodeOfKind(int kind);
};
