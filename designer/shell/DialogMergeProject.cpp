/*
 * Lets the user pick or type the folder of a second project and reads its config.xml before asking
 * for the merge. The path lives in m_strProjectDir, which the browse button sets and the merge
 * button refines from the text field. A refusal leaves the dialog open for another try. A
 * successful read closes it, stores the code mode in CGlobal and then emits the signal with the
 * folder.
 */
#include "DialogMergeProject.h"

#include "CDialogFields.h"
#include "CGlobal.h"
#include "CUserChoices.h"
#include "XMLProject.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

DialogMergeProject::DialogMergeProject(QWidget *parent)
    : QDialog(parent), editProject(new QLineEdit(this)), pushButtonBK(new QPushButton(QStringLiteral("..."), this)),
      radioBtnForehead(new QRadioButton(tr("前6位"), this)), radioBtnTail(new QRadioButton(tr("后6位"), this)),
      radioBtn(new QRadioButton(tr("不变"), this)), buttonGroup(new QButtonGroup(this)),
      btnOK(new QPushButton(tr("合并工程"), this)), btnCancel(new QPushButton(tr("取消合并"), this))
{
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(tr("合并工程"));
    // connectSlotsByName at the end matches the on_..._clicked slots against these object names,
    // so they must equal the names inside the slots.
    const QList<QPair<QObject *, const char *>> names = {
        {editProject, "editProject"}, {pushButtonBK, "pushButtonBK"}, {radioBtnForehead, "radioBtnForehead"},
        {radioBtnTail, "radioBtnTail"}, {radioBtn, "radioBtn"}, {buttonGroup, "buttonGroup"},
        {btnOK, "btnOK"}, {btnCancel, "btnCancel"}};
    for (const auto &entry : names)
        entry.first->setObjectName(QLatin1String(entry.second));
    for (QRadioButton *button : {radioBtnForehead, radioBtnTail, radioBtn})
        buttonGroup->addButton(button);
    // Unchanged codes are the starting choice, which on_btnOK_clicked turns into mode 2.
    radioBtn->setChecked(true);

    auto *group = new QGroupBox(tr("导入合并工程"), this);
    auto *rows = new QGridLayout(group);
    rows->addWidget(new QLabel(tr("请选择合并工程目录："), group), 0, 0);
    rows->addWidget(editProject, 0, 1);
    rows->addWidget(pushButtonBK, 0, 2);
    rows->addWidget(new QLabel(tr("设备编码"), group), 1, 0);
    auto *codes = new QHBoxLayout;
    codes->addWidget(radioBtnForehead);
    codes->addWidget(radioBtnTail);
    codes->addWidget(radioBtn);
    rows->addLayout(codes, 1, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Taken after the layouts are filled, because sizeHint depends on them.
    setFixedSize(sizeHint());
    // The main window merges the project read here.
    if (parent && parent->metaObject()->indexOfSlot("slotMergeProject(QString)") >= 0)
        connect(this, SIGNAL(sinnalMergePrj(QString)), parent, SLOT(slotMergeProject(QString)));
    QMetaObject::connectSlotsByName(this);
}

void DialogMergeProject::on_pushButtonBK_clicked()
{
    const QString file = CUserChoices::current()->chooseFile(
        tr("选择工程目录"), CGlobal::instance()->m_strApplicationDir + QStringLiteral("/Projects"),
        tr("工程文件 (*.prj)"));
    // A cancelled choice clears the stored folder but not the field, so text still shown there is
    // resolved again by on_btnOK_clicked.
    m_strProjectDir = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    if (!file.isEmpty())
        editProject->setText(m_strProjectDir);
}

void DialogMergeProject::on_btnOK_clicked()
{
    // The field is what the person sees: a folder or project file typed
    // there counts as much as one chosen with "...".
    const QString typed = editProject->text().trimmed();
    if (!typed.isEmpty() && typed != m_strProjectDir) {
        const QFileInfo info(typed);
        // Typing "/jobs/B/B.prj" gives "/jobs/B"; a path that is not an existing file is taken as
        // the folder itself and made absolute.
        m_strProjectDir = info.isFile() ? info.absolutePath() : info.absoluteFilePath();
    }
    if (m_strProjectDir.isEmpty()) {
        CDialogFields::refuse(this, tr("工程文件名为空，请重新操作!"));
        return;
    }
    QFile file(m_strProjectDir + QStringLiteral("/config.xml"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        CDialogFields::refuse(this, tr("无法打开工程文件"));
        return;
    }
    XMLProject reader;
    if (!reader.readMerge(&file, m_strProjectDir)) {
        CDialogFields::refuse(this, tr("未合并任何内容：") + QLatin1Char('\n') + reader.m_listMessages.join(QLatin1Char('\n')));
        return;
    }
    // close() ends a visible QDialog as rejected, so success is told by the signal and not by the
    // dialog's result.
    close();
    CGlobal *global = CGlobal::instance();
    // Set before the signal, so a directly connected slot already sees the mode: 1 for the first
    // six digits, 2 for unchanged, 0 for the last six.
    global->m_nMergeCodeMode = radioBtnForehead->isChecked() ? 1 : radioBtn->isChecked() ? 2 : 0;
    emit sinnalMergePrj(m_strProjectDir);
}

void DialogMergeProject::on_btnCancel_clicked()
{
    close();
}
