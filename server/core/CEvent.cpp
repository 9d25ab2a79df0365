/*
 * Packs an event into a QVariant and unpacks it again, both ways registering the type first.
 */
#include "CEvent.h"

int CEvent::registerType()
{
    static const int id = qRegisterMetaType<CEvent>("CEvent");
    return id;
}

QVariant CEvent::toVariant() const
{
    registerType();
    return QVariant::fromValue(*this);
}

CEvent CEvent::fromVariant(const QVariant &variant)
{
    const int id = registerType();
    if (variant.userType() == id)
        return variant.value<CEvent>();
    // convert() changes a variant in place, so it works on a copy.
    QVariant converted = variant;
    if (converted.canConvert(id) && converted.convert(id))
        return converted.value<CEvent>();
    return CEvent();
}
