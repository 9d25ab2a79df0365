/*
 * Takes a password and leaves it in m_password for the caller to compare; Cancel rejects the
 * dialog and leaves that field untouched.
 */
#include "QDialogGetPassWord.h"

#include "ui_QDialogGetPassWord.h"

QDialogGetPassWord::QDialogGetPassWord(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QDialogGetPassWord)
{
    ui->setupUi(this);
    // Stays hidden unless setCaption gives it a text.
    ui->lbCaption->hide();
    ui->lePassWord->setFocus();
}

QDialogGetPassWord::~QDialogGetPassWord()
{
    delete ui;
}

void QDialogGetPassWord::setCaption(const QString &caption)
{
    ui->lbCaption->setText(caption);
    ui->lbCaption->show();
}

void QDialogGetPassWord::on_pbOK_clicked()
{
    m_password = ui->lePassWord->text();
    accept();
}

void QDialogGetPassWord::on_pbCancel_clicked()
{
    reject();
}
