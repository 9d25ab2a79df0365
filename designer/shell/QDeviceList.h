#pragma once

#include "ControllerEntry.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QStringList>

class CDevice;
class CProject;
class QComboBox;
class QDeviceListModel;
class QDeviceTable;
class QLineEdit;
class QModelIndex;
class QPushButton;

// The device search over the devices placed in one project: filters by
// controller, loop, zone and device type, a search by device code ("*" for
// any one character) and the pick of one device by double-click.  It works
// on copies of the project's tables and never changes the project.
class QDeviceList : public QDialog
{
    Q_OBJECT
public:
    enum { LoopEntries = 0, ControllerEntries = 1, ZoneEntries = 2, TypeEntries = 3 };
    static const int kMultiLine = 101;
    static const int kDisplayPanels = 102;

    QDeviceList(CProject *project, QWidget *parent = nullptr);

    // The key a placed device is found by: its code for project kinds 3 and
    // 4, else its code followed by its three-digit type number.
    static QString findKey(const CDevice *device, int projectKind);
    static QString PadNumber(int value, int width);

    QString pickedKey() const { return m_strPickedKey; }
    QDeviceListModel *resultModel() const { return m_pModel; }
    QDeviceTable *resultView() const { return m_pView; }

    void InitCombo(QComboBox *combo, int list);
    void FilterRecord();

    QComboBox *comboCtr = nullptr;
    QComboBox *comboLoop = nullptr;
    QComboBox *comboZone = nullptr;
    QComboBox *comboDevType = nullptr;
    QLineEdit *lineEditCode = nullptr;
    QPushButton *pushButtonSearch = nullptr;
    QPushButton *pushButtonClose = nullptr;

public slots:
    void SearchRecord();
    void viewdevice(const QModelIndex &index);
    void InitDeviceInfo();
    void comboCtr_currentIndexChanged(int index);
    void comboLoop_currentIndexChanged(int index);
    void comboZone_currentIndexChanged(int index);
    void comboDevType_currentIndexChanged(int index);

private:
    void buildForm();
    void fillRow(const CDevice *device);
    void clearRows();
    QStringList controllerValues() const;
    QString zoneOf(const CDevice *device) const;
    void refuse(const QString &text);
    // A typed code, "*" standing for any one character, as the keys it finds.
    QStringList candidates(const QString &code) const;

    QMap<QString, ControllerEntry> m_mapControllers;
    QHash<QString, CDevice *> m_hashDevices;
    QString m_strPickedKey;
    int m_nProjectKind = 0;
    QStringList m_listLoops;
    QStringList m_listZones;
    QStringList m_listTypes;
    int m_nCodeLength = 0;
    QDeviceTable *m_pView = nullptr;
    QDeviceListModel *m_pModel = nullptr;
};
