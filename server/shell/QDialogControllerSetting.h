#pragma once

#include "ControllerLinkInfo.h"

#include <QDialog>
#include <QStringList>

namespace Ui {
class QDialogSetControl;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;

// Adds a controller to ServerControllerInfo or changes one.  Its checks run
// against the main window's controller list; it writes the row itself and
// hands the saved values back.  A row the database refuses keeps the dialog
// open with an error.
class QDialogControllerSetting : public QDialog
{
    Q_OBJECT

public:
    explicit QDialogControllerSetting(QWidget *parent = nullptr);
    ~QDialogControllerSetting() override;

    void setControllerInfo(ControllerLinkInfo *info);
    // Replaces the serial port names (the machine's ports by default).
    void setPortList(const QStringList &ports);

    bool saveSerialController();
    bool saveNetworkController();

    // Application folder whose config.ini takes the network name.
    QString m_appFolder;
    QTableWidget *m_table = nullptr;
    bool m_isAdd = true;
    QString m_typeText;
    QString m_idText;
    QString m_commValue;
    QString m_name;
    quint8 m_comNumber = 0;

private slots:
    void on_btnOK_clicked();
    void on_btnCancle_clicked();
    void on_m_combControlType_currentIndexChanged(int index);

private:
    void buildForm();
    void loadSerialPorts();
    void showControllerInfo();
    // The first listed row (other than the one being changed) whose text in
    // the column equals the value; -1 when none.
    int rowHolding(int column, const QString &value) const;
    bool warn(const QString &text);
    bool writeRow(const QString &commValue);

    Ui::QDialogSetControl *ui;
    ControllerLinkInfo *m_info = nullptr;
    int m_typeCode = 0;
    QStringList m_portList;

    // Widgets of the form used here, named as in the form.
    QLineEdit *edtControlName;
    QComboBox *m_combControlType;
    QComboBox *m_combControlID;
    QStackedWidget *stackedWidget;
    QComboBox *m_combComNumber;
    QLineEdit *leIP;
    QLabel *labPort;
    QLineEdit *lePort;
    QLabel *labProxy_2;
    QComboBox *cmbNet;
};
