#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// A styled message box with a title bar of its own that can close itself
// after a time or after calling back into another object.
class CMessageBoxEx : public QDialog
{
    Q_OBJECT

public:
    explicit CMessageBoxEx(QWidget *parent);
    CMessageBoxEx(int mode, const QString &title, const QString &text, QWidget *parent);

    int execCentered();
    int execWithCallback(QObject *target, const char *method);
    int execWithTimeout(int milliseconds);
    int isAccepted() const { return m_nAccepted; }
    QString message() const;
    QPushButton *okButton() const { return m_pOK; }
    QPushButton *cancelButton() const { return m_pCancel; }

public slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void slotCBFunc();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void buildForm();
    void centre();

    QLabel *m_pTitle = nullptr;
    QLabel *m_pMessage = nullptr;
    QPushButton *m_pOK = nullptr;
    QPushButton *m_pCancel = nullptr;
    int m_nTimerId = 0;
    int m_nAccepted = 0;
    QPointer<QObject> m_pTarget;
    QByteArray m_method;
};
