/*
 * Checks what the client's records hold when newly made and how they pass through a QVariant. Each
 * fromVariant() returns the stored record if the type matches and a default record otherwise, so
 * the defaults checked first are also what a caller gets for a foreign value.
 */
#include "ClientRecords.h"

#include <QtTest>

class tst_ClientRecords : public QObject
{
    Q_OBJECT

private slots:
    void defaultEventIsAllZeroAndEmpty()
    {
        const CEvent event;
        const QList<qint32> numbers{event.m_nSourceController, event.m_nControllerId, event.m_nControllerType,
                                    event.m_nEventType, event.m_nValue, event.m_nEventCode, event.m_nOccurred,
                                    event.m_nLoopNumber, event.m_nCommandAddress, event.m_nDeviceTypeId,
                                    event.m_nDeviceAddress};
        // Eleven zeros for the eleven numbers listed above; a number added to that list needs the
        // count raised, or the comparison fails on length.
        QCOMPARE(numbers, QVector<qint32>(11, 0).toList());
        for (const QString &text : {event.m_strDeviceCode, event.m_strSecondCode, event.m_strDeviceText,
                                    event.m_strEventTime, event.m_strSpare1, event.m_strSpare2})
            QVERIFY(text.isEmpty());
        QVERIFY(!event.m_bOnPanel);
    }

    // Unlike CEvent, whose codes start empty, this record starts with codes of zeros: six digits
    // for the zone, eleven for each device code.
    void defaultDeviceEventCarriesZeroCodes()
    {
        const DeviceEvent record;
        QCOMPARE(record.m_strZoneNo, QStringLiteral("000000"));
        QCOMPARE(record.m_strDeviceCode, QStringLiteral("00000000000"));
        QCOMPARE(record.m_strSecondCode, QStringLiteral("00000000000"));
        QCOMPARE(record.m_nZoneNo, 0);
        QCOMPARE(record.m_uchEventType, quint8(0));
        QVERIFY(record.m_strDeviceTypeName.isEmpty());
        QVERIFY(record.m_strDescription.isEmpty());
    }

    void defaultRunLogRecordIsStampedNow()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const EventRecordStru record;
        // The second of slack allows for a stamp without milliseconds: one taken at 10:00:00.700
        // and kept as 10:00:00 would lie before the start time.
        QVERIFY(record.m_time >= before.addSecs(-1));
        QVERIFY(record.m_time <= QDateTime::currentDateTime());
        QCOMPARE(record.m_strController, QStringLiteral("1"));
        QCOMPARE(record.m_strUser, QStringLiteral("1"));
        QVERIFY(record.m_strTimeText.isEmpty());
    }

    void recordsTravelInVariants()
    {
        CEvent event;
        event.m_nEventCode = 11;
        event.m_strDeviceCode = QStringLiteral("01020304");
        const CEvent back = CEvent::fromVariant(QVariant::fromValue(event));
        QCOMPARE(back.m_nEventCode, 11);
        QCOMPARE(back.m_strDeviceCode, event.m_strDeviceCode);
        // The types have to be registered under exactly these names.
        QCOMPARE(QMetaType::typeName(qMetaTypeId<DeviceEvent>()), "DeviceEvent");
        QCOMPARE(QMetaType::typeName(qMetaTypeId<EventRecordStru>()), "EventRecordStru");
    }

    void foreignVariantGivesDefaultRecord()
    {
        QCOMPARE(CEvent::fromVariant(QVariant(42)).m_nEventCode, 0);
        // A CEvent also has an m_strDeviceCode, but it is not converted: the result is a default
        // DeviceEvent with its zeros.
        QCOMPARE(DeviceEvent::fromVariant(QVariant::fromValue(CEvent())).m_strDeviceCode,
                 QStringLiteral("00000000000"));
        QVERIFY(FirstFireAlarm::fromVariant(QVariant()).m_strDeviceCode.isEmpty());
        QCOMPARE(EventRecordStru::fromVariant(QVariant(QStringLiteral("x"))).m_strUser, QStringLiteral("1"));
    }
};

QTEST_MAIN(tst_ClientRecords)
#include "tst_clientrecords.moc"
