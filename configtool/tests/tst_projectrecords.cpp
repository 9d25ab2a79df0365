/*
 * Checks the two plain records, CEvent and CDevice, as values that travel inside a QVariant. It
 * fixes the start values of many of their members, sends a filled record of each type through a
 * QVariant and compares what comes out, and then checks how both types are registered with Qt's
 * meta-type system. The tests share no state: each one builds its own records. The round trips
 * rely on the registration, since a QVariant can hold a custom type only when the meta-type system
 * knows it.
 */
#include "CDevice.h"
#include "CEvent.h"

#include <QtTest>

class TestProjectRecords : public QObject
{
    Q_OBJECT

private slots:
    // Members that are not compared here, such as m_nCommand and m_nNumber3, have no start value
    // fixed by this test. The int() casts give both sides of QCOMPARE the same type, which the
    // macro requires.
    void newEventHasStartValues()
    {
        const CEvent event;
        QCOMPARE(int(event.m_uchControllerId), 0);
        QCOMPARE(event.m_nLast, 0);
        // The one start value here that is not zero or empty: a new event counts as one.
        QCOMPARE(event.m_nCount, 1);
        QCOMPARE(event.m_nTotal, 0);
        QCOMPARE(int(event.m_uchJobMode), 0);
        QVERIFY(event.m_strText1.isEmpty() && event.m_strText2.isEmpty());
        QVERIFY(event.m_strText3.isEmpty() && event.m_strText4.isEmpty());
        QCOMPARE(event.m_nNumber1, 0);
        QCOMPARE(event.m_nNumber2, 0);
        QCOMPARE(event.m_nNumber4, 0);
        QCOMPARE(event.m_nNumber5, 0);
        QCOMPARE(event.m_nWaitMs, 0);
        QCOMPARE(event.m_nJobPart, 0);
    }

    void newDeviceHasStartValues()
    {
        const CDevice device;
        // The device type starts at 3, unlike the other numbers checked below, which start at 0.
        QCOMPARE(int(device.m_uchDevType), 3);
        for (const QString &text : {device.m_strCode, device.m_strDescription, device.m_strTextA,
                                    device.m_strPosition, device.m_strTextC, device.m_strTextD,
                                    device.m_strTextE})
            QVERIFY(text.isEmpty());
        // A braced list in a range-for needs a single element type, so the narrower members are
        // cast to int. A new numeric member that must start at 0 can be added to this list.
        for (int value : {int(device.m_nControllerId), int(device.m_uchLoopId),
                          int(device.m_uchOneCode), int(device.m_uchConfig3),
                          int(device.m_uchConfig4), int(device.m_uchSpare1), device.m_nOnline,
                          device.m_nRecordCount, device.m_nSpare1, int(device.m_uchSpare3),
                          int(device.m_uchSpare4), device.m_nConfig3, device.m_nConfig4,
                          int(device.m_uchSpare5), int(device.m_uchSpare6),
                          int(device.m_uchClearOption)})
            QCOMPARE(value, 0);
    }

    // Each member gets a value other than the start value fixed above, so one lost on the way
    // would show up as a difference. Numbered members of one group, such as m_uchExtra1 to
    // m_uchExtra3, differ from each other, so a swap would show as well.
    void eventSurvivesVariantRoundTrip()
    {
        CEvent sent;
        sent.m_nCommand = 7;
        sent.m_nIoKey = 4;
        sent.m_uchControllerId = 253;
        sent.m_uchAddress = 12;
        sent.m_uchFirst = 4;
        sent.m_nLast = 8;
        sent.m_uchKind = 4;
        sent.m_nCount = 52;
        sent.m_nTotal = 300;
        sent.m_uchJobMode = 5;
        sent.m_uchExtra1 = 201;
        sent.m_uchExtra2 = 202;
        sent.m_uchExtra3 = 255;
        sent.m_strText1 = QStringLiteral("17");
        sent.m_strText2 = QStringLiteral("LoopIdError");
        sent.m_strText3 = QStringLiteral("insert");
        sent.m_strText4 = QStringLiteral("回路");
        // The negative value checks that the sign survives, and 65536 below needs more than 16
        // bits.
        sent.m_nNumber1 = -1;
        sent.m_nNumber2 = 2;
        sent.m_nNumber3 = 3;
        sent.m_nWaitMs = 8000;
        sent.m_nJobPart = 8;
        sent.m_nNumber4 = 1;
        sent.m_nNumber5 = 65536;

        const QVariant carried = QVariant::fromValue(sent);
        QCOMPARE(QByteArray(carried.typeName()), QByteArray("CEvent"));
        // value() returns a default-constructed CEvent when the variant cannot convert, so this
        // check separates a wrong type from a lost member.
        QVERIFY(carried.canConvert<CEvent>());
        const CEvent got = carried.value<CEvent>();

        // The members are compared one by one, so a new member needs both an assignment above and
        // a line here. The comparison is with sent, not with the literals, so it tests the trip
        // through the variant and not whether a literal fits its member.
        QCOMPARE(got.m_nCommand, sent.m_nCommand);
        QCOMPARE(got.m_nIoKey, sent.m_nIoKey);
        QCOMPARE(got.m_uchControllerId, sent.m_uchControllerId);
        QCOMPARE(got.m_uchAddress, sent.m_uchAddress);
        QCOMPARE(got.m_uchFirst, sent.m_uchFirst);
        QCOMPARE(got.m_nLast, sent.m_nLast);
        QCOMPARE(got.m_uchKind, sent.m_uchKind);
        QCOMPARE(got.m_nCount, sent.m_nCount);
        QCOMPARE(got.m_nTotal, sent.m_nTotal);
        QCOMPARE(got.m_uchJobMode, sent.m_uchJobMode);
        QCOMPARE(got.m_uchExtra1, sent.m_uchExtra1);
        QCOMPARE(got.m_uchExtra2, sent.m_uchExtra2);
        QCOMPARE(got.m_uchExtra3, sent.m_uchExtra3);
        QCOMPARE(got.m_strText1, sent.m_strText1);
        QCOMPARE(got.m_strText2, sent.m_strText2);
        QCOMPARE(got.m_strText3, sent.m_strText3);
        QCOMPARE(got.m_strText4, sent.m_strText4);
        QCOMPARE(got.m_nNumber1, sent.m_nNumber1);
        QCOMPARE(got.m_nNumber2, sent.m_nNumber2);
        QCOMPARE(got.m_nNumber3, sent.m_nNumber3);
        QCOMPARE(got.m_nWaitMs, sent.m_nWaitMs);
        QCOMPARE(got.m_nJobPart, sent.m_nJobPart);
        QCOMPARE(got.m_nNumber4, sent.m_nNumber4);
        QCOMPARE(got.m_nNumber5, sent.m_nNumber5);
        // First and last are both part of the range, hence the + 1: 8 - 4 + 1 = 5.
        QCOMPARE(got.m_nLast - got.m_uchFirst + 1, 5);
    }

    // As with the event, the values avoid the start values; the device type is 42 because 3 would
    // look the same as an untouched record.
    void deviceSurvivesVariantRoundTrip()
    {
        CDevice sent;
        sent.m_nControllerId = 250;
        sent.m_uchLoopId = 2;
        sent.m_uchOneCode = 199;
        sent.m_uchDevType = 42;
        // m_uchConfig3 and m_nConfig3 are separate members, as are the two named Config4. Here the
        // short values equal the low bytes of the long ones, 0x34 of 0x1234 and 0x78 of 0x5678,
        // yet each must be carried by itself.
        sent.m_uchConfig3 = 0x34;
        sent.m_uchConfig4 = 0x78;
        sent.m_uchPASProperty = 1;
        sent.m_uchPanelNo = 9;
        // The code is text, so its leading zeros have to survive; as a number it would come back
        // as 1203.
        sent.m_strCode = QStringLiteral("00001203");
        sent.m_strDescription = QStringLiteral("一楼大厅");
        // The spare members and m_uchRecordKind take the values 11 to 19 once each, so two of them
        // exchanged by mistake would not compare equal.
        sent.m_uchSpare1 = 11;
        sent.m_nOnline = 1;
        sent.m_nRecordCount = 6;
        sent.m_nSpare1 = 12;
        sent.m_uchRecordKind = 13;
        sent.m_uchSpare2 = 14;
        sent.m_nSpare2 = 15;
        sent.m_uchSpare3 = 16;
        sent.m_uchSpare4 = 17;
        sent.m_nConfig3 = 0x1234;
        sent.m_nConfig4 = 0x5678;
        sent.m_uchSpare5 = 18;
        sent.m_uchSpare6 = 19;
        sent.m_uchClearOption = 2;
        sent.m_strTextA = QStringLiteral("a");
        sent.m_strPosition = QStringLiteral("1");
        sent.m_strTextC = QStringLiteral("c");
        sent.m_strTextD = QStringLiteral("d");
        sent.m_strTextE = QStringLiteral("e");

        const QVariant carried = QVariant::fromValue(sent);
        QCOMPARE(QByteArray(carried.typeName()), QByteArray("CDevice"));
        const CDevice got = carried.value<CDevice>();

        QCOMPARE(got.m_nControllerId, sent.m_nControllerId);
        QCOMPARE(got.m_uchLoopId, sent.m_uchLoopId);
        QCOMPARE(got.m_uchOneCode, sent.m_uchOneCode);
        QCOMPARE(got.m_uchDevType, sent.m_uchDevType);
        QCOMPARE(got.m_uchConfig3, sent.m_uchConfig3);
        QCOMPARE(got.m_uchConfig4, sent.m_uchConfig4);
        QCOMPARE(got.m_uchPASProperty, sent.m_uchPASProperty);
        QCOMPARE(got.m_uchPanelNo, sent.m_uchPanelNo);
        QCOMPARE(got.m_strCode, sent.m_strCode);
        QCOMPARE(got.m_strDescription, sent.m_strDescription);
        QCOMPARE(got.m_uchSpare1, sent.m_uchSpare1);
        QCOMPARE(got.m_nOnline, sent.m_nOnline);
        QCOMPARE(got.m_nRecordCount, sent.m_nRecordCount);
        QCOMPARE(got.m_nSpare1, sent.m_nSpare1);
        QCOMPARE(got.m_uchRecordKind, sent.m_uchRecordKind);
        QCOMPARE(got.m_uchSpare2, sent.m_uchSpare2);
        QCOMPARE(got.m_nSpare2, sent.m_nSpare2);
        QCOMPARE(got.m_uchSpare3, sent.m_uchSpare3);
        QCOMPARE(got.m_uchSpare4, sent.m_uchSpare4);
        QCOMPARE(got.m_nConfig3, sent.m_nConfig3);
        QCOMPARE(got.m_nConfig4, sent.m_nConfig4);
        QCOMPARE(got.m_uchSpare5, sent.m_uchSpare5);
        QCOMPARE(got.m_uchSpare6, sent.m_uchSpare6);
        QCOMPARE(got.m_uchClearOption, sent.m_uchClearOption);
        QCOMPARE(got.m_strTextA, sent.m_strTextA);
        QCOMPARE(got.m_strPosition, sent.m_strPosition);
        QCOMPARE(got.m_strTextC, sent.m_strTextC);
        QCOMPARE(got.m_strTextD, sent.m_strTextD);
        QCOMPARE(got.m_strTextE, sent.m_strTextE);
    }

    // Looking up a type by name gives UnknownType when the name is not registered, while
    // qMetaTypeId() gives the real ID. Equal IDs therefore show that each record is known under
    // exactly this name.
    void recordsRegisteredUnderTheirNames()
    {
        QCOMPARE(QMetaType::type("CEvent"), qMetaTypeId<CEvent>());
        QCOMPARE(QMetaType::type("CDevice"), qMetaTypeId<CDevice>());
        // Qt treats a class as not movable unless it is declared so. The flag lets containers
        // relocate events by copying their bytes, so a member that stores its own address must not
        // be added to CEvent.
        QVERIFY(QMetaType::typeFlags(qMetaTypeId<CEvent>()) & QMetaType::MovableType);
        // CDevice holds QString members, so Qt has to run its constructor instead of just filling
        // memory.
        QVERIFY(QMetaType::typeFlags(qMetaTypeId<CDevice>()) & QMetaType::NeedsConstruction);
    }
};

// The records need no widgets, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestProjectRecords)
#include "tst_projectrecords.moc"
