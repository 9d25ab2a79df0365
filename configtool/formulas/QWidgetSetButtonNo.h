#pragma once

#include <QWidget>

class CElement;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The widgets of the button-number editor.
struct QWidgetSetButtonNoForm
{
    QFrame *frame = nullptr;
    QLabel *labTitle = nullptr;
    QLabel *label_time = nullptr;
    QComboBox *comb_no = nullptr;
    QPushButton *pButton_ok = nullptr;
    QPushButton *pButton_cancel = nullptr;
};

// Edits the number (01 to 03) of an Indicator Button input, kept in DevNum0.
class QWidgetSetButtonNo : public QWidget
{
    Q_OBJECT

public:
    explicit QWidgetSetButtonNo(QWidget *parent = nullptr);
    ~QWidgetSetButtonNo() override;

    void setElement(CElement *element);

    QWidgetSetButtonNoForm *ui;

signals:
    void sendOk(bool ok);

public slots:
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();

private:
    CElement *m_pElement = nullptr;
};
