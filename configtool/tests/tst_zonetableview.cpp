/*
 * Drives a zone table view, its manager and a zone count dialog against a real project database,
 * and checks what ends up in the ZoneInfo table, the model and the settings file. init() puts the
 * shared CConfig and CGlobal values back, refills the zones and builds a new sink, window, manager
 * and view; a test then calls show() to load the zones and connect the view to the manager's
 * model. Edits made through the view are held by the manager until tick() fires its save timer, so
 * database checks on edits come after tick(), while a deletion is checked without it. Questions
 * and warnings go to the recording sink, whose answers have to be queued before the action that
 * asks.
 */
#include "CManagerZone.h"
#include "CRecordingMessageSink.h"
#include "CommandClicks.h"
#include "CZoneView_KorController.h"
#include "DelZoneDialog.h"
#include "DescriptionDelegate.h"
#include "LineEditDelegate.h"
#include "ZoneDelegate.h"
#include "ZoneItem.h"
#include "ZoneTestProject.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QtTest>

namespace {

using P = ZoneTestProject;

} // namespace

// Stands in for the main window: it takes the manager's undo state.
class UndoWindow : public QWidget
{
    Q_OBJECT

public:
    // Kept in order of arrival. Reading with value(0) gives false on an empty list, so a signal
    // that never came fails a check for true.
    QList<bool> states;

public slots:
    void receiveUnDoEvent(bool enabled) { states << enabled; }
};

// Qt Test runs the private slots as tests and calls a slot's _data partner first to get its rows.
// init() and cleanup() run around each row, not just around each function, so rows do not inherit
// zones or widgets from one another.
class TestZoneTableView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void contextMenuFollowsTheSelection_data();
    void contextMenuFollowsTheSelection();
    void modeColumnsHiddenByFamily_data();
    void modeColumnsHiddenByFamily();
    void columnEditorsReachTheManager_data();
    void columnEditorsReachTheManager();
    void increasingNumbersReportsEveryCell();
    void collidingIncreaseWarnsOnce();
    void increasingDescriptionsCountsTheTrailingNumber();
    void deletingSelectedRowsAsksAndSendsOneRequest();
    void deletingRemovesExactlyTheClickedZones_data();
    void deletingRemovesExactlyTheClickedZones();
    void zoneCountDialog_data();
    void zoneCountDialog();
    void zoneCountNotWrittenIsReported();

private:
    void show(int maxZone);
    void tick();
    void select(int top, int left, int bottom, int right);
    QStringList menuTexts() const;

    // Opened once in initTestCase() and shared by all tests, so a test that damages its files has
    // to restore them itself.
    ZoneTestProject m_project;
    // Not handed to any other object here: it only has to exist while the code under test shows
    // its messages.
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<UndoWindow> m_window;
    std::unique_ptr<CManagerZone> m_manager;
    // A child of m_window and deleted with it, so it must not be deleted here. It dangles from
    // cleanup() until the next init().
    CZoneView_KorController *m_view = nullptr;
};

void TestZoneTableView::initTestCase()
{
    QVERIFY(m_project.open());
}

void TestZoneTableView::init()
{
    // These singletons outlive a test and some tests change them, so each run starts again from
    // the KorSeries family (250), not fitted.
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_nFitType = 0;
    CGlobal::instance()->m_bZoneWarningShown = false;
    // Row r of the table then holds id r + 1 and zone number r + 1 in six digits, for example row
    // 2 has id 3 and 000003. The expected values below count on this.
    QVERIFY(P::fillZones(60));
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_window = std::make_unique<UndoWindow>();
    m_manager = std::make_unique<CManagerZone>();
    m_view = new CZoneView_KorController(m_window.get());
}

void TestZoneTableView::cleanup()
{
    // The window goes first and takes the view along, so the view never outlives the manager whose
    // model it shows. The sink goes last and can still take messages while the others are
    // destroyed.
    m_window.reset();
    m_manager.reset();
    m_sink.reset();
}

// Loads the zones and attaches the view; it does not make anything visible. Database changes a
// test wants to see in the table have to be made before this call. It may be called again on the
// same view.
void TestZoneTableView::show(int maxZone)
{
    CConfig::instance()->m_nMaxZone = maxZone;
    m_project.project()->loadZones(maxZone);
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(10, 0));
}

// Sends the manager its own save timer's events directly, so a test need not wait for real time to
// pass. sendEvent() is synchronous: the events have been handled when this returns.
void TestZoneTableView::tick()
{
    for (int i = 0; i < 3; ++i) {
        QTimerEvent event(m_manager->quietSaveTimerId());
        QCoreApplication::sendEvent(m_manager.get(), &event);
    }
}

// Adds to the selection that is already there and leaves the current index alone. A test that
// needs a fresh selection clears it first, and one that depends on the current cell sets it
// separately.
void TestZoneTableView::select(int top, int left, int bottom, int right)
{
    QAbstractItemModel *model = m_view->model();
    m_view->selectionModel()->select(QItemSelection(model->index(top, left), model->index(bottom, right)),
                                     QItemSelectionModel::Select);
}

// A null entry in the action list stands for a separator and is written as "|", so order and
// separators are compared together.
QStringList TestZoneTableView::menuTexts() const
{
    QStringList texts;
    for (QAction *action : m_view->menuActions())
        texts << (action ? action->text() : QStringLiteral("|"));
    return texts;
}

void TestZoneTableView::contextMenuFollowsTheSelection_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("range");  // top, left, bottom, right; empty: nothing selected
    QTest::addColumn<QStringList>("menu");
    const QStringList numbers{"&递增", "|", "&递减", "|", "&清除", "|", "&按块修改", "|"};
    const QStringList texts{"&递增", "|", "&递减", "|"};
    // This row and the next pin the limit: rows 0 to 999 are 1000 cells and still get the menu,
    // one more row empties it.
    QTest::newRow("1000 numbers") << 0 << QList<int>{0, 0, 999, 0} << numbers;
    QTest::newRow("1001 numbers") << 0 << QList<int>{0, 0, 1000, 0} << QStringList();
    QTest::newRow("numbers and names, on a number") << 0 << QList<int>{0, 0, 3, 1} << QStringList();
    QTest::newRow("numbers and names, on a name") << 1 << QList<int>{0, 0, 3, 1} << QStringList();
    QTest::newRow("names") << 1 << QList<int>{2, 1, 5, 1} << texts;
    // With nothing selected the current cell alone decides the menu.
    QTest::newRow("name, nothing selected") << 1 << QList<int>{} << texts;
    QTest::newRow("PAS column") << 2 << QList<int>{0, 2, 3, 2} << QStringList();
}

void TestZoneTableView::contextMenuFollowsTheSelection()
{
    QFETCH(int, current);
    QFETCH(QList<int>, range);
    QFETCH(QStringList, menu);
    // The 60 zones from init() are too few: the largest range ends at row 1000, which exists only
    // with 1001 zones.
    QVERIFY(P::fillZones(1001));
    show(1001);
    // NoUpdate moves the current cell without selecting it, which keeps the "nothing selected" row
    // true to its name.
    m_view->selectionModel()->setCurrentIndex(m_view->model()->index(0, current), QItemSelectionModel::NoUpdate);
    if (!range.isEmpty())
        select(range[0], range[1], range[2], range[3]);
    QCOMPARE(menuTexts(), menu);
}

void TestZoneTableView::modeColumnsHiddenByFamily_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("fitType");
    QTest::addColumn<bool>("modesHidden");
    // Columns 2 and 3 show only when both conditions hold, family 240 and fit type 1. The other
    // two rows each break one of them.
    QTest::newRow("Orvx, fitted") << 240 << 1 << false;
    QTest::newRow("Orvx, not fitted") << 240 << 0 << true;
    QTest::newRow("KorSeries, fitted") << 250 << 1 << true;
}

void TestZoneTableView::modeColumnsHiddenByFamily()
{
    QFETCH(int, family);
    QFETCH(int, fitType);
    QFETCH(bool, modesHidden);
    // Has to be set before show(), which is where the view is set up for the family.
    CConfig::instance()->m_nControllerType = family;
    CConfig::instance()->m_nFitType = fitType;
    show(10);
    QCOMPARE(m_view->isColumnHidden(2), modesHidden);
    QCOMPARE(m_view->isColumnHidden(3), modesHidden);
    QVERIFY(!m_view->isColumnHidden(4));
    QVERIFY(m_view->isColumnHidden(5));
    QCOMPARE(m_view->columnWidth(1), 300);
    QCOMPARE(m_view->controllerType(), family);
    QCOMPARE(m_view->editTriggers(), QAbstractItemView::DoubleClicked);

    // Shown again: new editors and selection model, the earlier ones gone.
    const QPointer<QItemDelegate> editor = m_view->columnEditor(1);
    const QPointer<QItemSelectionModel> selection = m_view->selectionModel();
    show(10);
    // deleteLater() takes effect only when its event is delivered, and no event loop runs here.
    // Without this line the two pointers would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor);
    QVERIFY(!selection);
    // Delegates left over from the first show() would raise this count.
    QCOMPARE(m_view->findChildren<QItemDelegate *>().size(), 5);
    // The selection model in use is not a direct child of the view, so anything found here would
    // be a leftover.
    QCOMPARE(m_view->findChildren<QItemSelectionModel *>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
}

void TestZoneTableView::columnEditorsReachTheManager_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    // Zone numbers are stored padded to six digits.
    QTest::newRow("zone number") << 0 << "42" << "ZoneNo" << "000042";
    QTest::newRow("name") << 1 << "东区" << "Description" << "东区";
    // For the mode columns only the number before the dash is stored. Columns 2 and 3 are hidden
    // in the family that init() sets, but their editors are called directly and work all the same.
    QTest::newRow("PAS") << 2 << "2-乙类" << "PAS" << "2";
    QTest::newRow("sounder") << 3 << "1-按联动鸣响" << "SounderMode" << "1";
    QTest::newRow("resound") << 4 << "1-新火警复响" << "ResounderMode" << "1";
}

void TestZoneTableView::columnEditorsReachTheManager()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    show(10);
    QItemDelegate *editor = m_view->columnEditor(column);
    QVERIFY(editor);
    // Each of these three lines reads as "if this is the column, the editor has this type"; for
    // other columns the first half is already true.
    QVERIFY(column != 0 || qobject_cast<LineEditDelegate *>(editor));
    QVERIFY(column != 1 || qobject_cast<DescriptionDelegate *>(editor));
    QVERIFY(column < 2 || qobject_cast<ZoneDelegate *>(editor));
    // Two rows are selected but only row 1 is edited, to show that the value also reaches the
    // other selected row.
    select(1, column, 2, column);
    const QModelIndex index = m_view->model()->index(1, column);
    QWidget *widget = editor->createEditor(m_view->viewport(), QStyleOptionViewItem(), index);
    editor->setEditorData(widget, index);
    // The editor's widget is filled by its kind. A fixed combo box can only take an entry it
    // already lists, so the typed text has to match one exactly.
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        line->setText(typed);
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->isEditable() ? combo->setEditText(typed) : combo->setCurrentIndex(combo->findText(typed));
    editor->setModelData(widget, m_view->model(), index);
    delete widget;
    tick();
    // Ids 2 and 3 are the selected rows 1 and 2. A typed name gives "东区|东区", while number 42 gives
    // "000042|000003".
    const QString rows = P::text(QStringLiteral("select group_concat(%1, '|') from ZoneInfo where id in (2, 3)").arg(field));
    // A zone number goes to one row only: the second would repeat it.
    QCOMPARE(rows, column == 0 ? stored + QStringLiteral("|000003") : stored + QLatin1Char('|') + stored);
    QCOMPARE(m_window->states.value(0), true);
}

void TestZoneTableView::increasingNumbersReportsEveryCell()
{
    // Done before show(), so that the loaded table starts from 000100.
    QVERIFY(P::run(QStringLiteral("update ZoneInfo set ZoneNo = '000100' where id = 1")));
    show(10);
    QStringList reports;
    // Both signals write to one list, B for the announcement and U for the update, so the
    // comparison also proves that every cell is announced just before it is updated.
    connect(m_view, &CZoneView_KorController::sendBeforeUpdate, this,
            [&reports](int row, int column, int count) { reports << QStringLiteral("B%1,%2,%3").arg(row).arg(column).arg(count); });
    connect(m_view, &CZoneView_KorController::sendUpdate, this, [&reports](QString text, int first, int row, int column) {
        reports << QStringLiteral("U%1,%2,%3,%4").arg(text).arg(first).arg(row).arg(column);
    });
    m_view->selectionModel()->setCurrentIndex(m_view->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    select(0, 0, 2, 0);
    m_view->slotIncrease();
    // The first selected cell keeps its number and the rest count on from it: 000100, 000101,
    // 000102.
    QCOMPARE(reports, (QStringList{"B0,0,1", "U000100,-1,0,0", "B1,0,1", "U000101,-1,1,0", "B2,0,1",
                                   "U000102,-1,2,0"}));
    tick();
    // Id 4 lies outside the selection and keeps 000004.
    QCOMPARE(P::text(QStringLiteral("select group_concat(ZoneNo, '|') from ZoneInfo where id <= 4")),
             QStringLiteral("000100|000101|000102|000004"));
    QCOMPARE(m_view->model()->index(2, 0).data().toString(), QStringLiteral("000102"));

    // Decreasing from 000002 stops at 000001.
    m_view->selectionModel()->clearSelection();
    // Gives the countdown a start close to the lower end, so that three rows are enough to reach
    // it.
    QVERIFY(m_view->model()->setData(m_view->model()->index(5, 0), QStringLiteral("000002")));
    m_view->selectionModel()->setCurrentIndex(m_view->model()->index(5, 0), QItemSelectionModel::NoUpdate);
    select(5, 0, 7, 0);
    reports.clear();
    m_view->slotDecrease();
    // Row 5 reports 000002 and row 6 000001; row 7 would come to 000000 and is held at 000001. The
    // announcements contain no "U" and drop out of the filter.
    QCOMPARE(reports.filter(QStringLiteral("U")),
             (QStringList{"U000002,-1,5,0", "U000001,-1,6,0", "U000001,-1,7,0"}));
}

void TestZoneTableView::collidingIncreaseWarnsOnce()
{
    show(60);
    // Created before the edit, so the single warning expected below covers setData() and
    // slotIncrease() together.
    QSignalSpy warnings(m_manager.get(), &CManager::sendWarning);
    CGlobal::instance()->m_bZoneWarningShown = true;
    // Rows 0..49 from 000011: the first ten numbers belong to rows 10..19.
    QVERIFY(m_view->model()->setData(m_view->model()->index(0, 0), QStringLiteral("000011")));
    m_view->selectionModel()->setCurrentIndex(m_view->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    select(0, 0, 49, 0);
    m_view->slotIncrease();
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0][0].toString(), QStringLiteral("分区号不能重复"));
    // The 000011 set above does not stay: row 0 shows its old number again.
    QCOMPARE(m_view->model()->index(0, 0).data().toString(), QStringLiteral("000001"));
}

void TestZoneTableView::increasingDescriptionsCountsTheTrailingNumber()
{
    QVERIFY(P::run(QStringLiteral("update ZoneInfo set Description = 'Room 9' where id = 1")));
    show(10);
    m_view->selectionModel()->setCurrentIndex(m_view->model()->index(0, 1), QItemSelectionModel::NoUpdate);
    select(0, 1, 2, 1);
    m_view->slotIncrease();
    tick();
    // The number at the end is counted as a number and not padded, so 9 is followed by 10 and the
    // text before it stays as it is.
    QCOMPARE(P::text(QStringLiteral("select group_concat(Description, '|') from ZoneInfo where id <= 3")),
             QStringLiteral("Room 9|Room 10|Room 11"));
    QCOMPARE(m_view->model()->index(2, 1).data().toString(), QStringLiteral("Room 11"));
}

void TestZoneTableView::deletingSelectedRowsAsksAndSendsOneRequest()
{
    show(10);
    QSignalSpy refresh(m_manager.get(), &CManager::sendrefresh);
    // Six cells in three rows. The rows count, not the cells: one question is asked and ids 3, 4
    // and 5 go.
    select(2, 0, 4, 1);
    // 0 confirms the question and 1 declines it.
    m_sink->queueAnswer(0);
    m_view->slotDel();
    QCOMPARE(m_sink->messages().size(), 1);
    QCOMPARE(m_sink->messages()[0].title, QStringLiteral("提示"));
    QCOMPARE(m_sink->messages()[0].text, QStringLiteral("是否删除分区"));
    // Read without tick(): a deletion does not wait for the save timer.
    QCOMPARE(P::text(QStringLiteral("select group_concat(ZoneNo, '|') from ZoneInfo where id <= 7")),
             QStringLiteral("000001|000002|000006|000007"));
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh[0], (QVariantList{10, 1, 1}));

    // Declined: nothing goes out.
    m_sink->queueAnswer(1);
    m_view->slotDel();
    // 60 zones less the three deleted above; the declined request took none.
    QCOMPARE(P::text(QStringLiteral("select count(*) from ZoneInfo")), QStringLiteral("57"));
    QCOMPARE(refresh.size(), 1);
}

void TestZoneTableView::deletingRemovesExactlyTheClickedZones_data()
{
    QTest::addColumn<QList<int>>("clickedRows");
    QTest::addColumn<QString>("left");
    QTest::newRow("zones 1 and 3") << QList<int>{0, 2} << "000002|000004|000005|000006|000007|000008";
    // Rows 4, 1 and 0 hold zones 5, 2 and 1. The order of the clicks must not change which zones
    // go.
    QTest::newRow("clicked from the bottom up") << QList<int>{4, 1, 0}
                                                << "000003|000004|000006|000007|000008";
    QTest::newRow("two runs with a gap") << QList<int>{1, 2, 5, 6} << "000001|000004|000005|000008";
    QTest::newRow("one zone") << QList<int>{7} << "000001|000002|000003|000004|000005|000006|000007";
}

// The operator picks rows with Ctrl+click on their zone numbers and deletes:
// the database keeps every zone that was not picked.
void TestZoneTableView::deletingRemovesExactlyTheClickedZones()
{
    QFETCH(QList<int>, clickedRows);
    QFETCH(QString, left);
    QVERIFY(P::fillZones(8));
    show(8);
    // Large enough for all eight rows, because a click has to land inside the visible part of the
    // table.
    m_window->resize(800, 600);
    m_view->resize(780, 580);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    for (int row : clickedRows) {
        const QRect cell = m_view->visualRect(m_view->model()->index(row, 0));
        // Ctrl adds the row to those already picked; a plain click would leave only the last one
        // selected.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }
    QAction *remove = nullptr;
    for (QAction *action : m_view->findChildren<QAction *>()) {
        if (action->text() == QStringLiteral("&删除"))
            remove = action;
    }
    QVERIFY(remove);
    // The view's context menu keeps the delete action out of the operator's
    // reach; what is checked here is the action's own work.
    const QRect last = m_view->visualRect(m_view->model()->index(clickedRows.last(), 0));
    QVERIFY(!CommandClicks::chooseFromContextMenu(m_view->viewport(), last.center(), QStringLiteral("删除")));
    m_sink->queueAnswer(0);
    remove->trigger();
    // group_concat() promises no order of its own, so the inner select sorts the rows by id first.
    QCOMPARE(P::text(QStringLiteral("select group_concat(ZoneNo, '|') from (select ZoneNo from ZoneInfo order by id)")),
             left);
}

void TestZoneTableView::zoneCountDialog_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("maxZone");
    // The upper limit depends on the family: 2000 for 240 and 1000 for 250, so the same input
    // passes here and is refused in the next row.
    QTest::newRow("2000 in the Orvx series") << 240 << "2000" << "" << "2000";
    QTest::newRow("2000 in the KorSeries") << 250 << "2000" << "数量不能大于1000!" << "999";
    QTest::newRow("the limit") << 250 << "1000" << "" << "1000";
    QTest::newRow("nothing typed") << 250 << "" << "请填写完整信息！" << "999";
    QTest::newRow("zero") << 250 << "0" << "数量不能小于1!" << "999";
    // The count is stored as a number, so 0050 is written as 50.
    QTest::newRow("leading zeros") << 250 << "0050" << "" << "50";
}

void TestZoneTableView::zoneCountDialog()
{
    QFETCH(int, family);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, maxZone);
    CConfig::instance()->m_nControllerType = family;
    // A known value that no row types in, so a refused input can be recognised by the file still
    // holding 999.
    QVERIFY(CConfig::instance()->saveMaxZone(999));
    QPointer<DelZoneDialog> dialog = new DelZoneDialog(nullptr, family == 240, m_project.project());
    QCOMPARE(dialog->windowTitle(), family == 240 ? QStringLiteral("设置分区: ") : QStringLiteral("删除分区: "));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("*请输入1至%1").arg(family == 240 ? 2000 : 1000));
    auto *count = dialog->findChild<QLineEdit *>(QStringLiteral("cmbCount"));
    // Four characters are enough for the highest limit, 2000. QLineEdit also cuts text from
    // setText() to this length.
    QCOMPARE(count->maxLength(), 4);
    QSignalSpy refresh(dialog.data(), &DelZoneDialog::sendrefresh);
    count->setText(typed);
    dialog->show();
    dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    QCOMPARE(m_project.maxZoneInFile(), maxZone);
    if (message.isEmpty()) {
        QVERIFY(m_sink->messages().isEmpty());
        QCOMPARE(refresh.size(), 1);
        // Lowering the count drops zone records, raising it adds none: of the 60 zones, 50 leaves
        // 50 and 2000 leaves 60.
        QCOMPARE(m_project.project()->zoneMap().size(), qMin(maxZone.toInt(), 60));
        // An accepted dialog deletes itself through a deferred delete, which has to be delivered
        // by hand here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
    } else {
        QCOMPARE(m_sink->texts(), QStringList{message});
        QCOMPARE(m_sink->messages()[0].title, QStringLiteral("警告"));
        QCOMPARE(refresh.size(), 0);
        QVERIFY(dialog->isVisible());
        // A refused dialog stays open for another try and has no parent, so the test has to delete
        // it.
        delete dialog;
    }
}

void TestZoneTableView::zoneCountNotWrittenIsReported()
{
    const QString path = CSysSetFile::pathIn(m_project.folder());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Kept in memory because the file is about to be removed and later tests need it.
    const QByteArray settings = file.readAll();
    file.close();
    // With the file gone the dialog cannot save the count, which is the failure wanted here.
    QVERIFY(QFile::remove(path));
    QPointer<DelZoneDialog> dialog = new DelZoneDialog(nullptr, true, m_project.project());
    QSignalSpy refresh(dialog.data(), &DelZoneDialog::sendrefresh);
    dialog->findChild<QLineEdit *>(QStringLiteral("cmbCount"))->setText(QStringLiteral("5"));
    dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    // The file is put back before any result is compared: a failed QCOMPARE returns at once and
    // would leave the shared project without its settings.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("分区数量未能写入SysSet.xml！")});
    QCOMPARE(refresh.size(), 0);
    // The zone records follow the count all the same.
    QCOMPARE(m_project.project()->zoneMap().size(), 5);
    // Unlike refused input, a failed write still closes the dialog, which then deletes itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(TestZoneTableView)
#include "tst_zonetableview.moc"
