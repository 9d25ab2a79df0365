#pragma once

#include "CDraggablePanel.h"

#include <QHash>

class CElement;
class HandKeyPanel;
class QComboBox;
class QComboBoxEx;
class QLabel;
class QProject;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The widgets of the key and LED element editor.
struct QWidgetDefineKeyLedForm
{
    QLabel *labSetTitle = nullptr;
    QWidget *verticalLayoutWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget = nullptr;
    QLabel *label_panelNo = nullptr;
    QComboBoxEx *comboBox_panelNo = nullptr;
    QLabel *label_keyNo = nullptr;
    QComboBoxEx *comboBox_keyNo = nullptr;
    QWidget *widget_ledStatus = nullptr;
    QLabel *label = nullptr;
    QComboBox *comboBox_ledStatus = nullptr;
    QWidget *widget_color = nullptr;
    QLabel *label_color = nullptr;
    QRadioButton *radioButton_red = nullptr;
    QRadioButton *radioButton_green = nullptr;
    QRadioButton *radioButton_yellow = nullptr;
    QPushButton *btn_ok = nullptr;
    QPushButton *btn_cancel = nullptr;
};

// Picks the hand-key panel key a ZCP Button input stands for, or the panel
// LED a ZCP Led output drives with its state and colour.  Only keys and LEDs
// that are undefined or already used by linkage formulas are offered; those
// defined for another function of the panel are not.  The panels are the
// selected controller's when the editor is created.
class QWidgetDefineKeyLed : public CDraggablePanel
{
    Q_OBJECT

public:
    explicit QWidgetDefineKeyLed(QWidget *parent = nullptr);
    ~QWidgetDefineKeyLed() override;

    void setElement(CElement *element);
    CElement *element() const { return m_pElement; }

    QWidgetDefineKeyLedForm *ui;

signals:
    void sendOk(bool ok);

public slots:
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();
    void on_comboBox_panelNo_activated(const QString &text);

private:
    void buildForm();
    void setHeights(int editor);

    CElement *m_pElement = nullptr;
    QProject *m_pProject = nullptr;
    QHash<quint8, HandKeyPanel *> m_hashPanels;
};
