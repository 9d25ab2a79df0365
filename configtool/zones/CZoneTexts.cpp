/*
 * Turns stored zone values into the texts the zone table shows and builds the text blocks of a
 * zone download. displayText picks the conversion by view column; settingsField packs the mode
 * texts into one field, recordText joins the fields of one record, and blockText puts the number
 * of records before them. Nothing is kept between calls; the option texts come from ZoneDelegate.
 */
#include "CZoneTexts.h"

#include "ZoneDelegate.h"

QString CZoneTexts::pasText(const QString &stored)
{
    // The option whose first character is stored; any other value reads as stored.
    for (const QString &option : ZoneDelegate::optionsOfKind(1)) {
        if (stored.size() == 1 && option.startsWith(stored))
            return option;
    }
    return stored;
}

QString CZoneTexts::sounderText(const QString &stored)
{
    // Only an exact "1" takes the second option; an empty or unknown value shows the first.
    return ZoneDelegate::optionsOfKind(0).value(stored == QLatin1String("1") ? 1 : 0);
}

QString CZoneTexts::resoundText(const QString &stored)
{
    return ZoneDelegate::optionsOfKind(2).value(stored == QLatin1String("1") ? 1 : 0);
}

QString CZoneTexts::displayText(int column, const QString &stored)
{
    switch (column) {
    case 0:
        return sixDigits(stored);
    case 2:
        return pasText(stored);
    case 3:
        return sounderText(stored);
    case 4:
        return resoundText(stored);
    default:
        return stored;
    }
}

QString CZoneTexts::sixDigits(const QString &text)
{
    // A longer text is not cut, and an empty one becomes "000000".
    return text.rightJustified(6, QLatin1Char('0'));
}

bool CZoneTexts::isZoneNumber(const QString &text)
{
    if (text.isEmpty())
        return true;
    if (text.size() > 6)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // At most six digits get here, so toInt cannot overflow.
    return text.toInt() <= 899999;
}

QString CZoneTexts::defaultDescription(int zoneNumber)
{
    return QStringLiteral("Alarm  Zone-") + sixDigits(QString::number(zoneNumber)).right(4);
}

QString CZoneTexts::addedDescription(int zoneNumber)
{
    // Zone 12005 is padded to "012005" and gives "NET01#-ZONE005".
    const QString number = sixDigits(QString::number(zoneNumber));
    return QStringLiteral("NET") + number.left(2) + QStringLiteral("#-ZONE") + number.right(3);
}

QString CZoneTexts::settingsField(int controllerType, int fitType, const QStringList &modeTexts)
{
    // Only the leading character of an option text is sent; a missing text gives an empty field.
    auto first = [&modeTexts](int i) { return modeTexts.value(i).left(1); };
    if (controllerType == 240 && fitType == 1)
        return QStringList{first(0), first(1), first(2), modeTexts.value(3)}.join(QLatin1Char('*'));
    if (fitType == 0)
        return QStringLiteral("0*0*") + first(2) + QStringLiteral("*0");
    return QStringLiteral("0*0*0*0");
}

QString CZoneTexts::recordText(const Record &r)
{
    QStringList fields{QStringLiteral("113"), QStringLiteral("4"), r.controller, QString::number(r.position),
                       r.zoneNo, r.description, QString::number(r.total), r.settings};
    if (!r.allFlag.isEmpty())
        fields << r.allFlag;
    return fields.join(QLatin1Char('&')) + QLatin1Char('&');
}

QString CZoneTexts::blockText(const QStringList &records)
{
    return QString::number(records.size()) + QLatin1Char('$') + records.join(QString());
}
