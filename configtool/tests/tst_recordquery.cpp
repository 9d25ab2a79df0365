/*
 * Tests the record query windows of two controller families, QWidgetQuery and QWidgetQueryOrvx,
 * against a real SQLite file. init copies the project database into a temporary folder, opens it
 * as the default connection and adds a known set of records; each test then opens one window and
 * compares the types it lists. Further tests replace the records from a panel's database, by a
 * direct call or over a UDP link to a fake controller, and export them to a workbook. Messages for
 * the user are read back from a recording sink. The window, the connection and the folder have to
 * be taken down in that order.
 */
#include "CConfig.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "CXlsxSheets.h"
#include "FakeControllerLinkSettings.h"
#include "QComboBoxEx.h"
#include "QListWidgetEx.h"
#include "QWidgetQuery.h"
#include "QWidgetQueryOrvx.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using Types = QList<int>;

namespace {

// Record types with their times; OccurTime and ShowTime alike.
const QList<QPair<int, QString>> kRecords{
    {1, "2016-01-01 08:00:00"},  {10, "2016-01-03 08:00:00"}, {2, "2016-01-02 08:00:00"},
    {7, "2016-01-04 08:00:00"},  {3, "2016-01-05 08:00:00"},  {17, "2016-01-06 08:00:00"},
    {18, "2016-01-07 08:00:00"}, {8, "2016-01-08 08:00:00"},  {6, "2016-01-09 08:00:00"},
    {4, "2016-01-10 08:00:00"},  {3, "2016-02-01 08:00:00"},
};

// Adds one record for controller 1 through the given connection. Whether it worked is the return
// value, which init verifies for each record.
bool insertRecord(const QSqlDatabase &db, int type, const QString &time, const QString &content = QStringLiteral("c"))
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into RecordInfo(OperateType, RecordType, RecordName, OccurTime, "
                                 "ControllerID, DeviceNumber, DeviceType, Content, ShowTime) "
                                 "values(0, ?, 'n', ?, 1, '00000101', 5, ?, ?)"));
    // Values are bound by position: type, OccurTime, content, and then the same time again for
    // ShowTime.
    query.addBindValue(type);
    query.addBindValue(time);
    query.addBindValue(content);
    query.addBindValue(time);
    return query.exec();
}

} // namespace

class TestRecordQuery : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each test function and each data row, so no test sees
    // records changed by another.
    void init();
    void cleanup();

    void korTabs_data();
    void korTabs();
    void korSelector_data();
    void korSelector();
    void korRecordsIgnoreTheDates();
    void korSearchPanelOffersTheSelectorOnTheLastTab();
    void emptyTableCountsZero();
    void wrongAnswerLengthImportsNothing_data();
    void wrongAnswerLengthImportsNothing();
    void unreadablePanelDatabaseKeepsTheRecords();
    void recordsArriveOverTheLink();

    void orvxTabs_data();
    void orvxTabs();
    void orvxSearchAppliesTheDates();
    void orvxSelectorTypes_data();
    void orvxSelectorTypes();
    void orvxFailureText();

    void exportReportsTheResult();
    void exportWithoutItsSheetFails();
    void exportOfNoRecordsSaysSo();
    void searchPanelReadsInChinese_data();
    void searchPanelReadsInChinese();
    void korSelectorPicksOnItsTiles();
    void toolButtonsHaveTheirIcons();

private:
    template<typename Window>
    Window *openWindow(int family);
    QList<int> shownTypes() const;
    QStringList shownTimes() const;
    // Finds a widget by its object name, also when it is hidden. It needs a window from openWindow
    // and gives null for an unknown name.
    QWidget *child(const char *name) const { return m_window->findChild<QWidget *>(QLatin1String(name)); }
    // With valid set to false the RecordInfo table lacks most of its columns, which makes a file
    // that opens but cannot be imported.
    QString writePanelDatabase(const QString &path, const QList<QPair<int, QString>> &records, bool valid = true);

    std::unique_ptr<CTempAppFolder> m_app;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    // The window belongs to m_main, its parent; this pointer just refers to it.
    QWidgetQueryBase *m_window = nullptr;
};

void TestRecordQuery::init()
{
    m_app = std::make_unique<CTempAppFolder>();
    // The tests delete records and even rename a column, so they work on a copy of the staged
    // database.
    QVERIFY(m_app->copyFromStaged(QStringLiteral("ZynFireSystem.db")));
    CConfig::instance()->setApplicationFolder(m_app->path());
    // No connection name is given, so this becomes the default connection, the one that a
    // QSqlQuery without a database uses.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(m_app->filePath(QStringLiteral("ZynFireSystem.db")));
    QVERIFY(db.open());
    // One transaction turns the eleven inserts into a single commit, which SQLite writes much
    // faster than eleven.
    QVERIFY(db.transaction());
    for (const auto &record : kRecords)
        QVERIFY(insertRecord(db, record.first, record.second));
    QVERIFY(db.commit());
    m_main = std::make_unique<QWidget>();
    m_main->resize(1100, 800);
    m_sink = std::make_unique<CRecordingMessageSink>();
}

void TestRecordQuery::cleanup()
{
    m_window = nullptr;
    // Deleting the parent deletes the window with its models and queries. They use the connection,
    // so they go before it is closed.
    m_main.reset();
    m_sink.reset();
    {
        // The inner block ends the life of this handle; removeDatabase warns when a QSqlDatabase
        // for the connection still exists.
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    // The folder goes last, when the database file in it has been closed.
    m_app.reset();
}

template<typename Window>
Window *TestRecordQuery::openWindow(int family)
{
    // Both settings are made before the window is built, so that its constructor already finds
    // them. Family 240 uses type numbers of two digits, the others here three.
    CConfig::instance()->m_nControllerType = family;
    CGlobal::instance()->deviceTypeWidth = family == 240 ? 2 : 3;
    auto *window = new Window(m_main.get());
    m_window = window;
    return window;
}

QList<int> TestRecordQuery::shownTypes() const
{
    QSqlQueryModel *model = m_window->recordModel();
    QList<int> types;
    // The types come in the order of the rows, so comparing them checks the sorting, newest first,
    // together with the filter.
    for (int row = 0; row < model->rowCount(); ++row)
        types << model->data(model->index(row, 1)).toInt();
    return types;
}

QStringList TestRecordQuery::shownTimes() const
{
    // This asks the table for its model, not recordModel, so it also works when the table shows
    // the debug log. Column 0 then holds that log's first column instead of a time.
    QAbstractItemModel *model = m_window->table()->model();
    QStringList times;
    for (int row = 0; row < model->rowCount(); ++row)
        times << model->data(model->index(row, 0)).toString();
    return times;
}

QString TestRecordQuery::writePanelDatabase(const QString &path, const QList<QPair<int, QString>> &records,
                                            bool valid)
{
    {
        // A connection name of its own keeps the default connection on the project's database.
        QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("panelSource"));
        panel.setDatabaseName(path);
        if (!panel.open())
            return QString();
        QSqlQuery query(panel);
        query.exec(valid ? QStringLiteral("create table RecordInfo(OperateType, RecordType, RecordName, OccurTime, "
                                          "ControllerId, DeviceNumber, DeviceType, Content, ShowTime)")
                         : QStringLiteral("create table RecordInfo(OperateType, RecordType)"));
        for (const auto &record : records) {
            // These rows differ from those of init: the controller is 2 and the content is it's,
            // with an apostrophe that the import has to carry over. Into the table with two
            // columns the nine values do not fit, so that one stays empty.
            query.prepare(QStringLiteral("insert into RecordInfo values(1, ?, '面板', ?, 2, '00000202', 12, "
                                         "'it''s', ?)"));
            query.addBindValue(record.first);
            query.addBindValue(record.second);
            query.addBindValue(record.second);
            query.exec();
        }
        panel.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("panelSource"));
    return path;
}

void TestRecordQuery::korTabs_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<Types>("types");
    // Type 10 counts as fire and stands first because its time, 3 January, is later than that of
    // type 1.
    QTest::newRow("fire: 1 and 10") << 0 << Types{10, 1};
    QTest::newRow("supervisory") << 1 << Types{2};
    QTest::newRow("fault: 7") << 2 << Types{7};
    // The last tab lists the eleven records from 1 February back to 1 January. Type 3 occurs twice
    // and is not on the fault tab of this family.
    QTest::newRow("all") << 3 << Types{3, 4, 6, 8, 18, 17, 3, 7, 10, 2, 1};
}

void TestRecordQuery::korTabs()
{
    QFETCH(int, tab);
    QFETCH(Types, types);
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    // The first query may run after the constructor has returned, so the test waits for it.
    QTRY_COMPARE(shownTypes(), (Types{10, 1}));
    QCOMPARE(window->tabWidget()->count(), 4);
    window->tabWidget()->setCurrentIndex(tab);
    QCOMPARE(shownTypes(), types);
    QCOMPARE(qobject_cast<QLabel *>(child("labCount"))->text(),
             QStringLiteral("信息总量%1").arg(types.size()));
    // There is one table for the four tabs, and it has to move to the page that is shown.
    QCOMPARE(window->table()->parentWidget(), window->tabWidget()->currentWidget());
    // The type column is squeezed to no width but stays in the model, where shownTypes reads it.
    QCOMPARE(window->table()->columnWidth(1), 0);
}

void TestRecordQuery::korSelector_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<Types>("types");
    QTest::newRow("全部") << 0 << Types{3, 4, 6, 8, 18, 17, 3, 7, 10, 2, 1};
    // In the rows here the entry number is the record type itself; entry 1 brings type 10 along,
    // as the fire tab does.
    QTest::newRow("type 1: with 10") << 1 << Types{10, 1};
    QTest::newRow("type 3") << 3 << Types{3, 3};
    QTest::newRow("type 18") << 18 << Types{18};
}

void TestRecordQuery::korSelector()
{
    QFETCH(int, entry);
    QFETCH(Types, types);
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    auto *selector = qobject_cast<QComboBox *>(child("cmbInfoType"));
    QCOMPARE(selector->count(), 20);
    QCOMPARE(selector->itemText(19), QStringLiteral("调试"));
    window->tabWidget()->setCurrentIndex(3);
    selector->setCurrentIndex(entry);
    // The slot is called directly, in place of a click on the search button.
    window->on_btnSearchInfo_clicked();
    QCOMPARE(shownTypes(), types);
}

void TestRecordQuery::korRecordsIgnoreTheDates()
{
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    {
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral("insert into revloginfo values(1, 'a', '2016-01-01 00:00:00')")));
        QVERIFY(query.exec(QStringLiteral("insert into revloginfo values(2, 'b', '2016-01-02 23:59:59')")));
        // This entry lies one second after the end of the range set below, so it must be missing
        // from the result.
        QVERIFY(query.exec(QStringLiteral("insert into revloginfo values(3, 'c', '2016-01-03 00:00:00')")));
    }
    qobject_cast<QDateTimeEdit *>(child("dateTimeStart"))->setDateTime(QDateTime(QDate(2016, 1, 1), QTime(0, 0)));
    qobject_cast<QDateTimeEdit *>(child("dateTimeStop"))->setDateTime(QDateTime(QDate(2016, 1, 2), QTime(23, 59, 59)));
    window->on_btnSearchInfo_clicked();
    // Type 10 is from 3 January, outside the dates, and is still listed: the dates do not touch
    // the records.
    QCOMPARE(shownTypes(), (Types{10, 1}));
    window->tabWidget()->setCurrentIndex(3);
    qobject_cast<QComboBox *>(child("cmbInfoType"))->setCurrentIndex(19);
    window->on_btnSearchInfo_clicked();
    // Entry 19 switches to the debug log, where the dates do count. Both ends belong to the range,
    // so the entries at 00:00:00 on the 1st and 23:59:59 on the 2nd remain, newest first.
    QCOMPARE(window->table()->model()->rowCount(), 2);
    QCOMPARE(shownTimes(), (QStringList{"2", "1"}));
    QCOMPARE(window->table()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("信息"));
    QCOMPARE(qobject_cast<QLabel *>(child("labCount"))->text(), QStringLiteral("信息总量2"));
}

void TestRecordQuery::korSearchPanelOffersTheSelectorOnTheLastTab()
{
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    window->show();
    QWidget *panel = child("grpSearchInfo");
    QVERIFY(!panel->isVisible());
    window->on_btnShow_clicked();
    QVERIFY(panel->isVisible());
    QVERIFY(child("dateTimeStart")->isVisible());
    // Outside the last tab the panel offers the dates but neither the selector nor label_9.
    QVERIFY(!child("cmbInfoType")->isVisible());
    QVERIFY(!child("label_9")->isVisible());
    window->on_btnCloseInfo_clicked();
    QVERIFY(!panel->isVisible());
    window->tabWidget()->setCurrentIndex(3);
    window->on_btnShow_clicked();
    QVERIFY(child("cmbInfoType")->isVisible());
    window->on_btnSearchInfo_clicked();
    // Searching closes the panel just as the close button does.
    QVERIFY(!panel->isVisible());
}

void TestRecordQuery::emptyTableCountsZero()
{
    QVERIFY(QSqlQuery().exec(QStringLiteral("delete from RecordInfo")));
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    // Calling the first query directly spares the test the wait for the event loop.
    window->slotFirstQuery();
    QCOMPARE(window->table()->model()->rowCount(), 0);
    QCOMPARE(qobject_cast<QLabel *>(child("labCount"))->text(), QStringLiteral("信息总量0"));
}

void TestRecordQuery::wrongAnswerLengthImportsNothing_data()
{
    // An answer has five entries when it is complete, so one too few, one too many and none at all
    // are tried.
    QTest::addColumn<int>("entries");
    QTest::newRow("four") << 4;
    QTest::newRow("six") << 6;
    QTest::newRow("none") << 0;
}

void TestRecordQuery::wrongAnswerLengthImportsNothing()
{
    QFETCH(int, entries);
    // A readable panel database lies ready, so the wrong length is the one thing that can stop the
    // import.
    writePanelDatabase(m_app->filePath(QStringLiteral("KorPanelData.db")), {{1, "2020-01-01 00:00:00"}});
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    window->slotFirstQuery();
    QStringList answer;
    for (int i = 0; i < entries; ++i)
        answer << QString::number(i);
    window->getRecordInfo(answer);
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("下载失败！")});
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("错误"));
    QCOMPARE(m_sink->messages().first().icon, CMessageSink::Warning);
    QSqlQuery count(QStringLiteral("select count(*) from RecordInfo"));
    QVERIFY(count.next());
    // The eleven records from init must still be there.
    QCOMPARE(count.value(0).toInt(), kRecords.size());
}

void TestRecordQuery::unreadablePanelDatabaseKeepsTheRecords()
{
    writePanelDatabase(m_app->filePath(QStringLiteral("KorPanelData.db")), {{1, "2020-01-01 00:00:00"}}, false);
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    window->slotFirstQuery();
    // The answer has its proper five entries, so the import gets as far as the database and fails
    // on the missing columns.
    window->getRecordInfo({"1", "216", "a", "b", "c"});
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("下载失败！")});
    QCOMPARE(shownTypes(), (Types{10, 1}));
    QSqlQuery count(QStringLiteral("select count(*) from RecordInfo"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), kRecords.size());
    // The connection opened for the import has to be removed after a failure too.
    QVERIFY(!QSqlDatabase::connectionNames().contains(QStringLiteral("KorPanelRecords")));
}

void TestRecordQuery::recordsArriveOverTheLink()
{
    // The controller sends its record database, then the record answer; the
    // link hands it to the window, which replaces the project's records.
    const QString source = writePanelDatabase(m_app->filePath(QStringLiteral("source.db")),
                                              {{1, "2020-01-01 00:00:00"}, {18, "2020-01-03 00:00:00"},
                                               {2, "2020-01-02 00:00:00"}});
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray database = file.readAll();
    CFakeController fake;
    QVERIFY(fake.bind());
    CUdpLinkSettings settings = fakeControllerLinkSettings(fake);
    CIOUDP link(settings, m_app->path());
    // The fake controller has to know the link's file port before it can send the database there.
    fake.setToolFilePort(link.filePort());
    fake.setFileToSend(database, 512);
    // The answer carries 1, 216, a, b and c, the same five entries that other tests pass to
    // getRecordInfo by hand.
    fake.setQueryAnswers(17, {"@Upload$1$216&a&b&c@"});

    QWidgetQueryOrvx *window = openWindow<QWidgetQueryOrvx>(240);
    // This connection has to exist before the request goes out, or the window would miss the
    // answer.
    connect(&link, &CIODevice::sendRecordInfo, window, &QWidgetQueryBase::getRecordInfo);
    CEvent heartbeat;
    heartbeat.m_uchKind = 18;
    heartbeat.m_uchControllerId = 1;
    link.sendCommand(QVariant::fromValue(heartbeat));
    // The heartbeat comes first because the link learns the controller's address from the
    // exchange. The records are requested once that address is known.
    QTRY_VERIFY(!link.controllerAddress().isNull());
    CEvent records;
    records.m_uchKind = 20;
    records.m_uchControllerId = 4;
    link.sendCommand(QVariant::fromValue(records));
    // The window is on its fire tab, which shows 18 and 1 but not type 2. The old type 17 has to
    // be gone, as the imported records replace the others.
    QTRY_COMPARE(shownTypes(), (Types{18, 1}));
    QCOMPARE(m_sink->texts(), QStringList());
    QSqlQuery all(QStringLiteral("select RecordType, Content, ControllerId from RecordInfo order by OccurTime"));
    QList<int> types;
    while (all.next()) {
        types << all.value(0).toInt();
        // The apostrophe and controller 2 show that the row came from the panel's database and not
        // from init.
        QCOMPARE(all.value(1).toString(), QStringLiteral("it's"));
        QCOMPARE(all.value(2).toInt(), 2);
    }
    QCOMPARE(types, (Types{1, 2, 18}));
}

void TestRecordQuery::orvxTabs_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<Types>("types");
    // This family counts 17 and 18 as fire but not type 10, which appears on the last tab alone.
    QTest::newRow("fire: 1, 17, 18") << 0 << Types{18, 17, 1};
    QTest::newRow("supervisory") << 1 << Types{2};
    QTest::newRow("fault: 3") << 2 << Types{3, 3};
    // The order follows the times, not the types: 6 is from 9 January, 8 from the 8th and 7 from
    // the 4th.
    QTest::newRow("action points: 6, 7, 8") << 3 << Types{6, 8, 7};
    QTest::newRow("shield: 4") << 4 << Types{4};
    QTest::newRow("all") << 5 << Types{3, 4, 6, 8, 18, 17, 3, 7, 10, 2, 1};
}

void TestRecordQuery::orvxTabs()
{
    QFETCH(int, tab);
    QFETCH(Types, types);
    QWidgetQueryOrvx *window = openWindow<QWidgetQueryOrvx>(240);
    QTRY_COMPARE(shownTypes(), (Types{18, 17, 1}));
    QCOMPARE(window->tabWidget()->count(), 6);
    window->tabWidget()->setCurrentIndex(tab);
    QCOMPARE(shownTypes(), types);
    // The caption has a colon here, which the other family's caption does not.
    QCOMPARE(qobject_cast<QLabel *>(child("labCount"))->text(), QStringLiteral("信息总量:%1").arg(types.size()));
    QVERIFY(window->table()->isColumnHidden(8));
    // Without this check the comparison in the next line would also pass if neither column had a
    // delegate.
    QVERIFY(window->table()->itemDelegateForColumn(0) != nullptr);
    QCOMPARE(window->table()->itemDelegateForColumn(0), window->table()->itemDelegateForColumn(6));
    QVERIFY(window->table()->itemDelegateForColumn(5) != window->table()->itemDelegateForColumn(0));
}

void TestRecordQuery::orvxSearchAppliesTheDates()
{
    QWidgetQueryOrvx *window = openWindow<QWidgetQueryOrvx>(240);
    window->tabWidget()->setCurrentIndex(2);
    QCOMPARE(shownTypes(), (Types{3, 3}));
    // The start is exactly the time of the first type 3 record, which shows that the start belongs
    // to the range. The other one, from 1 February, falls outside.
    qobject_cast<QDateTimeEdit *>(child("dateTimeStart"))->setDateTime(QDateTime(QDate(2016, 1, 5), QTime(8, 0)));
    qobject_cast<QDateTimeEdit *>(child("dateTimeStop"))->setDateTime(QDateTime(QDate(2016, 1, 31), QTime(0, 0)));
    window->on_btnSearchInfo_clicked();
    QCOMPARE(shownTimes(), QStringList{QStringLiteral("2016-01-05 08:00:00")});
    // The dates hold for one search. Leaving the tab and coming back then lists both records
    // again.
    QVERIFY(window->noDateRange());
    window->tabWidget()->setCurrentIndex(1);
    window->tabWidget()->setCurrentIndex(2);
    QCOMPARE(shownTypes(), (Types{3, 3}));
    // "全部" within the dates.
    window->tabWidget()->setCurrentIndex(5);
    // From 5 January 08:00 to 31 January six records remain: types 7, 10, 2 and 1 are too early
    // and the second type 3 is too late.
    window->on_btnSearchInfo_clicked();
    QCOMPARE(shownTypes(), (Types{4, 6, 8, 18, 17, 3}));
}

void TestRecordQuery::orvxSelectorTypes_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<Types>("types");
    QTest::newRow("全部") << 0 << Types{3, 4, 6, 8, 18, 17, 3, 7, 10, 2, 1};
    QTest::newRow("type 6") << 6 << Types{6};
    // The selector has no entry for type 7, so from here on the entry is one behind the type:
    // entry 7 is type 8 and entry 9 is type 10.
    QTest::newRow("type 8 after the missing 7") << 7 << Types{8};
    QTest::newRow("type 10") << 9 << Types{10};
}

void TestRecordQuery::orvxSelectorTypes()
{
    QFETCH(int, entry);
    QFETCH(Types, types);
    // The text is set before the window is built and must turn up as the caption of entry 7.
    // CConfig is shared, so it stays there for the tests that follow.
    CConfig::instance()->m_mapStatusText.insert(QStringLiteral("F8"), QStringLiteral("动作"));
    QWidgetQueryOrvx *window = openWindow<QWidgetQueryOrvx>(240);
    auto *selector = qobject_cast<QComboBox *>(child("cmbInfoType"));
    QCOMPARE(selector->count(), 15);
    QCOMPARE(selector->itemText(7), QStringLiteral("动作"));
    // No search is started here: the change to the last tab has to apply the chosen entry by
    // itself.
    selector->setCurrentIndex(entry);
    window->tabWidget()->setCurrentIndex(5);
    QCOMPARE(shownTypes(), types);
}

void TestRecordQuery::orvxFailureText()
{
    QWidgetQueryOrvx *window = openWindow<QWidgetQueryOrvx>(240);
    // No panel database was written, so the import fails although the answer has five entries.
    // This family words the message differently.
    window->getRecordInfo({"1", "216", "a", "b", "c"});
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("上传失败！")});
}

void TestRecordQuery::exportReportsTheResult()
{
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    const QString path = m_app->filePath(QStringLiteral("records.xlsx"));
    QVERIFY(window->exportToFile(path));
    // The folder does not exist, so the file cannot be created; the result is false and a second
    // message follows.
    QVERIFY(!window->exportToFile(m_app->filePath(QStringLiteral("no/such/folder/r.xlsx"))));
    QCOMPARE(m_sink->texts(), (QStringList{QStringLiteral("导出成功！"), QStringLiteral("导出失败！")}));
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("信息提示"));
    // Reading the workbook back needs an unzip tool, so this check is left out without one. Eleven
    // records make twelve rows.
    if (CXlsxSheets::unzipAvailable())
        QCOMPARE(CXlsxSheets(path).rows(QStringLiteral("RecordInfo")).size(), kRecords.size() + 1);
}

void TestRecordQuery::exportWithoutItsSheetFails()
{
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    {
        // The records table lost a column its sheet is made from.
        QSqlQuery query;
        // The window is already open when the column changes its name, so the export itself has to
        // notice that its data cannot be read.
        QVERIFY(query.exec(QStringLiteral("alter table RecordInfo rename column Content to Body")));
    }
    QVERIFY(!window->exportToFile(m_app->filePath(QStringLiteral("records.xlsx"))));
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("导出失败！")});
}

// No record, no workbook: the engineer is told there was nothing to export.
void TestRecordQuery::exportOfNoRecordsSaysSo()
{
    // The table is emptied before the window opens, so the window never has a record to offer.
    QVERIFY(QSqlQuery().exec(QStringLiteral("delete from RecordInfo")));
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    const QString path = m_app->filePath(QStringLiteral("records.xlsx"));
    QVERIFY(!window->exportToFile(path));
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("没有可导出的记录！")});
    QVERIFY(!QFileInfo::exists(path));
}

void TestRecordQuery::searchPanelReadsInChinese_data()
{
    QTest::addColumn<int>("family");
    QTest::newRow("Kor") << 250;
    QTest::newRow("Orvx") << 240;
}

// The search panel's captions and buttons speak the interface's language.
void TestRecordQuery::searchPanelReadsInChinese()
{
    QFETCH(int, family);
    // The two windows are different types and the template argument is fixed at compile time,
    // hence the branch.
    if (family == 240)
        openWindow<QWidgetQueryOrvx>(family);
    else
        openWindow<QWidgetQuery>(family);
    QWidget *panel = child("grpSearchInfo");
    QVERIFY(panel);
    QStringList texts;
    // Hidden widgets are found too, so the panel need not be opened for this.
    for (const QLabel *label : panel->findChildren<QLabel *>())
        texts << label->text();
    for (const QPushButton *button : panel->findChildren<QPushButton *>())
        texts << button->text();
    QVERIFY(texts.contains(QStringLiteral("查询条件")));
    QVERIFY(texts.contains(QStringLiteral("查询")));
    QVERIFY(texts.contains(QStringLiteral("取消")));
    // One Latin letter in a caption is enough to fail, and the message shows that caption; digits
    // and punctuation are allowed.
    for (const QString &text : texts)
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
}

void TestRecordQuery::korSelectorPicksOnItsTiles()
{
    QWidgetQuery *window = openWindow<QWidgetQuery>(250);
    // Real mouse clicks are used here, so the main widget is shown and exposed first, unlike in
    // the tests that call the slots directly.
    m_main->show();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // The selector is offered on the last tab alone, so the tab is changed before the panel is
    // opened.
    window->tabWidget()->setCurrentIndex(3);
    QTest::mouseClick(qobject_cast<QAbstractButton *>(child("btnShow")), Qt::LeftButton);
    auto *selector = qobject_cast<QComboBoxEx *>(child("cmbInfoType"));
    QVERIFY(selector);
    QVERIFY(selector->isVisible());
    QTest::mouseClick(selector, Qt::LeftButton);
    QTRY_VERIFY(selector->popupFrame()->isVisible());
    // The operator taps the tile of record type 3 and then 确定.
    selector->list()->setCurrentRow(3);
    // The confirm button is found by its caption. The pointer stays null when no button has that
    // text, and the test stops before clicking.
    QToolButton *ok = nullptr;
    for (QToolButton *button : selector->popupFrame()->findChildren<QToolButton *>()) {
        if (button->text() == QStringLiteral("确定"))
            ok = button;
    }
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!selector->popupFrame()->isVisible());
    // Confirming has to carry the row chosen in the list over to the selector, since the search
    // reads its entry from there.
    QCOMPARE(selector->currentIndex(), 3);
    QTest::mouseClick(qobject_cast<QAbstractButton *>(child("btnSearchInfo")), Qt::LeftButton);
    QCOMPARE(shownTypes(), (Types{3, 3}));
}

void TestRecordQuery::toolButtonsHaveTheirIcons()
{
    openWindow<QWidgetQuery>(250);
    // An icon made from a missing picture is not null itself, but its pixmap is, so the pixmap is
    // what is tested.
    for (const char *name : {"btnShow", "btnExcel", "btnUpLoad"})
        QVERIFY2(!qobject_cast<QToolButton *>(child(name))->icon().pixmap(16).isNull(), name);
    // isVisibleTo tells whether the button would show if the window did, so it works without
    // showing the window.
    QVERIFY(!child("btnUpLoad")->isVisibleTo(m_window));
    // Deleting the first window also removes it from m_main. openWindow then points m_window at
    // the new one, so child does not search a deleted window.
    delete m_window;
    openWindow<QWidgetQueryOrvx>(240);
    for (const char *name : {"btnShow", "btnExcel", "btnPrint"})
        QVERIFY2(!qobject_cast<QToolButton *>(child(name))->icon().pixmap(16).isNull(), name);
    QVERIFY(!child("btnPrint")->isVisibleTo(m_window));
}

QTEST_MAIN(TestRecordQuery)
#include "tst_recordquery.moc"
