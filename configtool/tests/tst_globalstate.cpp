/*
 * Exercises the shared CGlobal object against a temporary application folder and a SQLite project
 * database inside it. initTestCase() opens the default connection, which the queries and models
 * here use, and init() refills Item and Owner before each test. The submit and revert tests follow
 * one path: selectItems() loads a model, editPending() leaves changes waiting in it, submitModel()
 * or revertModel() runs, then names() reads the table itself and transactionFree() looks for a
 * transaction left open. Other tests cover code pages, digits, loop and panel counts, the panel
 * database, waiting and captions. CGlobal and CConfig are shared, so settings outlive the test
 * that made them.
 */
#include "CConfig.h"
#include "CGlobal.h"
#include "CTempAppFolder.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTimer>
#include <QtTest>

class TestGlobalState : public QObject
{
    Q_OBJECT

private:
    // Holds the project database, the translation file and the panel database of the run, so tests
    // change behaviour by adding or removing files here.
    CTempAppFolder m_app;
    CGlobal *global() { return CGlobal::instance(); }

    // Asks the database and not the model, so the result is what the table holds even when the
    // model's cache differs. Ordering by id makes it comparable as a list.
    static QStringList names()
    {
        QStringList rows;
        QSqlQuery query(QStringLiteral("select name from Item order by id"));
        while (query.next())
            rows << query.value(0).toString();
        return rows;
    }

    // Sets the name of row `row` and adds one row, both pending in the model.
    static void editPending(QSqlTableModel *model, int row, const QVariant &name, int newId)
    {
        model->setData(model->index(row, 1), name);
        // Taken before insertRow(): with two rows loaded the new one goes to index 2, behind the
        // existing ones.
        const int added = model->rowCount();
        model->insertRow(added);
        model->setData(model->index(added, 0), newId);
        model->setData(model->index(added, 1), QStringLiteral("added"));
        // Owner 1 is the row init() inserts; an owner that does not exist would make the commit
        // fail.
        model->setData(model->index(added, 2), 1);
    }

    static bool selectItems(QSqlTableModel *model)
    {
        model->setTable(QStringLiteral("Item"));
        // Keeps edits in the model's cache. Under the other strategies setData() or a change of
        // row could write them before submitModel() is called.
        model->setEditStrategy(QSqlTableModel::OnManualSubmit);
        return model->select();
    }

    // SQLite refuses a begin inside an open transaction, so success proves that none was open. The
    // probe rolls its own transaction back at once and leaves the connection as it found it.
    static bool transactionFree()
    {
        QSqlDatabase db = QSqlDatabase::database();
        const bool began = db.transaction();
        if (began)
            db.rollback();
        return began;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_app.isValid());
        // Set before any test runs, because the translation and panel database tests write files
        // into this folder and expect CGlobal to find them.
        CConfig::instance()->setApplicationFolder(m_app.path());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(m_app.filePath(QStringLiteral("project.db")));
        QVERIFY(db.open());
        QSqlQuery query;
        // SQLite needs this on each connection to enforce foreign keys; without it the update to
        // owner 99 would commit.
        QVERIFY(query.exec(QStringLiteral("pragma foreign_keys = on")));
        QVERIFY(query.exec(QStringLiteral("create table Owner (id integer primary key)")));
        // A bad owner passes the update and fails at commit, while a null name fails at the
        // statement itself. The two failure tests depend on that difference.
        QVERIFY(query.exec(QStringLiteral(
            "create table Item (id integer primary key, name text not null, owner integer "
            "references Owner(id) deferrable initially deferred)")));
        QVERIFY(query.exec(QStringLiteral(
            "create table PanelInfo (id integer primary key, ControllerID integer, PanelNo integer, "
            "PanelType integer, PanelName text)")));
    }

    void init()
    {
        QSqlQuery query;
        // Items go first: each statement commits by itself, so deleting owner 1 while items still
        // refer to it would fail.
        QVERIFY(query.exec(QStringLiteral("delete from Item")));
        QVERIFY(query.exec(QStringLiteral("delete from Owner")));
        QVERIFY(query.exec(QStringLiteral("insert into Owner values (1)")));
        QVERIFY(query.exec(QStringLiteral("insert into Item values (1, 'first', 1), (2, 'second', 1)")));
    }

    void submitCommitsAllEditsAtOnce()
    {
        QSqlTableModel model;
        QVERIFY(selectItems(&model));
        editPending(&model, 0, QStringLiteral("renamed"), 3);
        QVERIFY(global()->submitModel(&model));
        QCOMPARE(names(), (QStringList{"renamed", "second", "added"}));
        QVERIFY(transactionFree());
    }

    void failedSubmitLeavesTheDatabaseAsItWas()
    {
        QSqlTableModel model;
        QVERIFY(selectItems(&model));
        // Row 0 is written before the null name of row 1 fails.
        editPending(&model, 0, QStringLiteral("renamed"), 3);
        // A null name violates not null, where an empty string would be accepted.
        model.setData(model.index(1, 1), QVariant(QVariant::String));
        // ignoreMessage() also fails the test when the warning does not come, so the report itself
        // is checked.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rolled back"));
        QVERIFY(!global()->submitModel(&model));
        QCOMPARE(names(), (QStringList{"first", "second"}));
        QVERIFY(transactionFree());
    }

    void failedCommitIsRolledBackAndReported()
    {
        QSqlTableModel model;
        QVERIFY(selectItems(&model));
        // A deferred foreign key only fails at commit.
        model.setData(model.index(0, 1), QStringLiteral("orphan"));
        model.setData(model.index(0, 2), 99);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("commit failed"));
        QVERIFY(!global()->submitModel(&model));
        QCOMPARE(names(), (QStringList{"first", "second"}));
        // SQLite keeps the transaction open when a deferred key makes the commit fail, so this
        // holds only after an explicit rollback.
        QVERIFY(transactionFree());
        // The model gives up the rejected edit too and shows the stored name again.
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("first"));
    }

    // A submit inside the caller's transaction neither ends it nor survives
    // the caller's rollback; a failed one leaves the caller's own rows alone.
    void submitNestsInCallersTransaction()
    {
        QSqlDatabase db = QSqlDatabase::database();
        QSqlTableModel model;
        QVERIFY(selectItems(&model));
        QVERIFY(db.transaction());
        QSqlQuery query;
        // With id 5 the caller's row sorts last: 1 renamed, 2 second, 3 added, 5 caller.
        QVERIFY(query.exec(QStringLiteral("insert into Item values (5, 'caller', 1)")));
        editPending(&model, 0, QStringLiteral("renamed"), 3);
        QVERIFY(global()->submitModel(&model));
        QCOMPARE(names(), (QStringList{"renamed", "second", "added", "caller"}));
        QVERIFY(db.rollback());
        QCOMPARE(names(), (QStringList{"first", "second"}));

        // The rollback undid rows the model had already submitted, so it is read again before new
        // edits are made.
        QVERIFY(model.select());
        QVERIFY(db.transaction());
        QVERIFY(query.exec(QStringLiteral("insert into Item values (5, 'caller', 1)")));
        model.setData(model.index(0, 1), QStringLiteral("renamed"));
        model.setData(model.index(1, 1), QVariant(QVariant::String));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rolled back"));
        QVERIFY(!global()->submitModel(&model));
        // The failed submit must undo its own work alone; rolling back the whole transaction would
        // lose the caller's row as well.
        QCOMPARE(names(), (QStringList{"first", "second", "caller"}));
        QVERIFY(db.commit());
        QCOMPARE(names(), (QStringList{"first", "second", "caller"}));
    }

    void submitOfNoModelTouchesNothing()
    {
        QVERIFY(!global()->submitModel(nullptr));
        QVERIFY(transactionFree());
    }

    void revertDropsEditsAndLeavesNoTransactionOpen()
    {
        QSqlTableModel model;
        QVERIFY(selectItems(&model));
        editPending(&model, 0, QStringLiteral("changed"), 3);
        global()->revertModel(&model);
        // There were three rows before the revert: the pending insert goes along with the changed
        // name.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("first"));
        QVERIFY(transactionFree());
        // The next submit still runs in a transaction of its own.
        editPending(&model, 0, QStringLiteral("after revert"), 4);
        QVERIFY(global()->submitModel(&model));
        QCOMPARE(names(), (QStringList{"after revert", "second", "added"}));
    }

    void truncatesByCodePageBytes_data()
    {
        QTest::addColumn<bool>("traditional");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        const QString thirty = QString(30, QChar(0x697C));  // 楼
        // At two bytes per character, 40 bytes hold 20 of the 30.
        QTest::newRow("30 Chinese characters, GB2312") << false << thirty << 40 << thirty.left(20);
        QTest::newRow("fits already") << false << QStringLiteral("ab大楼") << 40 << QStringLiteral("ab大楼");
        // "a" and 大 take 1 + 2 = 3 bytes. 楼 would make it 5, so the fourth byte stays unused.
        QTest::newRow("odd limit never splits a character") << false << QStringLiteral("a大楼") << 4
                                                            << QStringLiteral("a大");
        // 楼 is two bytes in GB2312 but has no BIG5 code (one replacement byte).
        QTest::newRow("simplified character, GB2312") << false << QStringLiteral("楼楼楼") << 4
                                                      << QStringLiteral("楼楼");
        QTest::newRow("simplified character, BIG5") << true << QStringLiteral("楼楼楼") << 4
                                                    << QStringLiteral("楼楼楼");
        QTest::newRow("traditional character, BIG5") << true << QStringLiteral("們們們") << 4
                                                     << QStringLiteral("們們");
        QTest::newRow("empty") << false << QString() << 40 << QString();
        QTest::newRow("nothing fits") << false << QStringLiteral("楼") << 1 << QString();
    }

    void truncatesByCodePageBytes()
    {
        QFETCH(bool, traditional);
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        const QString translation = QStringLiteral("translations/NZynCfg_zh_TW.qm");
        // The presence of the file selects BIG5 and its absence GB2312. Both branches act because
        // the folder is shared and an earlier row may have left the file there.
        if (traditional)
            QVERIFY(m_app.writeFile(translation, "qm"));
        else
            QFile::remove(m_app.filePath(translation));
        QCOMPARE(global()->truncateToBytes(text, limit), kept);
        // Measures the kept text with the same conversion, which ties the limit to encoded bytes
        // and not to characters.
        QVERIFY(global()->toLocalBytes(kept).size() <= limit);
    }

    void localBytesFollowTheTranslationFile()
    {
        const QString translation = QStringLiteral("translations/NZynCfg_zh_TW.qm");
        QFile::remove(m_app.filePath(translation));
        QCOMPARE(global()->toLocalBytes(QStringLiteral("楼")), QByteArray("\xC2\xA5"));
        QVERIFY(m_app.writeFile(translation, "qm"));
        QCOMPARE(global()->toLocalBytes(QStringLiteral("樓")), QByteArray("\xBC\xD3"));
        // Leaves the folder without the file, so GB2312 applies again in whatever runs next.
        QFile::remove(m_app.filePath(translation));
    }

    void testsDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digits");
        // Empty text passes, so a caller that needs a number has to check for emptiness
        // separately.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("digits") << QStringLiteral("0123456789") << true;
        QTest::newRow("letter") << QStringLiteral("12a") << false;
        // QChar::isDigit() accepts full-width digits, so a check built on it would fail this row.
        QTest::newRow("full-width") << QStringLiteral("１２") << false;
        QTest::newRow("sign") << QStringLiteral("-1") << false;
    }

    void testsDigits()
    {
        QFETCH(QString, text);
        QFETCH(bool, digits);
        QCOMPARE(CGlobal::isDigits(text), digits);
    }

    void countsLoopsOfBoards_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("subType");
        QTest::addColumn<int>("boardType");
        QTest::addColumn<int>("loops");
        // For 240 the expected loops are the board type minus 2 from 3 to 5, and 0 at 6.
        QTest::newRow("240 board 3") << 240 << 0 << 3 << 1;
        QTest::newRow("240 board 4") << 240 << 1 << 4 << 2;
        QTest::newRow("240 board 5") << 240 << 0 << 5 << 3;
        QTest::newRow("240 board 6") << 240 << 0 << 6 << 0;
        // For 250 the sub-type moves the range: 5 and 6 count under sub-type 1, 9 and 10 under 0.
        // Board 9 therefore gives 0 in one and 1 in the other.
        QTest::newRow("250 four slots board 5") << 250 << 1 << 5 << 1;
        QTest::newRow("250 four slots board 6") << 250 << 1 << 6 << 2;
        QTest::newRow("250 four slots board 9") << 250 << 1 << 9 << 0;
        QTest::newRow("250 nine slots board 9") << 250 << 0 << 9 << 1;
        QTest::newRow("250 nine slots board 10") << 250 << 0 << 10 << 2;
        QTest::newRow("250 board 4") << 250 << 0 << 4 << 0;
        QTest::newRow("250 other sub-type") << 250 << 2 << 9 << 0;
        QTest::newRow("other family") << 31 << 0 << 3 << 0;
    }

    void countsLoopsOfBoards()
    {
        QFETCH(int, projectType);
        QFETCH(int, subType);
        QFETCH(int, boardType);
        QFETCH(int, loops);
        // Both settings live in the shared configuration, so each row writes them before asking.
        // The entry is filed under the same name that loopCountOfBoard() receives.
        CConfig::instance()->m_nControllerType = projectType;
        CConfig::instance()->controllerTypeEntry(QStringLiteral("model")).korSeriesType = subType;
        QCOMPARE(global()->loopCountOfBoard(boardType, QStringLiteral("model")), loops);
    }

    void countsPanelsOfAController()
    {
        QSqlQuery query;
        QVERIFY(query.exec(QStringLiteral(
            "insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
            "(1, 1, 6, 'b'), (1, 2, 6, '99'), (1, 3, 106, 'c'), (1, 4, 106, 'c'), (1, 5, 7, 'n'),"
            "(1, 6, 4, 'k'), (1, 7, 3, 'k'), (1, 8, 11, 'm'), (1, 9, 12, 'd'), (1, 10, 12, 'd'),"
            "(2, 1, 12, 'd')")));
        CConfig::instance()->m_nControllerType = 250;
        global()->panelCounts(1);
        const QHash<QString, int> counts = global()->panelCountTable();
        // Type 12 occurs three times in the table, but one of those rows belongs to controller 2.
        QCOMPARE(counts.value(QStringLiteral("displaynumber")), 2);
        QCOMPARE(counts.value(QStringLiteral("doubleLoopNumber")), 1);
        QCOMPARE(counts.value(QStringLiteral("singleLoopNumber")), 2);
        QCOMPARE(counts.value(QStringLiteral("netnodeNumber")), 1);
        QCOMPARE(counts.value(QStringLiteral("handkeyNumber")), 1);
        QCOMPARE(counts.value(QStringLiteral("MulDeviceNumber")), 1);
        // panelCount() is not told a controller: it answers for the one last given to
        // panelCounts(), which has to run first.
        QCOMPARE(global()->panelCount(2), 1);
        QCOMPARE(global()->panelCount(3), 1);
        QCOMPARE(global()->panelCount(7), 2);
        QCOMPARE(global()->panelCount(8), 1);
        QCOMPARE(global()->panelCount(5), 0);

        CConfig::instance()->m_nControllerType = 240;
        global()->panelCounts(2);
        // The new result replaces the old one: displaynumber drops from 2 to 1 and handkeyNumber
        // from 1 to 0 instead of adding up.
        QCOMPARE(global()->panelCountTable().value(QStringLiteral("displaynumber")), 1);
        QCOMPARE(global()->panelCountTable().value(QStringLiteral("handkeyNumber")), 0);
    }

    void opensThePanelDatabase()
    {
        QVERIFY(global()->openPanelDatabase().databaseName().isEmpty());
        // SQLite accepts a zero-byte file as an empty database, so no schema is needed to open it.
        QVERIFY(m_app.writeFile(QStringLiteral("KorPanelData.db"), QByteArray()));
        QSqlDatabase first = global()->openPanelDatabase();
        QCOMPARE(first.connectionName(), QStringLiteral("KorPanelData"));
        QVERIFY(first.isOpen());
        // Drops the local handle only. The connection stays registered under its name, and the
        // next call has to return that one.
        first = QSqlDatabase();
        const QSqlDatabase second = global()->openPanelDatabase();
        QVERIFY(second.isOpen());
        QCOMPARE(QSqlDatabase::connectionNames().count(QStringLiteral("KorPanelData")), 1);
        QVERIFY(QFile::remove(m_app.filePath(QStringLiteral("KorPanelData.db"))));
        // Once the connection exists, the missing file no longer leads to an empty name as it did
        // at the start.
        QCOMPARE(global()->openPanelDatabase().databaseName(), second.databaseName());
    }

    void waitingKeepsTheEventLoopRunning()
    {
        bool delivered = false;
        // A zero timer fires when events are processed, so a plain sleep in waitMs() would leave
        // delivered false.
        QTimer::singleShot(0, this, [&delivered] { delivered = true; });
        QElapsedTimer clock;
        clock.start();
        CGlobal::waitMs(30);
        QVERIFY(delivered);
        QVERIFY2(clock.elapsed() >= 30, qPrintable(QString::number(clock.elapsed())));
    }

    void countsLoopSlotsInUse()
    {
        QCOMPARE(global()->resetControllerMap(3), 0);
        global()->setSlotKindsLookup([](int controllerId, QMap<int, int> *kinds) {
            if (controllerId != 3)
                return false;
            *kinds = {{1, 6}, {2, 6}, {3, 99}, {5, 7}, {7, 106}, {9, 6}};
            return true;
        });
        // Six slots are reported and 3 are counted, so the size of the map is not the answer.
        QCOMPARE(global()->resetControllerMap(3), 3);
        // The lookup returns false for controller 4, which gives 0 and does not repeat the
        // previous 3.
        QCOMPARE(global()->resetControllerMap(4), 0);
        // Removes the lookup from the shared object, so later callers do not get these slots.
        global()->setSlotKindsLookup({});
    }

    void keepsTableCaptionsBothWays()
    {
        const QMap<QString, QString> captions = global()->tableCaptions();
        QCOMPARE(captions.value(QStringLiteral("DeviceInfo")), QStringLiteral("回路信息表"));
        QCOMPARE(captions.value(QStringLiteral("回路信息表")), QStringLiteral("DeviceInfo"));
        // A name mapped to itself takes one key where a two-way pair takes two, which is how the
        // total can be odd.
        QCOMPARE(captions.value(QStringLiteral("Trouble")), QStringLiteral("Trouble"));
        QCOMPARE(captions.size(), 15);
    }
};

QTEST_MAIN(TestGlobalState)
#include "tst_globalstate.moc"
