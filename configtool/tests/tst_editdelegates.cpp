/*
 * Drives the cell-editing delegates of the configuration tables through a QTableView over a small
 * in-memory model. A typical test builds a Table of placeholder texts, puts one delegate on a
 * column, opens an editor and commits by losing focus or activating an entry. It then compares the
 * cell texts and the lines a ReportLog took from the delegate's two signals. The delegates depend
 * on shared state in CConfig, CGlobal and the default database, so initTestCase fills the database
 * once and init rewrites the rest before each test function and data row.
 */
#include "CConfig.h"
#include "CGlobal.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "DescriptionDelegate.h"
#include "DevZoneDelegate.h"
#include "DevtypeDelegate.h"
#include "IsOnLineDelegate.h"
#include "LineEditDelegate.h"
#include "NoFocusDelegate.h"
#include "PropertyDelegate.h"
#include "SlaveTypeDelegate.h"
#include "ZoneDelegate.h"
#include "ZoneLocalNoDelegate.h"
#include "bCheckDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Runs one statement on the default database connection. A failure becomes a warning with the
// driver's text plus false, so callers can wrap the call in QVERIFY. Values bind in list order to
// the statement's positional placeholders.
bool run(const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query;
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    const bool done = query.exec();
    if (!done)
        qWarning() << statement << query.lastError().text();
    return done;
}

// A null pointer or a widget that is no combo box gives an empty list, the same answer as a combo
// box without entries; callers check the editor pointer first.
QStringList itemsOf(QWidget *editor)
{
    QStringList texts;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    return texts;
}

// Both ends are included: numbers(1, 3, 2) gives 01, 02, 03. A first above last gives an empty
// list, and a number wider than the width keeps its digits because rightJustified does not cut by
// default.
QStringList numbers(int first, int last, int width)
{
    QStringList texts;
    for (int i = first; i <= last; ++i)
        texts << QString::number(i).rightJustified(width, QLatin1Char('0'));
    return texts;
}

// Everything a delegate tells its manager, in order.
class ReportLog : public QObject
{
public:
    // The arguments are logged in each signal's own order, and the two differ: "before" is row,
    // column, count, while "update" is value, row, count, column. So "before 1 2 3" and "update x
    // 1 3 2" speak of the same three cells, starting at row 1 in column 2.
    explicit ReportLog(CEditDelegate *delegate)
    {
        // With the log as context object the connection ends when either side goes, so a log may
        // be destroyed before its delegate.
        connect(delegate, &CEditDelegate::sendBeforeUpdate, this, [this](int row, int column, int count) {
            lines << QStringLiteral("before %1 %2 %3").arg(row).arg(column).arg(count);
        });
        connect(delegate, &CEditDelegate::sendUpdate, this, [this](const QString &value, int row, int count, int column) {
            lines << QStringLiteral("update %1 %2 %3 %4").arg(value).arg(row).arg(count).arg(column);
        });
    }
    QStringList lines;
};

// A table of text cells with one delegate on the edited column.
struct Table
{
    // Fills each cell with a text naming its place, r2c1 for row 2 and column 1, so that an
    // untouched cell can be told from a written one and a write to a wrong cell shows.
    Table(int rows, int columns)
        : model(rows, columns)
    {
        view.setModel(&model);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column)
                model.setData(model.index(row, column), QStringLiteral("r%1c%2").arg(row).arg(column));
        }
    }
    // Replaces the old selection, then adds the cells in the order given, so a test can pass rows
    // out of order and check that the reports still come out sorted.
    void select(const QList<int> &rows, int column)
    {
        view.selectionModel()->clearSelection();
        for (int row : rows)
            view.selectionModel()->select(model.index(row, column), QItemSelectionModel::Select);
    }
    // Goes through the view's own edit call, so the delegate creates and fills the editor as it
    // does in use. The window need not be shown. Returns null when no editor opened.
    QWidget *open(int row, int column)
    {
        view.edit(model.index(row, column));
        return view.indexWidget(model.index(row, column));
    }
    // The framework's standard commit: the editor loses focus.
    static void loseFocus(QWidget *editor)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        // sendEvent delivers at once, so the commit has already run when this returns and tests
        // can compare the model on the next line.
        QCoreApplication::sendEvent(editor, &out);
    }
    // Picks an entry as a user would. The text must be in the list. A QVERIFY that fails here
    // returns from this helper alone: the test is marked failed, but its caller still runs on.
    static void activate(QWidget *editor, const QString &text)
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        QVERIFY(combo);
        const int found = combo->findText(text);
        QVERIFY2(found >= 0, qPrintable(text));
        combo->setCurrentIndex(found);
        // Setting the index from code does not emit textActivated, which Qt keeps for user
        // choices, so it is emitted by hand.
        emit combo->textActivated(text);
    }
    // Reads the whole column from top to bottom, so one comparison also covers the rows that must
    // stay as they were.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row, column).data().toString();
        return texts;
    }

    // Declared before the view, so it is destroyed after it; the view does not own its model.
    QStandardItemModel model;
    QTableView view;
};

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data supplies the rows,
// and the slot of the same name without that ending runs once for each row, with init called
// before it.
class TestEditDelegates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void offeredEntries_data();
    void offeredEntries();
    void chosenEntryIsWrittenAndReported_data();
    void chosenEntryIsWrittenAndReported();
    void gappedSelectionIsReportedPerRun_data();
    void gappedSelectionIsReportedPerRun();
    void editedCellAloneWhenNoSelectedCellInItsColumn();
    void activationThenCloseReportsOnce_data();
    void activationThenCloseReportsOnce();
    void unchangedCellsReportNothing_data();
    void unchangedCellsReportNothing();
    void editorOpensOnTheCellText_data();
    void editorOpensOnTheCellText();
    void descriptionChecksItsText_data();
    void descriptionChecksItsText();
    void recentTextsDropTheOldest();
    void zoneNumberIsSixDigits_data();
    void zoneNumberIsSixDigits();
    void switchEditorFollowsTheDeviceType_data();
    void switchEditorFollowsTheDeviceType();
    void switchWritesTextAndReportsCode();
    void noFocusDelegatePaintsWithoutFocusFrame();

private:
    std::unique_ptr<CEditDelegate> make(const QString &name, QTableView *view) const;

    // Opened once in initTestCase and shared, so the database rows inserted there serve the whole
    // run.
    CTemplateProjectFixture m_fixture;
    // Held by pointer so that init can end one sink before the next is built; a test then counts
    // just its own messages.
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestEditDelegates::initTestCase()
{
    QVERIFY(m_fixture.app().makeFolder(QStringLiteral("devico")));
    // Empty files will do, since the tests here compare texts and not symbols.
    QVERIFY(m_fixture.app().writeFile(QStringLiteral("devico/00.png"), QByteArray()));
    QVERIFY(m_fixture.app().writeFile(QStringLiteral("devico/smoke.png"), QByteArray()));
    QVERIFY(m_fixture.open());
    // Rows already in the opened database go first, so the expected lists depend on the rows
    // inserted here alone.
    QVERIFY(run(QStringLiteral("delete from zoneinfo")));
    // The numbers have gaps and Hall occurs twice, so zones can be told apart by number but not by
    // description.
    QVERIFY(run(QStringLiteral("insert into zoneinfo (id, zoneNo, description) values (1, '000001', 'Lobby'), "
                               "(2, '000003', 'Hall'), (3, '000004', 'Hall'), (4, '000009', 'Roof')")));
    QVERIFY(run(QStringLiteral("delete from ControllerInfo")));
    // A doubled quote is SQL's escape for one quote: the third name is stored as x' or '1'='1.
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values "
                               "(1, 'K64'), (2, 'K1'), (3, 'x'' or ''1''=''1')")));
}

// What a test changes on the singletons must be put back here, or it leaks into the next row. The
// recent-text list and m_bZoneWarningShown are not reset here; the tests that check them set them
// up themselves.
void TestEditDelegates::init()
{
    CConfig *config = CConfig::instance();
    // The data rows call family 250 KorSeries and 240 Orvx. Tests of the other family overwrite
    // this value after init has run.
    config->m_nControllerType = 250;
    config->m_nMaxZone = 3;
    config->m_mapControllerType.clear();
    // With 64 devices the zone-local list is expected to run from 001 to 063, one fewer than the
    // devices; by the same count the one-device model offers no number.
    config->controllerTypeEntry(QStringLiteral("K64")).deviceInLoop = 64;
    config->controllerTypeEntry(QStringLiteral("K1")).deviceInLoop = 1;
    config->m_mapDeviceType.clear();
    // Types 94 and 95 are here so that the device type list has something to leave out.
    for (const DeviceTypeInfo &type : {DeviceTypeInfo(1, QStringLiteral("烟感"), QStringLiteral("smoke"), true),
                                       DeviceTypeInfo(5, QStringLiteral("温感"), QStringLiteral("heat"), true),
                                       DeviceTypeInfo(94, QStringLiteral("组"), QString(), true),
                                       DeviceTypeInfo(95, QStringLiteral("组"), QString(), true),
                                       DeviceTypeInfo(101, QStringLiteral("模块"), QStringLiteral("smoke"), true)})
        config->m_mapDeviceType.insert(type.id, type);
    // Type 5 alone carries this flag, so in family 250 it is the type whose PAS cell opens as a
    // check box, while type 1 opens as a label.
    config->m_mapDeviceType[5].isPASProperty = true;
    config->m_mapSlaveType.clear();
    // Ids 0 to 2 are three spellings of undefined that the list must skip. The offered list
    // therefore starts at id 3, and an entry's position differs from its id: position 1 is 004-节点.
    for (const DeviceTypeInfo &type : {DeviceTypeInfo(0, QStringLiteral("未定义"), QString(), true),
                                       DeviceTypeInfo(1, QStringLiteral("UNDEFINE"), QString(), true),
                                       DeviceTypeInfo(2, QStringLiteral("Undefine"), QString(), true),
                                       DeviceTypeInfo(3, QStringLiteral("面板"), QStringLiteral("smoke"), true),
                                       DeviceTypeInfo(4, QStringLiteral("节点"), QStringLiteral("none"), true)})
        config->m_mapSlaveType.insert(type.id, type);
    // Controller 1 is the K64 row of ControllerInfo, hence the model with 64 devices.
    CGlobal::instance()->setSelectedControllerId(1);
    // The old sink's end uninstalls the handler: it must go first.
    m_sink.reset();
    m_sink = std::make_unique<CRecordingMessageSink>();
}

// Turns the name in a data row into a delegate. A number after the prefix is passed to the
// constructor: zone1 gives ZoneDelegate(view, 1) and devzone23 gives DevZoneDelegate(view,
// nullptr, 23). An unknown name gives a null pointer.
std::unique_ptr<CEditDelegate> TestEditDelegates::make(const QString &name, QTableView *view) const
{
    // Owned by the test, not by the view, whatever the parent the class takes.
    std::unique_ptr<CEditDelegate> delegate;
    // Prefixes are matched where a number follows. The localno and devtype names are compared
    // whole, because localnoAll and devtypeUndefined begin with the shorter names and a prefix
    // match would take them too.
    if (name.startsWith(QLatin1String("zone")))
        delegate.reset(new ZoneDelegate(view, name.mid(4).toInt()));
    else if (name.startsWith(QLatin1String("devzone")))
        delegate.reset(new DevZoneDelegate(view, nullptr, name.mid(7).toInt()));
    else if (name == QLatin1String("localno"))
        delegate.reset(new ZoneLocalNoDelegate(view, 0));
    else if (name == QLatin1String("localnoAll"))
        delegate.reset(new ZoneLocalNoDelegate(view, 1));
    else if (name == QLatin1String("devtype"))
        delegate.reset(new DevtypeDelegate(view, 0));
    else if (name == QLatin1String("devtypeUndefined"))
        delegate.reset(new DevtypeDelegate(view, 1));
    else if (name == QLatin1String("slavetype"))
        delegate.reset(new SlaveTypeDelegate(view));
    else if (name == QLatin1String("description"))
        delegate.reset(new DescriptionDelegate(view));
    else if (name == QLatin1String("lineedit"))
        delegate.reset(new LineEditDelegate(view));
    else if (name == QLatin1String("property"))
        delegate.reset(new PropertyDelegate(view));
    else if (name == QLatin1String("isonline"))
        delegate.reset(new IsOnLineDelegate(view));
    else if (name.startsWith(QLatin1String("check")))
        delegate.reset(new bCheckDelegate(view, name.mid(5).toInt()));
    // If the view stayed the parent and were destroyed first, it would delete the delegate as its
    // child and the unique_ptr would delete it a second time.
    if (delegate && delegate->parent())
        delegate->setParent(nullptr);
    return delegate;
}

// The controller column holds a ControllerID from initTestCase; entries is the complete expected
// list, in order.
void TestEditDelegates::offeredEntries_data()
{
    QTest::addColumn<QString>("delegate");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("controller");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("sounder") << "zone0" << 250 << 1 << QStringList{"0-分区火警时鸣响", "1-按联动鸣响"};
    QTest::newRow("PAS") << "zone1" << 250 << 1 << QStringList{"0-关闭", "1-甲类", "2-乙类"};
    QTest::newRow("resound") << "zone2" << 250 << 1 << QStringList{"0-不复响", "1-新火警复响"};
    // An unknown kind still opens an editor, just one with an empty list.
    QTest::newRow("unknown option kind") << "zone7" << 250 << 1 << QStringList{};
    // The limit of 3 does not bound the zone number: 000004 is offered, while 000009, the fourth
    // zone, is left out.
    QTest::newRow("device zone, MaxZone 3") << "devzone0" << 250 << 1
                                            << QStringList{"", "Lobby(000001)", "Hall(000003)", "Hall(000004)"};
    // Kinds 3 and 23 list bare numbers without the description. They differ in the first entry,
    // which is 全部 for kind 3 and empty for kind 23.
    QTest::newRow("hand-key zone range") << "devzone3" << 250 << 1
                                         << QStringList{"全部", "000001", "000003", "000004"};
    QTest::newRow("alarm display zone") << "devzone23" << 250 << 1
                                        << QStringList{"", "000001", "000003", "000004"};
    // Family 240 gives 01 to 99 in two digits even though the selected model has 64 devices;
    // family 250 follows the model and uses three digits.
    QTest::newRow("Orvx numbers whatever the model") << "localno" << 240 << 1 << numbers(1, 99, 2);
    QTest::newRow("KorSeries model of 64 devices") << "localno" << 250 << 1 << numbers(1, 63, 3);
    QTest::newRow("model of one device") << "localno" << 250 << 2 << QStringList{};
    // The entry for all stands even where the model leaves no number to offer.
    QTest::newRow("model of one device, all entry") << "localnoAll" << 250 << 2 << QStringList{"全部"};
    // An unknown model gets the default entry of one device per loop; a
    // name made to look like SQL is only a value.
    QTest::newRow("controller name like SQL") << "localno" << 250 << 3 << QStringList{};
    QTest::newRow("no such controller") << "localno" << 250 << 9 << QStringList{};
    // Ids are padded to three digits, so type 1 is shown as 001-烟感.
    QTest::newRow("device types skip 94 and 95") << "devtype" << 250 << 1
                                                 << QStringList{"001-烟感", "005-温感", "101-模块"};
    QTest::newRow("device types with undefined") << "devtypeUndefined" << 250 << 1
                                                 << QStringList{"未定义", "001-烟感", "005-温感", "101-模块"};
    QTest::newRow("slave types skip the undefined ones") << "slavetype" << 250 << 1
                                                         << QStringList{"003-面板", "004-节点"};
    QTest::newRow("property") << "property" << 250 << 1 << QStringList{"00-未定义"};
    QTest::newRow("registration") << "isonline" << 250 << 1 << QStringList{"已注册", "未注册"};
}

void TestEditDelegates::offeredEntries()
{
    QFETCH(QString, delegate);
    QFETCH(int, family);
    QFETCH(int, controller);
    QFETCH(QStringList, entries);
    // Family and controller are set before the delegate is made, so it makes no difference whether
    // they are read at construction or when the editor opens.
    CConfig::instance()->m_nControllerType = family;
    CGlobal::instance()->setSelectedControllerId(quint8(controller));
    Table table(3, 5);
    // The property editor shows a cell text it does not offer in place of its first entry.
    table.model.setData(table.model.index(0, 2), QStringLiteral("00-未定义"));
    auto editing = make(delegate, &table.view);
    QVERIFY(editing);
    table.view.setItemDelegateForColumn(2, editing.get());
    QWidget *editor = table.open(0, 2);
    QVERIFY(editor);
    QCOMPARE(itemsOf(editor), entries);
}

// The activates column picks the way to commit: true activates the entry, false sets the index and
// loses focus. The written column is the cell text and reported is the value in the update signal;
// they differ where the report carries a code.
void TestEditDelegates::chosenEntryIsWrittenAndReported_data()
{
    QTest::addColumn<QString>("delegate");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("activates");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("reported");

    QTest::newRow("zone option") << "zone1" << "2-乙类" << false << "2-乙类" << "2-乙类";
    QTest::newRow("device zone reports the number") << "devzone0" << "Hall(000003)" << true
                                                    << "Hall(000003)" << "000003";
    // The empty entry is no zone, reported as such, never as an empty zone number.
    QTest::newRow("device zone empty entry") << "devzone0" << "" << true << "" << "000000";
    // 全部 has no zone number and is reported as it stands, unlike the empty entry above, which
    // becomes 000000.
    QTest::newRow("zone range all") << "devzone3" << "全部" << true << "全部" << "全部";
    QTest::newRow("zone-local number") << "localno" << "005" << true << "005" << "005";
    QTest::newRow("zone-local all") << "localnoAll" << "全部" << true << "全部" << "全部";
    QTest::newRow("device type") << "devtype" << "101-模块" << true << "101-模块" << "101-模块";
    QTest::newRow("device type undefined") << "devtypeUndefined" << "未定义" << true << "未定义" << "未定义";
    QTest::newRow("slave type") << "slavetype" << "004-节点" << true << "004-节点" << "004-节点";
    // The editor opens on row 2, so its single entry is r2c2. Rows 1 and 3 take that text, and the
    // report covers three cells although row 2 does not change.
    QTest::newRow("property, the cell's own text") << "property" << "r2c2" << true << "r2c2" << "r2c2";
    // The cell keeps the words, while the report carries 1 for registered and 0 for not
    // registered.
    QTest::newRow("registered") << "isonline" << "已注册" << true << "已注册" << "1";
    QTest::newRow("not registered") << "isonline" << "未注册" << true << "未注册" << "0";
}

// Three selected cells of the edited column, one of another column: the
// three are written, then the manager hears before-update, then update.
void TestEditDelegates::chosenEntryIsWrittenAndReported()
{
    QFETCH(QString, delegate);
    QFETCH(QString, choice);
    QFETCH(bool, activates);
    QFETCH(QString, written);
    QFETCH(QString, reported);
    Table table(5, 5);
    auto editing = make(delegate, &table.view);
    table.view.setItemDelegateForColumn(2, editing.get());
    ReportLog log(editing.get());
    // Given out of order on purpose: rows 3, 1 and 2 must come out as one run from row 1 with
    // count 3.
    table.select({3, 1, 2}, 2);
    // A selected cell outside the edited column must be neither written nor counted in the report.
    table.view.selectionModel()->select(table.model.index(0, 4), QItemSelectionModel::Select);
    // Opened in the middle of the run, so a report starting at the edited row instead of the run's
    // first row would fail.
    QWidget *editor = table.open(2, 2);
    QVERIFY(editor);
    // An activated entry must commit by itself, with no focus loss after it.
    if (activates) {
        Table::activate(editor, choice);
    } else {
        auto *combo = qobject_cast<QComboBox *>(editor);
        combo->setCurrentIndex(combo->findText(choice));
        Table::loseFocus(editor);
    }
    QCOMPARE(table.column(2), (QStringList{"r0c2", written, written, written, "r4c2"}));
    QCOMPARE(table.column(4).at(0), QStringLiteral("r0c4"));
    QCOMPARE(log.lines, (QStringList{"before 1 2 3", QStringLiteral("update %1 1 3 2").arg(reported)}));
}

// Runs are expected in ascending row order, each with its own before and update pair, whatever
// order the rows were selected in.
void TestEditDelegates::gappedSelectionIsReportedPerRun_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("one run out of order") << QList<int>{4, 2, 3} << QStringList{"before 2 2 3", "update 0-关闭 2 3 2"};
    // Rows 0 and 1 join into a run of two and row 5 stands alone, which makes four lines.
    QTest::newRow("a gap") << QList<int>{0, 5, 1}
                           << QStringList{"before 0 2 2", "update 0-关闭 0 2 2", "before 5 2 1", "update 0-关闭 5 1 2"};
    // Rows 0-2 of loop 1 and rows 3-5 of loop 2: each run is its own rows.
    QTest::newRow("rows of two loops") << QList<int>{1, 3, 4}
                                       << QStringList{"before 1 2 1", "update 0-关闭 1 1 2", "before 3 2 2",
                                                      "update 0-关闭 3 2 2"};
}

// The manager applies a report to row .. row + count - 1: a gapped selection
// must never reach the rows between.
void TestEditDelegates::gappedSelectionIsReportedPerRun()
{
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, reports);
    Table table(6, 3);
    // Column 0 gets the loop number: 1 for rows 0 to 2, 2 for rows 3 to 5.
    for (int row = 0; row < 6; ++row)
        table.model.setData(table.model.index(row, 0), row < 3 ? 1 : 2);
    // On the stack and declared after the table, so it is destroyed before the view; a view that
    // outlived it as its parent has no stack object left to delete.
    ZoneDelegate editing(&table.view, 1);
    table.view.setItemDelegateForColumn(2, &editing);
    ReportLog log(&editing);
    table.select(rows, 2);
    QWidget *editor = table.open(rows.first(), 2);
    qobject_cast<QComboBox *>(editor)->setCurrentIndex(0);
    Table::loseFocus(editor);
    // Checks the unselected rows too, since a write to a row in the gap would not show in the
    // reports.
    for (int row = 0; row < 6; ++row)
        QCOMPARE(table.model.index(row, 2).data().toString(),
                 rows.contains(row) ? QStringLiteral("0-关闭") : QStringLiteral("r%1c2").arg(row));
    QCOMPARE(log.lines, reports);
}

// The selection lies in column 0 and the edit in column 1, so the delegate must fall back to the
// edited cell instead of writing to the selected rows 0 and 2.
void TestEditDelegates::editedCellAloneWhenNoSelectedCellInItsColumn()
{
    Table table(3, 3);
    ZoneDelegate editing(&table.view, 2);
    table.view.setItemDelegateForColumn(1, &editing);
    ReportLog log(&editing);
    QComboBox combo;
    combo.addItems(ZoneDelegate::optionsOfKind(2));
    combo.setCurrentIndex(1);
    table.select({0, 2}, 0);
    // Called directly with a combo box of the test's own, so no opening or closing of an editor
    // takes part.
    editing.setModelData(&combo, &table.model, table.model.index(1, 1));
    QCOMPARE(table.column(1), (QStringList{"r0c1", "1-新火警复响", "r2c1"}));
    QCOMPARE(log.lines, (QStringList{"before 1 1 1", "update 1-新火警复响 1 1 1"}));
}

// The reports column counts log lines: one commit that changes something makes 2, a before and an
// update.
void TestEditDelegates::activationThenCloseReportsOnce_data()
{
    QTest::addColumn<QString>("delegate");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("activates");
    QTest::addColumn<int>("reports");

    // Deferred group: a focus-loss commit used to write without a report.
    QTest::newRow("device type, focus only") << "devtype" << "005-温感" << false << 2;
    QTest::newRow("device type, chosen then closed") << "devtype" << "005-温感" << true << 2;
    QTest::newRow("zone-local, focus only") << "localno" << "007" << false << 2;
    QTest::newRow("zone, chosen then closed") << "devzone0" << "Lobby(000001)" << true << 2;
    QTest::newRow("slave type, focus only") << "slavetype" << "003-面板" << false << 2;
    // Immediate group with activation: used to report twice.
    QTest::newRow("registration, chosen then closed") << "isonline" << "未注册" << true << 2;
    // The list's only entry is the text the cell shows: choosing it changes
    // nothing and reports nothing.
    QTest::newRow("property, its own text chosen then closed") << "property" << "r1c2" << true << 0;
}

void TestEditDelegates::activationThenCloseReportsOnce()
{
    QFETCH(QString, delegate);
    QFETCH(QString, choice);
    QFETCH(bool, activates);
    QFETCH(int, reports);
    Table table(3, 5);
    auto editing = make(delegate, &table.view);
    table.view.setItemDelegateForColumn(2, editing.get());
    ReportLog log(editing.get());
    table.select({1}, 2);
    QWidget *editor = table.open(1, 2);
    if (activates) {
        Table::activate(editor, choice);
    } else {
        auto *combo = qobject_cast<QComboBox *>(editor);
        combo->setCurrentIndex(combo->findText(choice));
    }
    // After an activation this is a second commit of the same text and must add no lines. No event
    // loop runs in between, so an editor handed to deleteLater still exists here.
    Table::loseFocus(editor);
    QCOMPARE(log.lines.size(), reports);
    if (reports > 0)
        QCOMPARE(log.lines.first(), QStringLiteral("before 1 2 1"));
}

void TestEditDelegates::unchangedCellsReportNothing_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("the edited cell alone") << QList<int>{1} << QStringList();
    // Row 1 already holds 0-关闭 and row 2 does not. One differing cell is enough for the whole run
    // to be reported, so the count is 2 and includes the unchanged row.
    QTest::newRow("with a selected cell that differs")
        << QList<int>{1, 2} << QStringList{"before 1 2 2", "update 0-关闭 1 2 2"};
}

// An editor opened on a cell and left as it opened commits the text the
// cell shows: no edit unless another selected cell would change.
void TestEditDelegates::unchangedCellsReportNothing()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, reports);
    Table table(3, 3);
    table.model.setData(table.model.index(1, 2), QStringLiteral("0-关闭"));
    ZoneDelegate editing(&table.view, 1);
    table.view.setItemDelegateForColumn(2, &editing);
    ReportLog log(&editing);
    table.select(selected, 2);
    QWidget *editor = table.open(1, 2);
    QCOMPARE(qobject_cast<QComboBox *>(editor)->currentText(), QStringLiteral("0-关闭"));
    Table::loseFocus(editor);
    QCOMPARE(log.lines, reports);
}

// The cell column is the text before the editor opens, current the text the editor must then show.
void TestEditDelegates::editorOpensOnTheCellText_data()
{
    QTest::addColumn<QString>("delegate");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("current");

    // A type the list lacks opens with nothing chosen, never as its first entry.
    QTest::newRow("device type padded, no match") << "devtype" << 250 << "5" << "";
    QTest::newRow("device type full text") << "devtype" << 250 << "005-温感" << "005-温感";
    QTest::newRow("non-numeric type") << "devtype" << 250 << "abc" << "";
    // 7 is padded to 07, which a three-digit list does not hold, so the editor falls back to the
    // first entry, 001. In the two-digit list of family 240 the same 07 is found.
    QTest::newRow("three-digit list, 7 padded to 07") << "localno" << 250 << "7" << "001";
    QTest::newRow("three-digit list, 007") << "localno" << 250 << "007" << "007";
    QTest::newRow("two-digit list, 7") << "localno" << 240 << "7" << "07";
    // 001-x matches no entry, so its leading number serves as a position: position 1 is the second
    // entry, 004-节点, and not the type with id 1.
    QTest::newRow("slave type by position") << "slavetype" << 250 << "001-x" << "004-节点";
    QTest::newRow("slave type by text") << "slavetype" << 250 << "003-面板" << "003-面板";
    // Position 999 lies beyond the two entries, so the first one is shown.
    QTest::newRow("out-of-range slave position") << "slavetype" << 250 << "999" << "003-面板";
    QTest::newRow("zone option not listed") << "zone1" << 250 << "9-bogus" << "0-关闭";
    // 1 is the code used in reports, not a text of the list, so the editor shows the first entry.
    QTest::newRow("registration unknown text") << "isonline" << 250 << "1" << "已注册";
    QTest::newRow("property keeps the cell text") << "property" << 250 << "07-其他" << "07-其他";
}

void TestEditDelegates::editorOpensOnTheCellText()
{
    QFETCH(QString, delegate);
    QFETCH(int, family);
    QFETCH(QString, cell);
    QFETCH(QString, current);
    CConfig::instance()->m_nControllerType = family;
    Table table(2, 5);
    auto editing = make(delegate, &table.view);
    table.view.setItemDelegateForColumn(2, editing.get());
    table.model.setData(table.model.index(0, 2), cell);
    auto *combo = qobject_cast<QComboBox *>(table.open(0, 2));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), current);
}

// For refused rows the stored column stays empty and is not compared; the cells must keep their
// old texts.
void TestEditDelegates::descriptionChecksItsText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("refused");

    QTest::newRow("hash, parentheses and blank pass") << "A#1 (东)" << "A#1 (东)" << false;
    QTest::newRow("slash") << "a/b" << "" << true;
    QTest::newRow("ampersand") << "x&y" << "" << true;
    QTest::newRow("dollar") << "$5" << "" << true;
    QTest::newRow("at sign") << "me@home" << "" << true;
    // The 40 bytes hold 20 of these characters at two bytes each. The 25 typed would need 50, so
    // the last five are cut; a long text is shortened, not refused.
    QTest::newRow("25 Chinese characters cut to 40 bytes") << QString(25, QChar(0x4E2D)) << QString(20, QChar(0x4E2D))
                                                          << false;
    QTest::newRow("pasted text with a comma") << "Hall, east" << "" << true;
}

void TestEditDelegates::descriptionChecksItsText()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    Table table(3, 3);
    DescriptionDelegate editing(&table.view);
    table.view.setItemDelegateForColumn(1, &editing);
    ReportLog log(&editing);
    table.select({0, 1}, 1);
    auto *combo = qobject_cast<QComboBox *>(table.open(0, 1));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("r0c1"));
    // Sets the text without key events, so a check on single keystrokes would not see it.
    combo->setEditText(typed);
    Table::loseFocus(combo);
    if (refused) {
        QCOMPARE(table.column(1), (QStringList{"r0c1", "r1c1", "r2c1"}));
        QVERIFY(log.lines.isEmpty());
        // One warning for the commit, although two cells are selected.
        QCOMPARE(m_sink->messages().size(), 1);
        QCOMPARE(m_sink->messages().first().title, QStringLiteral("警告"));
        QCOMPARE(m_sink->messages().first().text, QStringLiteral("不能包括`~!@$%^&*()|{}:;\"',?/"));
    } else {
        QCOMPARE(table.column(1), (QStringList{stored, stored, "r2c1"}));
        QCOMPARE(log.lines, (QStringList{"before 0 1 2", QStringLiteral("update %1 0 2 1").arg(stored)}));
        // A text that was cut to length passes without a message as well.
        QVERIFY(m_sink->messages().isEmpty());
    }
}

void TestEditDelegates::recentTextsDropTheOldest()
{
    // The list is static and handed out by reference; earlier tests may have left texts in it, so
    // it is cleared first.
    QStringList &recent = DescriptionDelegate::recentTexts();
    recent.clear();
    // Fills the list exactly to its limit of 100, t0 to t99, with the newest in front.
    for (int i = 0; i < DescriptionDelegate::kMaxRecentTexts; ++i)
        DescriptionDelegate::rememberText(QStringLiteral("t%1").arg(i));
    QCOMPARE(recent.first(), QStringLiteral("t99"));
    QCOMPARE(recent.last(), QStringLiteral("t0"));

    // An edit of a new text keeps it and lets the oldest go.
    Table table(1, 2);
    DescriptionDelegate editing(&table.view);
    table.view.setItemDelegateForColumn(1, &editing);
    table.select({0}, 1);
    auto *combo = qobject_cast<QComboBox *>(table.open(0, 1));
    QVERIFY(combo);
    // Opening put the cell text in front: t0 and t1 went over the limit.
    QCOMPARE(recent.size(), DescriptionDelegate::kMaxRecentTexts);
    QCOMPARE(recent.first(), QStringLiteral("r0c1"));
    combo->setEditText(QStringLiteral("new text"));
    Table::loseFocus(combo);
    // These two checks poll while events are handled, so a close or an update of the list that is
    // deferred has time to happen.
    QTRY_VERIFY(!table.view.indexWidget(table.model.index(0, 1)));
    QTRY_COMPARE(recent.first(), QStringLiteral("new text"));
    QCOMPARE(recent.size(), DescriptionDelegate::kMaxRecentTexts);
    // Two texts entered a full list: r0c1 pushed out t0 when the editor opened, and "new text"
    // pushed out t1 on commit. That leaves t2 as the oldest one kept.
    QVERIFY(!recent.contains(QStringLiteral("t1")));
    QVERIFY(recent.contains(QStringLiteral("t2")));
}

void TestEditDelegates::zoneNumberIsSixDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("12") << "12" << "000012";
    // An empty text is accepted and padded like a zero; an empty stored column in the rows below
    // means refused.
    QTest::newRow("empty") << "" << "000000";
    QTest::newRow("six digits") << "123456" << "123456";
    QTest::newRow("letters") << "12a" << "";
    QTest::newRow("seven digits") << "1234567" << "";
    // -1 converts to an integer, so a conversion test alone would let it pass; the minus sign has
    // to be refused as a non-digit.
    QTest::newRow("negative") << "-1" << "";
}

void TestEditDelegates::zoneNumberIsSixDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Table table(2, 2);
    LineEditDelegate editing(&table.view);
    table.view.setItemDelegateForColumn(0, &editing);
    ReportLog log(&editing);
    table.select({1}, 0);
    // Set beforehand so that the check after opening proves that the editor's creation clears the
    // flag.
    CGlobal::instance()->m_bZoneWarningShown = true;
    auto *edit = qobject_cast<QLineEdit *>(table.open(1, 0));
    QVERIFY(edit);
    QVERIFY(!CGlobal::instance()->m_bZoneWarningShown);
    // As a paste from elsewhere would: past the validator.
    edit->setValidator(nullptr);
    edit->setText(typed);
    Table::loseFocus(edit);
    if (stored.isEmpty()) {
        QCOMPARE(table.column(0), (QStringList{"r0c0", "r1c0"}));
        QVERIFY(log.lines.isEmpty());
    } else {
        QCOMPARE(table.column(0), (QStringList{"r0c0", stored}));
        QCOMPARE(log.lines, (QStringList{"before 1 0 1", QStringLiteral("update %1 1 1 0").arg(stored)}));
    }
}

// The type column is written to column 4 of the row; mode is the delegate's second constructor
// argument, 0 in the PAS rows and 1 in the day/night rows.
void TestEditDelegates::switchEditorFollowsTheDeviceType_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("checkBox");

    QTest::newRow("Orvx PAS 005") << 240 << 0 << "005" << true;
    QTest::newRow("Orvx PAS 011") << 240 << 0 << "011" << false;
    QTest::newRow("Orvx PAS 052") << 240 << 0 << "052" << true;
    QTest::newRow("Orvx day/night 001") << 240 << 1 << "001" << true;
    QTest::newRow("Orvx day/night 009") << 240 << 1 << "009" << true;
    QTest::newRow("Orvx day/night 051") << 240 << 1 << "051" << true;
    // In family 240 the accepted numbers depend on the mode and are not one range: with mode 1,
    // 009 and 051 get a check box while 010 between them does not.
    QTest::newRow("Orvx day/night 010") << 240 << 1 << "010" << false;
    QTest::newRow("KorSeries PAS from catalogue") << 250 << 0 << "005-温感" << true;
    QTest::newRow("KorSeries PAS not in catalogue flag") << 250 << 0 << "001-烟感" << false;
    QTest::newRow("KorSeries PAS unknown type") << 250 << 0 << "077" << false;
    // Family 250 gives no check box in mode 1, even for type 001, which has one in family 240.
    QTest::newRow("KorSeries day/night") << 250 << 1 << "001" << false;
    QTest::newRow("unreadable type") << 240 << 0 << "x" << false;
}

void TestEditDelegates::switchEditorFollowsTheDeviceType()
{
    QFETCH(int, family);
    QFETCH(int, mode);
    QFETCH(QString, type);
    QFETCH(bool, checkBox);
    CConfig::instance()->m_nControllerType = family;
    Table table(1, 9);
    table.model.setData(table.model.index(0, 4), type);
    bCheckDelegate editing(&table.view, mode);
    table.view.setItemDelegateForColumn(8, &editing);
    ReportLog log(&editing);
    QWidget *editor = table.open(0, 8);
    // Both casts are compared, so a missing editor fails as well: it is neither a check box nor a
    // label.
    QCOMPARE(qobject_cast<QCheckBox *>(editor) != nullptr, checkBox);
    QCOMPARE(qobject_cast<QLabel *>(editor) != nullptr, !checkBox);
    Table::loseFocus(editor);
    // A label stands for a switch that does not apply, so closing it must leave the cell as it was
    // and report nothing.
    if (!checkBox) {
        QCOMPARE(table.model.index(0, 8).data().toString(), QStringLiteral("r0c8"));
        QVERIFY(log.lines.isEmpty());
    }
}

void TestEditDelegates::switchWritesTextAndReportsCode()
{
    CConfig::instance()->m_nControllerType = 240;
    Table table(3, 9);
    // Type 001 makes the delegate open a check box; with a label the casts below would give null.
    for (int row = 0; row < 3; ++row)
        table.model.setData(table.model.index(row, 4), QStringLiteral("001"));
    // Row 0 holds the padded form with three leading blanks, row 1 the bare word, and row 2 keeps
    // its placeholder. The commit must bring them to one form.
    table.model.setData(table.model.index(0, 8), QStringLiteral("   开"));
    table.model.setData(table.model.index(1, 8), QStringLiteral("开"));
    bCheckDelegate editing(&table.view, 0);
    table.view.setItemDelegateForColumn(8, &editing);
    ReportLog log(&editing);
    table.select({0, 1, 2}, 8);

    auto *box = qobject_cast<QCheckBox *>(table.open(0, 8));
    QVERIFY(box);
    QVERIFY(box->isChecked());
    box->setChecked(false);
    Table::loseFocus(box);
    QCOMPARE(table.column(8), (QStringList{"   关", "   关", "   关"}));
    QCOMPARE(log.lines, (QStringList{"before 0 8 3", "update 0 0 3 8"}));

    table.model.setData(table.model.index(1, 8), QStringLiteral("开"));
    box = qobject_cast<QCheckBox *>(table.open(1, 8));
    QVERIFY(box);
    // The bare 开 without its three blanks opens unchecked, unlike the padded text in row 0 before.
    QVERIFY(!box->isChecked());
    box->setChecked(true);
    Table::loseFocus(box);
    QCOMPARE(table.column(8), (QStringList{"   开", "   开", "   开"}));
    // The first two lines belong to the earlier commit. The selection still spans three rows, so
    // the report starts at row 0 although row 1 was edited.
    QCOMPARE(log.lines.mid(2), (QStringList{"before 0 8 3", "update 1 0 3 8"}));
}

// Paints the same cell with and without the focus state and expects pixel-equal pictures, which a
// focus frame would break.
void TestEditDelegates::noFocusDelegatePaintsWithoutFocusFrame()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("F1"));
    QTableView view;
    view.setModel(&model);
    NoFocusDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 60, 20);
    option.widget = &view;
    option.state = QStyle::State_Enabled;
    // Works on a copy of the option, so the extra state does not carry over to the next picture.
    // The fill is needed because a new QImage has undefined content.
    const auto image = [&](QStyle::State extra) {
        QImage picture(60, 20, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        QStyleOptionViewItem copy(option);
        copy.state |= extra;
        delegate.paint(&painter, copy, model.index(0, 0));
        return picture;
    };
    QCOMPARE(image(QStyle::State_HasFocus), image(QStyle::State_None));
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this source and
// not in a header.
QTEST_MAIN(TestEditDelegates)
#include "tst_editdelegates.moc"
