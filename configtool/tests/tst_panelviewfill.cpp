/*
 * Drives a CPanelView over a small item model and checks what its fill and delete operations write
 * into the cells and report to a manager. Before each test init() builds a new sink, model, view
 * and manager, so no selection or report carries over. A test fills cells, marks some of them,
 * calls fillSelection() or deleteSelection(), then compares the model's data with the lists kept
 * by RecordingManager. Deletion asks a question first, so its answer must be queued in the message
 * sink before the call.
 */
#include "CManager.h"
#include "CPanelView.h"
#include "CRecordingMessageSink.h"

#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

// Takes the view's reports as the definition managers do and writes them down.
class RecordingManager : public CManager
{
public:
    // Both kinds of report share one list, so comparing it checks their order as well as their
    // values.
    QStringList reports;
    QList<CEvent> events;

    void beforeUpdate(int row, int column, int count) override
    {
        // A report for row 0, column 3 with count 1 becomes "B0,3,1".
        reports << QStringLiteral("B%1,%2,%3").arg(row).arg(column).arg(count);
    }
    void receiveUpdate(QString text, int first, int count, int column) override
    {
        reports << QStringLiteral("U%1,%2,%3,%4").arg(text).arg(first).arg(count).arg(column);
    }
    // QVariant::value() gives a default-constructed CEvent when the variant holds another type, so
    // a wrong payload still adds an entry and shows up only in the checks of its fields.
    void receiveEvent(QVariant event) override { events << event.value<CEvent>(); }
};

} // namespace

class TestPanelViewFill : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fillRewritesAndReportsEveryCell_data();
    void fillRewritesAndReportsEveryCell();
    void fillLinksEndWithTheFill();
    void baseOffersNoMenu();
    void deletionSendsOneEventForTheSelectedRows();

private:
    void selectColumn(int column, int rows);

    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<CPanelView> m_view;
    std::unique_ptr<RecordingManager> m_manager;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestPanelViewFill::init()
{
    // The sink is made first and released last, so it exists for the whole life of the view.
    m_sink = std::make_unique<CRecordingMessageSink>();
    // The longest fill covers four rows and needs one more row below it for the "outside" cell;
    // the deletion test numbers all eight rows.
    m_model = std::make_unique<QStandardItemModel>(8, 5);
    m_view = std::make_unique<CPanelView>();
    // A Qt view does not own its model, so m_model must stay alive as long as the view uses it.
    m_view->setModel(m_model.get());
    m_manager = std::make_unique<RecordingManager>();
}

void TestPanelViewFill::cleanup()
{
    // The view goes first because it still refers to the model.
    m_view.reset();
    m_model.reset();
    m_manager.reset();
    m_sink.reset();
}

void TestPanelViewFill::selectColumn(int column, int rows)
{
    // NoUpdate moves the current cell without touching the selection, which the next call replaces
    // as a whole.
    m_view->selectionModel()->setCurrentIndex(m_model->index(0, column), QItemSelectionModel::NoUpdate);
    // Both corners belong to the range: rows = 4 selects rows 0 to 3. A count of 0 would give an
    // invalid second corner.
    m_view->selectionModel()->select(QItemSelection(m_model->index(0, column), m_model->index(rows - 1, column)),
                                     QItemSelectionModel::ClearAndSelect);
}

void TestPanelViewFill::fillRewritesAndReportsEveryCell_data()
{
    // "first" is the text of row 0 before the fill. "written" holds the expected cells, and its
    // length is also the number of selected rows. "sent" holds the reported texts, "sentColumn"
    // the column in the update reports, and "undoCount" the last number of the before-update
    // reports.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("zoneColumn");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("sentColumn");
    QTest::addColumn<int>("undoCount");

    const int up = CPanelView::FillIncrease;
    const int down = CPanelView::FillDecrease;
    const int clear = CPanelView::FillClear;
    // After 99 the count restarts at 1, not 0; counting down stays at 1 once it is reached.
    const QStringList zoneLocalUp{"98", "99", "1", "2"};
    const QStringList zoneLocalDown{"2", "1", "1"};
    QTest::newRow("zone-local numbers wrap to 1") << up << 3 << false << "98" << zoneLocalUp << zoneLocalUp << 3 << 1;
    QTest::newRow("zone-local numbers stop at 1") << down << 3 << false << "2" << zoneLocalDown << zoneLocalDown << 3
                                                  << 1;
    // The empty "sent" list tells the test to expect unchanged cells, so "written" serves here
    // only for its length of two.
    QTest::newRow("empty zone-local number changes nothing") << up << 3 << false << "" << QStringList{"", ""}
                                                             << QStringList{} << 3 << 1;
    QTest::newRow("six digits wrap to 1") << up << 0 << false << "999999" << QStringList{"999999", "000001"}
                                          << QStringList{"999999", "000001"} << 0 << 1;
    QTest::newRow("six digits zero-padded") << up << 0 << false << "7" << QStringList{"000007", "000008", "000009"}
                                            << QStringList{"000007", "000008", "000009"} << 0 << 1;
    // A text without a number counts as 0, and the first cell is rewritten too: "x" becomes
    // 000000.
    QTest::newRow("six digits from no number") << up << 0 << false << "x" << QStringList{"000000", "000001"}
                                               << QStringList{"000000", "000001"} << 0 << 1;
    QTest::newRow("numbers cleared") << clear << 0 << false << "000005" << QStringList{"", ""} << QStringList{"", ""}
                                     << 0 << 1;
    // The cells end up empty while the reports carry 000000, and this is the one row whose
    // before-update count is 2.
    QTest::newRow("zone column cleared") << clear << 2 << false << "Hall(000012)" << QStringList{"", ""}
                                         << QStringList{"000000", "000000"} << 2 << 2;
    // Without digits the number 1 is appended to the first cell as well, whereas "Room 9" in the
    // next row keeps its text and starts the count.
    QTest::newRow("text without digits") << up << 4 << false << "ABC" << QStringList{"ABC1", "ABC2", "ABC3"}
                                         << QStringList{"ABC1", "ABC2", "ABC3"} << 4 << 1;
    QTest::newRow("text ending in a number") << up << 4 << false << "Room 9"
                                             << QStringList{"Room 9", "Room 10", "Room 11"}
                                             << QStringList{"Room 9", "Room 10", "Room 11"} << 4 << 1;
    // The leading 12 is dropped altogether, not kept as a text before the number: 1234567 goes on
    // as 34567.
    QTest::newRow("seven digits keep the last five") << up << 4 << false << "1234567"
                                                     << QStringList{"34567", "34568"}
                                                     << QStringList{"34567", "34568"} << 4 << 1;
    QTest::newRow("count down stops at 0") << down << 4 << false << "Room 0" << QStringList{"Room 0", "Room 0"}
                                           << QStringList{"Room 0", "Room 0"} << 4 << 1;
    // A text that is just 0 starts at 1, unlike "Room 0" above, which keeps its 0.
    QTest::newRow("a lone 0 counts as 1") << up << 4 << false << "0" << QStringList{"1", "2"}
                                          << QStringList{"1", "2"} << 4 << 1;
    // The number need not end the text: 08 keeps its width of two through 09 and 10, and the x
    // stays behind it.
    QTest::newRow("padding kept") << up << 4 << false << "K08x" << QStringList{"K08x", "K09x", "K10x"}
                                  << QStringList{"K08x", "K09x", "K10x"} << 4 << 1;
    QTest::newRow("texts cleared") << clear << 4 << false << "Room 3" << QStringList{"", ""}
                                   << QStringList{"", ""} << 4 << 1;
    // 46 ASCII characters, so 46 bytes. The cut to 40 removes the digit, which leaves every filled
    // cell with the same text.
    const QString longText = QString(45, QLatin1Char('A')) + QLatin1Char('1');
    QTest::newRow("texts cut to 40 bytes") << up << 4 << false << longText
                                           << QStringList{QString(40, QLatin1Char('A')), QString(40, QLatin1Char('A'))}
                                           << QStringList{QString(40, QLatin1Char('A')), QString(40, QLatin1Char('A'))}
                                           << 4 << 1;
    // A filled zone cell shows the zone stored for it, never the first
    // cell's name with another number: without stored zones, no name.
    QTest::newRow("zone texts count their number")
        << up << 2 << true << "000012(lobby)" << QStringList{"", "", ""}
        << QStringList{"000012", "000013", "000014"} << 2 << 1;
    QTest::newRow("zone texts stay at zone 1") << down << 2 << true << "000001(x)" << QStringList{"", ""}
                                               << QStringList{"000001", "000001"} << 2 << 1;
    // Without the flag the column is filled as plain text: the number counts up, the "(a)" stays,
    // and cell and report are equal.
    QTest::newRow("zone texts without the flag send the whole text")
        << up << 2 << false << "000012(a)" << QStringList{"000012(a)", "000013(a)"}
        << QStringList{"000012(a)", "000013(a)"} << 2 << 1;
    // The flag affects only the report here: the cells keep two digits (05, 06) while the manager
    // gets six (000005, 000006).
    QTest::newRow("zone-local column with the zone flag counts as text")
        << up << 3 << true << "05" << QStringList{"05", "06"} << QStringList{"000005", "000006"} << 3 << 1;
}

void TestPanelViewFill::fillRewritesAndReportsEveryCell()
{
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(bool, zoneColumn);
    QFETCH(QString, first);
    QFETCH(QStringList, written);
    QFETCH(QStringList, sent);
    QFETCH(int, sentColumn);
    QFETCH(int, undoCount);

    // The other rows start as "old", so a cell that the fill skips can be told from one it
    // rewrote.
    for (int row = 0; row < written.size(); ++row)
        m_model->setData(m_model->index(row, column), row == 0 ? first : QStringLiteral("old"));
    // The cell just below the selection shows whether the fill runs past its last row.
    m_model->setData(m_model->index(written.size(), column), QStringLiteral("outside"));
    selectColumn(column, written.size());
    m_view->fillSelection(mode, m_manager.get(), m_view.get(), 4, zoneColumn);

    QStringList cells;
    for (int row = 0; row < written.size(); ++row)
        cells << m_model->index(row, column).data().toString();
    // The comparison list has two entries, so a data row with an empty "sent" list must select
    // exactly two rows.
    if (sent.isEmpty())
        QCOMPARE(cells, (QStringList{first, QStringLiteral("old")}));
    else
        QCOMPARE(cells, written);
    QCOMPARE(m_model->index(written.size(), column).data().toString(), QStringLiteral("outside"));
    QStringList expected;
    // Each cell gives a before-update report and then its update. For 98 in row 0 of column 3 that
    // is "B0,3,1" and "U98,-1,0,3": the second number is -1, and the row travels in the parameter
    // that receiveUpdate() calls count.
    for (int row = 0; row < sent.size(); ++row)
        expected << QStringLiteral("B%1,%2,%3").arg(row).arg(column).arg(undoCount)
                 << QStringLiteral("U%1,-1,%2,%3").arg(sent[row]).arg(row).arg(sentColumn);
    QCOMPARE(m_manager->reports, expected);
}

void TestPanelViewFill::fillLinksEndWithTheFill()
{
    m_model->setData(m_model->index(0, 4), QStringLiteral("A1"));
    selectColumn(4, 2);
    m_view->fillSelection(CPanelView::FillIncrease, m_manager.get(), m_view.get(), 4, false);
    m_view->fillSelection(CPanelView::FillIncrease, m_manager.get(), m_view.get(), 4, false);
    // Two fills of two cells: four reports each, none twice.
    QCOMPARE(m_manager->reports.size(), 8);
    // Signals sent by hand after a fill must no longer reach the manager. A link left over from
    // either fill would raise the count above 8.
    emit m_view->sendUpdate(QStringLiteral("late"), -1, 0, 4);
    emit m_view->sendBeforeUpdate(0, 4, 1);
    QCOMPARE(m_manager->reports.size(), 8);
    // Nothing selected, or no manager: nothing happens.
    m_view->selectionModel()->clearSelection();
    m_view->fillSelection(CPanelView::FillIncrease, m_manager.get(), m_view.get(), 4, false);
    selectColumn(4, 2);
    // The selection is restored first, so the null manager is the only reason left for the fill to
    // do nothing.
    m_view->fillSelection(CPanelView::FillIncrease, nullptr, m_view.get(), 4, false);
    QCOMPARE(m_manager->reports.size(), 8);
}

void TestPanelViewFill::baseOffersNoMenu()
{
    QVERIFY(m_view->menuActions().isEmpty());
}

void TestPanelViewFill::deletionSendsOneEventForTheSelectedRows()
{
    // Row 0 holds 000300 and row 2 holds 000302, so the zone number in an event tells which row
    // the deletion started from.
    for (int row = 0; row < 8; ++row)
        m_model->setData(m_model->index(row, 0), QStringLiteral("%1").arg(row + 300, 6, 10, QLatin1Char('0')));
    QSignalSpy refresh(m_manager.get(), &CManager::sendrefresh);
    // Rows 2 to 4 in two columns: three zones from zone 302.
    m_view->selectionModel()->select(QItemSelection(m_model->index(2, 0), m_model->index(4, 1)),
                                     QItemSelectionModel::ClearAndSelect);
    // Answer 0 confirms the deletion; answer 1, used further down, declines it.
    m_sink->queueAnswer(0);
    m_view->deleteSelection(m_manager.get(), m_view.get());
    QCOMPARE(m_sink->messages().size(), 1);
    QCOMPARE(m_sink->messages()[0].title, QStringLiteral("提示"));
    QCOMPARE(m_sink->messages()[0].text, QStringLiteral("是否删除分区"));
    // Six selected cells in three rows give one event: the count goes by rows, not cells.
    QCOMPARE(m_manager->events.size(), 1);
    const CEvent event = m_manager->events[0];
    QCOMPARE(event.m_nCommand, 3);
    QCOMPARE(event.m_nIoKey, 1);
    QCOMPARE(int(event.m_uchKind), int(BranchZone));
    // 302 does not fit into one byte, so the address keeps 302 - 256 = 46. The whole number
    // travels in m_strText3, without leading zeros.
    QCOMPARE(int(event.m_uchAddress), 302 & 0xFF);
    QCOMPARE(event.m_nCount, 3);
    QCOMPARE(event.m_nNumber1, 3);
    QCOMPARE(event.m_strText3, QStringLiteral("302"));
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh[0], (QVariantList{10, 1, 1}));

    // A second deletion reaches the manager once, not twice.
    m_view->selectionModel()->select(QItemSelection(m_model->index(6, 0), m_model->index(6, 0)),
                                     QItemSelectionModel::ClearAndSelect);
    m_sink->queueAnswer(0);
    m_view->deleteSelection(m_manager.get(), m_view.get());
    QCOMPARE(m_manager->events.size(), 2);
    QCOMPARE(m_manager->events[1].m_nCount, 1);
    QCOMPARE(m_manager->events[1].m_strText3, QStringLiteral("306"));

    // Declined or nothing selected: nothing goes out.
    m_sink->queueAnswer(1);
    m_view->deleteSelection(m_manager.get(), m_view.get());
    m_view->selectionModel()->clearSelection();
    m_view->deleteSelection(m_manager.get(), m_view.get());
    QCOMPARE(m_manager->events.size(), 2);
    // Two confirmed deletions and one declined make three questions; with nothing selected no
    // question is asked.
    QCOMPARE(m_sink->messages().size(), 3);
    QCOMPARE(refresh.size(), 2);
}

QTEST_MAIN(TestPanelViewFill)
#include "tst_panelviewfill.moc"
