/*
 * Tests the combo box editors of three panel columns: start type in column 4, output property in 5
 * and line check in 6. Table builds a small model and view, installs one delegate, plays the pick
 * and records the signals meant for the manager. A pick writes the selected cells of the column,
 * or the edited cell when nothing is selected, and reports them as runs of adjacent rows, each
 * with one signal before and one after. The device types offered and the folder of their pictures
 * come from the shared CConfig, which initTestCase and setDeviceTypes prepare.
 */
#include "CConfig.h"
#include "CDeviceOptionTexts.h"
#include "CTempAppFolder.h"
#include "CanStartDevtypeDelegate.h"
#include "MulDevProperty1.h"
#include "MulDevProperty2.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// A table whose cells are written "c4|c5|c6|..." from column 4 on.
class Table
{
public:
    // "001-a|脉冲输出|检线打开" fills columns 4, 5 and 6. Columns 0 to 3 and those beyond the last part
    // get empty items, because value() returns an empty string past the end of the list.
    Table(const QStringList &rows, int columns = 8)
    {
        m_model.setColumnCount(columns);
        for (const QString &row : rows) {
            const QStringList cells = row.split(QLatin1Char('|'));
            QList<QStandardItem *> items;
            for (int c = 0; c < columns; ++c)
                items << new QStandardItem(c >= 4 ? cells.value(c - 4) : QString());
            m_model.appendRow(items);
        }
        m_view.setModel(&m_model);
        // Wide enough for the columns to lie side by side in the visible area, where the editors
        // open.
        m_view.resize(1400, 400);
    }

    // Takes over the delegate and returns a plain pointer of the type passed in. The signals are
    // connected here, before any editor opens, so the log is complete from the first pick on.
    template<typename Delegate>
    Delegate *install(int column, std::unique_ptr<Delegate> delegate)
    {
        Delegate *raw = delegate.get();
        m_view.setItemDelegateForColumn(column, raw);
        // The two signals order their numbers differently: first row, column, count here, but
        // text, first row, count, column below. "before 0 5 3" and "update 1&1 0 3 5" describe the
        // same three rows of column 5.
        QObject::connect(raw, &Delegate::sendBeforeUpdate, [this](int row, int col, int count) {
            log << QStringLiteral("before %1 %2 %3").arg(row).arg(col).arg(count);
        });
        QObject::connect(raw, &Delegate::sendUpdate, [this](const QString &text, int row, int count, int col) {
            log << QStringLiteral("update %1 %2 %3 %4").arg(text).arg(row).arg(count).arg(col);
            // Kept as values next to the log, so that storedWordsFollowTheCells can replay them
            // without parsing text.
            updates << std::make_tuple(text, row, count);
        });
        // Holds a single delegate: installing a second one in the same table destroys the first,
        // even if it was set for another column.
        m_owned.reset(delegate.release());
        return raw;
    }

    // Selects the cells of the rows in the order given.
    void select(int column, const QList<int> &rows)
    {
        for (int row : rows)
            m_view.selectionModel()->select(m_model.index(row, column), QItemSelectionModel::Select);
    }

    // Null when the cell opens no editor or one that is not a combo box.
    QComboBox *open(int row, int column)
    {
        const QModelIndex index = m_model.index(row, column);
        m_view.edit(index);
        return qobject_cast<QComboBox *>(m_view.indexWidget(index));
    }

    // Runs no event loop after the signal, so what a test checks next is what the delegate did
    // directly. The editor stays open, which focusLossCommitSendsNoUpdate builds on.
    bool pick(int row, int column, const QString &text)
    {
        QComboBox *combo = open(row, column);
        if (!combo || combo->findText(text) < 0)
            return false;
        // Setting the index in code does not emit textActivated, so the user's choice is completed
        // by emitting it.
        combo->setCurrentIndex(combo->findText(text));
        emit combo->textActivated(text);
        return true;
    }

    QString cell(int row, int column) const { return m_model.index(row, column).data().toString(); }
    QStringList column(int column) const
    {
        QStringList cells;
        for (int r = 0; r < m_model.rowCount(); ++r)
            cells << cell(r, column);
        return cells;
    }

    QStandardItemModel m_model;
    QTableView m_view;
    QStringList log;
    QList<std::tuple<QString, int, int>> updates;

private:
    // Declared last and so destroyed first, while the log, the updates and the view that the
    // connections refer to still exist.
    std::unique_ptr<QObject> m_owned;
};

// Both editors come back as their common base class, so install connects the signals declared
// there and the tests can treat columns 5 and 6 alike.
std::unique_ptr<MulDevPropertyDelegate> mulDelegate(int column, QTableView *view)
{
    if (column == 5)
        return std::make_unique<MulDevProperty1>(view, 0);
    return std::make_unique<MulDevProperty2>(view, 0);
}

// Keeps the order given, so "2,0,1" selects row 2 first. Skipping empty parts makes "" an empty
// list; otherwise the empty part would turn into row 0.
QList<int> rowsOf(const QString &text)
{
    QList<int> rows;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        rows << part.toInt();
    return rows;
}

} // namespace

class TestPanelOutputEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outputEditorsOfferTwoChoices_data();
    void outputEditorsOfferTwoChoices();
    void outputChoiceSendsThePair_data();
    void outputChoiceSendsThePair();
    void focusLossCommitSendsNoUpdate();
    void storedWordsFollowTheCells_data();
    void storedWordsFollowTheCells();
    void startTypesOffered();
    void startTypePickWritesTheSelection_data();
    void startTypePickWritesTheSelection();
    void startTypeEditorPreselects_data();
    void startTypeEditorPreselects();
    void emptyStartTypeWritesNothing();

private:
    // Owns the temporary folder that CConfig points to, so it has to last for the whole run.
    CTempAppFolder m_app;
};

void TestPanelOutputEditors::initTestCase()
{
    QVERIFY(m_app.isValid());
    // QFile::copy does not create folders, so the target folder has to exist first.
    QVERIFY(m_app.makeFolder(QStringLiteral("devico")));
    // Gives the device types with the picture "smoke" in setDeviceTypes a file to load.
    QVERIFY(QFile::copy(CTempAppFolder::stagedFolder() + QStringLiteral("/devico/00.png"),
                        m_app.filePath(QStringLiteral("devico/smoke.png"))));
    CConfig::instance()->setApplicationFolder(m_app.path());
}

void TestPanelOutputEditors::outputEditorsOfferTwoChoices_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("choices");
    const QStringList outputs{"脉冲输出", "持续输出"};
    const QStringList checks{"检线关闭", "检线打开"};
    // The device type beside the cell must not change the choices, whether it has a number, is
    // plain text or is empty.
    for (const char *type : {"001-光电", "235-模块", "abc", ""}) {
        QTest::addRow("output property %s", type) << 5 << type << outputs;
        QTest::addRow("line check %s", type) << 6 << type << checks;
    }
}

void TestPanelOutputEditors::outputEditorsOfferTwoChoices()
{
    QFETCH(int, column);
    QFETCH(QString, type);
    QFETCH(QStringList, choices);
    Table table({type + "||"});
    table.install(column, mulDelegate(column, &table.m_view));
    QComboBox *combo = table.open(0, column);
    QVERIFY(combo);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    QCOMPARE(offered, choices);
}

// The update text joins two positions, output property first and line check second, whichever
// column was edited. 持续输出 and 检线打开 count as 1, 脉冲输出 and 检线关闭 as 0, so picking 持续输出 beside 检线打开
// sends "1&1".
void TestPanelOutputEditors::outputChoiceSendsThePair_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("edited");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("steady with line check on") << QStringList{"001-a|脉冲输出|检线打开"} << 5 << "0" << 0
        << "持续输出" << QStringList{"before 0 5 1", "update 1&1 0 1 5"};
    QTest::newRow("line check off with pulse") << QStringList{"001-a|脉冲输出|检线打开"} << 6 << "0" << 0
        << "检线关闭" << QStringList{"before 0 6 1", "update 0&0 0 1 6"};
    QTest::newRow("empty line check counts as off") << QStringList{"001-a|脉冲输出|"} << 5 << "0" << 0
        << "持续输出" << QStringList{"before 0 5 1", "update 1&0 0 1 5"};
    // With an empty selection the edited row alone is written, here row 1, and the pair uses that
    // row's own line check.
    QTest::newRow("nothing selected: the edited row") << QStringList{"001-a||", "001-a||检线打开"} << 5 << ""
        << 1 << "持续输出" << QStringList{"before 1 5 1", "update 1&1 1 1 5"};
    QTest::newRow("adjacent rows alike: one run")
        << QStringList{"001-a||检线打开", "001-a||检线打开", "001-a||检线打开"} << 5 << "0,1,2" << 1
        << "持续输出" << QStringList{"before 0 5 3", "update 1&1 0 3 5"};
    // Rows picked as 2, 0, 1 are still reported as one run that starts at row 0, so the order of
    // the clicks does not split it.
    QTest::newRow("picked out of order") << QStringList{"001-a||", "001-a||", "001-a||"} << 6 << "2,0,1" << 2
        << "检线打开" << QStringList{"before 0 6 3", "update 0&1 0 3 6"};
    // Rows 0 and 2 only: row 1 lies in between and must not be written.
    QTest::newRow("gap in the selection") << QStringList{"001-a||", "001-a||", "001-a||"} << 5 << "0,2" << 0
        << "持续输出" << QStringList{"before 0 5 1", "update 1&0 0 1 5", "before 2 5 1", "update 1&0 2 1 5"};
    // Each row keeps its own line check.
    QTest::newRow("partners differ")
        << QStringList{"001-a||检线打开", "001-a||检线关闭", "001-a||检线打开"} << 5 << "0,1,2" << 0 << "持续输出"
        << QStringList{"before 0 5 1", "update 1&1 0 1 5", "before 1 5 1", "update 1&0 1 1 5",
                       "before 2 5 1", "update 1&1 2 1 5"};
}

void TestPanelOutputEditors::outputChoiceSendsThePair()
{
    QFETCH(QStringList, rows);
    QFETCH(int, column);
    QFETCH(QString, selection);
    QFETCH(int, edited);
    QFETCH(QString, choice);
    QFETCH(QStringList, log);
    Table table(rows);
    table.install(column, mulDelegate(column, &table.m_view));
    const QList<int> selected = rowsOf(selection);
    // The selection has to be in place before the pick, since it decides which rows are written.
    table.select(column, selected);
    QVERIFY(table.pick(edited, column, choice));
    QCOMPARE(table.log, log);
    for (int row = 0; row < rows.size(); ++row) {
        // Checks every row, not just the written ones: a row outside the selection must still show
        // the text it was built with.
        const bool written = selected.isEmpty() ? row == edited : selected.contains(row);
        const QString before = rows.at(row).split(QLatin1Char('|')).value(column - 4);
        QCOMPARE(table.cell(row, column), written ? choice : before);
    }
}

// Losing focus commits the cells again but tells the manager nothing, and
// the next pick sends only its own runs.
void TestPanelOutputEditors::focusLossCommitSendsNoUpdate()
{
    Table table({"001-a||检线打开", "001-a||检线打开"});
    auto *delegate = table.install(5, mulDelegate(5, &table.m_view));
    table.select(5, {0, 1});
    QVERIFY(table.pick(0, 5, QStringLiteral("持续输出")));
    // The editor is still open after the pick, and the same widget is used for the commit below.
    QComboBox *combo = qobject_cast<QComboBox *>(table.m_view.indexWidget(table.m_model.index(0, 5)));
    QVERIFY(combo);
    // What the view receives when an editor loses focus: it passes the editor to setModelData once
    // more, although no new choice was made.
    emit delegate->commitData(combo);
    QCOMPARE(table.log, (QStringList{"before 0 5 2", "update 1&1 0 2 5"}));
    // Cleared so that anything left over from the extra commit would show up beside the second
    // pick's own pair.
    table.log.clear();
    QVERIFY(table.pick(0, 5, QStringLiteral("脉冲输出")));
    QCOMPARE(table.log, (QStringList{"before 0 5 2", "update 0&1 0 2 5"}));
}

// The manager stores config3 and config4 of count rows from the first row
// with the pair it is sent; what it stores must match what every row shows.
void TestPanelOutputEditors::storedWordsFollowTheCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("choice");
    QTest::newRow("output property, mixed line checks") << 5 << "0,1,2,3,4" << "持续输出";
    QTest::newRow("output property, with gaps") << 5 << "4,0,2" << "持续输出";
    QTest::newRow("line check, mixed outputs") << 6 << "1,2,3" << "检线打开";
    QTest::newRow("line check, out of order") << 6 << "3,1" << "检线关闭";
}

void TestPanelOutputEditors::storedWordsFollowTheCells()
{
    QFETCH(int, column);
    QFETCH(QString, selection);
    QFETCH(QString, choice);
    // The partner texts differ from row to row and one is empty, so a run that ignores the partner
    // column stores a wrong pair somewhere.
    const QStringList rows{"001-a|脉冲输出|检线打开", "001-a|持续输出|检线关闭", "001-a|脉冲输出|",
                           "001-a|持续输出|检线打开", "001-a|脉冲输出|检线关闭"};
    Table table(rows);
    table.install(column, mulDelegate(column, &table.m_view));
    // Stored words start as what the rows show.
    const QStringList outputs = CDeviceOptionTexts::panelOutputModes();
    const QStringList checks = CDeviceOptionTexts::panelLineChecks();
    // The pair a row should have according to its cells. An empty or unknown text is not found,
    // and qMax lifts its -1 to 0, so row 2 with 脉冲输出 and no line check reads "0&0".
    const auto shown = [&](int row) {
        return QStringLiteral("%1&%2").arg(qMax(0, outputs.indexOf(table.cell(row, 5))))
            .arg(qMax(0, checks.indexOf(table.cell(row, 6))));
    };
    QStringList stored;
    for (int row = 0; row < rows.size(); ++row)
        stored << shown(row);
    const QList<int> selected = rowsOf(selection);
    table.select(column, selected);
    QVERIFY(table.pick(selected.first(), column, choice));
    // Plays the manager's part: an update with first row 0 and count 3 puts its pair into rows 0,
    // 1 and 2, whether they were selected or not.
    for (const auto &update : qAsConst(table.updates)) {
        QVERIFY(std::get<0>(update).contains(QLatin1Char('&')));
        for (int i = 0; i < std::get<2>(update); ++i)
            stored[std::get<1>(update) + i] = std::get<0>(update);
    }
    // A run that reaches over an unselected row, or over a row with another partner, leaves a
    // stored pair here that no longer matches the cells.
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(stored.at(row), shown(row));
}

namespace {

// Replaces the whole map, so the tests that call it do not depend on each other's order. Only 2, 7
// and 123 are meant to be offered: 9 cannot start, and 0, 30 and 31 carry names for an undefined
// type even though their start flag is set.
void setDeviceTypes()
{
    QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    types.clear();
    const auto add = [&types](int id, const QString &name, const QString &picture, bool canStart) {
        DeviceTypeInfo info(id, name, picture, true);
        info.canStart = canStart;
        types.insert(id, info);
    };
    add(0, QStringLiteral("未定义"), QStringLiteral("00"), true);
    // Names a picture that initTestCase does not create; the type has to be offered all the same.
    add(2, QStringLiteral("警铃"), QStringLiteral("missing"), true);
    add(7, QStringLiteral("声光"), QStringLiteral("smoke"), true);
    add(9, QStringLiteral("感烟"), QStringLiteral("smoke"), false);
    add(30, QStringLiteral("Undefine"), QString(), true);
    add(31, QStringLiteral("UNDEFINE"), QString(), true);
    add(123, QStringLiteral("排烟阀"), QStringLiteral("smoke"), true);
}

} // namespace

void TestPanelOutputEditors::startTypesOffered()
{
    // Filled before the delegate is created, so the list is right whether it is read then or when
    // an editor opens.
    setDeviceTypes();
    Table table({"||"});
    auto *delegate = table.install(4, std::make_unique<CanStartDevtypeDelegate>(&table.m_view));
    // Numbers are padded to three digits, so 2 becomes "002-警铃", and the entries follow the
    // ascending ids. 30 and 31 show that the name check ignores case.
    QCOMPARE(delegate->itemTexts(), (QStringList{"002-警铃", "007-声光", "123-排烟阀"}));
    QComboBox *combo = table.open(0, 4);
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    // Entry 1 is 007, whose picture was copied into the temporary folder. The icon is all it
    // carries, as no user data is attached.
    QVERIFY(!combo->itemIcon(1).isNull());
    QVERIFY(combo->itemData(1).isNull());
}

// The signals are the same as for the output columns, but the update carries the item text itself
// instead of a pair of positions.
void TestPanelOutputEditors::startTypePickWritesTheSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("edited");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("three adjacent") << "1,2,3" << 2 << QStringList{"before 1 4 3", "update 007-声光 1 3 4"};
    QTest::newRow("nothing selected") << "" << 2 << QStringList{"before 2 4 1", "update 007-声光 2 1 4"};
    // Rows 3, 0 and 1 become two runs in ascending order, 0 to 1 and then 3, and row 2 is left
    // out.
    QTest::newRow("with a gap") << "3,0,1" << 0
        << QStringList{"before 0 4 2", "update 007-声光 0 2 4", "before 3 4 1", "update 007-声光 3 1 4"};
}

void TestPanelOutputEditors::startTypePickWritesTheSelection()
{
    QFETCH(QString, selection);
    QFETCH(int, edited);
    QFETCH(QStringList, log);
    setDeviceTypes();
    // All rows start with the same type, different from the one picked, so each written cell
    // stands out.
    Table table({"002-警铃", "002-警铃", "002-警铃", "002-警铃", "002-警铃"});
    table.install(4, std::make_unique<CanStartDevtypeDelegate>(&table.m_view));
    const QList<int> selected = rowsOf(selection);
    table.select(4, selected);
    QVERIFY(table.pick(edited, 4, QStringLiteral("007-声光")));
    QCOMPARE(table.log, log);
    for (int row = 0; row < 5; ++row) {
        const bool written = selected.isEmpty() ? row == edited : selected.contains(row);
        QCOMPARE(table.cell(row, 4), written ? QStringLiteral("007-声光") : QStringLiteral("002-警铃"));
    }
}

// An exact match wins. Otherwise the number in front is used as a position in the list, not as a
// device id: 001 selects entry 1, which is 007-声光. 050 lies beyond the three entries and falls
// back to the first, as does an empty cell.
void TestPanelOutputEditors::startTypeEditorPreselects_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("current");
    QTest::newRow("listed text") << "123-排烟阀" << "123-排烟阀";
    QTest::newRow("unlisted: index from its number") << "001-旧" << "007-声光";
    QTest::newRow("unlisted, number beyond the list") << "050-旧" << "002-警铃";
    QTest::newRow("empty") << "" << "002-警铃";
}

void TestPanelOutputEditors::startTypeEditorPreselects()
{
    QFETCH(QString, cell);
    QFETCH(QString, current);
    setDeviceTypes();
    Table table({cell});
    table.install(4, std::make_unique<CanStartDevtypeDelegate>(&table.m_view));
    QComboBox *combo = table.open(0, 4);
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), current);
}

// With no types configured the editor has nothing to choose from. Committing it must neither blank
// the cell nor announce a change through getEmit.
void TestPanelOutputEditors::emptyStartTypeWritesNothing()
{
    CConfig::instance()->m_mapDeviceType.clear();
    Table table({"002-警铃"});
    auto *delegate = table.install(4, std::make_unique<CanStartDevtypeDelegate>(&table.m_view));
    QSignalSpy pending(delegate, &CanStartDevtypeDelegate::getEmit);
    // A combo box of the test's own, without entries, is handed straight to setModelData, so the
    // view and its editor handling play no part.
    QComboBox combo;
    delegate->setModelData(&combo, &table.m_model, table.m_model.index(0, 4));
    QCOMPARE(pending.count(), 0);
    QCOMPARE(table.cell(0, 4), QStringLiteral("002-警铃"));
}

QTEST_MAIN(TestPanelOutputEditors)
#include "tst_paneloutputeditors.moc"
