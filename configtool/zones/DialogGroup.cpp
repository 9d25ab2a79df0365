/*
 * Lets the user add or modify a group: its name, number, flags and the controllers ticked in a
 * table. For a new group the constructor fills the table; for an existing one the caller must call
 * loadGroup, which remembers the group's rows, members and loaded name. OK checks the input,
 * compares the ticks with the remembered members and passes one Change to CGroupStore::write. The
 * ticks live in m_pCheckModel, the controllers in m_pControllerModel, and the two are matched by
 * controller id.
 */
#include "DialogGroup.h"

#include "CGroupStore.h"
#include "CGroupTexts.h"
#include "CMessageSink.h"
#include "QDelegateCheckBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

DialogGroup::DialogGroup(QWidget *parent, bool isModify)
    : QDialog(parent), m_bModify(isModify)
{
    buildForm();
    setWindowTitle(isModify ? tr("修改分组") : tr("新增分组"));
    // A hidden box keeps its state. Quarantine starts checked and is still collected on OK, so a
    // new group gets "1" for it; reset and Silencer are not collected at all.
    m_form.reset->hide();
    m_form.Silencer->hide();
    m_form.Quarantine->hide();
    arrangeLayout();
    // Digits only and at most three of them, so a typed number runs from 0 to 999.
    m_form.groupNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), m_form.groupNumber));
    m_form.groupNumber->setMaxLength(3);
    m_form.groupName->setMaxLength(40);
    m_pControllerModel = new QSqlTableModel(this);
    m_pCheckModel = new QStandardItemModel(this);
    m_pDelegate = new QDelegateCheckBox(this);
    // When modifying, the table stays empty until loadGroup knows the members to tick.
    if (!isModify)
        loadControllerList({});
    // Connects on_OK_clicked and on_Cancel_clicked through the object names "OK" and "Cancel" set
    // in buildForm. It must run after the buttons exist, and renaming one of them silently cuts
    // its slot off.
    QMetaObject::connectSlotsByName(this);
}

DialogGroup::~DialogGroup() = default;

void DialogGroup::buildForm()
{
    auto named = [this](QWidget *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto box = [&](const char *name, const QString &text) {
        auto *check = new QCheckBox(text, this);
        named(check, name);
        // All boxes start checked, which gives a new group its default flags.
        check->setChecked(true);
        return check;
    };
    m_form.label = new QLabel(tr("分组名称："), this);
    m_form.groupName = new QLineEdit(this);
    named(m_form.groupName, "groupName");
    m_form.label_2 = new QLabel(tr("分组编号："), this);
    m_form.groupNumber = new QLineEdit(this);
    named(m_form.groupNumber, "groupNumber");
    m_form.reset = box("reset", tr("复位"));
    m_form.Silencer = box("Silencer", tr("消音"));
    m_form.FireAlarm = box("FireAlarm", tr("火警"));
    m_form.Supervise = box("Supervise", tr("监管"));
    m_form.Fault = box("Fault", tr("故障"));
    m_form.Action = box("Action", tr("动作"));
    m_form.Quarantine = box("Quarantine", tr("隔离"));
    m_form.tableView = new QTableView(this);
    named(m_form.tableView, "tableView");
    m_form.OK = new QPushButton(tr("确定"), this);
    named(m_form.OK, "OK");
    m_form.Cancel = new QPushButton(tr("取消"), this);
    named(m_form.Cancel, "Cancel");

    QTableView *view = m_form.tableView;
    view->verticalHeader()->hide();
    view->horizontalHeader()->show();
    view->horizontalHeader()->setStretchLastSection(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click on a header sorts m_pCheckModel itself, so its row numbers can differ from those of
    // m_pControllerModel; checkRowOf therefore searches by id.
    view->setSortingEnabled(true);
}

void DialogGroup::arrangeLayout()
{
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_form.label);
    nameRow->addWidget(m_form.groupName);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_form.label_2);
    numberRow->addWidget(m_form.groupNumber);
    auto *flagRow = new QHBoxLayout;
    flagRow->addStretch();
    for (QCheckBox *check : {m_form.reset, m_form.Silencer, m_form.FireAlarm, m_form.Supervise, m_form.Fault,
                             m_form.Action})
        flagRow->addWidget(check);
    flagRow->addStretch();
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(4);
    buttonRow->addWidget(m_form.OK);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_form.Cancel);
    buttonRow->addStretch(4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow, 1);
    layout->addLayout(numberRow, 1);
    layout->addLayout(flagRow, 2);
    layout->addWidget(m_form.tableView, 6);
    layout->addLayout(buttonRow, 1);
}

void DialogGroup::loadGroup(const QString &number, const QString &shownName, const QString &memberNames)
{
    // The stored form is what the rows are looked up by here, and what on_OK_clicked later passes
    // as the name before the change.
    m_strLoadedName = CGroupTexts::storedName(shownName);
    // The field takes the stored name: with the display break a 40-character
    // name would not fit the field and would be cut on saving.
    m_form.groupName->setText(m_strLoadedName);
    m_form.groupNumber->setText(number);
    m_strMemberNames = memberNames;
    // Emptied first, so that a second call does not mix two groups.
    m_listRowIds.clear();
    m_listFlagValues.clear();
    m_hashMemberRows.clear();
    m_setMemberIds.clear();
    // Each row ties the group to one controller. The flag list grows by one full set per row, in
    // the order of flagColumns.
    for (const GroupRow &row : CGroupStore::rowsOfNamedGroup(number, m_strLoadedName)) {
        m_listRowIds << row.id;
        m_hashMemberRows.insert(row.id, row.controllerId);
        m_setMemberIds.insert(row.controllerId);
        for (const QString &column : CGroupTexts::flagColumns())
            m_listFlagValues << row.flag(column);
    }
    loadControllerList(m_setMemberIds);
    showGroupFlags();
}

void DialogGroup::loadControllerList(const QSet<QString> &memberIds)
{
    m_pControllerModel->setTable(QStringLiteral("ControllerInfo"));
    m_pControllerModel->setSort(0, Qt::AscendingOrder);
    // With manual submit nothing reaches ControllerInfo unless submitAll is called; the model only
    // serves for reading here.
    m_pControllerModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_pControllerModel->select();
    // The model fetches rows in portions when the driver cannot report the result size, as with
    // SQLite. Without this loop rowCount would leave out controllers after the first portion.
    while (m_pControllerModel->canFetchMore())
        m_pControllerModel->fetchMore();

    // clear also removes the columns and header texts, so both are set again on each load.
    m_pCheckModel->clear();
    m_pCheckModel->setColumnCount(3);
    m_pCheckModel->setHorizontalHeaderLabels({tr("选择"), tr("控制器编号"), tr("控制器名称")});
    for (int i = 0; i < m_pControllerModel->rowCount(); ++i) {
        const QSqlRecord record = m_pControllerModel->record(i);
        const QString id = record.value(QStringLiteral("ControllerId")).toString();
        QList<QStandardItem *> items;
        for (int c = 0; c < 3; ++c)
            items << new QStandardItem;
        // A ticked cell starts with the controller id, an unticked one with 0, while
        // setControllerTicked stores a bool. Read the cell through QDelegateCheckBox::isTicked
        // instead of comparing its value.
        items[0]->setData(memberIds.contains(id) ? QVariant(id) : QVariant(0), Qt::EditRole);
        items[1]->setData(id, Qt::EditRole);
        items[2]->setData(record.value(QStringLiteral("ControllerName")).toString(), Qt::EditRole);
        m_pCheckModel->appendRow(items);
    }
    m_form.tableView->setModel(m_pCheckModel);
    m_form.tableView->setItemDelegateForColumn(0, m_pDelegate);
}

void DialogGroup::showGroupFlags()
{
    const int columns = CGroupTexts::flagColumns().size();
    // Without loaded rows, or with an incomplete set of flags, the boxes stay as they are.
    if (m_listFlagValues.isEmpty() || m_listFlagValues.size() % columns != 0)
        return;
    // The order must be that of flagColumns, as the boxes are matched by position, and there may
    // be no fewer boxes than columns.
    const QList<QCheckBox *> boxes{m_form.reset,     m_form.Silencer, m_form.Action,    m_form.FireAlarm,
                                   m_form.Supervise, m_form.Fault,    m_form.Quarantine};
    // Only the first set is read, so the group's first row decides what is shown.
    for (int i = 0; i < columns; ++i)
        boxes[i]->setChecked(m_listFlagValues.at(i) == QLatin1String("1"));
}

void DialogGroup::collectGroupFlags()
{
    // Replaces the loaded values by five in another order, without reset and Silencer. With only
    // FireAlarm checked the list is 0, 1, 0, 0, 0. showGroupFlags cannot read this form; loadGroup
    // fills the list anew.
    m_listFlagValues.clear();
    for (QCheckBox *box : {m_form.Action, m_form.FireAlarm, m_form.Supervise, m_form.Fault, m_form.Quarantine})
        m_listFlagValues << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

int DialogGroup::checkRowOf(const QString &controllerId) const
{
    for (int row = 0; row < m_pCheckModel->rowCount(); ++row) {
        if (m_pCheckModel->index(row, 1).data().toString() == controllerId)
            return row;
    }
    return -1;
}

bool DialogGroup::isTicked(const QString &controllerId) const
{
    const int row = checkRowOf(controllerId);
    // A controller that is not in the table counts as not ticked.
    return row >= 0 && QDelegateCheckBox::isTicked(m_pCheckModel->index(row, 0).data());
}

bool DialogGroup::setControllerTicked(const QString &controllerId, bool ticked)
{
    const int row = checkRowOf(controllerId);
    return row >= 0 && m_pCheckModel->setData(m_pCheckModel->index(row, 0), ticked, Qt::EditRole);
}

bool DialogGroup::refuse(const QString &text)
{
    CMessageSink::show(this, {CMessageSink::Warning, tr("提示"), text, {QStringLiteral("Yes")}, 0});
    return false;
}

void DialogGroup::on_Cancel_clicked()
{
    close();
}

void DialogGroup::on_OK_clicked()
{
    const QString name = CGroupTexts::storedName(m_form.groupName->text());
    const QString number = m_form.groupNumber->text();
    // The database still holds a group being modified under its loaded name. Passing that name,
    // not the typed one, keeps the group from clashing with its own number when it is renamed.
    const QString exceptName = m_bModify ? m_strLoadedName : name;
    if (CGroupStore::numberTaken(number, exceptName)) {
        refuse(tr("组编号不能重复！"));
        return;
    }
    if (CGroupStore::nameTaken(name, m_bModify ? &m_strLoadedName : nullptr)) {
        refuse(tr("该组名已经存在，请更换！"));
        return;
    }
    if (name.isEmpty() || number.isEmpty()) {
        refuse(tr("组名称与组编号不能为空！"));
        close();
        return;
    }
    const QString characterError = CGroupTexts::nameCharacterError(name);
    if (!characterError.isEmpty()) {
        CMessageSink::information(this, tr("提示"), characterError, QStringLiteral("OK"));
        return;
    }
    // Has to run before writtenFlags is set, which would otherwise take the flags as loaded.
    collectGroupFlags();

    CGroupStore::Change change;
    change.number = number;
    change.name = name;
    change.loadedName = m_strLoadedName;
    change.writtenFlags = m_listFlagValues;
    // Sorts each controller by its tick. With members 1 and 2, controllers 1 to 4 and ticks on 2
    // and 3, a modified group drops 1 and 4 and adds 3. Controller 2 goes into neither list; its
    // existing row is rewritten below. A new group only adds.
    for (int i = 0; i < m_pControllerModel->rowCount(); ++i) {
        const QString id = m_pControllerModel->record(i).value(QStringLiteral("ControllerId")).toString();
        const bool ticked = isTicked(id);
        if (m_bModify && !ticked)
            change.droppedControllers << id;
        else if (ticked && !(m_bModify && m_setMemberIds.contains(id)))
            change.addedControllers << id;
    }
    if (m_bModify) {
        // Rows that stay are named by row id, so they can take the new name, number and flags in
        // place.
        for (const QString &rowId : qAsConst(m_listRowIds)) {
            if (isTicked(m_hashMemberRows.value(rowId)))
                change.rewrittenRowIds << rowId;
        }
    }
    bool changed = false;
    QString error;
    // After a failed write the dialog stays open with the input, so the user can try again.
    if (!CGroupStore::write(change, &changed, &error)) {
        refuse(error);
        return;
    }
    // A write that changed nothing closes the dialog without the signal, which spares listeners a
    // needless reload.
    if (changed)
        emit groupsChanged();
    close();
}
