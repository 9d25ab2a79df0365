/*
 * Declares a password dialog whose result is read from a public field after it closes.
 */
#pragma once

#include <QDialog>

namespace Ui {
class QDialogGetPassWord;
}

// The operator password prompt.
class QDialogGetPassWord : public QDialog
{
    Q_OBJECT

public:
    explicit QDialogGetPassWord(QWidget *parent = nullptr);
    ~QDialogGetPassWord() override;

    void setCaption(const QString &caption);

    // Filled by OK alone, exactly as typed.
    QString m_password;

private slots:
    void on_pbOK_clicked();
    void on_pbCancel_clicked();

private:
    Ui::QDialogGetPassWord *ui;
};
