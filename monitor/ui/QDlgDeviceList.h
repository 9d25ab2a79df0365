#pragma once

#include <QDialog>
#include <QHash>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>

class CDevice;
class CProject;
class MainWindow;
class QComboBox;
class QDeviceListModel;
class QDeviceTable;
class QLineEdit;
class QPushButton;
class XMLProject;

// The device list "设备信息列表": the layout's devices filtered by system,
// controller, loop, zone and device type, or looked up by their ten-character
// code, where "*" stands for any one character.  A double click on a row
// accepts the dialog with that row's code in deviceCode.  Devices are held by
// guarded pointer and looked up again in the project before one is chosen,
// so a device gone while the dialog was open is refused, not used.
class QDlgDeviceList : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxCodeLength = 12;
    static constexpr int SearchCodeLength = 10;

    // The parent must be the main window: its layout reader knows the systems.
    QDlgDeviceList(CProject *project, QWidget *parent);
    QDlgDeviceList(CProject *project, const XMLProject *reader, QWidget *parent = nullptr);

    // Runs the dialog modally; the chosen code, or empty.
    static QString choose(CProject *project, QWidget *parent);
    static QString choose(CProject *project, const XMLProject *reader, QWidget *parent);

    static QString zeroPad(int value, int width);

    QString deviceCode;

    QComboBox *systemBox() const { return m_pComboSystem; }
    QComboBox *controllerBox() const { return m_pComboCtr; }
    QComboBox *loopBox() const { return m_pComboLoop; }
    QComboBox *zoneBox() const { return m_pComboZone; }
    QComboBox *deviceTypeBox() const { return m_pComboDevType; }
    QLineEdit *codeEdit() const { return m_pCodeEdit; }
    QDeviceTable *table() const { return m_pTable; }
    QDeviceListModel *model() const { return m_pModel; }
    const QStringList &controllerFilter() const { return m_listControllerFilter; }

public slots:
    void SearchRecord();
    void viewdevice(QModelIndex index);
    void comboSystem_currentIndexChanged(int index);
    void comboCtr_currentIndexChanged(int index);
    void comboLoop_currentIndexChanged(int index);
    void comboZone_currentIndexChanged(int index);
    void comboDevType_currentIndexChanged(int index);

private:
    void build();
    void buildLayout(QPushButton *view, QPushButton *close);
    void fillCombo(QComboBox *box, int kind);
    void loadControllers(const QString &systemName);
    void loadDeviceTypes(const QString &systemName);
    void updateControllerFilter(const QString &systemName);
    void refreshList();
    void clearRows();
    QStringList loopChoice() const;
    bool loopAdmits(const CDevice *device, const QStringList &loops) const;
    void listDevice(const CDevice *device);
    QStringList controllersOfSystem(const QString &systemName) const;
    QList<int> sortedControllers() const;
    void refuse(const QString &text);
    QString all() const;
    QString multiLine() const;

    QPointer<CProject> m_pProject;
    MainWindow *m_pMainWindow = nullptr;
    const XMLProject *m_pLayoutReader = nullptr;
    QHash<QString, QPointer<CDevice>> m_hashDevices;
    QStringList m_listCodes;
    QStringList m_listLoops;
    QStringList m_listZones;
    QStringList m_listDevTypes;
    QStringList m_listControllerFilter;

    QComboBox *m_pComboSystem = nullptr;
    QComboBox *m_pComboCtr = nullptr;
    QComboBox *m_pComboLoop = nullptr;
    QComboBox *m_pComboZone = nullptr;
    QComboBox *m_pComboDevType = nullptr;
    QLineEdit *m_pCodeEdit = nullptr;
    QDeviceTable *m_pTable = nullptr;
    QDeviceListModel *m_pModel = nullptr;
};
