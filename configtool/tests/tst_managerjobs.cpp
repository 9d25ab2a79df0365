/*
 * Checks the jobs CManager runs for its branches: sending device rows and texts, taking uploads,
 * saving a table model, and showing or cancelling the wait dialog. RowManager supplies the two
 * record conversions over a small SQLite table. connectLog and the waiter set in init write
 * records, events and pauses to m_log in the order they happen, so one list comparison checks
 * content and order together. The waiter just notes the pause and returns, so jobs run without
 * that delay. Configuration and transfer flags live in process-wide singletons, which init sets
 * back before each test.
 */
#include "CConfig.h"
#include "CGlobal.h"
#include "CManager.h"
#include "CRecordingMessageSink.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A manager over one branch of DeviceInfo rows whose records name their
// device number, so the order of a job's records shows in the log.
class RowManager : public CManager
{
public:
    // Keeps a plain pointer: the model belongs to the test class, which frees it after the
    // manager.
    void setBranchModel(int branch, QSqlTableModel *model) { m_hashModels.insert(branch, model); }
    void setCurrentModel(QSqlTableModel *model) { m_pModel = model; }

    CDevice toDevice(QSqlRecord record) override
    {
        CDevice device;
        device.m_uchOneCode = static_cast<quint8>(record.value(QStringLiteral("DevOneCode")).toInt());
        return device;
    }

    // The record has a single Description field, so it carries no value for another column. The
    // field is appended first because setValue on a missing index does nothing.
    QSqlRecord toRecord(CDevice device) override
    {
        QSqlRecord record;
        record.append(QSqlField(QStringLiteral("Description"), QVariant::String));
        record.setValue(0, device.m_strDescription);
        return record;
    }
};

// Controller 2 and address 1 match the rows fillRows writes and the branch number branchModel
// registers. The first number is cut to eight bits while the last stays an int. Transport key 4 is
// the default here and the serial job test passes 3.
CEvent jobEvent(int kind, int first, int last, int ioKey = 4)
{
    CEvent event;
    event.m_nCommand = 0;
    event.m_nIoKey = ioKey;
    event.m_uchControllerId = 2;
    event.m_uchAddress = 1;
    event.m_uchFirst = static_cast<quint8>(first);
    event.m_nLast = last;
    event.m_uchKind = static_cast<quint8>(kind);
    return event;
}

// Records D<n> per record, E<wait> per job event, S<wait> per start event,
// W<ms> per pause of the manager.
QStringList expectedRowJob(int first, int count, int groupSize)
{
    QStringList log;
    const int groups = count / groupSize;
    // Runs once more than there are full groups, and the extra round takes the remainder: 120 rows
    // in groups of 50 give 50, 50 and 20. For 100 rows that round is empty yet still adds its
    // event, giving 50, 50 and 0.
    for (int g = 0; g <= groups; ++g) {
        const int rows = g == groups ? count % groupSize : groupSize;
        for (int i = 0; i < rows; ++i)
            log << QStringLiteral("D%1").arg(first + g * groupSize + i);
        log << QStringLiteral("E3000");
    }
    log << QStringLiteral("S3000");
    return log;
}

} // namespace

class TestManagerJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowJobRunsInGroupsAndEndsWithTheStartEvent_data();
    void rowJobRunsInGroupsAndEndsWithTheStartEvent();
    void korSeriesLoopJobSkipsFireDisplayPanels_data();
    void korSeriesLoopJobSkipsFireDisplayPanels();
    void loopErrorStopsTheRowJobAtTheNextGroup();
    void rowJobWithoutModelStillSendsItsEvents();
    void serialJobSendsTheRangeThenTheEvent();
    void textJobs_data();
    void textJobs();
    void formulaJobStartsAfterTheLastFormulaOnly();
    void deviceModelFilter_data();
    void deviceModelFilter();
    void progressTickWraps();
    void submitWithoutModelKeepsTheFlag();
    void failedSubmitKeepsTheFlagAndWarns();
    void cancelWithoutDialogSendsOneCancel();
    void queryDialogInConnectionMode1_data();
    void queryDialogInConnectionMode1();
    void uploadOfNoFormulasWarnsAndEmitsNothing();
    void genericUploadEndsOnItsLastRecord();
    void uploadedRecordIsStoredAtItsRow();
    void uploadWithoutRecordModelOrRowIsDropped_data();
    void uploadWithoutRecordModelOrRowIsDropped();
    void eventWithoutCommandRecordIsIgnored();

private:
    // A fireDisplayPanelAt of 0 means none, since device numbers start at 1.
    void fillRows(int count, int fireDisplayPanelAt = 0);
    void connectLog(CManager *manager);
    QSqlTableModel *branchModel();

    QTemporaryDir m_dir;
    std::unique_ptr<RowManager> m_manager;
    std::unique_ptr<QSqlTableModel> m_model;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    // Records, events and pauses in one sequence; m_events keeps just the events, with their full
    // content.
    QStringList m_log;
    QList<CEvent> m_events;
};

void TestManagerJobs::initTestCase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(m_dir.filePath(QStringLiteral("jobs.db")));
    QVERIFY(db.open());
    QSqlQuery query;
    // Fixture rows only: no need to wait for the disk.
    QVERIFY(query.exec(QStringLiteral("pragma synchronous=off")));
    QVERIFY(query.exec(QStringLiteral("create table DeviceInfo (id integer primary key, DevOneCode integer, "
                                      "LoopId integer, ControllerID integer, DeviceType integer, type integer, "
                                      "Description text)")));
}

void TestManagerJobs::init()
{
    CConfig::instance()->m_uchMode = 0;
    CConfig::instance()->m_nControllerType = 250;
    CGlobal::instance()->m_bLoopIdError = false;
    CGlobal::instance()->m_bTransferStopped = false;
    CGlobal::instance()->setModified(false);
    QSqlQuery().exec(QStringLiteral("delete from DeviceInfo"));
    m_log.clear();
    m_events.clear();
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_manager = std::make_unique<RowManager>();
    CManager::setWaiter([this](int ms) { m_log << QStringLiteral("W%1").arg(ms); });
    connectLog(m_manager.get());
}

// The manager goes first because it still holds the plain model pointer set by branchModel.
void TestManagerJobs::cleanup()
{
    m_manager.reset();
    m_model.reset();
    m_sink.reset();
    CManager::resetWaiter();
}

void TestManagerJobs::connectLog(CManager *manager)
{
    connect(manager, &CManager::sendData, this, [this](QVariant v) {
        m_log << QStringLiteral("D%1").arg(v.value<CDevice>().m_uchOneCode);
    });
    // Job mode 5 is logged as S and every other mode as E, so a cancel with mode 8 shows as E too.
    // The number is the wait in milliseconds that the event carries.
    connect(manager, &CManager::sendEventToIoDevice, this, [this](QVariant v) {
        const CEvent e = v.value<CEvent>();
        m_events << e;
        m_log << QStringLiteral("%1%2").arg(e.m_uchJobMode == 5 ? QLatin1Char('S') : QLatin1Char('E')).arg(e.m_nWaitMs);
    });
}

void TestManagerJobs::fillRows(int count, int fireDisplayPanelAt)
{
    // One transaction for the batch spares SQLite a commit per row.
    QSqlDatabase::database().transaction();
    QSqlQuery query;
    query.prepare(QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, DeviceType, type) "
                                 "values (?, 1, 2, ?, 0)"));
    for (int n = 1; n <= count; ++n) {
        query.addBindValue(n);
        // DeviceType 10 is the type the fire display panel filter selects; the other rows get 1.
        query.addBindValue(n == fireDisplayPanelAt ? 10 : 1);
        QVERIFY(query.exec());
    }
    QVERIFY(QSqlDatabase::database().commit());
}

QSqlTableModel *TestManagerJobs::branchModel()
{
    // The rows have to be in place before this call: nothing here selects again, so the model
    // shows what deviceModel loaded. It is filed under branch 1, the loop of those rows.
    m_model.reset(m_manager->deviceModel(2, 1, QStringLiteral("0"), 0));
    m_manager->setBranchModel(1, m_model.get());
    return m_model.get();
}

void TestManagerJobs::rowJobRunsInGroupsAndEndsWithTheStartEvent_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("groupSize");
    QTest::newRow("120 rows, mode 0") << 0 << 1 << 120 << 50;
    QTest::newRow("exact multiple ends with an empty group") << 0 << 1 << 100 << 50;
    QTest::newRow("mode 1 groups of five") << 1 << 1 << 12 << 5;
    // Both ends count: 90 - 30 + 1 makes 61 records, sent as 50 and 11.
    QTest::newRow("range inside the loop") << 0 << 30 << 90 << 50;
}

void TestManagerJobs::rowJobRunsInGroupsAndEndsWithTheStartEvent()
{
    QFETCH(int, mode);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, groupSize);
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    fillRows(120);
    branchModel();
    m_manager->receiveEvent(QVariant::fromValue(jobEvent(BranchLoop, first, last)));
    QCOMPARE(m_log, expectedRowJob(first, last - first + 1, groupSize));
    QCOMPARE(m_events.last().m_nCommand, 0);
    QVERIFY(!m_manager->progressDialog());
}

// Controller type 250 leaves devices of type 10 out of a loop job while 240 sends them. Row 3 of 5
// has that type, so four or five records are expected.
void TestManagerJobs::korSeriesLoopJobSkipsFireDisplayPanels_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("KorSeries") << 250 << true;
    QTest::newRow("Orvx") << 240 << false;
}

void TestManagerJobs::korSeriesLoopJobSkipsFireDisplayPanels()
{
    QFETCH(int, family);
    QFETCH(bool, skipped);
    CConfig::instance()->m_nControllerType = family;
    fillRows(5, 3);
    branchModel();
    m_manager->receiveEvent(QVariant::fromValue(jobEvent(BranchLoop, 1, 5)));
    QCOMPARE(m_log.contains(QStringLiteral("D3")), !skipped);
    QCOMPARE(m_log.filter(QRegularExpression(QStringLiteral("^D"))).size(), skipped ? 4 : 5);
}

// The flag takes effect between groups: a group under way is sent in full and the next does not
// begin. The start event is still sent to close the job.
void TestManagerJobs::loopErrorStopsTheRowJobAtTheNextGroup()
{
    fillRows(120);
    branchModel();
    // The controller reports a wrong loop while the first group goes out.
    connect(m_manager.get(), &CManager::sendEventToIoDevice, this,
            [](QVariant) { CGlobal::instance()->m_bLoopIdError = true; });
    m_manager->receiveEvent(QVariant::fromValue(jobEvent(BranchLoop, 1, 120)));
    // The helper returns 50 records, their event, the event of the empty last group and the start
    // event; the first 51 entries are the part sent before the stop.
    QStringList expected = expectedRowJob(1, 50, 50).mid(0, 51);
    expected << QStringLiteral("S3000");
    QCOMPARE(m_log, expected);
}

// No model is registered for this kind, so no records go out. The groups follow the range of 60,
// not the rows, which gives one event for 50 and one for 10 before the start event.
void TestManagerJobs::rowJobWithoutModelStillSendsItsEvents()
{
    m_manager->receiveEvent(QVariant::fromValue(jobEvent(BranchLoop + 100, 1, 60)));
    QCOMPARE(m_log, (QStringList{QStringLiteral("E3000"), QStringLiteral("E3000"), QStringLiteral("S3000")}));
}

// With transport key 3 the range goes out ungrouped, followed by one event with wait 0 and no
// start event.
void TestManagerJobs::serialJobSendsTheRangeThenTheEvent()
{
    fillRows(10);
    branchModel();
    m_manager->receiveEvent(QVariant::fromValue(jobEvent(BranchLoop, 3, 5, 3)));
    QCOMPARE(m_log, (QStringList{QStringLiteral("D3"), QStringLiteral("D4"), QStringLiteral("D5"), QStringLiteral("E0")}));
    QCOMPARE(m_events.last().m_nIoKey, 3);
}

// Each row lists the expected log and the kind, controller and job part of what was sent. Whether
// a start event follows depends on the kind and the position: a zone text starts when it is the
// single one, a hand-key text when its number is 1.
void TestManagerJobs::textJobs_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("recordKind");
    QTest::addColumn<int>("recordController");
    QTest::addColumn<int>("startJobPart");

    QTest::newRow("zone, single record") << 10 << 0 << 1 << 0
                                         << QStringList{"D0", "E0", "W200", "S0", "W400"} << 7 << 2 << 0;
    // Number 0 of 5 is not the last text, so the start event is held back though the pause of 400
    // stays.
    QTest::newRow("zone, not the last") << 10 << 0 << 5 << 0 << QStringList{"D0", "E0", "W200", "W400"} << 7 << 2 << 0;
    QTest::newRow("bare record, no start") << 16 << 0 << 1 << 0 << QStringList{"D0", "E0", "W800"} << 10 << 2 << 0;
    QTest::newRow("text for controller 1") << 14 << 0 << 1 << 0 << QStringList{"D0", "E0", "W800", "S0"} << 8 << 1 << 0;
    QTest::newRow("board information") << 15 << 0 << 1 << 0 << QStringList{"D0", "E0", "W800", "S0"} << 9 << 2 << 2;
    QTest::newRow("hand-key text, not first") << 3 << 2 << 1 << 0 << QStringList{"D2", "E3000"} << 2 << 2 << 0;
    QTest::newRow("hand-key text, first") << 3 << 1 << 1 << 0 << QStringList{"D1", "E3000", "S50"} << 2 << 2 << 0;
    QTest::newRow("hand-key text, first, mode 1") << 3 << 1 << 1 << 1 << QStringList{"D1", "E3000", "S3000"} << 2 << 2 << 0;
}

void TestManagerJobs::textJobs()
{
    QFETCH(int, kind);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, mode);
    QFETCH(QStringList, log);
    QFETCH(int, recordKind);
    QFETCH(int, recordController);
    QFETCH(int, startJobPart);
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    QList<CDevice> records;
    connect(m_manager.get(), &CManager::sendData, this, [&records](QVariant v) { records << v.value<CDevice>(); });
    CEvent event = jobEvent(kind, first, 0);
    event.m_nCount = count;
    event.m_strText2 = QStringLiteral("@text@");
    event.m_strText3 = QStringLiteral("1");
    m_manager->receiveEvent(QVariant::fromValue(event));
    QCOMPARE(m_log, log);
    QCOMPARE(records.size(), 1);
    QCOMPARE(int(records[0].m_uchRecordKind), recordKind);
    QCOMPARE(records[0].m_nControllerId, recordController);
    QCOMPARE(records[0].m_strDescription, kind == 16 ? QString() : QStringLiteral("@text@"));
    // Checked just where the log ends with a start event. The single zone text ends with a pause
    // of 400, so its job part is not compared.
    if (log.last().startsWith(QLatin1Char('S')))
        QCOMPARE(m_events.last().m_nJobPart, startJobPart);
    QVERIFY(!m_manager->progressDialog() || !log.contains(QStringLiteral("S0")));
}

// Each of three formulas arrives as its own event, and the start event may follow the third only.
void TestManagerJobs::formulaJobStartsAfterTheLastFormulaOnly()
{
    QList<CDevice> records;
    connect(m_manager.get(), &CManager::sendData, this, [&records](QVariant v) { records << v.value<CDevice>(); });
    for (int n = 1; n <= 3; ++n) {
        CEvent event = jobEvent(BranchFormula, n, 300 + n);
        event.m_nCount = 3;
        event.m_nNumber1 = 40 + n;
        event.m_strText3 = QString::number(n);
        m_manager->receiveEvent(QVariant::fromValue(event));
        // The link's download window shows the job: no busy box of the manager covers it.
        QVERIFY(!m_manager->progressDialog());
    }
    QCOMPARE(m_log, (QStringList{"D1", "E0", "D2", "E0", "D3", "E0", "S0"}));
    QCOMPARE(int(records[2].m_uchRecordKind), 6);
    // The numbers 301 to 303 do not fit in eight bits, so the third record holds the low byte: 303
    // - 256 = 47.
    QCOMPARE(int(records[2].m_uchConfig3), 303 & 0xff);
    QCOMPARE(records[2].m_nOnline, 43);
    QCOMPARE(records[2].m_nRecordCount, 3);
    QCOMPARE(records[2].m_strPosition, QStringLiteral("3"));
}

// Kind 0 puts the neutral term 1=1 where kind 23 restricts DeviceType to 10. The text is compared
// exactly, double space included.
void TestManagerJobs::deviceModelFilter_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("filter");
    QTest::newRow("loop") << 0 << QStringLiteral("loopid=2 and 1=1  and type='0' and ControllerId=3");
    QTest::newRow("fire display panels") << 23
                                         << QStringLiteral("loopid=2 and DeviceType='10' and type='0' and ControllerId=3");
}

void TestManagerJobs::deviceModelFilter()
{
    QFETCH(int, kind);
    QFETCH(QString, filter);
    std::unique_ptr<QSqlTableModel> model(m_manager->deviceModel(3, 2, QStringLiteral("0"), kind));
    QCOMPARE(model->filter(), filter);
    QCOMPARE(model->editStrategy(), QSqlTableModel::OnManualSubmit);
    QVERIFY(model->lastError().type() == QSqlError::NoError);
}

// The value counts 1 to 99 and the hundredth tick brings it back to 0.
void TestManagerJobs::progressTickWraps()
{
    QList<int> values;
    for (int i = 0; i < 100; ++i) {
        m_manager->updateProgressDialog();
        values << m_manager->progressValue();
    }
    QCOMPARE(values.first(), 1);
    QCOMPARE(values[98], 99);
    QCOMPARE(values.last(), 0);
}

void TestManagerJobs::submitWithoutModelKeepsTheFlag()
{
    CGlobal::instance()->setModified(true);
    QVERIFY(!m_manager->submitModel());
    QVERIFY(CGlobal::instance()->isModified());
    QVERIFY(!m_manager->undo());
}

void TestManagerJobs::failedSubmitKeepsTheFlagAndWarns()
{
    fillRows(2);
    QSqlTableModel *model = branchModel();
    m_manager->setCurrentModel(model);
    // The edit is only cached here, as the model submits manually; the trigger created next
    // refuses the update that submitModel sends.
    QVERIFY(model->setData(model->index(0, model->fieldIndex(QStringLiteral("Description"))), QStringLiteral("x")));
    QVERIFY(QSqlQuery().exec(QStringLiteral("create trigger refuse before update on DeviceInfo "
                                            "begin select raise(abort, 'refused'); end")));
    CGlobal::instance()->setModified(true);
    // The result is kept and checked after the trigger is dropped, so a failed check on it cannot
    // leave the trigger behind for later tests.
    const bool saved = m_manager->submitModel();
    QVERIFY(QSqlQuery().exec(QStringLiteral("drop trigger refuse")));
    QVERIFY(!saved);
    QVERIFY(CGlobal::instance()->isModified());
    QCOMPARE(m_sink->messages().size(), 1);
    QCOMPARE(m_sink->messages().first().title, QStringLiteral("提示"));
    // The refused edit is still pending in the model, so the same call now saves it and clears the
    // flag.
    QVERIFY(m_manager->submitModel());
    QVERIFY(!CGlobal::instance()->isModified());
}

// Without a dialog the cancel sends one event with job mode 8 and marks the manager as canceled,
// but m_bTransferStopped stays false. A click on the dialog's own button sets that flag, as
// queryDialogInConnectionMode1 shows.
void TestManagerJobs::cancelWithoutDialogSendsOneCancel()
{
    m_manager->ProgressDialogCancel();
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events[0].m_nCommand, 0);
    QCOMPARE(m_events[0].m_nIoKey, 4);
    QCOMPARE(int(m_events[0].m_uchJobMode), 8);
    QVERIFY(m_manager->isCanceled());
    QVERIFY(!CGlobal::instance()->m_bTransferStopped);
}

void TestManagerJobs::queryDialogInConnectionMode1_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("controller");
    QTest::addColumn<bool>("dialog");
    // The wait for an answer is in sight whatever the link and the controller.
    QTest::newRow("mode 1, controller 2") << 1 << 2 << true;
    QTest::newRow("mode 1, controller 1") << 1 << 1 << true;
    QTest::newRow("mode 0, controller 2") << 0 << 2 << true;
}

void TestManagerJobs::queryDialogInConnectionMode1()
{
    QFETCH(int, mode);
    QFETCH(int, controller);
    QFETCH(bool, dialog);
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    CEvent query = jobEvent(BranchLoop, 1, 1);
    query.m_nCommand = 1;
    query.m_uchControllerId = static_cast<quint8>(controller);
    m_manager->receiveEvent(QVariant::fromValue(query));
    QCOMPARE(m_events.size(), 1);
    QCOMPARE(m_events[0].m_nCommand, 1);
    QCOMPARE(m_manager->progressDialog() != nullptr, dialog);
    QCOMPARE(m_manager->isProgressTimerActive(), dialog);
    if (!dialog)
        return;
    QCOMPARE(m_manager->progressDialog()->labelText(), QStringLiteral("正在等待控制器处理数据!请稍候..."));
    // The waiting dialog's own 取消 button stops the wait and tells the link.
    QPushButton *cancel = nullptr;
    for (QPushButton *button : m_manager->progressDialog()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("取消"))
            cancel = button;
    }
    QVERIFY(cancel);
    // QTest::mouseClick needs a visible button, so the event loop runs until the dialog has come
    // up.
    QTRY_VERIFY(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!m_manager->progressDialog());
    QVERIFY(!m_manager->isProgressTimerActive());
    QVERIFY(CGlobal::instance()->m_bTransferStopped);
    QCOMPARE(int(m_events.last().m_uchJobMode), 8);
}

void TestManagerJobs::uploadOfNoFormulasWarnsAndEmitsNothing()
{
    QSignalSpy formulas(m_manager.get(), &CManager::sendFormulaEvent);
    CEvent upload = jobEvent(BranchFormula, 0, 0);
    upload.m_nCommand = 9;
    // This text carries the formula count; 0 leads to a notice and to no formula event, log entry
    // or dialog.
    upload.m_strText3 = QStringLiteral("0");
    m_manager->receiveEvent(QVariant::fromValue(upload));
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("控制器没有联动公式 ！")});
    QCOMPARE(formulas.size(), 0);
    QVERIFY(m_log.isEmpty());
    QVERIFY(!m_manager->progressDialog());
}

// m_nLast is the number of the record and m_strText1 the total of 4. The dialog stays for records
// 2 and 3 and closes with 4, where the notice appears and the transfer flag is set.
void TestManagerJobs::genericUploadEndsOnItsLastRecord()
{
    for (int n = 2; n <= 4; ++n) {
        CEvent upload = jobEvent(BranchMultiLine, 0, n);
        upload.m_nCommand = 9;
        upload.m_strText1 = QStringLiteral("4");
        m_manager->receiveEvent(QVariant::fromValue(upload));
        QCOMPARE(m_manager->progressDialog() != nullptr, n < 4);
    }
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("上传完成 ！")});
    QVERIFY(CGlobal::instance()->m_bTransferStopped);
    // The last record waits for the answer to go quiet before the end is told.
    QCOMPARE(m_log, (QStringList{"W30", "W30", "W1000"}));
}

// Device number 2 is stored in model row 1, as numbers count from 1 and rows from 0. The loop id
// picks the model. The change stays unsubmitted, so the model is dirty.
void TestManagerJobs::uploadedRecordIsStoredAtItsRow()
{
    fillRows(3);
    QSqlTableModel *model = branchModel();
    CDevice device;
    device.m_uchLoopId = 1;
    device.m_uchOneCode = 2;
    device.m_strDescription = QStringLiteral("二号");
    m_manager->receiveData(QVariant::fromValue(device));
    QCOMPARE(model->record(1).value(QStringLiteral("Description")).toString(), QStringLiteral("二号"));
    QVERIFY(model->isDirty());
}

// With three rows the numbers 1 to 3 are valid, so 0 and 4 lie just outside. Loop 7 has no model,
// and the first case holds a CEvent where a CDevice is expected.
void TestManagerJobs::uploadWithoutRecordModelOrRowIsDropped_data()
{
    QTest::addColumn<QVariant>("upload");
    CDevice noModel;
    noModel.m_uchLoopId = 7;
    noModel.m_uchOneCode = 1;
    CDevice rowZero;
    rowZero.m_uchLoopId = 1;
    rowZero.m_uchOneCode = 0;
    CDevice pastTheEnd;
    pastTheEnd.m_uchLoopId = 1;
    pastTheEnd.m_uchOneCode = 4;
    QTest::newRow("no device record") << QVariant::fromValue(jobEvent(4, 1, 1));
    QTest::newRow("no model for the loop") << QVariant::fromValue(noModel);
    QTest::newRow("device number 0") << QVariant::fromValue(rowZero);
    QTest::newRow("past the last row") << QVariant::fromValue(pastTheEnd);
}

void TestManagerJobs::uploadWithoutRecordModelOrRowIsDropped()
{
    QFETCH(QVariant, upload);
    fillRows(3);
    QSqlTableModel *model = branchModel();
    // Qt Test fails the test if this warning does not arrive, so dropping in silence is caught
    // too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropped")));
    m_manager->receiveData(upload);
    QVERIFY(!model->isDirty());
    QCOMPARE(model->rowCount(), 3);
}

// Each ignoreMessage call covers one warning, hence two: one for the variant holding a CDevice and
// one for the empty variant.
void TestManagerJobs::eventWithoutCommandRecordIsIgnored()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignored")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignored")));
    CDevice device;
    m_manager->receiveEvent(QVariant::fromValue(device));
    m_manager->receiveEvent(QVariant());
    QVERIFY(m_log.isEmpty());
}

// Built with Qt Widgets, this macro creates the QApplication that the progress dialogs need.
QTEST_MAIN(TestManagerJobs)
#include "tst_managerjobs.moc"
