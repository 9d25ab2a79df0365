/*
 * Fills one read-only grid from the group store and sends each change or download out through
 * other objects. The constructor builds the widgets, picks the ones its mode needs, loads the grid
 * and connects the named slots last. Each load replaces the model, and the slots later read group
 * numbers, names and members back from its cells, so the column order is a contract between
 * loaders and slots. Deleting, or a change reported by the editor, leads to a full reload instead
 * of a patch to single rows.
 */
#include "DialogGroupSet.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CGroupStore.h"
#include "CGroupTexts.h"
#include "CManager.h"
#include "CMessageSink.h"
#include "DialogGroup.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The position in the list becomes the column. The items belong to nobody until appendRow hands
// them to the model, so pass the result straight on.
QList<QStandardItem *> textItems(const QStringList &texts)
{
    QList<QStandardItem *> items;
    for (const QString &text : texts)
        items << new QStandardItem(text);
    return items;
}

// The flags in the order both grids show them after the name columns.
QStringList gridFlags(const GroupRow &row)
{
    // This order has to match the last seven headers in both loaders. Moving a flag also shifts
    // the column numbers that the loaders hide.
    QStringList texts;
    for (const char *column : {"Reset", "Silencer", "FireAlarm", "Supervise", "Quarantine", "Fault", "Action"})
        texts << CGroupTexts::flagText(row.flag(QLatin1String(column)));
    return texts;
}

} // namespace

DialogGroupSet::DialogGroupSet(QWidget *parent, int controllerId)
    : QDialog(parent), m_nControllerId(controllerId)
{
    buildForm();
    setWindowTitle(tr("控制器分组"));
    if (CConfig::instance()->m_uchMode == 1)
        m_form.DownLoadButton->setEnabled(false);
    const bool allGroups = controllerId == 0;
    m_form.ControllerName_label->setVisible(!allGroups);
    m_form.DownLoadButton->setVisible(!allGroups);
    m_form.UpLoadButton->setVisible(false);
    m_form.AddButton->setVisible(allGroups);
    m_form.DelButton->setVisible(allGroups);
    // Editing and deleting act on one group at a time, hence the single selection. Word wrap lets
    // a long member list use several lines.
    if (allGroups) {
        m_form.GroupTableView->setWordWrap(true);
        m_form.GroupTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    } else {
        connect(m_form.DownLoadButton, &QPushButton::clicked, this, &DialogGroupSet::slotDownLoad);
        connect(m_form.UpLoadButton, &QPushButton::clicked, this, &DialogGroupSet::slotUpLoad);
    }
    arrangeLayout();
    QTableView *view = m_form.GroupTableView;
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    view->horizontalHeader()->show();
    view->horizontalHeader()->setStretchLastSection(true);
    // The grid is a list: groups change through the group editor only.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (allGroups)
        loadAllGroups();
    else
        loadControllerGroups(controllerId);
    // This finds the on_<object>_<signal> slots through the object names given in buildForm, so it
    // has to run after the widgets exist. The two slot... functions don't fit that pattern and are
    // connected by hand above.
    QMetaObject::connectSlotsByName(this);
}

DialogGroupSet::~DialogGroupSet() = default;

void DialogGroupSet::buildForm()
{
    // The object name is what ties a button to its slot: renaming "AddButton" here would leave
    // on_AddButton_clicked without a caller.
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_form.GroupTableView = new QTableView(this);
    m_form.GroupTableView->setObjectName(QStringLiteral("GroupTableView"));
    m_form.AddButton = button("AddButton", tr("新增"));
    m_form.DelButton = button("DelButton", tr("删除"));
    m_form.CloseButton = button("CloseButton", tr("关闭"));
    m_form.UpLoadButton = button("UpLoadButton", tr("上传"));
    m_form.DownLoadButton = button("DownLoadButton", tr("下载"));
    m_form.ControllerName_label = new QLabel(this);
    m_form.ControllerName_label->setObjectName(QStringLiteral("ControllerName_label"));
    QFont font(QStringLiteral("ADMUI3Lg"));
    font.setBold(true);
    m_form.ControllerName_label->setFont(font);
}

void DialogGroupSet::arrangeLayout()
{
    // Run this once per dialog, as a widget accepts only one top-level layout. The mode decides
    // which two buttons share the row with CloseButton.
    const bool allGroups = m_nControllerId == 0;
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(8);
    buttons->addWidget(allGroups ? m_form.AddButton : m_form.UpLoadButton);
    buttons->addStretch(0);
    buttons->addWidget(allGroups ? m_form.DelButton : m_form.DownLoadButton);
    buttons->addStretch(0);
    buttons->addWidget(m_form.CloseButton);
    auto *grid = new QHBoxLayout;
    grid->addWidget(m_form.GroupTableView);
    auto *layout = new QVBoxLayout(this);
    if (!allGroups) {
        auto *label = new QHBoxLayout;
        label->addWidget(m_form.ControllerName_label, 0);
        layout->addLayout(label);
        layout->addSpacing(9);
    }
    layout->addLayout(buttons, 1);
    layout->addSpacing(10);
    // The stretch factors share spare height between button row and grid, 1 to 9 with all groups
    // and 1 to 8 below the controller label.
    layout->addLayout(grid, allGroups ? 9 : 8);
}

QStandardItemModel *DialogGroupSet::replaceGroupModel(const QStringList &headers)
{
    // The view gets the new model before the old one is deleted, so it never refers to a deleted
    // model; setModel itself doesn't free the previous one. Any current index is lost, so read
    // what is needed from it before a reload.
    auto *model = new QStandardItemModel(0, headers.size(), this);
    model->setHorizontalHeaderLabels(headers);
    QStandardItemModel *old = m_pGroupModel;
    m_pGroupModel = model;
    m_form.GroupTableView->setModel(model);
    delete old;
    return model;
}

void DialogGroupSet::loadControllerGroups(int controllerId)
{
    m_form.ControllerName_label->setText(tr("当前控制器：")
                                         + CGroupStore::controllerName(QString::number(controllerId)));
    // Two columns of its own plus the seven flags make nine headers, matching the nine texts
    // appended per row.
    QStandardItemModel *model = replaceGroupModel({tr("分组id"), tr("分组名称"), tr("复位"), tr("消音"), tr("火警"),
                                                   tr("监管"), tr("隔离"), tr("故障"), tr("动作")});
    for (const GroupRow &row : CGroupStore::rowsOfController(controllerId))
        model->appendRow(textItems(QStringList{row.groupId, row.groupName} + gridFlags(row)));
    m_form.GroupTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With two leading columns, the flags start at 2: this hides Reset (2), Silencer (3) and
    // Quarantine (2 + 4 = 6). The columns exist only once the model is set, so hiding comes after
    // the load.
    for (int column : {6, 2, 3})
        m_form.GroupTableView->hideColumn(column);
}

void DialogGroupSet::loadAllGroups()
{
    QStandardItemModel *model = replaceGroupModel({tr("编号"), tr("名称"), tr("控制器名称"), tr("复位"), tr("消音"),
                                                   tr("火警"), tr("监管"), tr("隔离"), tr("故障"), tr("动作")});
    for (const QString &number : CGroupStore::groupNumbers()) {
        const QList<GroupRow> rows = CGroupStore::rowsOfGroup(number);
        // A number without rows gives no line, and rows.last() below needs at least one row.
        if (rows.isEmpty())
            continue;
        QStringList members;
        for (const GroupRow &row : rows)
            members << CGroupStore::controllerName(row.controllerId);
        // The store keeps one row per member, so number, name and flags are read from a single
        // row; if the rows differed, the last would win.
        const GroupRow &last = rows.last();
        model->appendRow(textItems(QStringList{last.groupId, CGroupTexts::shownName(last.groupName),
                                               members.join(CGroupTexts::memberSeparator())}
                                   + gridFlags(last)));
    }
    // These are the same three flags as in the controller view, one further right because of the
    // member column: 3, 4 and 3 + 4 = 7.
    for (int column : {7, 3, 4})
        m_form.GroupTableView->hideColumn(column);
    // Row heights don't follow wrapped text by themselves, so they are measured again after each
    // load.
    m_form.GroupTableView->resizeRowsToContents();
}

void DialogGroupSet::openEditor(bool modify, const QStringList &texts)
{
    // show() returns at once, so the grid can't simply reload after this function; the editor's
    // groupsChanged signal triggers it. For a new group the texts are empty and loadGroup is
    // skipped.
    auto *editor = new DialogGroup(this, modify);
    connect(editor, &DialogGroup::groupsChanged, this, &DialogGroupSet::loadAllGroups);
    if (modify)
        editor->loadGroup(texts.value(0), texts.value(1), texts.value(2));
    editor->setFixedSize(500, 450);
    editor->show();
}

void DialogGroupSet::on_AddButton_clicked()
{
    openEditor(false, {});
}

void DialogGroupSet::on_GroupTableView_doubleClicked(const QModelIndex &index)
{
    // In the controller view column 2 holds a flag and not the members, so its rows must not reach
    // the editor.
    if (m_nControllerId != 0 || !index.isValid())
        return;
    // Columns 0 to 2 are number, shown name and joined member names, in the order loadGroup takes
    // them. Hidden columns would still count, since the model is read and not the view.
    QStringList texts;
    for (int column = 0; column < 3; ++column)
        texts << m_pGroupModel->index(index.row(), column).data().toString();
    openEditor(true, texts);
}

void DialogGroupSet::on_DelButton_clicked()
{
    // Only answer 0 goes on to delete; every other result leaves the groups as they are.
    const int answer = CMessageSink::show(
        this, {CMessageSink::Information, tr("警告"), tr("确定要删除该分组吗！"), {tr("确定"), tr("取消")}, 0});
    if (answer != 0)
        return;
    // Groups are deleted by name: without a current group there is no name,
    // and the unnamed groups must not be taken for it.
    const QModelIndex current = m_form.GroupTableView->currentIndex();
    if (!current.isValid())
        return;
    // The grid holds the name in its shown form, so storedName converts it back before the store
    // looks for it.
    const QString shown = m_pGroupModel->index(current.row(), 1).data().toString();
    if (!CGroupStore::deleteGroup(CGroupTexts::storedName(shown)))
        CMessageSink::information(this, tr("提示"), tr("分组未能删除！"), QStringLiteral("OK"));
    // The reload also follows a failed deletion, so the grid shows what the store really holds.
    loadAllGroups();
}

void DialogGroupSet::on_CloseButton_clicked()
{
    close();
}

void DialogGroupSet::slotDownLoad()
{
    const int groups = m_pGroupModel ? m_pGroupModel->rowCount() : 0;
    if (groups == 0)
        return;
    // The grid has one line per group, but the download needs the member rows, so they are fetched
    // again by the number in column 0. Two groups with three members each give a count of 2 and a
    // list of 6 rows.
    QList<GroupRow> rows;
    for (int row = 0; row < groups; ++row)
        rows += CGroupStore::rowsOfGroup(m_pGroupModel->index(row, 0).data().toString());
    CEvent event;
    event.m_nCommand = 0;
    event.m_nIoKey = 4;
    // The ID travels in eight bits, so it has to stay within 1 to 255 here.
    event.m_uchControllerId = static_cast<quint8>(m_nControllerId);
    event.m_uchAddress = 1;
    event.m_uchFirst = 1;
    event.m_nLast = 1;
    event.m_uchKind = BranchText;
    event.m_nCount = 1;
    event.m_uchJobMode = 0;
    event.m_strText2 = CGroupTexts::downloadText(m_nControllerId, groups, rows);
    // The QVariant carries its own copy of the event, so receivers don't depend on this local
    // variable.
    emit sendEvent(QVariant::fromValue(event));
}

void DialogGroupSet::slotUpLoad()
{
}

void DialogGroupSet::Resize(int, int)
{
    // The arguments are ignored: the heights of all rows are worked out anew.
    m_form.GroupTableView->resizeRowsToContents();
}
