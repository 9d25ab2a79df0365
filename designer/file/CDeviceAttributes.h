#pragma once

#include <QStringRef>
#include <QXmlStreamAttributes>

// The attributes of one "device" element, gathered in a single pass: a
// layout holds tens of thousands of them, and any other program may add
// attributes of its own or write them in another order.
class CDeviceAttributes
{
public:
    enum Name {
        ControllerId, DeviceNumber, DeviceTypeId, DeviceTypeName, DevProp, Height, ImageId, Left, LoopNumber,
        Mark, OneCode, Top, Width, ZoneNumber, HideIco, ControllerType, Type, NameCount
    };

    explicit CDeviceAttributes(const QXmlStreamAttributes &attributes);

    QString text(Name name) const { return m_values[name].toString(); }
    QStringRef ref(Name name) const { return m_values[name]; }
    // Missing or not a decimal integer: 0.
    int number(Name name) const { return toNumber(m_values[name]); }

    // Decimal integer of an attribute text; plain digits are read directly,
    // anything else as QString::toInt reads it.
    static int toNumber(const QStringRef &text);

private:
    QXmlStreamAttributes m_attributes;
    QStringRef m_values[NameCount];
};
