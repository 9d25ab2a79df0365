/*
 * Manages the user list that is kept as one string in the settings. The table and m_strStored are
 * loaded from that string; each change builds a CDutyUserList from m_strStored, alters it and
 * hands the new string to store. Add and edit only unlock the fields and set m_nActionMode; the
 * save button compares the passwords and then acts by that mode, while delete acts at once after a
 * question. The name field, not the table's selection, decides which user edit and delete work on.
 */
#include "QDialogSetClient.h"

#include "CDutyUserList.h"
#include "CMessageSink.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString UsersKey = QStringLiteral("/Users/userall");
const QString MaskedPassword = QStringLiteral("******");
constexpr int PasswordLimit = 50;
}

QDialogSetClient::QDialogSetClient(QSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_pSettings(settings)
{
    // Must come first: it creates the widgets that the rest of the constructor fills and sets up.
    buildForm();
    combClientType->addItem(tr("Local"), 1);
    combClientType->addItem(tr("LocalLocal"), 1);
    setWindowTitle(tr("值班用户管理"));
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    loadUsers();
    // The validator keeps other characters from being typed, but a field can still be left empty,
    // so the save steps also check what add and changePassword return.
    auto *validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[A-Za-z0-9_ #$%^&*()]+$")),
                                                      this);
    for (QLineEdit *edit : {leClientName, lePassWord, lePassWordConfirm})
        edit->setValidator(validator);
}

void QDialogSetClient::buildForm()
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto *grid = new QGridLayout(frame);
    leClientName = new QLineEdit(frame);
    lePassWord = new QLineEdit(frame);
    lePassWord->setMaxLength(PasswordLimit);
    lePassWordConfirm = new QLineEdit(frame);
    combClientType = new QComboBox(frame);
    const QList<QPair<QString, QWidget *>> rows = {{tr("用户名"), leClientName},
                                                   {tr("密码"), lePassWord},
                                                   {tr("确认密码"), lePassWordConfirm},
                                                   {tr("用户类型"), combClientType}};
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(new QLabel(rows.at(row).first, frame), row, 0);
        grid->addWidget(rows.at(row).second, row, 1);
    }
    // The fields stay locked until add or edit is pressed. A click on a row can still fill the
    // name, because setText works on a disabled field.
    for (QLineEdit *edit : {leClientName, lePassWord, lePassWordConfirm})
        edit->setEnabled(false);
    for (QLineEdit *edit : {lePassWord, lePassWordConfirm})
        edit->setEchoMode(QLineEdit::Password);

    tableWidget = new QTableWidget(0, 3, this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setHorizontalHeaderLabels({tr("用户名称"), tr("密码"), tr("类型")});
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stored order until the operator clicks a header.
    tableWidget->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the current indicator, so the indicator has to be set
    // to -1 before this line.
    tableWidget->setSortingEnabled(true);
    tableWidget->verticalHeader()->hide();
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->setWordWrap(false);
    connect(tableWidget, &QTableWidget::clicked, this, &QDialogSetClient::on_tableWidget_clicked);

    auto *layoutWidget = new QWidget(this);
    auto *buttons = new QHBoxLayout(layoutWidget);
    m_btnAdd = new QPushButton(tr("添加"), layoutWidget);
    m_btnEdit = new QPushButton(tr("编辑"), layoutWidget);
    m_btnDelete = new QPushButton(tr("删除"), layoutWidget);
    m_btnOK = new QPushButton(tr("保存"), layoutWidget);
    m_btnClose = new QPushButton(tr("关闭"), layoutWidget);
    for (QPushButton *button : {m_btnAdd, m_btnEdit, m_btnDelete, m_btnOK, m_btnClose})
        buttons->addWidget(button);
    connect(m_btnAdd, &QPushButton::clicked, this, &QDialogSetClient::on_m_btnAdd_clicked);
    connect(m_btnEdit, &QPushButton::clicked, this, &QDialogSetClient::on_m_btnEdit_clicked);
    connect(m_btnDelete, &QPushButton::clicked, this, &QDialogSetClient::on_m_btnDelete_clicked);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialogSetClient::on_m_btnOK_clicked);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialogSetClient::on_m_btnClose_clicked);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(tableWidget);
    layout->addWidget(layoutWidget);
}

// Entries without a password field (the empty first entry of a value built
// by additions) are no users and get no row.
void QDialogSetClient::loadUsers()
{
    // Sorting must be off while rows are filled. Otherwise setting an item in the sorted column
    // could move the row at once, and the next setItem calls would write into another user's row.
    tableWidget->setSortingEnabled(false);
    for (int row = tableWidget->rowCount() - 1; row >= 0; --row)
        tableWidget->removeRow(row);
    tableWidget->clearContents();
    // Read afresh on each load; this copy is the base on which the next add, edit or delete builds
    // its new value.
    m_strStored = m_pSettings->value(UsersKey).toString();
    const CDutyUserList users(m_strStored);
    for (int i = 0; i < users.count(); ++i) {
        if (!users.hasPasswordAt(i))
            continue;
        const int row = tableWidget->rowCount();
        tableWidget->insertRow(row);
        tableWidget->setItem(row, 0, new QTableWidgetItem(users.nameAt(i)));
        tableWidget->setItem(row, 1, new QTableWidgetItem(MaskedPassword));
        tableWidget->setItem(row, 2, new QTableWidgetItem(QStringLiteral("Local")));
    }
    // If the operator has clicked a header, this sorts the new rows by that column again.
    tableWidget->setSortingEnabled(true);
}

// Clears both password fields whether it unlocks or locks, so no typed password carries over into
// the next action. The name is left alone; callers clear it where they need to.
void QDialogSetClient::setEditEnabled(bool enabled)
{
    for (QLineEdit *edit : {leClientName, lePassWord, lePassWordConfirm})
        edit->setEnabled(enabled);
    lePassWord->clear();
    lePassWordConfirm->clear();
}

void QDialogSetClient::on_tableWidget_clicked(const QModelIndex &index)
{
    if (index.row() < 0) {
        CMessageSink::show(this, {CMessageSink::Warning, tr("注意"), tr("请选择有效行！"), {tr("OK")}, 0});
        return;
    }
    // Puts the clicked user's name where edit and delete look for it. The masked password is not
    // copied, since saving would take the asterisks for a real password.
    if (QTableWidgetItem *name = tableWidget->item(index.row(), 0))
        leClientName->setText(name->text());
    lePassWord->clear();
    lePassWordConfirm->clear();
}

void QDialogSetClient::on_m_btnAdd_clicked()
{
    // Unlocking comes before setFocus because a disabled field cannot take the focus.
    setEditEnabled(true);
    leClientName->clear();
    leClientName->setFocus();
    m_nActionMode = Adding;
}

void QDialogSetClient::on_m_btnEdit_clicked()
{
    // Unlike add, this keeps the name, normally that of the row clicked before, and goes straight
    // to the password.
    setEditEnabled(true);
    lePassWord->setFocus();
    m_nActionMode = Editing;
}

void QDialogSetClient::error(const QString &text, QLineEdit *focus)
{
    CMessageSink::show(this, {CMessageSink::Warning, tr("错误"), text, {tr("确定")}, 0});
    focus->setFocus();
}

bool QDialogSetClient::store(const QString &value)
{
    m_pSettings->setValue(UsersKey, value);
    // setValue alone may leave the change in memory; sync writes it out, so that status can report
    // a failed write.
    m_pSettings->sync();
    if (m_pSettings->status() == QSettings::NoError) {
        // Moves on only after a successful write, so storedValue does not report a list that
        // failed to be saved.
        m_strStored = value;
        return true;
    }
    error(tr("用户列表无法保存到config.ini！"), leClientName);
    return false;
}

bool QDialogSetClient::saveAddition()
{
    // The change is made on a local list, so a refused name or password leaves m_strStored and the
    // settings as they were.
    CDutyUserList users(m_strStored);
    if (users.indexOf(leClientName->text()) >= 0) {
        error(tr("该用户名占用，请选择其他用户！"), leClientName);
        return false;
    }
    if (!users.add(leClientName->text(), lePassWord->text())) {
        error(tr("用户名和密码只能由字母、数字、空格和_#$%^&*()组成，不可为空！"), leClientName);
        return false;
    }
    // A failed store still ends in true: store has shown its own message, and false is kept for
    // input the operator has to correct.
    if (store(users.value()))
        CMessageSink::information(this, tr("提示"), tr("用户添加成功!"), tr("OK"));
    return true;
}

bool QDialogSetClient::saveEdit()
{
    CDutyUserList users(m_strStored);
    // A name that is not in the list, including an empty one, changes nothing and counts as
    // finished, so the caller reloads the table and locks the fields.
    if (users.indexOf(leClientName->text()) < 0)
        return true;
    if (!users.changePassword(leClientName->text(), lePassWord->text())) {
        error(tr("用户名和密码只能由字母、数字、空格和_#$%^&*()组成，不可为空！"), lePassWord);
        return false;
    }
    if (store(users.value())) {
        CMessageSink::information(this, tr("提示"), tr("密码修改成功!"), tr("OK"));
        leClientName->clear();
    }
    return true;
}

void QDialogSetClient::on_m_btnOK_clicked()
{
    // Two empty passwords are equal and pass here; refusing them is left to the list's add and
    // changePassword.
    if (lePassWord->text() != lePassWordConfirm->text()) {
        error(tr("两次输入密码不一致，请重新检查输入!"), lePassWord);
        return;
    }
    // On false the fields stay unlocked with their text, ready for correction. With NoAction both
    // tests are skipped, and the button merely reloads the table and locks the fields.
    if (m_nActionMode == Adding && !saveAddition())
        return;
    if (m_nActionMode == Editing && !saveEdit())
        return;
    loadUsers();
    setEditEnabled(false);
}

void QDialogSetClient::on_m_btnDelete_clicked()
{
    if (!CMessageSink::question(this, tr("警告"), tr("是否确认删除用户?"), tr("确定"), tr("取消")))
        return;
    CDutyUserList users(m_strStored);
    // store runs only if remove reports a removal, so an unknown name writes nothing and shows no
    // success message.
    if (users.remove(leClientName->text()) && store(users.value())) {
        CMessageSink::information(this, tr("提示"), tr("用户删除成功!"), tr("OK"));
        leClientName->clear();
    }
    // Runs whatever the outcome, and the next line also locks the fields, so a confirmed delete
    // drops passwords typed for an unfinished add or edit.
    loadUsers();
    setEditEnabled(false);
}

void QDialogSetClient::on_m_btnClose_clicked()
{
    close();
}
