/*
 * Lets the user pick a copied loop or network node and paste it onto a target of the same kind.
 * showEntries asks the tree for the clipboard entries of the window's kind and showClipboard makes
 * one radio button per entry; clicking one stores the source numbers, which the paste handler then
 * checks before it hands source and target to the project. The clear handlers delete entries from
 * the tree's own clipboard and put the window into an empty state. A source of zero means none is
 * chosen, and the target must be set before a paste.
 */
#include "ClipboardWindow.h"
#include "ui_ClipboardWindow.h"

#include "CMessageSink.h"
#include "QProject.h"
#include "TreeView.h"

#include <QButtonGroup>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

// Without an explicit parent the tree becomes the parent, so the dialog is deleted with the tree
// at the latest.
ClipboardWindow::ClipboardWindow(TreeView *tree, QProject *project, int kind, QWidget *parent)
    : QDialog(parent ? parent : tree),
      ui(new Ui::ClipboardWindow),
      m_pProject(project),
      m_nKind(kind),
      m_pTree(tree)
{
    ui->setupUi(this);
    setMinimumWidth(480);
    setMaximumWidth(480);
    if (kind == BranchNetNode) {
        setWindowTitle(tr("网络节点粘贴板"));
        m_strKindWord = tr("网络节点");
    } else {
        setWindowTitle(tr("回路粘贴板"));
        m_strKindWord = tr("回路");
    }
    ui->btn_Clear->hide();

    m_pChoices = new QButtonGroup(this);
    m_pEntryGrid = new QGridLayout(ui->PasteInfo);
    m_pEntryGrid->setSizeConstraint(QLayout::SetFixedSize);
    ui->groupBox->setFixedHeight(85);
    connect(m_pChoices, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &ClipboardWindow::onButtonClicked);

    auto *target = new QHBoxLayout;
    target->addWidget(ui->groupBox);
    auto *buttons = new QHBoxLayout;
    for (QWidget *button : {static_cast<QWidget *>(ui->btn_Clear), static_cast<QWidget *>(ui->btn_ClearAll),
                            static_cast<QWidget *>(ui->Paste_Button), static_cast<QWidget *>(ui->pushButton_2)})
        buttons->addWidget(button);
    auto *entries = new QVBoxLayout;
    entries->addWidget(ui->PasteInfo);
    entries->addLayout(buttons);
    auto *window = new QVBoxLayout(this);
    window->addLayout(target, 8);
    window->addSpacing(1);
    window->addLayout(entries, 8);
}

ClipboardWindow::~ClipboardWindow()
{
    delete ui;
}

// Called once per clipboard entry and adds one radio button each time; a source controller of 0
// shows the empty text instead. The target is stored and shown on every call.
void ClipboardWindow::showClipboard(int sourceController, int sourceNumber, int targetController,
                                    int targetNumber)
{
    m_nTargetController = targetController;
    m_nTargetNumber = targetNumber;
    ui->Fapcid->setText(tr("控制器号：") + QString::number(targetController));
    ui->loopid->setText(m_strKindWord + QString::number(targetNumber));
    if (sourceController != 0) {
        ui->Text->clear();
        auto *button = new QRadioButton(tr("控制器号：") + QString::number(sourceController) + m_strKindWord
                                            + QString::number(sourceNumber),
                                        ui->PasteInfo);
        // Carries the numbers apart from the translated label: controller 3, number 12 become
        // 3&12, which onButtonClicked splits again.
        button->setAccessibleName(QString::number(sourceController) + QLatin1Char('&')
                                  + QString::number(sourceNumber));
        // Wide enough for its whole text: the group box has no width of its
        // own before the window is shown.
        button->setMinimumWidth(button->sizeHint().width());
        m_pChoices->addButton(button);
        m_pEntryGrid->addWidget(button);
        m_pEntryGrid->setSpacing(5);
        return;
    }
    ui->Text->setText(tr("粘贴板无信息"));
    ui->Text->setFixedWidth(480);
    ui->PasteInfo->setFixedWidth(480);
    m_pEntryGrid->addWidget(ui->Text);
}

void ClipboardWindow::showEntries(int targetController, int targetNumber)
{
    const QList<ClipEntry> entries = m_pTree ? m_pTree->clipboardEntries(m_nKind) : QList<ClipEntry>();
    for (const ClipEntry &entry : entries)
        showClipboard(entry.controller, entry.number, targetController, targetNumber);
    if (entries.isEmpty())
        showClipboard(0, 0, targetController, targetNumber);
}

void ClipboardWindow::onButtonClicked(QAbstractButton *button)
{
    qDebug().noquote() << QStringLiteral("Clicked Button : %1").arg(button->text());
    const QStringList parts = button->accessibleName().split(QLatin1Char('&'));
    // A part that is missing or not a number becomes 0, which the paste handler treats as no
    // source.
    m_nSourceController = parts.value(0).toInt();
    m_nSourceNumber = parts.value(1).toInt();
}

void ClipboardWindow::on_Paste_Button_clicked()
{
    if (m_nSourceController == 0 || m_nSourceNumber == 0) {
        CMessageSink::show(this, {CMessageSink::Warning, tr("提示"),
                                  tr("请选择源") + m_strKindWord + tr("后再进行粘贴！"), {tr("Yes")}, 0});
        return;
    }
    // Pasting a node onto itself could only lose what it holds.
    if (m_nSourceController == m_nTargetController && m_nSourceNumber == m_nTargetNumber) {
        CMessageSink::show(this, {CMessageSink::Warning, tr("提示"),
                                  tr("源") + m_strKindWord + tr("与当前") + m_strKindWord + tr("相同，不能粘贴！"),
                                  {tr("Yes")}, 0});
        return;
    }
    const QString question = tr("是否将") + QString::number(m_nSourceController) + tr("#控制器  ")
                             + m_strKindWord + QString::number(m_nSourceNumber) + tr("粘贴到当前")
                             + m_strKindWord;
    if (!CMessageSink::question(this, tr("提示"), question, tr("Yes"), tr("No"), false))
        return;
    // Network nodes are pasted as type 4, any other kind as type 0. A window without a project
    // ends in the failure message below.
    const QString type = m_nKind == BranchNetNode ? QStringLiteral("4") : QStringLiteral("0");
    // The copy runs in one transaction: a failed paste leaves the target as it was.
    if (!m_pProject
        || !m_pProject->pasteNetworkDevices(QString::number(m_nSourceController), QString::number(m_nSourceNumber),
                                            QString::number(m_nTargetController),
                                            QString::number(m_nTargetNumber), type)) {
        CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), tr("粘贴失败，") + m_strKindWord + tr("未改变！"),
                                  {tr("Yes")}, 0});
        return;
    }
    CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), tr("粘贴完成"), {tr("Yes")}, 0});
    // Raised only after a successful paste, since only then has the target's content changed.
    if (m_pTree)
        m_pTree->emitTreeClick(m_nKind, m_nTargetNumber, m_nTargetController);
}

// The map holds raw pointers, so each entry is deleted before its key is erased. Kind 0 clears
// everything, null entries included; any other kind skips null entries.
void ClipboardWindow::clearEntries(int kind)
{
    if (!m_pTree)
        return;
    QMap<QString, ClipEntry *> &clipboard = m_pTree->clipboard();
    // erase returns the next position, so the iterator is advanced by hand only in the other
    // branch.
    for (auto it = clipboard.begin(); it != clipboard.end();) {
        if (kind == 0 || (it.value() && it.value()->kind == kind)) {
            delete it.value();
            it = clipboard.erase(it);
        } else {
            ++it;
        }
    }
}

void ClipboardWindow::showEmptyState()
{
    // buttons() returns a list of its own, so taking buttons out of the group does not disturb the
    // loop; deleting a button also takes it out of the grid.
    for (QAbstractButton *button : m_pChoices->buttons()) {
        m_pChoices->removeButton(button);
        delete button;
    }
    showClipboard(0, 0, 0, 0);
    // The call above set the target numbers to 0, so there is nothing left to paste onto.
    ui->Paste_Button->setEnabled(false);
}

void ClipboardWindow::on_btn_ClearAll_clicked()
{
    if (!CMessageSink::question(this, tr("提示"), tr("是否清除全部粘贴板信息"), tr("Yes"), tr("No"), false))
        return;
    clearEntries(0);
    CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), tr("清除全部粘贴板信息"), {tr("Yes")}, 0});
    showEmptyState();
}

// Removes only entries of this window's kind; entries of other kinds stay on the clipboard.
void ClipboardWindow::on_btn_Clear_clicked()
{
    if (!CMessageSink::question(this, tr("提示"), tr("是否清除本粘贴板信息"), tr("Yes"), tr("No"), false))
        return;
    clearEntries(m_nKind);
    CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), tr("清除本粘贴板信息"), {tr("Yes")}, 0});
    showEmptyState();
}

void ClipboardWindow::on_pushButton_2_clicked()
{
    close();
}
