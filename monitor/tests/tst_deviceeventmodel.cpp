/*
 * Drives the table model that lists the device events of one category, feeding it records and
 * comparing the cells it then shows. An event that occurred adds a row, newest first; one with
 * occurred 0 is a restore, which adds none and takes out the rows its code or codes match. A reset
 * takes out rows by source controller. The state texts come from the event catalogue, which is
 * loaded once before the cases run, while each case builds its own model.
 */
#include "CClientFixture.h"
#include "QDeviceEventModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// Builds a record that is valid for category 1 unless told otherwise, so a case spells out only
// the fields it is about.
DeviceEvent deviceEvent(const QString &code, int occurred, const QString &time = QStringLiteral("2026-01-02 03:04:05"),
                  const QString &second = QString(), int type = 1, int source = 1, int eventCode = 1)
{
    DeviceEvent record;
    record.m_strDeviceCode = code;
    // A null second code means a single device, so both codes become equal. Only a null string is
    // replaced; an empty but non-null one would be kept.
    record.m_strSecondCode = second.isNull() ? code : second;
    record.m_nOccurred = occurred;
    record.m_strEventTime = time;
    record.m_uchEventType = quint8(type);
    record.m_uchSourceController = quint8(source);
    record.m_nEventCode = eventCode;
    return record;
}

// Reads one column's display texts from top to bottom, so comparing the list checks both which
// rows are left and their order.
QStringList column(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

} // namespace

class tst_DeviceEventModel : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

    // A category-1 model watched by the model tester for the whole test.
    struct Checked
    {
        QDeviceEventModel model;
        // Declared after the model because members are built in order and destroyed in reverse:
        // the tester needs a live model at both ends. Fatal makes a broken model signal or index
        // abort the run instead of only logging it.
        QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
        Checked() { model.setEventType(1); }
    };

private slots:
    void initTestCase()
    {
        QByteArray catalogue = CClientFixture::catalogue();
        // The new entries go in front of an existing one, whose opening text is repeated at the
        // end of the replacement so that it survives. Codes 10 and 100 get names here on purpose:
        // stateText can then show that they stay blank although the catalogue names them.
        catalogue.replace("<Event name=\"停用\"",
                          "<Event name=\"九\" EventData=\"9\" EventProperty=\"1\"/>"
                          "<Event name=\"十\" EventData=\"10\" EventProperty=\"1\"/>"
                          "<Event name=\"百\" EventData=\"100\" EventProperty=\"1\"/>"
                          "<Event name=\"百零一\" EventData=\"101\" EventProperty=\"1\"/><Event name=\"停用\"");
        m_fixture.load(catalogue, CClientFixture::settings(), CClientFixture::names());
    }

    void newestFirstAndOnlyItsCategory()
    {
        Checked checked;
        checked.model.addEvent(deviceEvent("A", 1, "2026-01-02 03:00:00"));
        checked.model.addEvent(deviceEvent("B", 1, "2026-01-02 05:00:00"));
        checked.model.addEvent(deviceEvent("C", 1, "2026-01-02 04:00:00"));
        checked.model.addEvent(deviceEvent("other category", 1, "2026-01-02 06:00:00", QString(), 2));
        checked.model.addEvent(deviceEvent("shared", 1, "2026-01-01 00:00:00", QString(), 18));
        // Type 2 is refused by a category 1 model, while type 18 is taken here and by the category
        // 7 model below. Its row comes last only because its time is the oldest.
        QCOMPARE(column(checked.model, 2), (QStringList{"B", "C", "A", "shared"}));
        QCOMPARE(checked.model.eventCount(), 4);
        QDeviceEventModel category7;
        category7.setEventType(7);
        category7.addEvent(deviceEvent("shared", 1, "2026-01-01", QString(), 18));
        QCOMPARE(category7.rowCount(), 1);
    }

    void cells()
    {
        Checked checked;
        // The second code differs from the first, so the code cell shows both ends of the range,
        // joined by 至.
        DeviceEvent record = deviceEvent("0102", 1, "2026-01-02 03:04:05", "0199");
        record.m_uchControllerId = 12;
        record.m_strDeviceTypeName = QStringLiteral("感烟");
        record.m_strDescription = QStringLiteral("东门");
        record.m_nEventCode = 3;
        checked.model.addEvent(record);
        QCOMPARE(column(checked.model, 0), QStringList{"2026-01-02 03:04:05"});
        QCOMPARE(column(checked.model, 1), QStringList{"12"});
        QCOMPARE(column(checked.model, 2), QStringList{"0102至0199"});
        QCOMPARE(column(checked.model, 3), QStringList{"感烟"});
        QCOMPARE(column(checked.model, 4), QStringList{"监管"});
        QCOMPARE(column(checked.model, 5), QStringList{"东门"});
        // The position cell also carries the raw event code under UserRole, where the state cell
        // shows only its text.
        QCOMPARE(checked.model.index(0, 5).data(Qt::UserRole).toInt(), 3);
        QVERIFY(!checked.model.index(0, 0).data(Qt::ToolTipRole).isValid());
        QCOMPARE(checked.model.headerData(0, Qt::Vertical).toInt(), 1);
        QStringList headers;
        for (int section = 0; section < QDeviceEventModel::ColumnCount; ++section)
            headers << checked.model.headerData(section, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"时间", "控制器地址", "设备编码", "设备类型", "状态", "位置"}));
        QVERIFY(checked.model.flags(checked.model.index(0, 0)) & Qt::ItemIsEditable);
        QCOMPARE(checked.model.flags(QModelIndex()), Qt::ItemFlags(Qt::NoItemFlags));
    }

    // Probes both edges of the untitled codes: 9 and 101 show their catalogue names, 10 and 100
    // show nothing. A code that is not in the catalogue is blank as well.
    void stateText_data()
    {
        QTest::addColumn<int>("eventCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("below the untitled codes") << 9 << "九";
        QTest::newRow("10") << 10 << "";
        QTest::newRow("50 not catalogued") << 50 << "";
        QTest::newRow("100") << 100 << "";
        QTest::newRow("101") << 101 << "百零一";
        QTest::newRow("not catalogued") << 4444 << "";
    }

    void stateText()
    {
        QFETCH(int, eventCode);
        QFETCH(QString, text);
        Checked checked;
        checked.model.addEvent(deviceEvent("A", 1, "t", QString(), 1, 1, eventCode));
        QCOMPARE(checked.model.index(0, 4).data().toString(), text);
    }

    // Each row gives the codes listed, the two codes of the restore and the codes left. Equal
    // codes without a star end one row, the first match; a pattern or a range ends every match.
    // With 0101* the row 010111 stays, since a star stands for exactly one character.
    void restores_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("left");
        const QStringList twins{"0101", "0101", "0102"};
        QTest::newRow("exact: first of equal rows only") << twins << "0101" << "0101" << QStringList{"0101", "0102"};
        QTest::newRow("exact: no match") << twins << "0103" << "0103" << twins;
        QTest::newRow("pattern: every match, one character per star")
            << QStringList{"01011", "01012", "010111", "02011"} << "0101*" << "0101*"
            << QStringList{"010111", "02011"};
        QTest::newRow("pattern ignores case") << QStringList{"ab1", "AB2", "ac1"} << "ab*" << "ab*" << QStringList{"ac1"};
        // As text, "0100" sorts before "100" and would fall outside the range; as numbers, 100 to
        // 200 takes in 0100, 0150 and 0200, both bounds included.
        QTest::newRow("range: inside, as numbers") << QStringList{"0099", "0100", "0150", "0200", "0201"} << "100"
                                                   << "0200" << QStringList{"0099", "0201"};
    }

    void restores()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, code);
        QFETCH(QString, second);
        QFETCH(QStringList, left);
        Checked checked;
        // Equal times keep the order of arrival.
        for (const QString &row : rows)
            checked.model.addEvent(deviceEvent(row, 1, "t"));
        // Occurred 0 turns the record into a restore. Its type is the same as that of the rows, so
        // only the codes decide what goes.
        checked.model.addEvent(deviceEvent(code, 0, "t", second));
        QCOMPARE(column(checked.model, 2), left);
    }

    void resets()
    {
        Checked checked;
        checked.model.addEvent(deviceEvent("A", 1, "1", QString(), 1, 2));
        checked.model.addEvent(deviceEvent("B", 1, "2", QString(), 1, 3));
        checked.model.addEvent(deviceEvent("C", 1, "3", QString(), 1, 2));
        // Ends only B, the one row from source 3. Source 0 then clears whatever is left, and
        // repeating it on the empty model must do no harm.
        checked.model.onReset(3);
        QCOMPARE(column(checked.model, 2), (QStringList{"C", "A"}));
        checked.model.onReset(0);
        QCOMPARE(checked.model.rowCount(), 0);
        checked.model.onReset(0);
        QCOMPARE(checked.model.rowCount(), 0);
    }

    void sortIsStableAndSetsEmptyCellsAside()
    {
        Checked checked;
        checked.model.addEvent(deviceEvent("A", 1, "1"));
        checked.model.addEvent(deviceEvent("B", 1, QString()));
        checked.model.addEvent(deviceEvent("C", 1, "1"));
        DeviceEvent twelve = deviceEvent("D", 1, "2");
        twelve.m_uchControllerId = 12;
        DeviceEvent three = deviceEvent("E", 1, "0");
        three.m_uchControllerId = 3;
        checked.model.addEvent(twelve);
        checked.model.addEvent(three);
        // Newest first is the order before any sort call: time 2, the two rows of time 1 as they
        // arrived, time 0, then the row without a time.
        QCOMPARE(column(checked.model, 2), (QStringList{"D", "A", "C", "E", "B"}));
        checked.model.sort(0, Qt::AscendingOrder);
        // Turning the order round moves D and E but neither swaps the equal A and C nor brings the
        // empty cell of B to the top.
        QCOMPARE(column(checked.model, 2), (QStringList{"E", "A", "C", "D", "B"}));
        // Column 1 compares as text: "12" before "3".
        checked.model.sort(1, Qt::AscendingOrder);
        QCOMPARE(column(checked.model, 1), (QStringList{"0", "0", "0", "12", "3"}));
    }

    // A count of 0 succeeds and changes nothing. Asking for five rows from row 1 of three removes
    // the two that exist and still returns true.
    void removeRowsSkipsRowsBeyondTheEnd()
    {
        Checked checked;
        for (const char *code : {"A", "B", "C"})
            checked.model.addEvent(deviceEvent(code, 1, "t"));
        QVERIFY(checked.model.removeRows(1, 0));
        QCOMPARE(checked.model.rowCount(), 3);
        QVERIFY(checked.model.removeRows(1, 5));
        QCOMPARE(column(checked.model, 2), QStringList{"A"});
    }
};

QTEST_MAIN(tst_DeviceEventModel)
#include "tst_deviceeventmodel.moc"
