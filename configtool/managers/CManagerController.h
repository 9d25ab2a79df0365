#pragma once

#include "CManager.h"
#include "CProjectController.h"

#include <QBasicTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class CFormulaSource;
class CManagerDevice;
class QProject;
class QSqlTableModel;
class QStandardItemModel;

// The definition manager of one controller of the open project, one per
// ControllerInfo row: it makes the controller's formula tables and child
// managers, announces the controller to the project tree, routes every
// event of the controller to the child that serves its branch, adds and
// deletes controller rows, applies an uploaded panel database and queues the
// steps of a controller download (board information, formulas, panels).
//
// The managers of panels, keys and formulas live in libraries built on this
// one, so they reach it through child factories; a role without a factory
// gets a plain CManager, whose base jobs download and upload the branch's
// DeviceInfo rows and texts.
class CManagerController : public CManager, public CProjectController
{
public:
    enum ChildRole {
        MultiLinePanelChild,
        AlarmDisplayChild,
        DisplayChild,
        NetNodeChild,
        KorSeriesHandKeyChild,
        HandKeyChild,
        FormulaChild
    };
    using ChildFactory = std::function<CManager *(int controllerId)>;
    // Lets the zone manager queue the zone records of one controller.
    using ZoneDownload = std::function<void(int controllerId)>;

    static void setChildFactory(ChildRole role, ChildFactory factory);
    static void resetChildFactories();
    // Makes the project build one controller manager per ControllerInfo row.
    static void registerWithProjects();

    explicit CManagerController(QObject *parent = nullptr);
    ~CManagerController() override;

    void setProject(QProject *project) { m_pProject = project; }
    QProject *project() const { return m_pProject; }
    void setControllerCode(const QString &code) { m_strControllerCode = code; }
    QString controllerCode() const { return m_strControllerCode; }
    // The caption of the controller's tree node and the key of its type record.
    void setControllerName(const QString &name) { m_strControllerName = name; }
    QString controllerName() const { return m_strControllerName; }
    void setDescription(const QString &description) { m_strDescription = description; }
    QString description() const override { return m_strDescription; }
    void setControllerId(int controllerId) override { m_nControllerId = controllerId; }
    int controllerId() const override { return m_nControllerId; }
    // The copy of the name that a rename replaces and the controller list shows.
    void setDisplayName(const QString &name) override { m_strDisplayName = name; }
    QString displayName() const override { return m_strDisplayName; }
    CManagerController *asManager() override { return this; }
    void setFormulaCount(int count) { m_nFormulaCount = count; }
    int formulaCount() const { return m_nFormulaCount; }

    int findEntry(uchar, uchar) const { return 0; }
    bool init(int insertMark);
    // Children to every transport of the table (3 serial link, 4 UDP link).
    void connectManagers(const QHash<int, QObject *> &transports);
    CManager *managerForBranch(int branchType, int controllerId);
    CManagerDevice *deviceManager() const { return m_pDeviceManager; }
    QList<CManager *> childManagers() const;

    void addItem(CEvent event) override;
    void deleteItem(int number) override;
    bool undo() override;
    bool acceptRecord(uchar loopId) override;
    void upLoadDataUpdate(CEvent event) override;
    QAbstractItemModel *getModel(int kind, int number) override;

    void addSlotRows(int number);
    void uploadHandKeyPanel(int controllerId, int panelNo);
    void uploadWithProgress(int controllerId);
    void panelCounts(int formulaSteps, int controllerId, int scope);
    int downloadIndex() const { return m_nDownloadIndex; }
    int downloadTotal() const { return m_nDownloadTotal; }

    // Download steps; each false ends the download with a message.
    bool downloadFormulas(CFormulaSource *store, int scope);
    void forEachController(const ZoneDownload &zones);
    // Every controller's board information, each sent as its own download
    // sends it; false when the download had to stop.
    bool downloadEveryBoardInfo();
    void keyLedTexts(int controllerId, int panelNo, int mode);
    bool downloadPanels(int controllerId, int mode);
    // The fire display panels of a KorSeries loop, each as its node's download sends it.
    bool downloadFireDisplays(int controllerId, int loop);
    bool boardInfoDownload(int controllerId);
    // The download of this controller (board information, formulas, panels)
    // and of the whole project (panels of every controller, zones, formulas).
    bool downloadController(CFormulaSource *store);
    bool downloadProject(CFormulaSource *store, const ZoneDownload &zones);

    QStandardItemModel *currentBoardModel() const { return m_pCurrentBoardModel; }
    QStandardItemModel *boardModel(int controllerId) const { return m_hashBoardModels.value(controllerId); }
    bool panelImportOk() const { return m_bPanelImportOk; }
    QStringList knownControllerIds() const { return m_listKnownControllerIds; }
    QProgressDialog *uploadProgressDialog() const { return m_pUploadProgressDialog; }
    int uploadTimerId() const { return m_timerUploadProgress.timerId(); }
    bool isUploadTimerActive() const { return m_timerUploadProgress.isActive(); }
    float uploadProgressPercent() const { return m_fUploadProgressPercent; }

public:
    void receiveEvent(QVariant event) override;
    void DataSubmit() override;
    void receiveUpdate(QString text, int firstRow, int count, int column) override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Child
    {
        CManager *manager;
        void (CManager::*route)(QVariant);
    };

    CManager *createChild(ChildRole role);
    void addChild(CManager *child, void (CManager::*route)(QVariant));
    bool isChild(const QObject *object) const;
    int treePosition() const;
    void handToSelf(const CEvent &event);
    bool isKnownController(int controllerId) const;
    QString nameOfController(int controllerId) const;
    void reloadChildren();
    void removeOldTreeNodes(int controllerId, const QMap<int, int> &oldSlotKinds, int handKeys,
                            int displays, int directPanels);
    bool refuse(const QString &text);
    bool abortDownload(const QString &text);
    void fillOverview(QStandardItemModel *model, const QString &name, int controllerId);
    void fillSlots(QStandardItemModel *model, int controllerId, int kindCode, int networkCard);
    QStringList slotNames() const;
    QString boardCodes(int controllerId) const;
    bool sendFormulasOf(CManagerController *target, CFormulaSource *store, bool clear, int batch);
    bool busPanelText(int controllerId, int panelNo, QString *text);
    static QString busKeyText(const QSqlRecord &key);
    static QString storedPanelCondition(int family);

    QHash<int, CManagerDevice *> m_hashDeviceManagers;
    QHash<int, CManager *> m_hashMultiLinePanelManagers;
    QHash<int, CManager *> m_hashFormulaManagers;
    QHash<int, CManager *> m_hashHandKeyManagers;
    QHash<int, CManager *> m_hashKorSeriesHandKeyManagers;
    QHash<int, CManager *> m_hashDisplayManagers;
    QHash<int, CManager *> m_hashNetNodeManagers;
    QHash<int, CManager *> m_hashAlarmDisplayManagers;
    QString m_strControllerCode;
    QString m_strDescription;
    int m_nControllerId = 0;
    QString m_strControllerName;
    QProject *m_pProject = nullptr;
    QStringList m_listKnownControllerIds;
    bool m_bPanelImportOk = false;
    int m_nControllerFamily = 250;
    int m_nSeriesSubType = 0;
    int m_nFormulaCount = 0;
    QHash<int, QSqlTableModel *> m_hashPendingModels;
    QHash<int, QStandardItemModel *> m_hashBoardModels;
    CManagerDevice *m_pDeviceManager = nullptr;
    CManager *m_pMultiLinePanelManager = nullptr;
    CManager *m_pDisplayManager = nullptr;
    CManager *m_pNetNodeManager = nullptr;
    CManager *m_pKorSeriesHandKeyManager = nullptr;
    CManager *m_pAlarmDisplayManager = nullptr;
    CManager *m_pHandKeyManager = nullptr;
    CManager *m_pFormulaManager = nullptr;
    QPointer<QProgressDialog> m_pUploadProgressDialog;
    int m_nDownloadIndex = 0;
    int m_nDownloadTotal = 0;
    QStandardItemModel *m_pCurrentBoardModel = nullptr;
    QBasicTimer m_timerUploadProgress;
    float m_fUploadProgressPercent = 0;
    float m_fUploadProgressTicks = 0;
    QString m_strDisplayName;
    QList<Child> m_listChildren;
};
