/*
 * Prompts for a device code and refuses an empty one. The constructor builds the form, and the two
 * buttons end the dialog through slots matched by object name; after acceptance the text stays in
 * lineEdit for the caller to read.
 */
#include "CDialogFind.h"

#include "CMessageSink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

CDialogFind::CDialogFind(QWidget *parent)
    : QDialog(parent), lineEdit(new QLineEdit(this)), pushButtonOk(new QPushButton(tr("查找"), this)),
      pushButtonCancel(new QPushButton(tr("取消"), this))
{
    setWindowTitle(tr("查找设备"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    resize(350, 111);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    pushButtonOk->setObjectName(QStringLiteral("pushButtonOk"));
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    // The validator stops a letter or a twelfth digit while typing; as a child of lineEdit it is
    // freed with it.
    lineEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{11}$")), lineEdit));
    auto *code = new QHBoxLayout;
    code->addWidget(new QLabel(tr("设备编码："), this));
    code->addWidget(lineEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButtonOk);
    buttons->addWidget(pushButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(code);
    layout->addLayout(buttons);
    // Finds the on_..._clicked slots through the object names set above, so a renamed button loses
    // its slot.
    QMetaObject::connectSlotsByName(this);
}

void CDialogFind::on_pushButtonOk_clicked()
{
    if (!lineEdit->text().isEmpty()) {
        accept();
        return;
    }
    CMessageSink::information(this, tr("提示"), tr("请输入要查询的设备编码"), tr("确定"));
}

void CDialogFind::on_pushButtonCancel_clicked()
{
    reject();
}
