#pragma once

#include <QDialog>

class QLineEdit;

// A small prompt for a device code.  An accepted code is kept in the
// configuration (findDeviceCode); the client looks devices up through the
// device list dialog and offers this prompt nowhere.
class FindDeviceDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxCodeLength = 12;

    explicit FindDeviceDlg(QWidget *parent = nullptr);

    QString enteredCode() const { return m_strCode; }
    QLineEdit *codeEdit() const { return m_pCodeEdit; }

signals:
    void sendFindDevCode(QString code);

public slots:
    void onBtnOkClicked();
    void onBtnCancleClicked();

private:
    void initUi();

    QString m_strCode;
    QLineEdit *m_pCodeEdit = nullptr;
};
