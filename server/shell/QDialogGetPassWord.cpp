#include "QDialogGetPassWord.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QDialogGetPassWord::QDialogGetPassWord(QWidget *parent)
    : QDialog(parent)
{
    resize(280, 119);
    auto *layout = new QGridLayout(this);
    lbCaption = new QLabel(this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->hide();
    auto *label = new QLabel(tr("密码:"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lePassWord = new QLineEdit(this);
    lePassWord->setObjectName(QStringLiteral("lePassWord"));
    lePassWord->setEchoMode(QLineEdit::Password);
    pbCancel = new QPushButton(tr("取消"), this);
    pbCancel->setObjectName(QStringLiteral("pbCancel"));
    pbOK = new QPushButton(tr("确定"), this);
    pbOK->setObjectName(QStringLiteral("pbOK"));
    pbOK->setDefault(true);
    layout->addWidget(lbCaption, 0, 0, 1, 2);
    layout->addWidget(label, 1, 0);
    layout->addWidget(lePassWord, 1, 1);
    layout->addWidget(pbCancel, 2, 0);
    layout->addWidget(pbOK, 2, 1);
    QMetaObject::connectSlotsByName(this);
    lePassWord->setFocus();
}

void QDialogGetPassWord::setCaption(const QString &caption)
{
    lbCaption->setText(caption);
    lbCaption->show();
}

void QDialogGetPassWord::on_pbOK_clicked()
{
    m_password = lePassWord->text();
    accept();
}

void QDialogGetPassWord::on_pbCancel_clicked()
{
    reject();
}
