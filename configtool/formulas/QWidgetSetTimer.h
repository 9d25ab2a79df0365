#pragma once

#include "CDraggablePanel.h"

class CElement;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The widgets of the timer editor.
struct QWidgetSetTimerForm
{
    QFrame *frame = nullptr;
    QLabel *labTitle = nullptr;
    QLabel *label_time = nullptr;
    QComboBox *comb_hour = nullptr;
    QLabel *label_min = nullptr;
    QComboBox *comb_min = nullptr;
    QPushButton *pButton_ok = nullptr;
    QPushButton *pButton_cancel = nullptr;
};

// Edits the time of day of a Timer input: the hour goes to Zone0, the minute
// to DevNum0, both as two digits.
class QWidgetSetTimer : public CDraggablePanel
{
    Q_OBJECT

public:
    explicit QWidgetSetTimer(QWidget *parent = nullptr);
    ~QWidgetSetTimer() override;

    void setElement(CElement *element);

    QWidgetSetTimerForm *ui;

signals:
    void sendOk(bool ok);

public slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();

private:
    CElement *m_pElement = nullptr;
};
