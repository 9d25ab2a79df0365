/*
 * Checks the text conversions of CZoneTexts: table texts for stored values, the zone number check,
 * description templates, the settings field, and records joined into a block. Slots ending in
 * _data fill a table, and Qt Test runs the slot of the same name once for each of its rows. The
 * calls under test are static and share no state, so the rows can run in any order and no
 * application object is created.
 */
#include "CZoneTexts.h"

#include <QtTest>

class TestZoneTexts : public QObject
{
    Q_OBJECT

private slots:
    void displayTexts_data();
    void displayTexts();
    void zoneNumbers_data();
    void zoneNumbers();
    void descriptions();
    void settingsField_data();
    void settingsField();
    void records_data();
    void records();
};

void TestZoneTexts::displayTexts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Column 0 is padded to six digits, which turns even an empty number into 000000.
    QTest::newRow("number padded") << 0 << "12" << "000012";
    QTest::newRow("empty number") << 0 << "" << "000000";
    QTest::newRow("description as stored") << 1 << "Lobby" << "Lobby";
    QTest::newRow("PAS 0") << 2 << "0" << "0-关闭";
    QTest::newRow("PAS 1") << 2 << "1" << "1-甲类";
    QTest::newRow("PAS 2") << 2 << "2" << "2-乙类";
    // An unknown PAS value passes through unchanged, whereas columns 3 and 4 fall back to their 0
    // text, as "sounder other" and "resound empty" show.
    QTest::newRow("PAS other as stored") << 2 << "7" << "7";
    QTest::newRow("PAS empty") << 2 << "" << "";
    QTest::newRow("sounder 1") << 3 << "1" << "1-按联动鸣响";
    QTest::newRow("sounder other") << 3 << "5" << "0-分区火警时鸣响";
    QTest::newRow("resound 1") << 4 << "1" << "1-新火警复响";
    QTest::newRow("resound empty") << 4 << "" << "0-不复响";
    QTest::newRow("walk test as stored") << 5 << "3" << "3";
}

void TestZoneTexts::displayTexts()
{
    QFETCH(int, column);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(CZoneTexts::displayText(column, stored), shown);
}

void TestZoneTexts::zoneNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty means no zone") << "" << true;
    QTest::newRow("one digit") << "7" << true;
    QTest::newRow("largest") << "899999" << true;
    // The first value past the limit: 899999 is the largest number accepted.
    QTest::newRow("900000") << "900000" << false;
    // Length counts as well as value: the number here is only 12, but seven characters are
    // refused.
    QTest::newRow("seven digits") << "0000012" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("sign") << "-12" << false;
    QTest::newRow("blank inside") << "12 3" << false;
}

void TestZoneTexts::zoneNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(CZoneTexts::isZoneNumber(text), valid);
}

void TestZoneTexts::descriptions()
{
    QCOMPARE(CZoneTexts::defaultDescription(1), QStringLiteral("Alarm  Zone-0001"));
    QCOMPARE(CZoneTexts::defaultDescription(2000), QStringLiteral("Alarm  Zone-2000"));
    // The last three digits follow ZONE and the thousands precede the #: 123456 splits into 12 and
    // 456, while 12 gives 00 and 012.
    QCOMPARE(CZoneTexts::addedDescription(12), QStringLiteral("NET00#-ZONE012"));
    QCOMPARE(CZoneTexts::addedDescription(123456), QStringLiteral("NET12#-ZONE456"));
}

void TestZoneTexts::settingsField_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("fitType");
    QTest::addColumn<QString>("field");
    // The field holds PAS, sounder, resound and walk test in that order, joined by asterisks.
    QTest::newRow("Orvx, fitted: all four") << 240 << 1 << "2*1*1*3";
    // Each row is given the same four modes, so a 0 here means that type and fitType suppressed
    // the value, not that the input lacked it.
    QTest::newRow("Orvx, not fitted: resound only") << 240 << 0 << "0*0*1*0";
    QTest::newRow("KorSeries, not fitted: resound only") << 250 << 0 << "0*0*1*0";
    QTest::newRow("KorSeries, fitted: none") << 250 << 1 << "0*0*0*0";
}

void TestZoneTexts::settingsField()
{
    QFETCH(int, type);
    QFETCH(int, fitType);
    QFETCH(QString, field);
    // Three modes are display texts and the last is a bare digit; in both forms only the leading
    // number may reach the field.
    const QStringList modes{QStringLiteral("2-乙类"), QStringLiteral("1-按联动鸣响"),
                            QStringLiteral("1-新火警复响"), QStringLiteral("3")};
    QCOMPARE(CZoneTexts::settingsField(type, fitType, modes), field);
}

void TestZoneTexts::records_data()
{
    QTest::addColumn<QString>("controller");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("allFlag");
    QTest::addColumn<QString>("text");
    // A non-empty allFlag adds one last field, here "0&". With an empty flag, as in the next row,
    // the record ends right after the settings.
    QTest::newRow("selection") << "1" << 5 << "0*0*1*0" << "0" << "113&4&1&5&000005&Zone five&5&0*0*1*0&0&";
    QTest::newRow("per controller") << "2" << 1000 << "0*0*0*0" << ""
                                    << "113&4&2&5&000005&Zone five&1000&0*0*0*0&";
    // The controller is a text field, so the network marker passes through where other rows have a
    // number.
    QTest::newRow("network pass") << "@@Net@@" << 25 << "0*0*0*0" << "1"
                                  << "113&4&@@Net@@&5&000005&Zone five&25&0*0*0*0&1&";
}

void TestZoneTexts::records()
{
    QFETCH(QString, controller);
    QFETCH(int, total);
    QFETCH(QString, settings);
    QFETCH(QString, allFlag);
    QFETCH(QString, text);
    CZoneTexts::Record record;
    record.controller = controller;
    record.position = 5;
    record.zoneNo = QStringLiteral("000005");
    record.description = QStringLiteral("Zone five");
    record.total = total;
    record.settings = settings;
    record.allFlag = allFlag;
    QCOMPARE(CZoneTexts::recordText(record), text);
    // The number of records stands before the $. Records need no separator between them because
    // each ends with its own &.
    QCOMPARE(CZoneTexts::blockText({text, text}), QStringLiteral("2$") + text + text);
    QCOMPARE(CZoneTexts::blockText({}), QStringLiteral("0$"));
}

QTEST_APPLESS_MAIN(TestZoneTexts)
#include "tst_zonetexts.moc"
