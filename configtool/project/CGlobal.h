#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QByteArray;
class QDomNode;
class QProject;
class QSqlTableModel;
class QTextCodec;

// The configuration tool's application state: the open project, the selected
// controller, the unsaved-changes flag, the flags the transfer code shares,
// the transactional submit of table models and the option texts of the
// device property columns.  One per process, never destroyed.
class CGlobal : public QObject
{
    Q_OBJECT

public:
    // Slot number to board kind of one controller; false when the controller
    // has no slot table.  The open project installs it.
    using SlotKindsLookup = std::function<bool(int controllerId, QMap<int, int> *slotKinds)>;

    static CGlobal *instance();
    ~CGlobal() override;

    void setProject(QProject *project) { m_pProject = project; }
    QProject *project() const { return m_pProject; }
    void setSelectedControllerId(quint8 controllerId) { m_uchSelectedControllerId = controllerId; }
    quint8 selectedControllerId() const { return m_uchSelectedControllerId; }
    void setModified(bool modified) { m_bModified = modified; }
    bool isModified() const { return m_bModified; }
    void setHandKeyStyle(const QString &style) { m_strHandKeyStyle = style; }
    QString handKeyStyle() const { return m_strHandKeyStyle; }

    // submitAll (or the given submit, for a model that keeps its edits its
    // own way) inside one transaction of the model's database; false (logged,
    // rolled back, database unchanged) when the submit or the commit fails.
    bool submitModel(QSqlTableModel *model, bool (*submit)(QSqlTableModel *) = nullptr);
    // Drops the model's pending changes; leaves no transaction open.
    bool revertModel(QSqlTableModel *model);
    // Returns after the time has passed, running the event loop meanwhile.
    static void waitMs(unsigned int milliseconds);
    QSqlDatabase openPanelDatabase();

    QTextCodec *localCodec() const;
    QByteArray toLocalBytes(const QString &text) const;
    QString truncateToBytes(const QString &text, int limit) const;
    static bool isDigits(const QString &text);

    int loopCountOfBoard(int boardType, const QString &modelName);
    // The network-card number a slot takes in a controller of the model;
    // 0 for a slot that takes none.
    int networkCardOfSlot(int slot, const QString &modelName);
    void panelCounts(int controllerId);
    // The counts of the last panelCounts by tree kind: 2 multi-line panels,
    // 3 hand-key panels, 7 display panels, 8 network nodes; 0 for any other.
    int panelCount(int kind) const;
    const QHash<QString, int> &panelCountTable() const { return m_hashPanelCounts; }
    QMap<QString, QString> tableCaptions() const { return m_mapTableCaptions; }
    static QMap<QString, QString> attributeMap(const QDomNode &node);
    int resetControllerMap(int controllerId) const;
    void setSlotKindsLookup(SlotKindsLookup lookup) { m_slotKindsLookup = std::move(lookup); }
    static int countLoopSlots(const QMap<int, int> &slotKinds);

    void loadPropertyOptions(int mode, const QString &deviceType);
    QString devicePropertyText(int mode, const QString &deviceType, const QString &config3,
                               const QString &config4);
    int propertyOptionIndex(int mode, int editor, const QString &deviceType, const QString &text);
    QStringList propertyOptionList();
    void mulDevPropertyCode(int mode, const QString &deviceType, int first, int second, int third);
    void preparePropertyOptions(const QStringList &list, int argument);

    // Controller number and copied item number joined by ",".
    QString copiedItem;
    QString configPassword;
    QString saveAsPassword;
    bool passwordMatches = false;

    // Marks the last upload record a controller manager passed on, so that
    // only one manager forwards it; 0 when an upload starts.
    int m_nLastZoneRecord = 0;
    bool m_bLoopIdError = false;
    bool m_bTransferStopped = false;
    bool m_bZoneWarningShown = false;
    bool m_bHandKeyPanelRefresh = false;
    int elementWidth = 96;
    int elementHeight = 96;
    QHash<int, int> m_hashDeviceNumbers;
    QHash<int, QSqlTableModel *> m_hashLoopModels;
    // Orvx-series device types that have the PAS property.
    QStringList pasDeviceTypes;
    int m_nProjectType = 250;
    int m_nPanelCode1 = 0;
    int m_nPanelCode2 = 0;
    QString m_strPropertyTitle1;
    QString m_strPropertyTitle2;
    QString m_strPropertyTitle3;
    QStringList m_listOptionA;
    QStringList m_listOptionB;
    QStringList m_listOptionC;
    QStringList m_listPanelOption1;
    QStringList m_listPanelOption2;
    // Characters of a device type code in a device-type text.
    int deviceTypeWidth = 3;

private:
    CGlobal();

    void refreshProjectType();
    void clearOptionLists(int mode);

    QSqlDatabase m_dbPanel;
    bool m_bModified = false;
    QMap<QString, QString> m_mapTableCaptions;
    QString m_strHandKeyStyle = QStringLiteral("1");
    quint8 m_uchSelectedControllerId = 0;
    QHash<QString, int> m_hashPanelCounts;
    QProject *m_pProject = nullptr;
    SlotKindsLookup m_slotKindsLookup;
};
