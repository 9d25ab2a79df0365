/*
 * Asks for one pixel size and uses it as both icon width and icon height. OK writes the value
 * straight into CGlobal before accepting, so a refused entry or Cancel leaves the stored size as
 * it was.
 */
#include "CDialogCustomSize.h"

#include "CDialogFields.h"
#include "CGlobal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDialogCustomSize::CDialogCustomSize(QWidget *parent)
    : QDialog(parent), lineEdit(new QLineEdit(this)), pushButton(new QPushButton(tr("确定"), this)),
      pushButton_2(new QPushButton(tr("取消"), this))
{
    setWindowTitle(tr("定制图标大小"));
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    lineEdit->setText(QString::number(CGlobal::instance()->m_nIconHeight));

    auto *size = new QHBoxLayout;
    size->addWidget(new QLabel(tr("大小："), this));
    size->addWidget(lineEdit);
    size->addWidget(new QLabel(tr("像素"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButton);
    buttons->addWidget(pushButton_2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(size);
    layout->addLayout(buttons);
    // Connects the on_..._clicked slots by object name, so the names must be set before this call.
    QMetaObject::connectSlotsByName(this);
}

void CDialogCustomSize::on_pushButton_clicked()
{
    CGlobal *global = CGlobal::instance();
    // toInt gives 0 for empty or non-numeric text, so such input is refused together with numbers
    // below 4.
    const int size = lineEdit->text().toInt();
    if (size > 3) {
        global->m_nIconWidth = size;
        global->m_nIconHeight = size;
        accept();
        return;
    }
    CDialogFields::refuse(this, tr("最小4个像素"));
    // Puts the last stored size back in place of the refused text.
    lineEdit->setText(QString::number(global->m_nIconHeight));
}

void CDialogCustomSize::on_pushButton_2_clicked()
{
    reject();
}
