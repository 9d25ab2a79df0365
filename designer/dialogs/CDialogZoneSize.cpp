/*
 * Asks for a zone width and height as text. The caller may preset both public fields before exec
 * and reads them back after acceptance, as CDialogProject::editZoneSize does.
 */
#include "CDialogZoneSize.h"

#include "CDialogFields.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

CDialogZoneSize::CDialogZoneSize(QWidget *parent)
    : QDialog(parent), lineEditWidth(new QLineEdit(this)), lineEditHeight(new QLineEdit(this)),
      pushButton(new QPushButton(tr("确定"), this)), pushButton_2(new QPushButton(tr("取消"), this))
{
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(tr("设置分区大小"));
    lineEditWidth->setObjectName(QStringLiteral("lineEditWidth"));
    lineEditHeight->setObjectName(QStringLiteral("lineEditHeight"));
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    // Complete entries run from 10 to 99999. A leading zero or a sixth digit cannot be typed.
    const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{1,4}$"));
    // Each validator is a child of its own field, so it is deleted with that field.
    lineEditWidth->setValidator(new QRegularExpressionValidator(digits, lineEditWidth));
    lineEditHeight->setValidator(new QRegularExpressionValidator(digits, lineEditHeight));

    auto *form = new QFormLayout(this);
    form->addRow(tr("分区宽度："), lineEditWidth);
    form->addRow(tr("分区高度："), lineEditHeight);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButton);
    buttons->addWidget(pushButton_2);
    form->addRow(buttons);
    // Needs the object names set above to find the two button slots.
    QMetaObject::connectSlotsByName(this);
}

void CDialogZoneSize::on_pushButton_clicked()
{
    // Width is checked before height, so with both empty only the width message appears.
    if (lineEditWidth->text().isEmpty())
        CDialogFields::refuse(this, tr("请输入宽度值"));
    else if (lineEditHeight->text().isEmpty())
        CDialogFields::refuse(this, tr("请输入高度值"));
    else
        accept();
}

void CDialogZoneSize::on_pushButton_2_clicked()
{
    reject();
}
