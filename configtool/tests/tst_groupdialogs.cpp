/*
 * Drives the group list and its editor from code and compares their models, buttons and messages
 * with the groupinfo table. A DialogGroupSet made for controller 0 lists the groups of the whole
 * project and opens a DialogGroup through openEditor(); one made for another number shows that
 * controller's groups read-only. Messages go to a recording sink, which gives queued answers and
 * keeps the texts. The name and download formats of CGroupTexts and the tick cell delegate are
 * also tested on their own. init() empties groupinfo before each test and each data row.
 */
#include "CGroupTexts.h"
#include "CRecordingMessageSink.h"
#include "DialogGroup.h"
#include "DialogGroupSet.h"
#include "QDelegateCheckBox.h"
#include "ZoneTestProject.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

using P = ZoneTestProject;

// Goes into a long name for display. Exactly these three characters have to come out again to give
// the stored name.
const QString kBreak = QStringLiteral(" \r\n");

// "<controller>:<number>:<name>:<Action><FireAlarm><Supervise><Fault><Quarantine>" per row, by id.
QString groupRows()
{
    // group_concat() yields null for an empty table, hence the ifnull. Reset and Silencer are left
    // out, so a row inserted with flags 0011011 reads back as 11011.
    return P::text(QStringLiteral("select ifnull(group_concat(r, '|'), '') from (select ControllerID || ':' || groupId "
                                  "|| ':' || groupName || ':' || Action || FireAlarm || Supervise || Fault || "
                                  "Quarantine as r from groupinfo order by ControllerID, groupId)"));
}

QString cell(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

// One groupinfo row, which is one membership: a group with three controllers takes three of these
// with the same number and name.
struct Group
{
    int controller;
    int number;
    QString name;
    QString flags;   // Reset Silencer Action FireAlarm Supervise Fault Quarantine
};

// Writes past the dialogs, so it can store names the editor refuses, such as one with a quote. It
// stops at the first failing insert, and the rows before that one stay.
bool insertGroups(const QList<Group> &groups)
{
    for (const Group &g : groups) {
        QSqlQuery insert;
        insert.prepare(QStringLiteral("insert into groupinfo (ControllerID, groupId, groupName, Reset, Silencer, "
                                      "Action, FireAlarm, Supervise, Fault, Quarantine) values (?,?,?,?,?,?,?,?,?,?)"));
        insert.addBindValue(g.controller);
        insert.addBindValue(g.number);
        insert.addBindValue(g.name);
        // Bound in column order after the three leading values, so the string needs exactly seven
        // characters to fill the ten placeholders.
        for (const QChar flag : g.flags)
            insert.addBindValue(QString(flag));
        if (!insert.exec())
            return false;
    }
    return true;
}

} // namespace

class TestGroupDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shownNames_data();
    void shownNames();
    void forbiddenNameCharacters_data();
    void forbiddenNameCharacters();
    void downloadTextIsTheRecords114();

    void allGroupsGridListsEachNumberOnce();
    void controllerGridShowsItsGroupsReadOnly();
    void wholeNetworkModeDisablesDownload_data();
    void wholeNetworkModeDisablesDownload();
    void deleteAsksAndRemovesTheNamedGroupEverywhere_data();
    void deleteAsksAndRemovesTheNamedGroupEverywhere();
    void deleteWithoutACurrentGroupKeepsUnnamedGroups();

    void addingAGroup_data();
    void addingAGroup();
    void modifyingAGroup_data();
    void modifyingAGroup();
    void longNamesKeepEveryCharacter();
    void sortedListKeepsTicksOnTheirControllers();

    void tickCells_data();
    void tickCells();
    void tickCellsToggle();

private:
    DialogGroup *openEditor(DialogGroupSet &list, int row);

    // Opened once for the whole class; its controllers stay while init() clears the groups.
    ZoneTestProject m_project;
    // Renewed for each test, so messages and queued answers do not carry over. cleanup() destroys
    // the old sink before init() creates the next, so the two do not overlap.
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestGroupDialogs::initTestCase()
{
    QVERIFY(m_project.open());
    // Controllers 1 and 2 share a model name: members are told apart by ID.
    QVERIFY(P::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) values "
                                  "(1, 'KA', 'a'), (2, 'KA', 'b'), (3, 'KB', 'c')")));
}

void TestGroupDialogs::init()
{
    // wholeNetworkModeDisablesDownload() sets this to 1 in the shared configuration, and
    // controllerGridShowsItsGroupsReadOnly() needs an enabled download button.
    CConfig::instance()->m_uchMode = 0;
    QVERIFY(P::run(QStringLiteral("delete from groupinfo")));
    m_sink = std::make_unique<CRecordingMessageSink>();
}

void TestGroupDialogs::cleanup()
{
    m_sink.reset();
}

// Opens the editor the way a user does: a negative row presses Add, any other row sends the
// table's doubleClicked signal. Returns null when no editor appeared. The editor has to open
// without blocking, because callers fill it in after this returns.
DialogGroup *TestGroupDialogs::openEditor(DialogGroupSet &list, int row)
{
    if (row < 0)
        list.form().AddButton->click();
    else
        QMetaObject::invokeMethod(list.form().GroupTableView, "doubleClicked", Q_ARG(QModelIndex,
                                  list.groupModel()->index(row, 0)));
    // Editors are looked up as children of the list, so the list must be their parent. Children
    // are kept in the order they were added, which makes the last one the newest.
    const QList<DialogGroup *> editors = list.findChildren<DialogGroup *>();
    return editors.isEmpty() ? nullptr : editors.last();
}

void TestGroupDialogs::shownNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ten") << "ABCDEFGHIJ" << "ABCDEFGHIJ";
    QTest::newRow("eleven") << "ABCDEFGHIJK" << "ABCDEFGHIJ" + kBreak + "K";
    // The break comes once, after the tenth character; the other 15 stay together and are not
    // split again.
    QTest::newRow("twenty-five, one break") << "ABCDEFGHIJKLMNOPQRSTUVWXY" << "ABCDEFGHIJ" + kBreak + "KLMNOPQRSTUVWXY";
    QTest::newRow("chinese") << "一号楼二号楼三号楼四号楼" << "一号楼二号楼三号楼四" + kBreak + "号楼";
    // The tenth character is the name's own space, so two spaces stand before the line break and
    // one of them has to survive the way back.
    QTest::newRow("space at the break") << "ABCDEFGHI KL" << "ABCDEFGHI " + kBreak + "KL";
    QTest::newRow("empty") << "" << "";
}

void TestGroupDialogs::shownNames()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(CGroupTexts::shownName(name), shown);
    // The way back matters because the grid holds shown names while the table holds stored ones.
    QCOMPARE(CGroupTexts::storedName(shown), name);
}

void TestGroupDialogs::forbiddenNameCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "一号楼 A-1_2" << false;
    // The rows come from the same list the check uses, so a character lost from the list would
    // lose its row too. The fixed size of 22 in the test catches that.
    for (const QChar c : CGroupTexts::forbiddenCharacters())
        QTest::newRow(qPrintable(QStringLiteral("char %1").arg(c))) << QStringLiteral("楼%1层").arg(c) << true;
}

void TestGroupDialogs::forbiddenNameCharacters()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QCOMPARE(CGroupTexts::forbiddenCharacters().size(), 22);
    QCOMPARE(CGroupTexts::nameCharacterError(name),
             refused ? QStringLiteral("不能包括`~!@#$%^&*()|{}:;\"',?/") : QString());
}

void TestGroupDialogs::downloadTextIsTheRecords114()
{
    // Makes a record from seven flag digits. flagColumns() supplies the keys, so its order has to
    // be that of the digits: Reset, Silencer, Action, FireAlarm, Supervise, Fault, Quarantine.
    auto row = [](const char *controller, const char *number, const QString &flags) {
        GroupRow r;
        r.controllerId = QLatin1String(controller);
        r.groupId = QLatin1String(number);
        for (int i = 0; i < 7; ++i)
            r.flags.insert(CGroupTexts::flagColumns().at(i), flags.mid(i, 1));
        return r;
    };
    // Reset and Silencer 0, every other flag 1: Quarantine is never sent.
    const QList<GroupRow> rows{row("1", "5", "0011111"), row("3", "5", "0011111"), row("1", "7", "0011110")};
    // The second argument stands before the $, and the first becomes the third field of each
    // record, ahead of controller and group. The last row differs from the others in Quarantine,
    // yet its flags come out the same.
    QCOMPARE(CGroupTexts::downloadText(1, 2, rows),
             QStringLiteral("2$114&3&1&1&5&0&1&0&1&1&1&114&3&1&3&5&0&1&0&1&1&1&114&3&1&1&7&0&1&0&1&1&1&"));
    // Fields 6 to 11 are Reset, Action, Silencer, FireAlarm, Supervise, Fault.
    QCOMPARE(CGroupTexts::downloadText(4, 1, {row("2", "9", "1234567")}),
             QStringLiteral("1$114&3&4&2&9&1&3&2&4&5&6&"));
}

void TestGroupDialogs::allGroupsGridListsEachNumberOnce()
{
    // Group 5 is inserted for controllers 3, 1 and 2 in that order, and group 12 belongs to a
    // controller 9 that ControllerInfo does not have.
    QVERIFY(insertGroups({{1, 7, "ABCDEFGHIJK", "0010100"},
                          {3, 5, "B", "0011111"},
                          {1, 5, "B", "0011111"},
                          {2, 5, "B", "0011111"},
                          {9, 12, "Ghost", "1100001"}}));
    DialogGroupSet dialog(nullptr, 0);
    QStandardItemModel *model = dialog.groupModel();
    // Checks the model's consistency now and on later changes; a violation fails the test.
    QAbstractItemModelTester tester(model);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("控制器分组"));
    QCOMPARE(model->columnCount(), 10);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(cell(model, 0, 0), QStringLiteral("5"));
    QCOMPARE(cell(model, 1, 0), QStringLiteral("7"));
    // The order is numeric: compared as text, 12 would come before 5.
    QCOMPARE(cell(model, 2, 0), QStringLiteral("12"));
    // Members in ascending row id, one per line; a missing controller gives an empty name.
    QCOMPARE(cell(model, 0, 2), QStringLiteral("KB  \r\nKA  \r\nKA"));
    QCOMPARE(cell(model, 2, 2), QString());
    QCOMPARE(cell(model, 1, 1), "ABCDEFGHIJ" + kBreak + "K");
    const QStringList flags{cell(model, 1, 3), cell(model, 1, 4), cell(model, 1, 5), cell(model, 1, 6),
                            cell(model, 1, 7), cell(model, 1, 8), cell(model, 1, 9)};
    // In 0010100 the set flags are Action and Supervise, third and fifth in the table's order, but
    // they appear in columns 6 and 9. The grid therefore has a column order of its own.
    QCOMPARE(flags, (QStringList{"否", "否", "否", "是", "否", "否", "是"}));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("控制器名称"));
    // Hidden columns remain in the model, so the column numbers used above still count them.
    for (int column = 0; column < 10; ++column)
        QCOMPARE(dialog.form().GroupTableView->isColumnHidden(column), column == 3 || column == 4 || column == 7);
    // Row 0 has three member lines and row 2 an empty member cell, so the heights have to follow
    // the content.
    QVERIFY(dialog.form().GroupTableView->rowHeight(0) > dialog.form().GroupTableView->rowHeight(2));
    // The dialog is not shown here, so isVisible() would be false for every button. isVisibleTo()
    // tells whether the button would appear along with the dialog.
    QVERIFY(!dialog.form().DownLoadButton->isVisibleTo(&dialog));
    QVERIFY(dialog.form().AddButton->isVisibleTo(&dialog));
}

void TestGroupDialogs::controllerGridShowsItsGroupsReadOnly()
{
    QVERIFY(insertGroups({{1, 7, "Seven", "0011111"}, {3, 5, "Five", "1100000"}, {1, 5, "Five", "1100000"}}));
    DialogGroupSet dialog(nullptr, 1);
    QStandardItemModel *model = dialog.groupModel();
    QCOMPARE(dialog.form().ControllerName_label->text(), QStringLiteral("当前控制器：KA"));
    // The controller name column is absent, so the flags start one column further left and the
    // hidden ones are 2, 3 and 6 instead of 3, 4 and 7.
    QCOMPARE(model->columnCount(), 9);
    QCOMPARE(model->rowCount(), 2);
    // Group 7 stands before group 5, unlike in the list of all groups. The row of controller 3 is
    // left out.
    QCOMPARE(cell(model, 0, 0) + cell(model, 0, 1), QStringLiteral("7Seven"));
    QCOMPARE(cell(model, 1, 2) + cell(model, 1, 3) + cell(model, 1, 8), QStringLiteral("是是否"));
    for (int column = 0; column < 9; ++column)
        QCOMPARE(dialog.form().GroupTableView->isColumnHidden(column), column == 2 || column == 3 || column == 6);
    QCOMPARE(dialog.form().GroupTableView->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!dialog.form().AddButton->isVisibleTo(&dialog));
    QVERIFY(!dialog.form().DelButton->isVisibleTo(&dialog));
    QVERIFY(!dialog.form().UpLoadButton->isVisibleTo(&dialog));
    QVERIFY(dialog.form().DownLoadButton->isEnabled());
    // No editor opens from the controller's list.
    QVERIFY(!openEditor(dialog, 0));

    // An unknown controller leaves the name blank and the list empty; the dialog can still be
    // built.
    DialogGroupSet unknown(nullptr, 42);
    QCOMPARE(unknown.form().ControllerName_label->text(), QStringLiteral("当前控制器："));
    QCOMPARE(unknown.groupModel()->rowCount(), 0);
}

void TestGroupDialogs::wholeNetworkModeDisablesDownload_data()
{
    QTest::addColumn<int>("controller");
    QTest::newRow("controller 1") << 1;
    QTest::newRow("controller 3") << 3;
}

void TestGroupDialogs::wholeNetworkModeDisablesDownload()
{
    QFETCH(int, controller);
    // Set before the dialog is built, because nothing later in this test would make it look at the
    // mode again.
    CConfig::instance()->m_uchMode = 1;
    DialogGroupSet dialog(nullptr, controller);
    QVERIFY(!dialog.form().DownLoadButton->isEnabled());
}

void TestGroupDialogs::deleteAsksAndRemovesTheNamedGroupEverywhere_data()
{
    // The answer is a button's position: 0 is 确定 and confirms, 1 is 取消. The row counts in the
    // grid, where group 5 is row 0 and group 7 is row 1.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("left");
    // The grid shows this name with a line break in it, and the deletion still has to reach the
    // rows stored without one.
    QTest::newRow("confirmed, long name") << 0 << 1 << "1:5:O'Hara:11110|3:5:O'Hara:11110";
    QTest::newRow("confirmed, quoted name") << 0 << 0 << "1:7:ABCDEFGHIJK:11110|3:7:ABCDEFGHIJK:11110";
    QTest::newRow("cancelled") << 1 << 1
                               << "1:5:O'Hara:11110|1:7:ABCDEFGHIJK:11110|3:5:O'Hara:11110|3:7:ABCDEFGHIJK:11110";
    QTest::newRow("no current row") << 0 << -1
                                    << "1:5:O'Hara:11110|1:7:ABCDEFGHIJK:11110|3:5:O'Hara:11110|3:7:ABCDEFGHIJK:11110";
}

void TestGroupDialogs::deleteAsksAndRemovesTheNamedGroupEverywhere()
{
    QFETCH(int, answer);
    QFETCH(int, row);
    QFETCH(QString, left);
    // A quote in a stored name (an older database) is matched as a value, not as SQL.
    QVERIFY(insertGroups({{1, 7, "ABCDEFGHIJK", "0011110"},
                          {3, 7, "ABCDEFGHIJK", "0011110"},
                          {1, 5, "O'Hara", "0011110"},
                          {3, 5, "O'Hara", "0011110"}}));
    DialogGroupSet dialog(nullptr, 0);
    if (row >= 0)
        dialog.form().GroupTableView->setCurrentIndex(dialog.groupModel()->index(row, 1));
    // Queued before the click, because the handler needs the answer while the click is still
    // running.
    m_sink->queueAnswer(answer);
    dialog.form().DelButton->click();
    // The question is asked even when no row is current.
    QCOMPARE(m_sink->messages().size(), 1);
    const CMessageSink::Message &question = m_sink->messages().first();
    QCOMPARE(question.title + question.text, QStringLiteral("警告确定要删除该分组吗！"));
    QCOMPARE(question.buttons, (QStringList{"确定", "取消"}));
    QCOMPARE(groupRows(), left);
    // One bar in the expected text means two rows of a single group; three bars mean four rows of
    // two groups.
    QCOMPARE(dialog.groupModel()->rowCount(), left.count(QLatin1Char('|')) == 1 ? 1 : 2);
}

// Nothing chosen in the list: confirming the deletion deletes nothing, the
// groups stored without a name included.
void TestGroupDialogs::deleteWithoutACurrentGroupKeepsUnnamedGroups()
{
    QVERIFY(insertGroups({{1, 2, "", "0011110"}, {3, 2, "", "0011110"}, {1, 5, "O'Hara", "0011110"}}));
    DialogGroupSet dialog(nullptr, 0);
    // Pins down the starting state: with a current row the deletion would have a real target and
    // the test would show something else.
    QVERIFY(!dialog.form().GroupTableView->currentIndex().isValid());
    m_sink->queueAnswer(0);
    dialog.form().DelButton->click();
    QCOMPARE(m_sink->messages().size(), 1);
    // If the missing choice were taken as an empty name, both rows of group 2 would be gone.
    QCOMPARE(groupRows(), QStringLiteral("1:2::11110|1:5:O'Hara:11110|3:2::11110"));
    QCOMPARE(dialog.groupModel()->rowCount(), 2);
}

void TestGroupDialogs::addingAGroup_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("rows");
    const QString before = "1:3:Old:11111";
    // Each ticked controller gives one row. In 11011 the zero is Supervise, which the test
    // unticks; the other four flags are set by default.
    QTest::newRow("two members") << "8" << "East" << QStringList{"2", "3"} << "" << true
                                 << before + "|2:8:East:11011|3:8:East:11011";
    // A group exists only through its member rows, so with nobody ticked nothing is stored, and
    // the editor closes without a message.
    QTest::newRow("nobody ticked") << "8" << "East" << QStringList{} << "" << true << before;
    QTest::newRow("number taken") << "3" << "East" << QStringList{"2"} << "组编号不能重复！" << false << before;
    QTest::newRow("name taken") << "8" << "Old" << QStringList{"2"} << "该组名已经存在，请更换！" << false << before;
    // An empty name or number closes the editor after the message, while a taken or forbidden one
    // leaves it open for correction.
    QTest::newRow("empty name") << "8" << "" << QStringList{"2"} << "组名称与组编号不能为空！" << true << before;
    QTest::newRow("empty number") << "" << "East" << QStringList{"2"} << "组名称与组编号不能为空！" << true << before;
    QTest::newRow("quote") << "8" << "x' or '1'='1" << QStringList{"2"} << "不能包括`~!@#$%^&*()|{}:;\"',?/" << false
                           << before;
    QTest::newRow("comma") << "8" << "a,b" << QStringList{"2"} << "不能包括`~!@#$%^&*()|{}:;\"',?/" << false << before;
    QTest::newRow("semicolon") << "8" << "a;b" << QStringList{"2"} << "不能包括`~!@#$%^&*()|{}:;\"',?/" << false
                               << before;
    QTest::newRow("separator") << "8" << "a&b" << QStringList{"2"} << "不能包括`~!@#$%^&*()|{}:;\"',?/" << false
                               << before;
}

void TestGroupDialogs::addingAGroup()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QStringList, ticked);
    QFETCH(QString, message);
    QFETCH(bool, closed);
    QFETCH(QString, rows);
    QVERIFY(insertGroups({{1, 3, "Old", "1111111"}}));
    DialogGroupSet list(nullptr, 0);
    DialogGroup *editor = openEditor(list, -1);
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("新增分组"));
    QCOMPARE(editor->size(), QSize(500, 450));
    QCOMPARE(editor->checkModel()->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY(!QDelegateCheckBox::isTicked(editor->checkModel()->index(row, 0).data()));
    editor->form().groupNumber->setText(number);
    editor->form().groupName->setText(name);
    editor->form().Supervise->setChecked(false);
    for (const QString &id : ticked)
        QVERIFY(editor->setControllerTicked(id, true));
    editor->form().OK->click();
    QCOMPARE(m_sink->texts().join(QLatin1Char('|')), message);
    // The editor is still read here after OK may have closed it, so closing must not destroy it on
    // the spot.
    QCOMPARE(editor->isVisible(), !closed);
    QCOMPARE(groupRows(), rows);
    // The list has to be refreshed by the save: it shows 2 groups once group 8 is stored and 1
    // otherwise.
    QCOMPARE(QString::number(list.groupModel()->rowCount()), P::text("select count(distinct groupId) from groupinfo"));
}

void TestGroupDialogs::modifyingAGroup_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("rows");
    const QString other = "3:9:Other:11111";
    // Group 5 "Five" holds controller 1 only; controller 2 has the same model name.
    QTest::newRow("unchanged") << "5" << "Five" << QStringList{"1"} << "" << "1:5:Five:10101|" + other;
    QTest::newRow("same model name is not a member")
        << "5" << "Five" << QStringList{"1", "2"} << "" << "1:5:Five:10101|2:5:Five:10101|" + other;
    // The old row has to be found by the group's former number or name, since the fields already
    // hold the new ones. Otherwise 1:5 would remain beside 3:6.
    QTest::newRow("renamed, member dropped, other added")
        << "6" << "Sixth" << QStringList{"3"} << "" << "3:6:Sixth:10101|" + other;
    // Dropping the last member removes the group itself.
    QTest::newRow("everybody dropped") << "5" << "Five" << QStringList{} << "" << other;
    // After a refusal the row still has 11111, so no part of the edit was written, the flags
    // included.
    QTest::newRow("other group's number") << "9" << "Five" << QStringList{"1"} << "组编号不能重复！"
                                          << "1:5:Five:11111|" + other;
    QTest::newRow("other group's name") << "5" << "Other" << QStringList{"1"} << "该组名已经存在，请更换！"
                                        << "1:5:Five:11111|" + other;
}

void TestGroupDialogs::modifyingAGroup()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QStringList, ticked);
    QFETCH(QString, message);
    QFETCH(QString, rows);
    QVERIFY(insertGroups({{1, 5, "Five", "0011111"}, {3, 9, "Other", "1111111"}}));
    DialogGroupSet list(nullptr, 0);
    DialogGroup *editor = openEditor(list, 0);
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("修改分组"));
    QCOMPARE(editor->form().groupNumber->text() + editor->form().groupName->text(), QStringLiteral("5Five"));
    // Only controller 1 is ticked although controller 2 has its model name.
    QCOMPARE(editor->checkModel()->index(0, 0).data().toString(), QStringLiteral("1"));
    QVERIFY(!QDelegateCheckBox::isTicked(editor->checkModel()->index(1, 0).data()));
    QVERIFY(editor->form().reset->isHidden() && !editor->form().reset->isChecked());
    QVERIFY(editor->form().Action->isChecked());
    editor->form().FireAlarm->setChecked(false);
    editor->form().Fault->setChecked(false);
    editor->form().groupNumber->setText(number);
    editor->form().groupName->setText(name);
    // Sets each controller one way or the other, so ticks loaded from the database do not leak
    // into the result.
    for (const QString id : {"1", "2", "3"})
        QVERIFY(editor->setControllerTicked(id, ticked.contains(id)));
    editor->form().OK->click();
    QCOMPARE(m_sink->texts().join(QLatin1Char('|')), message);
    QCOMPARE(groupRows(), rows);
    QCOMPARE(QString::number(list.groupModel()->rowCount()), P::text("select count(distinct groupId) from groupinfo"));
}

void TestGroupDialogs::longNamesKeepEveryCharacter()
{
    const QString forty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    QVERIFY(insertGroups({{1, 5, forty, "0011111"}}));
    DialogGroupSet list(nullptr, 0);
    // The forty characters show as 10, the break and the remaining 30.
    QCOMPARE(cell(list.groupModel(), 0, 1), forty.left(10) + kBreak + forty.mid(10));
    DialogGroup *editor = openEditor(list, 0);
    QVERIFY(editor);
    // The editor keeps the stored form. If it saved the shown one, the break would enter the name
    // and the rows below would not match.
    QCOMPARE(editor->loadedName(), forty);
    QVERIFY(editor->setControllerTicked(QStringLiteral("3"), true));
    editor->form().OK->click();
    QCOMPARE(m_sink->texts(), QStringList());
    QCOMPARE(groupRows(), "1:5:" + forty + ":11111|3:5:" + forty + ":11111");
}

void TestGroupDialogs::sortedListKeepsTicksOnTheirControllers()
{
    DialogGroupSet list(nullptr, 0);
    DialogGroup *editor = openEditor(list, -1);
    QVERIFY(editor);
    // Column 1 is the controller ID, so descending order puts controller 3 on top, and its tick
    // cell has to move with it.
    editor->form().tableView->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(editor->checkModel()->index(0, 1).data().toString(), QStringLiteral("3"));
    // The first shown row is controller 3 now: a Space on its tick cell ticks controller 3.
    QDelegateCheckBox delegate(nullptr);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QVERIFY(delegate.editorEvent(&space, editor->checkModel(), QStyleOptionViewItem(),
                                 editor->checkModel()->index(0, 0)));
    editor->form().groupNumber->setText(QStringLiteral("4"));
    editor->form().groupName->setText(QStringLiteral("Sorted"));
    editor->form().OK->click();
    // Had the ticks been saved by their original row position, the first row would have stored
    // controller 1.
    QCOMPARE(groupRows(), QStringLiteral("3:4:Sorted:11111"));
}

void TestGroupDialogs::tickCells_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("middle");
    // Empty is unticked just like 0 but is placed differently, because the placement depends on
    // whether the value has any text.
    QTest::newRow("empty") << QVariant(QString()) << false << true;
    QTest::newRow("number 0") << QVariant(0) << false << false;
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << false << false;
    // The letter case does not matter, as with QVariant::toBool(), where other non-empty text such
    // as an ID counts as true.
    QTest::newRow("FALSE") << QVariant(QStringLiteral("FALSE")) << false << false;
    QTest::newRow("member id") << QVariant(QStringLiteral("3")) << true << false;
    QTest::newRow("toggled on") << QVariant(true) << true << false;
}

void TestGroupDialogs::tickCells()
{
    QFETCH(QVariant, value);
    QFETCH(bool, ticked);
    QFETCH(bool, middle);
    QCOMPARE(QDelegateCheckBox::isTicked(value), ticked);
    // QRect::right() is left + width - 1, here 10 + 100 - 1 = 109.
    const QRect cell(10, 20, 100, 30);   // left 10, right 109
    const QRect box = QDelegateCheckBox::checkRect(cell, !value.toString().isEmpty());
    // With text the area is the last 20 pixels, 90 to 109. Without text it starts at 10 + 50 - 5 =
    // 55. Both end at the cell's right edge.
    QCOMPARE(box.left(), middle ? 10 + 50 - 5 : 109 - 19);
    QCOMPARE(box.right(), 109);
    QCOMPARE(box.height(), 30);
}

void TestGroupDialogs::tickCellsToggle()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), 0);
    QDelegateCheckBox delegate(nullptr);
    const QModelIndex index = model.index(0, 0);
    const QPointF at(1, 1);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Press and Return are reported as not handled and leave the value alone; if a press toggled
    // as well, a single click would cancel itself out.
    QVERIFY(!delegate.editorEvent(&press, &model, QStyleOptionViewItem(), index));
    QVERIFY(!delegate.editorEvent(&enter, &model, QStyleOptionViewItem(), index));
    QCOMPARE(index.data().toBool(), false);
    // The default option has an empty rectangle, so the release toggles without its position
    // having to lie inside the cell.
    QVERIFY(delegate.editorEvent(&release, &model, QStyleOptionViewItem(), index));
    QCOMPARE(index.data().toBool(), true);
    // A double click brings a release, the double click and a second release.
    for (QEvent *event : {static_cast<QEvent *>(&release), static_cast<QEvent *>(&twice),
                          static_cast<QEvent *>(&release)})
        delegate.editorEvent(event, &model, QStyleOptionViewItem(), index);
    // From true, three toggles give false, true, false. If the double click itself were ignored,
    // two toggles would end at true.
    QCOMPARE(index.data().toBool(), false);
}

QTEST_MAIN(TestGroupDialogs)
#include "tst_groupdialogs.moc"
