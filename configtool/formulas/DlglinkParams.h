#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The widgets of the element parameter dialog.
struct DlglinkParamsForm
{
    QWidget *verticalLayoutWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget_zone0 = nullptr;
    QLabel *label_zone0 = nullptr;
    QComboBox *comboBox_zone0 = nullptr;
    QLabel *label_dev0 = nullptr;
    QComboBox *comboBox_dev0 = nullptr;
    QWidget *widget_zone1 = nullptr;
    QLabel *label_zone1 = nullptr;
    QComboBox *comboBox_zone1 = nullptr;
    QLabel *label_dev1 = nullptr;
    QComboBox *comboBox_dev1 = nullptr;
    QWidget *widget_state = nullptr;
    QLabel *label_state = nullptr;
    QComboBox *comboBox_outState = nullptr;
    QLabel *label_delay = nullptr;
    QLineEdit *lineEdit_delay = nullptr;
    QLabel *label_err = nullptr;
    QPushButton *pButton_ok = nullptr;
    QPushButton *pButton_cancel = nullptr;
};

// A small dialog choosing a formula element's address (a start zone and
// device and, for a range, an end) and, for an output, its action and delay.
// A range across zones must consist of whole zones.
class DlglinkParams : public QDialog
{
    Q_OBJECT

public:
    explicit DlglinkParams(QWidget *parent = nullptr);
    ~DlglinkParams() override;

    void setRangeMode(bool on);
    void setOutputMode(bool on);
    void setOutState(const QString &state);
    void setDelay(const QString &delay);
    void setAddress(const QString &zone0, const QString &dev0, const QString &zone1, const QString &dev1);
    QMap<QString, QString> addressValues();

    QString outState() const { return m_strOutState; }
    QString delay() const { return m_strDelay; }

    DlglinkParamsForm *ui;

public slots:
    void on_comboBox_outState_currentIndexChanged(const QString &text);
    void on_pButton_ok_clicked();
    void on_pButton_cancel_clicked();
    bool isCompliance();

private:
    void buildForm();
    void fixHeight();

    QString m_strOutState;
    QString m_strDelay;
    bool m_bOutputMode = false;
    bool m_bRangeMode = false;
    QString Zone0;
    QString Dev0;
    QString Zone1;
    QString Dev1;
};
