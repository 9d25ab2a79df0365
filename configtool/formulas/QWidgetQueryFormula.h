#pragma once

#include <QWidget>

class QComboBoxEx;
class QFrame;
class QLabel;
class QProject;
class QPushButton;

// The panel of the formula query: a device type, a zone holding devices of
// that type and a device number in the zone, turned into the condition the
// formula store searches the input elements for.
class QWidgetQueryFormula : public QWidget
{
    Q_OBJECT

public:
    explicit QWidgetQueryFormula(QWidget *parent = nullptr);

    // Zone (six digits), device number (two digits) and device type (three
    // digits for the KorSeries, two for the Orvx series); a part whose value
    // is below 1 is left out.
    QString conditionText() const;
    // Zone and device number are both given: the condition starts with the
    // full device address the search reads.
    bool hasDeviceAddress() const;

    QFrame *frame_query = nullptr;
    QLabel *labSetTitle = nullptr;
    QWidget *widget_queryUp = nullptr;
    QLabel *label = nullptr;
    QComboBoxEx *comboBox_devType = nullptr;
    QLabel *label_1 = nullptr;
    QComboBoxEx *comboBox_zoneNum = nullptr;
    QLabel *label_2 = nullptr;
    QComboBoxEx *comboBox_devNum = nullptr;
    QWidget *widget_2 = nullptr;
    QPushButton *pButton_cancel = nullptr;
    QPushButton *pButton_ok = nullptr;

signals:
    void sendOk(bool ok);

public slots:
    void on_comboBox_devType_currentIndexChanged(int index);
    void on_comboBox_zoneNum_currentIndexChanged(const QString &zone);
    void on_pButton_cancel_clicked();
    void on_pButton_ok_clicked();

private:
    void setupUi();
    int zoneNumber() const;
    int deviceNumber() const;

    QProject *m_pProject = nullptr;
};
