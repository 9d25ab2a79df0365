#pragma once

#include "CDraggablePanel.h"

class CElement;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The widgets of the NAC output editor.
struct QWidgetDefineNACForm
{
    QLabel *labSetTitle = nullptr;
    QWidget *verticalLayoutWidget_2 = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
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

// Edits a NAC1, NAC2 or fire-relay output: start after a delay of 0 to 600
// seconds, or stop.
class QWidgetDefineNAC : public CDraggablePanel
{
    Q_OBJECT

public:
    explicit QWidgetDefineNAC(QWidget *parent = nullptr);
    ~QWidgetDefineNAC() override;

    void setElement(CElement *element);

    QWidgetDefineNACForm *ui;

signals:
    void sendOk(bool ok);

public slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();
    void on_comboBox_state_currentIndexChanged(int index);

private:
    void buildForm();

    CElement *m_pElement = nullptr;
};
