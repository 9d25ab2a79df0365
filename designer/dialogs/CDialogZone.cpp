/*
 * Collects the name, picture, colour and user of a zone or folder in public fields for the caller
 * to read once accepted. Picture and colour can only be set through their buttons. The constructor
 * puts no entries in the user list, so whoever opens the dialog has to fill it.
 */
#include "CDialogZone.h"

#include "CDialogFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDialogZone::CDialogZone(QWidget *parent)
    : QDialog(parent), lineEditZone(new QLineEdit(this)), lineEditBP(new QLineEdit(this)),
      pushButton(new QPushButton(QStringLiteral("..."), this)), lineEditBC(new QLineEdit(this)),
      pushButton_2(new QPushButton(QStringLiteral("..."), this)), lbUser(new QLabel(tr("选择用户："), this)),
      cmbUserName(new QComboBox(this)), pushButton_ok(new QPushButton(tr("确定"), this)),
      pushButton_cancel(new QPushButton(tr("取消"), this))
{
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(tr("新建分区"));
    resize(386, 181);
    const QList<QPair<QObject *, const char *>> names = {
        {lineEditZone, "lineEditZone"}, {lineEditBP, "lineEditBP"}, {pushButton, "pushButton"},
        {lineEditBC, "lineEditBC"}, {pushButton_2, "pushButton_2"}, {lbUser, "lbUser"},
        {cmbUserName, "cmbUserName"}, {pushButton_ok, "pushButton_ok"}, {pushButton_cancel, "pushButton_cancel"}};
    // These names tie the widgets to the on_..._clicked slots and must be set before
    // connectSlotsByName runs.
    for (const auto &entry : names)
        entry.first->setObjectName(QLatin1String(entry.second));
    lineEditBP->setReadOnly(true);
    lineEditBC->setReadOnly(true);
    QPalette palette = lineEditBC->palette();
    // The field starts blue, and a caller reading its background gets that blue if no colour was
    // chosen. The disabled state is grey until a chosen colour replaces all three groups.
    palette.setColor(QPalette::Active, QPalette::Base, QColor(0, 0, 255));
    palette.setColor(QPalette::Inactive, QPalette::Base, QColor(0, 0, 255));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(212, 208, 200));
    lineEditBC->setPalette(palette);

    auto *form = new QFormLayout(this);
    form->addRow(tr("名    称："), lineEditZone);
    auto *picture = new QHBoxLayout;
    picture->addWidget(lineEditBP);
    picture->addWidget(pushButton);
    form->addRow(tr("背景图片："), picture);
    auto *color = new QHBoxLayout;
    color->addWidget(lineEditBC);
    color->addWidget(pushButton_2);
    form->addRow(tr("背景颜色："), color);
    form->addRow(lbUser, cmbUserName);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButton_ok);
    buttons->addWidget(pushButton_cancel);
    form->addRow(buttons);
    QMetaObject::connectSlotsByName(this);
}

void CDialogZone::on_pushButton_ok_clicked()
{
    // Only the name and picture are checked; the selected user is accepted as it is.
    if (CDialogFields::checkNameAndPicture(this, lineEditZone, lineEditBP, tr("请输入分区名称")))
        accept();
}

void CDialogZone::on_pushButton_cancel_clicked()
{
    reject();
}

// In this dialog pushButton picks the picture and pushButton_ok confirms, whereas in the project
// dialog pushButton is OK. The filter here also leaves out svg.
void CDialogZone::on_pushButton_clicked()
{
    CDialogFields::choosePicture(lineEditBP, tr("图形文件 (*.jpg *.bmp *.png *.gif)"));
}

// Here pushButton_2 opens the colour choice; it does not cancel as it does in the other dialogs.
void CDialogZone::on_pushButton_2_clicked()
{
    CDialogFields::chooseColor(lineEditBC);
}
