/*
 * Checks that a CEvent comes out of a QVariant with the values it went in with, both by direct
 * conversion and across a queued signal. One helper builds a filled record and another compares
 * two records field by field, so a value lost on the way is reported under its own name. The relay
 * object exists to give the queued test a real signal to send through. A variant that holds
 * something else must turn into a default record.
 */
#include "CEvent.h"

#include <QtTest>

// The event record travels by value inside QVariant, through direct and queued connections.
class CEventRelay : public QObject
{
    Q_OBJECT

signals:
    void carry(const QVariant &data);
};

class tst_ServerEvent : public QObject
{
    Q_OBJECT

private:
    // Nearly every field gets its own value, so that two fields swapped in the conversion would
    // not compare equal; com and auxValue keep their defaults. A fresh record is built at each
    // call, so a test can alter its own copy.
    static CEvent sample()
    {
        CEvent event;
        event.panelId = 12;
        event.panelType = 240;
        event.eventGroup = 1;
        event.eventCode = 101;
        event.eventProperty = 1;
        event.loop = 65535;
        event.address = 300;
        event.deviceType = 7;
        event.value = 42;
        event.source = QStringLiteral("ORVXController");
        event.code = QStringLiteral("0102030");
        event.code2 = QStringLiteral("000000");
        event.note = QStringLiteral("回路:1 地址:2");
        event.time = QStringLiteral("2026-12-13 08:30:00");
        event.eventName = QStringLiteral("火警");
        return event;
    }

    // A field added to CEvent has to be added here too, or its loss goes unnoticed. A failing
    // QCOMPARE returns from this helper alone, so callers make it their last step.
    static void compareEvents(const CEvent &actual, const CEvent &expected)
    {
        QCOMPARE(actual.com, expected.com);
        QCOMPARE(actual.panelId, expected.panelId);
        QCOMPARE(actual.panelType, expected.panelType);
        QCOMPARE(actual.eventGroup, expected.eventGroup);
        QCOMPARE(actual.eventCode, expected.eventCode);
        QCOMPARE(actual.eventProperty, expected.eventProperty);
        QCOMPARE(actual.loop, expected.loop);
        QCOMPARE(actual.address, expected.address);
        QCOMPARE(actual.deviceType, expected.deviceType);
        QCOMPARE(actual.auxValue, expected.auxValue);
        QCOMPARE(actual.value, expected.value);
        QCOMPARE(actual.source, expected.source);
        QCOMPARE(actual.code, expected.code);
        QCOMPARE(actual.code2, expected.code2);
        QCOMPARE(actual.note, expected.note);
        QCOMPARE(actual.time, expected.time);
        QCOMPARE(actual.eventName, expected.eventName);
    }

private slots:
    void registeredUnderItsName()
    {
        const int id = CEvent::registerType();
        QCOMPARE(QMetaType::type("CEvent"), id);
        // Registering again must give back the same type id, not a second type.
        QCOMPARE(CEvent::registerType(), id);
    }

    void roundTripThroughVariant()
    {
        const QVariant variant = sample().toVariant();
        QCOMPARE(QString(variant.typeName()), QStringLiteral("CEvent"));
        compareEvents(CEvent::fromVariant(variant), sample());
    }

    void foreignVariantGivesDefaultRecord_data()
    {
        QTest::addColumn<QVariant>("variant");
        QTest::newRow("text") << QVariant(QStringLiteral("NewEvent"));
        QTest::newRow("number") << QVariant(17);
        QTest::newRow("invalid") << QVariant();
    }

    void foreignVariantGivesDefaultRecord()
    {
        QFETCH(QVariant, variant);
        compareEvents(CEvent::fromVariant(variant), CEvent());
    }

    void queuedConnectionDeliversACopy()
    {
        CEventRelay relay;
        CEvent received;
        connect(&relay, &CEventRelay::carry, this,
                [&received](const QVariant &data) { received = CEvent::fromVariant(data); }, Qt::QueuedConnection);
        CEvent event = sample();
        emit relay.carry(event.toVariant());
        event.code = QStringLiteral("changed after sending");
        // QTRY_COMPARE runs the event loop, and the queued lambda cannot run before that. By then
        // event.code has been changed, so an equal record shows that the value was taken when the
        // signal was emitted.
        QTRY_COMPARE(received.panelId, quint8(12));
        compareEvents(received, sample());
    }
};

QTEST_GUILESS_MAIN(tst_ServerEvent)
#include "tst_serverevent.moc"
