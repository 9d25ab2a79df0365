#pragma once

#include <QDialog>
#include <QVariant>

class QComboBox;
class QLabel;
class QLineEdit;
class QProject;
class QPushButton;
struct CEvent;

// Adds controllers (mode 0) or hand-key panels (3), loops (4), direct-control
// panels (6), display panels (7) or network nodes (8) of one controller.  It
// offers only free numbers, composes and checks the name, and announces the
// addition as one add request; the receivers write the rows.
class Addcntdialog : public QDialog
{
    Q_OBJECT

public:
    Addcntdialog(QWidget *parent, int mode, const QString &caption, const QString &controllerNumber,
                 QProject *project);

    // True when no row of the mode's kind has number n.
    bool isNumberFree(int n) const;
    // The rows of the mode's kind; 0 in modes without one.
    int existingCount() const;
    // Why a name cannot be used, empty when it can.
    static QString nameRefusal(const QString &name);
    static QString forbiddenCharacters();

signals:
    void delZone();
    void sendControllerEvent(QVariant event);
    void sendEvent(QVariant event);
    void sendrefresh();

private slots:
    void on_btnOK_clicked();
    void on_btnQuit_clicked();
    void on_cmbID_currentTextChanged(const QString &text);
    void on_cmbID_currentIndexChanged(int index);
    void on_cmbType_currentTextChanged(const QString &text);
    void on_cmbType_currentIndexChanged(int index);
    void on_Addcntdialog_accepted();

private:
    void buildForm();
    void applyMode();
    void fillControllerLists();
    void fillPanelLists();
    int panelMaximum() const;
    // The PanelInfo type of the mode; 0 in modes without one.
    int panelType() const;
    QList<int> controllerIds() const;
    void warn(const QString &text);
    void updateOkButton();

    QString m_strCaption;
    QString m_strControllerNumber;
    QString m_strModelFallback;
    QProject *m_pProject;
    int m_nMode;
    int m_nProjectType;

    QLabel *labName = nullptr;
    QLineEdit *editName = nullptr;
    QLabel *labId = nullptr;
    QComboBox *cmbID = nullptr;
    QLabel *labType = nullptr;
    QComboBox *cmbType = nullptr;
    QLabel *labCode = nullptr;
    QLineEdit *editNumber = nullptr;
    QLabel *labDescription = nullptr;
    QLineEdit *editDescirption = nullptr;
    QLabel *labCount = nullptr;
    QComboBox *cmbCount = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnQuit = nullptr;
};
