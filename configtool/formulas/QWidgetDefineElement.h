#pragma once

#include "CDraggablePanel.h"
#include "DeviceTypeInfo.h"

#include <QHash>
#include <QMap>
#include <QString>

class CElement;
class QCheckBox;
class QComboBox;
class QComboBoxEx;
class QFrame;
class QLabel;
class QLineEdit;
class QProject;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The widgets of the device element editor.
struct QWidgetDefineElementForm
{
    QFrame *frame_set = nullptr;
    QLabel *labSetTitle = nullptr;
    QWidget *verticalLayoutWidget_2 = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *widget_zone0 = nullptr;
    QLabel *label_from = nullptr;
    QLabel *label_zone0 = nullptr;
    QComboBoxEx *comboBox_zone0 = nullptr;
    QLabel *label_dev0 = nullptr;
    QComboBoxEx *comboBox_dev0 = nullptr;
    QToolButton *pButton_addRange = nullptr;
    QWidget *widget_zone1 = nullptr;
    QLabel *label_to = nullptr;
    QLabel *label_zone1 = nullptr;
    QComboBoxEx *comboBox_zone1 = nullptr;
    QLabel *label_dev1 = nullptr;
    QComboBoxEx *comboBox_dev1 = nullptr;
    QToolButton *pButton_delRange = nullptr;
    QWidget *widget_alarmState = nullptr;
    QCheckBox *checkBox_alarmStatus = nullptr;
    QWidget *widget_step = nullptr;
    QLabel *label_step = nullptr;
    QComboBox *comboBox_step = nullptr;
    QWidget *widget_neighbor = nullptr;
    QCheckBox *checkBox_neighbor = nullptr;
    QWidget *widget_state = nullptr;
    QLabel *label_state = nullptr;
    QComboBox *comboBox_state = nullptr;
    QLabel *label_delay = nullptr;
    QLineEdit *lineEdit_delay = nullptr;
    QWidget *widget_button = nullptr;
    QLabel *label_err = nullptr;
    QPushButton *pButton_ok = nullptr;
    QPushButton *pButton_cancel = nullptr;
};

// What the editor's address, step and neighbour widgets hold when OK is
// pressed, for the rules of linkage formulas.
struct DeviceElementChoices
{
    bool range = false;
    QString zone0;
    QString dev0;
    QString zone1;
    QString dev1;
    QString step;
    bool neighbor = false;
    bool output = false;
    // An input of a mixed formula whose chosen state is the input start.
    bool inputStart = false;
    // Step of the formula's first stepped input element; 0 when none.
    int contextStep = 0;
};

// The rule that refused the choices of the device element editor.
enum class DeviceElementRule {
    Accepted,
    PartZoneRange,    // a range must consist of whole zones
    StepInZone,       // no step inside one zone
    OutputStepAlone,  // an output step needs a stepped input
    StartInputStep,   // an input in the start state takes no step
    NeighbourOfPoint  // all zones or a single device cannot start the neighbour zone
};

// Edits one device element of a linkage formula in place: its address (one
// device, a zone, all zones, a range in a zone or a range of zones), its
// state, step, delay and neighbour flag.  Created once by the formula
// window, reloaded with setElement for every edit; writes only on an
// accepted OK.
class QWidgetDefineElement : public CDraggablePanel
{
    Q_OBJECT

public:
    explicit QWidgetDefineElement(QWidget *parent = nullptr);
    ~QWidgetDefineElement() override;

    void setElement(CElement *element, quint8 type);
    void setContext(int zone0, int zone1, int step);

    DeviceElementRule checkElement() const;
    QMap<QString, QString> readAddress() const;

    // The rules and the normalised address on plain values.
    static DeviceElementRule checkChoices(const DeviceElementChoices &choices);
    static QString ruleMessage(DeviceElementRule rule);
    static QMap<QString, QString> normalisedAddress(const DeviceElementChoices &choices);
    static QString paddedNumber(const QString &text, int width);

    bool isRange() const;
    // Both ends of a range name a zone; OK writes nothing otherwise.
    bool rangeHasBothZones() const;
    int contextStep() const { return m_nContextStep; }
    CElement *element() const { return m_pElement; }

    QWidgetDefineElementForm *ui;

signals:
    void sendOk(bool ok);

public slots:
    void on_comboBox_zone0_currentIndexChanged(const QString &text);
    void on_comboBox_zone1_currentIndexChanged(const QString &text);
    void on_comboBox_state_currentIndexChanged(int index);
    void on_pButton_addRange_clicked();
    void on_pButton_delRange_clicked();
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void showRange(bool on);
    void adjustHeight();
    void fillStates(bool mixed, bool known, const DeviceTypeInfo &info);
    void fillZones();
    void selectAddress();
    void fillDevices(QComboBoxEx *list, const QString &zone, const QString &own, bool stopAtAllZones);
    DeviceElementChoices choices() const;
    void writeElement();
    QString allText() const;

    CElement *m_pElement = nullptr;
    quint8 m_uchType = 0;
    quint8 m_uchAlarm = 1;
    quint8 m_uchFault = 7;
    quint8 m_uchAction = 6;
    quint8 m_uchSupervise = 2;
    quint8 m_uchStart = 4;
    int m_nControllerType = 250;
    QProject *m_pProject = nullptr;
    QHash<quint8, QString> m_hashStateName;
    QMap<int, DeviceTypeInfo> m_mapDeviceType;
    int m_nContextZone0 = 0;
    int m_nContextZone1 = 0;
    int m_nContextStep = 0;
};
