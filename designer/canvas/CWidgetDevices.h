#pragma once

#include <QWidget>

class CDeviceList;
class QComboBox;

// The device palette: controller, zone, loop and device-type filters above
// the list of devices still to place.  The main window fills and connects them.
class CWidgetDevices : public QWidget
{
    Q_OBJECT
public:
    explicit CWidgetDevices(QWidget *parent = nullptr);

    QComboBox *controllerCombo() const { return m_pController; }
    QComboBox *zoneCombo() const { return m_pZone; }
    QComboBox *loopCombo() const { return m_pLoop; }
    QComboBox *typeCombo() const { return m_pType; }
    CDeviceList *deviceList() const { return m_pList; }

private:
    QComboBox *m_pController;
    QComboBox *m_pZone;
    QComboBox *m_pLoop;
    QComboBox *m_pType;
    CDeviceList *m_pList;
};
