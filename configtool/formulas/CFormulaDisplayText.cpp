/*
 * Builds the one-line text of a formula from its elements. text() joins the inputs of a group with
 * "x" and the groups with "+", then adds the outputs after the equals sign. inputText() and
 * outputText() split at ZcpButton: lower device types are written with zone, device and type
 * number, the others with fixed words. The series-dependent codes and the event lookup are set at
 * construction, and nothing changes between calls.
 */
#include "CFormulaDisplayText.h"

#include "CFormula.h"

QString CFormulaDisplayText::text(const CFormula &formula) const
{
    QString line;
    for (const QList<CElement *> &group : formula.Inputs) {
        for (const CElement *element : group)
            line += inputText(*element, formula.Type) + QStringLiteral(" x ");
        // Removes the last " x ". For an empty group after another one it removes the " + "
        // instead, which the next line puts back, so that group leaves no trace. On an empty line
        // chop() does nothing.
        line.chop(3);
        line += QStringLiteral(" + ");
    }
    line.chop(3);
    line += formula.CanRestore ? QStringLiteral(" <=> ") : QStringLiteral(" = ");
    for (const CElement *element : formula.Outputs)
        line += outputText(*element) + QLatin1Char(' ');
    // Drops the space after the last output, or the one after the sign when there are no outputs.
    return line.trimmed();
}

QString CFormulaDisplayText::twoDigits(const QString &text)
{
    // Pads to at least two digits: 5 becomes "05", while 123 stays whole.
    return QStringLiteral("%1").arg(CElement::number(text), 2, 10, QLatin1Char('0'));
}

QString CFormulaDisplayText::typeNumber(const CElement &element) const
{
    // The width comes from the series codes: with a width of 3, type 17 is written "017".
    return QStringLiteral("%1").arg(element.DevType, m_codes.typeWidth, 10, QLatin1Char('0'));
}

QString CFormulaDisplayText::deviceOrStar(const QString &device)
{
    return device.isEmpty() ? QStringLiteral("*") : device;
}

QString CFormulaDisplayText::rangeText(const CElement &element)
{
    if (element.Zone1.isEmpty() && element.DevNum1.isEmpty())
        return QString();
    // A device range stays in its first zone: Zone0 2 with DevNum1 5 gives "~Z:2 D:5". A range up
    // to whole zone 4 gives "~Z:4 D:*".
    if (element.Zone1.isEmpty())
        return QStringLiteral("~Z:") + element.Zone0 + QStringLiteral(" D:") + element.DevNum1;
    return QStringLiteral("~Z:") + element.Zone1 + QStringLiteral(" D:") + deviceOrStar(element.DevNum1);
}

QString CFormulaDisplayText::actionWord(const CElement &element)
{
    switch (element.State) {
    case OutputDelayedStart:
        // Shows the delay in place of a word, so a DelayTime of 30 reads "30s".
        return element.DelayTime + QLatin1Char('s');
    case OutputStop:
        return QStringLiteral("stop");
    case OutputIsolate:
        return QStringLiteral("disable");
    // Any state not listed above reads as enabled.
    default:
        return QStringLiteral("enable");
    }
}

QString CFormulaDisplayText::eventWord(const CElement &element, quint8 type) const
{
    if (type == m_codes.alarm && element.State == AlarmDisabled)
        return QStringLiteral("Dis ");
    // Only a mixed formula names the event per input; for the other types no word is added.
    if (type != MixedFormula)
        return QString();
    // One state code covers both alarm and supervise, so the catalogue decides by the low byte of
    // the device type. Without a lookup function the event type counts as 0. The codes are
    // members, not constants, which is why this is a chain of ifs and not a switch.
    if (element.State == m_codes.alarm) {
        const quint8 eventType = m_eventType ? m_eventType(element.DevType & 0xFF) : 0;
        return eventType == m_codes.alarm ? QStringLiteral("Alarm ") : QStringLiteral("Supervise ");
    }
    if (element.State == AlarmDisabled)
        return QStringLiteral("DisableAlarm ");
    if (element.State == m_codes.fault)
        return QStringLiteral("Trouble ");
    if (element.State == m_codes.action)
        return QStringLiteral("Active ");
    if (element.State == m_codes.start)
        return QStringLiteral("Start ");
    return QString();
}

QString CFormulaDisplayText::inputText(const CElement &element, quint8 type) const
{
    if (element.DevType < ZcpButton) {
        // Device 3 to 5 of zone 2, type 17 at width 3, step 1 and no event word gives "Z:2 D:3~Z:2
        // D:5 017 Step:1".
        QString text = eventWord(element, type) + QStringLiteral("Z:") + element.Zone0 + QStringLiteral(" D:")
                       + deviceOrStar(element.DevNum0) + rangeText(element) + QLatin1Char(' ')
                       + typeNumber(element);
        if (element.Step > 0)
            text += QStringLiteral(" Step:") + QString::number(element.Step);
        return text;
    }
    switch (element.DevType) {
    case ZcpButton:
        return QStringLiteral("ZCP #%1 No.%2 BUTTON").arg(element.Zone0, element.DevNum0);
    case IndicatorButton:
        return QStringLiteral("BUTTON ") + twoDigits(element.DevNum0);
    case InputPoint:
        return QStringLiteral("Input Point");
    case Reset:
        return QStringLiteral("Reset");
    case SelfCheck:
        return QStringLiteral("Selfcheck");
    case Timer:
        return QStringLiteral("Timer ") + twoDigits(element.Zone0) + QLatin1Char(':') + twoDigits(element.DevNum0);
    default:
        return QString();
    }
}

QString CFormulaDisplayText::outputText(const CElement &element) const
{
    if (element.DevType < ZcpButton) {
        // An output without a zone addresses everything and reads "All".
        QString text = element.Zone0.isEmpty()
                           ? QStringLiteral("All")
                           : QStringLiteral("Z:") + element.Zone0 + QStringLiteral(" D:") + deviceOrStar(element.DevNum0);
        text += rangeText(element) + QLatin1Char(' ') + typeNumber(element) + QLatin1Char(' ');
        if (element.Step > 0)
            text += QStringLiteral("Step:") + QString::number(element.Step) + QLatin1Char(' ');
        if (element.Neighbor)
            text += QStringLiteral("Neighbor ");
        return text + actionWord(element);
    }
    switch (element.DevType) {
    case ZcpLed:
        // The three texts go into one arg() call, which replaces the markers in a single pass, so
        // a percent sign in an address is not taken for a marker. State is read as a lamp state
        // here, not through actionWord().
        return QStringLiteral("ZCP #%1 No.%2 LED %3")
            .arg(element.Zone0, element.DevNum0,
                 element.State == LedFlashing ? QStringLiteral("blink") : QStringLiteral("steady"));
    case Nac1:
        return QStringLiteral("NAC1 ") + actionWord(element);
    case Nac2:
        return QStringLiteral("NAC2 ") + actionWord(element);
    case FireRelay:
        return QStringLiteral("Fire Relay ") + actionWord(element);
    default:
        return QString();
    }
}
