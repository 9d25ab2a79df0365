/*
 * Exercises the static functions of CProjectSchema against real SQLite files and reads the outcome
 * back with plain SQL. A test usually creates the tables of one or more controllers, stores
 * formulas in them, calls the function under test and compares the remaining table names and rows.
 * The tests share one database handle, which is opened on a new file before a test function or
 * data row runs and released afterwards, so they do not depend on each other's order.
 */
#include "CProjectSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The tables the tool creates itself, on a project database of its own.
class tst_SchemaFormulaTables : public QObject
{
    Q_OBJECT

private:
    // Declared before the handle, so it is destroyed after it; the directory and the database
    // files in it are deleted at that point.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // Counted up in init(), giving project1.db, project2.db and so on, so tables left by one test
    // are not seen by the next.
    int m_nRun = 0;

    // A failing QVERIFY2 returns from this helper only: the test is marked as failed, but its
    // remaining lines still run.
    void run(const QString &statement)
    {
        QSqlQuery query(m_db);
        QVERIFY2(query.exec(statement), qPrintable(statement + ": " + query.lastError().text()));
    }

    // Reads the first column as text, so a count of zero arrives as "0". A statement that fails
    // gives an empty list, as does one without rows.
    QStringList column(const QString &statement)
    {
        QStringList values;
        QSqlQuery query(m_db);
        if (query.exec(statement)) {
            while (query.next())
                values << query.value(0).toString();
        }
        return values;
    }

    QStringList formulaTables()
    {
        // The pattern has no underscore, so it finds both FormulaInfo_5 and the bare FormulaInfo
        // of the panel layout. Sorting makes the result independent of the order of creation;
        // expected lists must be sorted too.
        QStringList tables = column(QStringLiteral(
            "select name from sqlite_master where type='table' and name like 'Formula%'"));
        tables.sort();
        return tables;
    }

    // Adds one row to each of the three tables, which must already exist for this controller. The
    // item rows are tied to the formula by FormulaId and leave ControllerId unset.
    void storeFormula(int controllerId, int formulaId)
    {
        // The first arg() fills both places of %1, the second fills %2: storeFormula(5, 3) inserts
        // into FormulaInfo_5 with Id 3 and ControllerId 5.
        run(QStringLiteral("insert into FormulaInfo_%1(Id, ControllerId, Type, Level, CanRestore, Title, Description) "
                           "values(%2, %1, 1, 1, 0, 'T', 'D')").arg(controllerId).arg(formulaId));
        run(QStringLiteral("insert into FormulaInItems_%1(FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, InIndex, Sequence, Step) "
                           "values(%2, 1, 1, '000001', '01', '', '', 1, 1, 0)").arg(controllerId).arg(formulaId));
        run(QStringLiteral("insert into FormulaOutItems_%1(FormulaId, DevType, State, DelayTime, Zone0, DevNum0, Zone1, DevNum1, Sequence, Step, Neighbor) "
                           "values(%2, 904, 7, 0, '000001', '', '', '', 1, 0, 0)").arg(controllerId).arg(formulaId));
    }

    // Sorted like formulaTables(). The sort is case-sensitive, so FormulaInItems_5 comes before
    // FormulaInfo_5, unlike the order of formulaTableNames().
    static QStringList tablesOf(int controllerId)
    {
        QStringList tables = CProjectSchema::formulaTableNames(controllerId);
        tables.sort();
        return tables;
    }

private slots:
    void init()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("project"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("project%1.db").arg(++m_nRun)));
        QVERIFY(m_db.open());
    }

    void cleanup()
    {
        m_db.close();
        // removeDatabase() expects that no QSqlDatabase object still refers to the connection, so
        // the member is emptied first. The name "project" is then free for the next init().
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("project"));
    }

    void tableNamesCarryThePlainNumber()
    {
        QCOMPARE(CProjectSchema::formulaTableNames(7),
                 (QStringList{"FormulaInfo_7", "FormulaInItems_7", "FormulaOutItems_7"}));
        // 250 is the highest number accepted; 251 is among the refused ones below.
        QCOMPARE(CProjectSchema::formulaTableNames(250).first(), QStringLiteral("FormulaInfo_250"));
    }

    void createdTablesHaveTheDeclaredColumns()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        QCOMPARE(formulaTables(), tablesOf(5));
        // A count of "0" shows that the table can be queried and starts empty; a missing table
        // would give an empty list instead.
        for (const QString &table : CProjectSchema::formulaTableNames(5))
            QCOMPARE(column(QStringLiteral("select count(*) from %1").arg(table)), QStringList{"0"});

        // Name and declared type are joined per column, so this pins the column order as well as
        // the types. For the two item tables only names and order are checked.
        QCOMPARE(column(QStringLiteral("select name || ' ' || type from pragma_table_info('FormulaInfo_5')")),
                 (QStringList{"Id INTEGER", "ControllerId INT(2)", "Type INT(2)", "Level INT(1)", "Lifetime INT(2)",
                              "Title VARCHAR(100)", "Description VARCHAR(255)", "CanRestore BOOLEAN"}));
        QCOMPARE(column(QStringLiteral("select name from pragma_table_info('FormulaInItems_5')")),
                 (QStringList{"Id", "ControllerId", "FormulaId", "DevType", "State", "Zone0", "DevNum0", "Zone1",
                              "DevNum1", "InIndex", "Sequence", "Step"}));
        QCOMPARE(column(QStringLiteral("select name from pragma_table_info('FormulaOutItems_5')")),
                 (QStringList{"Id", "ControllerId", "FormulaId", "DevType", "State", "DelayTime", "Zone0", "DevNum0",
                              "Zone1", "DevNum1", "Sequence", "Step", "Neighbor"}));
    }

    void defaultsAndKeysAreAssigned()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        // A NULL Id makes SQLite assign the key, 1 in an empty table. last_insert_rowid() belongs
        // to the connection, so it is read before the next insert.
        run(QStringLiteral("insert into FormulaInfo_5(Id, ControllerId, Type, Level, Title, Description) values(NULL, 5, 1, 1, 'T', 'D')"));
        QCOMPARE(column(QStringLiteral("select last_insert_rowid() newid;")), QStringList{"1"});
        // Neither column was in the insert. Without defaults they would be NULL, and joining NULL
        // with || gives NULL rather than "0,0".
        QCOMPARE(column(QStringLiteral("select Lifetime || ',' || CanRestore from FormulaInfo_5")), QStringList{"0,0"});
        run(QStringLiteral("insert into FormulaOutItems_5(FormulaId) values(1)"));
        QCOMPARE(column(QStringLiteral("select DelayTime || ',' || Step || ',' || Neighbor from FormulaOutItems_5")),
                 QStringList{"0,0,0"});
    }

    // Initialising a controller again keeps its formulas.
    void creatingAgainKeepsRows()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        storeFormula(5, 3);
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        QCOMPARE(column(QStringLiteral("select Id from FormulaInfo_5")), QStringList{"3"});
        QCOMPARE(column(QStringLiteral("select count(*) from FormulaInItems_5")), QStringList{"1"});
    }

    // The tables of 5 become those of 7, with ControllerId rewritten in FormulaInfo and the
    // formula Ids kept. Controller 6 is the bystander that must stay as it was.
    void renumberMovesFormulas()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 6));
        storeFormula(5, 1);
        storeFormula(5, 2);
        storeFormula(6, 1);

        QVERIFY(CProjectSchema::renumberFormulaTables(m_db, 5, 7));

        // Two sorted lists joined are not sorted: FormulaOutItems_6 would stand before
        // FormulaInItems_7.
        QStringList expected = tablesOf(6) + tablesOf(7);
        expected.sort();
        QCOMPARE(formulaTables(), expected);
        QCOMPARE(column(QStringLiteral("select distinct ControllerId from FormulaInfo_7")), QStringList{"7"});
        QCOMPARE(column(QStringLiteral("select Id from FormulaInfo_7 order by Id")), (QStringList{"1", "2"}));
        QCOMPARE(column(QStringLiteral("select count(*) from FormulaInItems_7")), QStringList{"2"});
        QCOMPARE(column(QStringLiteral("select count(*) from FormulaOutItems_7")), QStringList{"2"});
        QCOMPARE(column(QStringLiteral("select distinct ControllerId from FormulaInfo_6")), QStringList{"6"});
    }

    // Renumbering onto a controller that has formulas would lose them.
    void renumberOntoExistingTablesChangesNothing()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 7));
        storeFormula(5, 1);
        storeFormula(7, 4);
        // Leaves controller 7 with only two of its three tables, since an incomplete set must
        // block the renumbering as well.
        run(QStringLiteral("drop table FormulaOutItems_7"));

        QVERIFY(!CProjectSchema::renumberFormulaTables(m_db, 5, 7));

        QStringList expected = tablesOf(5) + QStringList{"FormulaInItems_7", "FormulaInfo_7"};
        expected.sort();
        QCOMPARE(formulaTables(), expected);
        // The old number in the row shows that the refused call did not update the source halfway.
        QCOMPARE(column(QStringLiteral("select ControllerId from FormulaInfo_5")), QStringList{"5"});
        QCOMPARE(column(QStringLiteral("select Id from FormulaInfo_7")), QStringList{"4"});
    }

    // Having nothing to move counts as success.
    void renumberWithoutTablesCreatesNone()
    {
        QVERIFY(CProjectSchema::renumberFormulaTables(m_db, 5, 7));
        QCOMPARE(formulaTables(), QStringList{});
    }

    // The target tables exist here, but they are the source itself, so this must not be refused as
    // a collision.
    void renumberToTheSameNumberKeepsTables()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        storeFormula(5, 1);
        QVERIFY(CProjectSchema::renumberFormulaTables(m_db, 5, 5));
        QCOMPARE(formulaTables(), tablesOf(5));
        QCOMPARE(column(QStringLiteral("select count(*) from FormulaInItems_5")), QStringList{"1"});
    }

    // 5 and 15 end in the same digit, so matching names by their ending would drop both sets. The
    // second drop finds no tables and still succeeds.
    void dropRemovesOnlyThatController()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 15));
        storeFormula(5, 1);
        QVERIFY(CProjectSchema::dropFormulaTables(m_db, 5));
        QCOMPARE(formulaTables(), tablesOf(15));
        QVERIFY(CProjectSchema::dropFormulaTables(m_db, 5));
    }

    void numbersOutsideTheRangeAreRefused_data()
    {
        QTest::addColumn<int>("controllerId");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
        QTest::newRow("above 250") << 251;
        // 261 cut to a byte is 261 - 256 = 5, which would reach the existing tables of controller
        // 5.
        QTest::newRow("byte overflow") << 261;
    }

    void numbersOutsideTheRangeAreRefused()
    {
        QFETCH(int, controllerId);
        // With real tables for 5, the refused calls have something to damage, and the last
        // comparison would show it.
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        QVERIFY(CProjectSchema::formulaTableNames(controllerId).isEmpty());
        QVERIFY(CProjectSchema::createFormulaTableStatements(controllerId).isEmpty());
        QVERIFY(!CProjectSchema::createFormulaTables(m_db, controllerId));
        QVERIFY(!CProjectSchema::renumberFormulaTables(m_db, 5, controllerId));
        QVERIFY(!CProjectSchema::renumberFormulaTables(m_db, controllerId, 6));
        QVERIFY(!CProjectSchema::dropFormulaTables(m_db, controllerId));
        QVERIFY(!CProjectSchema::keepOnlyFormulaTablesOf(m_db, controllerId));
        QCOMPARE(formulaTables(), tablesOf(5));
    }

    // Statements grouped with the caller's own transaction roll back with it.
    void worksInsideCallersTransaction()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        QVERIFY(m_db.transaction());
        // SQLite does not nest BEGIN, so these calls must work within the open transaction and
        // leave ending it to the caller. The rollback brings 7 back to 5 and removes the tables of
        // 8.
        QVERIFY(CProjectSchema::renumberFormulaTables(m_db, 5, 7));
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 8));
        QVERIFY(m_db.rollback());
        QCOMPARE(formulaTables(), tablesOf(5));

        QVERIFY(m_db.transaction());
        QVERIFY(CProjectSchema::dropFormulaTables(m_db, 5));
        QVERIFY(m_db.commit());
        QCOMPARE(formulaTables(), QStringList{});
    }

    void closedDatabaseIsReported()
    {
        m_db.close();
        QVERIFY(!CProjectSchema::createFormulaTables(m_db, 5));
        QVERIFY(!CProjectSchema::dropFormulaTables(m_db, 5));
        QVERIFY(!CProjectSchema::createPasswordTable(m_db));
    }

    // Controller 5's tables lose their number, and the other Formula tables go, including
    // FormulaInfo_Example, which has no number. DeviceInfo is outside that group and stays. Id 9
    // proves that the rows came from controller 5.
    void panelLayoutKeepsOneController()
    {
        for (int controllerId : {3, 5, 12})
            QVERIFY(CProjectSchema::createFormulaTables(m_db, controllerId));
        storeFormula(5, 9);
        run(QStringLiteral("CREATE TABLE [FormulaInfo_Example] (Id INTEGER)"));
        run(QStringLiteral("CREATE TABLE DeviceInfo (id INTEGER)"));

        QVERIFY(CProjectSchema::keepOnlyFormulaTablesOf(m_db, 5));

        QCOMPARE(formulaTables(), (QStringList{"FormulaInItems", "FormulaInfo", "FormulaOutItems"}));
        QCOMPARE(column(QStringLiteral("select Id from FormulaInfo")), QStringList{"9"});
        QCOMPARE(column(QStringLiteral("select count(*) from FormulaOutItems")), QStringList{"1"});
        QVERIFY(CProjectSchema::tableExists(m_db, QStringLiteral("DeviceInfo")));
    }

    // Controller 4 has no tables, yet the three bare ones must exist afterwards, empty and without
    // rows from controller 3.
    void panelLayoutOfControllerWithoutFormulas()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 3));
        QVERIFY(CProjectSchema::keepOnlyFormulaTablesOf(m_db, 4));
        QCOMPARE(formulaTables(), (QStringList{"FormulaInItems", "FormulaInfo", "FormulaOutItems"}));
        QCOMPARE(column(QStringLiteral("select count(*) from FormulaInfo")), QStringList{"0"});
    }

    void passwordTableKeepsItsRow()
    {
        // Compared character by character, including the space after the semicolon.
        QCOMPARE(CProjectSchema::createPasswordTableStatement(),
                 QStringLiteral("CREATE TABLE IF NOT EXISTS [password] ([password] VARCHAR(10)); "));
        QVERIFY(CProjectSchema::createPasswordTable(m_db));
        run(QStringLiteral("insert into  password (password) values ('1234')"));
        QVERIFY(CProjectSchema::createPasswordTable(m_db));
        QCOMPARE(column(QStringLiteral("select * from   password ")), QStringList{"1234"});
        QCOMPARE(column(QStringLiteral("select name from pragma_table_info('password')")), QStringList{"password"});
    }

    void tableNamesMatchWithoutLetterCase()
    {
        QVERIFY(CProjectSchema::createFormulaTables(m_db, 5));
        QVERIFY(CProjectSchema::tableExists(m_db, QStringLiteral("formulainfo_5")));
        QVERIFY(!CProjectSchema::tableExists(m_db, QStringLiteral("FormulaInfo_50")));
        // Pasted into a quoted SQL condition, this text would make it true for any table; it must
        // be taken as a plain name that does not exist.
        QVERIFY(!CProjectSchema::tableExists(m_db, QStringLiteral("x' or '1'='1")));
    }
};

// No widgets are used, so a QCoreApplication is enough; Qt needs one to load its SQL driver
// plugins.
QTEST_GUILESS_MAIN(tst_SchemaFormulaTables)
#include "tst_schemaformulatables.moc"
