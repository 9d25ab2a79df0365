/*
 * Runs the controller table class against a scratch copy of the staged database, opened anew for
 * each test and each data row. Rows go in through plain SQL or through CControllerTable, and come
 * out the other way or through loadLinks, so a mistake shared by reading and writing does not hide
 * itself. The exact row counts hold only while the staged ServerControllerInfo table has no rows
 * of its own.
 */
#include "CControllerTable.h"
#include "CServerContext.h"
#include "CTempAppFolder.h"

#include <QSqlQuery>
#include <QtTest>

// ServerControllerInfo: rows to link settings, and the dialog's statements.
class tst_ControllerTable : public QObject
{
    Q_OBJECT

private:
    CTempAppFolder *m_folder = nullptr;

    // Writes past CControllerTable, so loadLinks also meets rows no dialog would have checked. The
    // query uses Qt's default connection, which init() must have opened. A failed QVERIFY here
    // returns from this helper only, not from the calling test.
    static void addRow(int id, const QString &name, int type, const QString &commValue)
    {
        QSqlQuery query;
        query.prepare("Insert Into ServerControllerInfo (ControllerID,ControllerName,ControllerType,CommValue) "
                      "values (?,?,?,?)");
        query.addBindValue(id);
        query.addBindValue(name);
        query.addBindValue(type);
        query.addBindValue(commValue);
        QVERIFY(query.exec());
    }

private slots:
    void init()
    {
        m_folder = new CTempAppFolder;
        QVERIFY(m_folder->copyFromStaged("ZynServerSet.db"));
        // The context is one instance shared by all tests, so whatever it has open is closed
        // before it is pointed at the new folder.
        CServerContext::instance().closeDatabase();
        QVERIFY(CServerContext::instance().openDatabase(m_folder->path()));
    }

    void cleanup()
    {
        // Close first: the open database file lies in the folder that is deleted next.
        CServerContext::instance().closeDatabase();
        delete m_folder;
    }

    void rowsBecomeLinkSettings()
    {
        // Inserted as 7, 2, 5, 9 and expected back as 2, 5, 7, 9: the list is ordered by ID, which
        // the indexes below rely on.
        addRow(7, "usb", 250, "USB3");
        addRow(2, "com", 250, "12");
        addRow(5, "net", 240, "0/192.0.2.7:9002");
        addRow(9, "listed only", 150, "4");
        const QList<ControllerLinkInfo *> links = CControllerTable().loadLinks();
        QCOMPARE(links.size(), 4);
        QCOMPARE(links[0]->m_nControllerId, 2);
        QCOMPARE(links[0]->m_nComNo, 12);
        QCOMPARE(links[1]->m_strCommValue, QStringLiteral("0/192.0.2.7:9002"));
        // Both spellings of a serial port give its number: "12" becomes 12 and "USB3" becomes 3.
        QCOMPARE(links[2]->m_nComNo, 3);
        QCOMPARE(links[2]->m_strName, QStringLiteral("usb"));
        QCOMPARE(links[3]->m_nType, 150);
        // The caller owns the listed objects.
        qDeleteAll(links);
    }

    void unusableRowsAreListedWithTheirProblem_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("commValue");
        QTest::addColumn<int>("comNumber");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unknown type") << 3 << 77 << "3" << 3 << "未知的控制器类型77";
        QTest::newRow("serial port no number") << 3 << 250 << "COMX" << 0 << "串口无效: COMX";
        QTest::newRow("network without address") << 3 << 240 << "0/nowhere:9002" << 0 << "IP地址无效: 0/nowhere:9002";
        QTest::newRow("network without slash") << 3 << 240 << "9002" << 0 << "IP地址无效: 9002";
        // The port number is still read when another check fails: here "1" gives 1 although the ID
        // is out of range.
        QTest::newRow("ID above 255") << 256 << 250 << "1" << 1 << "控制器号256超出1-255";
        QTest::newRow("ID below 1") << -1 << 250 << "1" << 1 << "控制器号-1超出1-255";
    }

    // Every row is listed; one that cannot become a link carries its problem
    // and is logged.
    void unusableRowsAreListedWithTheirProblem()
    {
        QFETCH(int, id);
        QFETCH(int, type);
        QFETCH(QString, commValue);
        QFETCH(QString, problem);
        addRow(id, "bad", type, commValue);
        addRow(4, "good", 250, "1");
        // Must be registered before loadLinks() logs; the test fails if this exact text never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Controller %1 (bad) cannot be linked: %2")
                                                          .arg(id).arg(problem)));
        const QList<ControllerLinkInfo *> links = CControllerTable().loadLinks();
        QCOMPARE(links.size(), 2);
        // The bad row's place depends on its ID: 3 and -1 sort before 4, 256 after it.
        const ControllerLinkInfo *bad = links[0]->m_nControllerId == 4 ? links[1] : links[0];
        const ControllerLinkInfo *good = links[0]->m_nControllerId == 4 ? links[0] : links[1];
        QCOMPARE(bad->m_nControllerId, id);
        QCOMPARE(bad->m_nType, type);
        QCOMPARE(bad->m_strName, QStringLiteral("bad"));
        QCOMPARE(bad->m_strCommValue, commValue);
        QTEST(bad->m_nComNo, "comNumber");
        QCOMPARE(bad->m_strProblem, problem);
        QVERIFY(good->m_strProblem.isEmpty());
        qDeleteAll(links);
    }

    void valuesAreStoredAsTyped()
    {
        const CControllerTable table;
        CControllerTable::Row row;
        row.controllerId = 3;
        // Comes back unchanged only if the name is bound as a value; pasted into the statement,
        // its quotes would end the text early.
        row.name = "a\"b'); Drop Table ServerControllerInfo; --";
        row.type = 250;
        row.commValue = "USB3";
        QString error;
        QVERIFY(table.insert(row, &error));
        {
            // The inner block ends this query before the row is updated.
            QSqlQuery stored("Select ControllerName, CommValue From ServerControllerInfo where ControllerID = 3");
            QVERIFY(stored.next());
            QCOMPARE(stored.value(0).toString(), row.name);
            QCOMPARE(stored.value(1).toString(), QStringLiteral("USB3"));
        }
        row.controllerId = 4;
        row.name = "renamed";
        // The first argument is the ID the row has now, the row's own ID the one it gets, so a
        // controller can be renumbered from 3 to 4.
        QVERIFY(table.update(3, row, &error));
        QSqlQuery query("Select ControllerID, ControllerName, number, description, CommValue From ServerControllerInfo");
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 4);
        QCOMPARE(query.value(1).toString(), QStringLiteral("renamed"));
        // The number column follows the new ID, as text.
        QCOMPARE(query.value(2).toString(), QStringLiteral("4"));
        QCOMPARE(query.value(4).toString(), QStringLiteral("USB3"));
        // The update changed the row in place and left none behind under ID 3.
        QVERIFY(!query.next());
    }

    void failedWritesReportTheirError()
    {
        const CControllerTable table;
        CControllerTable::Row row;
        row.controllerId = 3;
        row.type = 250;
        QString error;
        QVERIFY(table.insert(row, &error));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller table statement failed"));
        // The same ID a second time is refused, logged and explained in the error text.
        QVERIFY(!table.insert(row, &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        // SQL counts an update that matches no row as a success; here it has to fail and name the
        // ID. The text was cleared so that it can only come from this call.
        QVERIFY(!table.update(99, row, &error));
        QVERIFY(error.contains("99"));
    }

    void openBeforeIsRecorded()
    {
        addRow(5, "a", 250, "1");
        QVERIFY(CControllerTable().setOpenBefore(5, true));
        QSqlQuery query("Select IsOpenBefore From ServerControllerInfo where ControllerID = 5");
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ControllerTable)
#include "tst_controllertable.moc"
