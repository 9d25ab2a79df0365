/*
 * Collects a project's settings in public fields that the caller reads after the dialog is
 * accepted. The picture, colour and zone-size fields are read-only and are filled through the
 * button beside each one, while the name is typed. Only the name and the picture name are checked
 * on OK.
 */
#include "CDialogProject.h"

#include "CDialogFields.h"
#include "CDialogZoneSize.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The row has no parent yet; the form takes it over in addRow. The field and button remain
// children of the dialog.
QHBoxLayout *fieldWithButton(QLineEdit *field, QPushButton *button)
{
    auto *row = new QHBoxLayout;
    row->addWidget(field);
    row->addWidget(button);
    return row;
}

} // namespace

CDialogProject::CDialogProject(QWidget *parent)
    : QDialog(parent), lineEditProject(new QLineEdit(this)), lineEditBackPic(new QLineEdit(this)),
      pushButtonBK(new QPushButton(QStringLiteral("..."), this)), lineEditBC(new QLineEdit(this)),
      pushButtonBK_2(new QPushButton(QStringLiteral("..."), this)), lineEditZoneSize(new QLineEdit(this)),
      pushButtonZn(new QPushButton(QStringLiteral("..."), this)), chkUser(new QCheckBox(tr("按用户显示分区"), this)),
      pushButton(new QPushButton(tr("确定"), this)), pushButton_2(new QPushButton(tr("取消"), this))
{
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(tr("新建工程"));
    resize(386, 166);
    const QList<QPair<QObject *, const char *>> names = {
        {lineEditProject, "lineEditProject"}, {lineEditBackPic, "lineEditBackPic"}, {pushButtonBK, "pushButtonBK"},
        {lineEditBC, "lineEditBC"}, {pushButtonBK_2, "pushButtonBK_2"}, {lineEditZoneSize, "lineEditZoneSize"},
        {pushButtonZn, "pushButtonZn"}, {chkUser, "chkUser"}, {pushButton, "pushButton"},
        {pushButton_2, "pushButton_2"}};
    // The object names must match the slot names, because connectSlotsByName at the end of the
    // constructor pairs them by text. A renamed widget would lose its click handler without a
    // compile error.
    for (const auto &entry : names)
        entry.first->setObjectName(QLatin1String(entry.second));
    // Read-only stops typing but not setText, so the choosers can still fill these fields.
    lineEditBackPic->setReadOnly(true);
    lineEditBC->setReadOnly(true);
    lineEditZoneSize->setReadOnly(true);

    auto *form = new QFormLayout(this);
    form->addRow(tr("工程名称："), lineEditProject);
    form->addRow(tr("背景图片："), fieldWithButton(lineEditBackPic, pushButtonBK));
    form->addRow(tr("背景颜色："), fieldWithButton(lineEditBC, pushButtonBK_2));
    form->addRow(tr("分区大小："), fieldWithButton(lineEditZoneSize, pushButtonZn));
    form->addRow(chkUser);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButton);
    buttons->addWidget(pushButton_2);
    form->addRow(buttons);
    QMetaObject::connectSlotsByName(this);
}

void CDialogProject::on_pushButton_clicked()
{
    // An unsuitable entry has already been reported by the check, and the dialog simply stays
    // open.
    if (CDialogFields::checkNameAndPicture(this, lineEditProject, lineEditBackPic, tr("请输入工程名称")))
        accept();
}

void CDialogProject::on_pushButton_2_clicked()
{
    reject();
}

void CDialogProject::on_pushButtonBK_clicked()
{
    CDialogFields::choosePicture(lineEditBackPic, tr("图形文件 (*.jpg *.bmp *.png *.svg *.gif)"));
}

void CDialogProject::on_pushButtonBK_2_clicked()
{
    // The chosen colour changes the field's background; its text stays as it was.
    CDialogFields::chooseColor(lineEditBC);
}

void CDialogProject::on_pushButtonZn_clicked()
{
    editZoneSize();
}

// Splits the field's text into width and height for the size dialog and joins them again on OK.
// Cancel leaves the field as it was.
void CDialogProject::editZoneSize()
{
    CDialogZoneSize size(this);
    const QString text = lineEditZoneSize->text();
    if (!text.isEmpty()) {
        // "1024X768" gives 1024 and 768. Text without a capital X is used for both, so "800" gives
        // 800 by 800.
        const int cross = text.indexOf(QLatin1Char('X'));
        size.lineEditWidth->setText(cross < 0 ? text : text.left(cross));
        size.lineEditHeight->setText(cross < 0 ? text : text.mid(cross + 1));
    }
    // The size dialog's OK button refuses an empty field, so the joined text has a value on both
    // sides of the X.
    if (size.exec() == QDialog::Accepted)
        lineEditZoneSize->setText(size.lineEditWidth->text() + QLatin1Char('X') + size.lineEditHeight->text());
}
