/*
 * Sorts one element's attributes into numbered slots when the object is built, so later reads are
 * plain array lookups. The slots are references into the attribute list kept beside them, so a
 * reference handed out must not outlive the object.
 */
#include "CDeviceAttributes.h"

namespace {

// In the order the layout writer puts them.
const QLatin1String kNames[CDeviceAttributes::NameCount] = {
    QLatin1String("controllerid"), QLatin1String("devicenumber"), QLatin1String("deviceTypeid"),
    QLatin1String("devicetypename"), QLatin1String("devprop"), QLatin1String("height"),
    QLatin1String("imageid"), QLatin1String("left"), QLatin1String("loopnumber"),
    QLatin1String("mark"), QLatin1String("onecode"), QLatin1String("top"),
    QLatin1String("width"), QLatin1String("zonenumber"), QLatin1String("hideico"),
    QLatin1String("controllertype"), QLatin1String("type")};

int indexOfName(const QStringRef &name, int expected)
{
    // A file in the writer's order costs one comparison per attribute; the range test comes first
    // because extra attributes can push the position past the table.
    if (expected < CDeviceAttributes::NameCount && name == kNames[expected])
        return expected;
    for (int index = 0; index < CDeviceAttributes::NameCount; ++index) {
        if (name == kNames[index])
            return index;
    }
    return -1;
}

} // namespace

CDeviceAttributes::CDeviceAttributes(const QXmlStreamAttributes &attributes)
    : m_attributes(attributes)
{
    for (int position = 0; position < m_attributes.size(); ++position) {
        const QXmlStreamAttribute &attribute = m_attributes.at(position);
        if (!attribute.namespaceUri().isEmpty())
            continue;
        const int index = indexOfName(attribute.name(), position);
        // The first of a repeated name counts, as with a lookup by name.
        if (index >= 0 && m_values[index].isNull())
            m_values[index] = attribute.value();
    }
}

int CDeviceAttributes::toNumber(const QStringRef &text)
{
    const int size = text.size();
    const QChar *digits = text.unicode();
    const int first = size > 0 && digits[0] == QLatin1Char('-') ? 1 : 0;
    // Up to nine digits cannot overflow an int.
    if (size == first || size - first > 9)
        return text.toInt();
    // For "-12" first is 1 and value runs 1, 12, giving -12.
    int value = 0;
    for (int index = first; index < size; ++index) {
        // A character below '0' wraps round to a large unsigned value, so one test against 9
        // rejects both sides; "+5" ends up in toInt this way.
        const ushort digit = digits[index].unicode() - '0';
        if (digit > 9)
            return text.toInt();
        value = value * 10 + digit;
    }
    return first ? -value : value;
}
