/*
 * Translates a formula between its lists of elements and the one-line code the controller uses, in
 * both directions. encode() joins the terms built by inputTerm() and outputTerm(), and record()
 * adds the descriptive fields; decode() splits a record at the same separators and lets
 * decodeInput() and decodeOutput() rebuild the elements. Separators, letters and field counts are
 * agreed between the two halves, so a change on one side needs its twin on the other. Some state
 * numbers come from m_codes, so a text has to be read with the codes it was written with.
 */
#include "CFormulaText.h"

#include "CFormula.h"

#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFormulaText, "zyn.configtool.formulatext")

namespace {

// Drops the zero padding the elements carry: "000012" becomes "12".
QString plain(const QString &address)
{
    return QString::number(CElement::number(address));
}

// An empty text fails, and so does a number too large for an int; a sign is accepted.
bool isInteger(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

// Address fields are written back with their fixed widths; zero means unused.
QString padded(const QString &field, int width)
{
    const int value = CElement::number(field);
    return value >= 1 ? QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')) : QString();
}

// The null result lets a decoder log and give up in one statement; decode() skips it.
CElement *dropped(const QString &term, const char *reason)
{
    qCWarning(lcFormulaText).noquote() << "formula term dropped:" << term << "-" << reason;
    return nullptr;
}

} // namespace

// With 11 as an ordinary device type, two groups, the first with two devices, give
// "1,2,11x1,3,11+2,1,11=" followed by the outputs.
QString CFormulaText::encode(const CFormula &formula) const
{
    QString text;
    for (const QList<CElement *> &group : formula.Inputs) {
        for (const CElement *element : group)
            text += inputTerm(*element, formula.Type) + QLatin1Char('x');
        // Removes the last 'x'. In an empty group after the first it takes the '+' of the previous
        // group instead, and the next line puts that back, so the empty group leaves no trace.
        text.chop(1);
        text += QLatin1Char('+');
    }
    text.chop(1);
    text += formula.CanRestore ? QStringLiteral("><=") : QStringLiteral("=");
    // The ';' after the last output stays; decode() skips the empty part behind it.
    for (const CElement *element : formula.Outputs)
        text += outputTerm(*element) + QLatin1Char(';');
    return text;
}

QString CFormulaText::record(const CFormula &formula) const
{
    // encode() already contributes one '=', so inputs, outputs, description, title and lifetime
    // become fields 0 to 4, the order decode() counts on.
    return encode(formula) + QLatin1Char('=') + formula.Description + QLatin1Char('=') + formula.Title
           + QLatin1Char('=') + QString::number(formula.Lifetime);
}

// Either end field alone makes a range. Zone0 "000003" without a Zone1 and with DevNum1 "09" gives
// ",3,9"; setAddress() drops the repeated zone again.
QString CFormulaText::rangeText(const CElement &element)
{
    if (CElement::number(element.Zone1) == 0 && CElement::number(element.DevNum1) == 0)
        return QString();
    // A device range inside one zone repeats the zone.
    const QString zone1 = CElement::number(element.Zone1) == 0 ? element.Zone0 : element.Zone1;
    return QLatin1Char(',') + plain(zone1) + QLatin1Char(',') + plain(element.DevNum1);
}

// Tests the states in the letter order decodeDeviceInput() uses. A state without a letter comes
// back as NoState. A new letter must differ from h, u, z, r, j and p, which decodeInput() looks
// for first, and from the separator 'x'.
QString CFormulaText::stateLetter(const CElement &element, quint8 type) const
{
    if (type == m_codes.alarm && element.State == AlarmDisabled)
        return QStringLiteral("l");
    if (type != MixedFormula)
        return QString();
    if (element.State == m_codes.alarm)
        return QStringLiteral("f");
    if (element.State == AlarmDisabled)
        return QStringLiteral("l");
    if (element.State == m_codes.fault)
        return QStringLiteral("t");
    if (element.State == m_codes.action)
        return QStringLiteral("a");
    if (element.State == m_codes.start)
        return QStringLiteral("k");
    return QString();
}

QString CFormulaText::inputTerm(const CElement &element, quint8 type) const
{
    // Ordinary devices give three fields, four with a step, five with a range and six with both:
    // zone 1, devices 2 to 9, type 11, step 3 is "1,2,1,9,11,3". The decoder tells the forms apart
    // by this count alone.
    if (element.DevType < ZcpButton) {
        QString term = stateLetter(element, type) + plain(element.Zone0) + QLatin1Char(',')
                       + plain(element.DevNum0) + rangeText(element) + QLatin1Char(',')
                       + QString::number(element.DevType);
        if (element.Step > 0)
            term += QLatin1Char(',') + QString::number(element.Step);
        return term;
    }
    switch (element.DevType) {
    case ZcpButton:
        return QLatin1Char('h') + plain(element.Zone0) + QLatin1Char(',') + plain(element.DevNum0);
    // Of this kind and the next three at most the button number is written; decodeInput() puts the
    // fixed addresses back.
    case IndicatorButton:
        return QLatin1Char('u') + plain(element.DevNum0);
    case InputPoint:
        return QStringLiteral("p");
    case Reset:
        return QStringLiteral("r");
    case SelfCheck:
        return QStringLiteral("j");
    case Timer:
        return QLatin1Char('z') + plain(element.Zone0) + QLatin1Char(':') + plain(element.DevNum0);
    default:
        return QString();
    }
}

QString CFormulaText::outputTerm(const CElement &element) const
{
    // For a panel LED DelayTime holds the colour, not a delay.
    if (element.DevType == ZcpLed) {
        return QLatin1Char('h') + plain(element.Zone0) + QLatin1Char(',') + plain(element.DevNum0)
               + (element.State == LedFlashing ? QStringLiteral(",b,") : QStringLiteral(",c,"))
               + element.DelayTime;
    }
    const bool deviceLike = element.DevType < ZcpButton || element.DevType == Nac1
                            || element.DevType == Nac2 || element.DevType == FireRelay;
    if (!deviceLike)
        return QString();
    QString state;
    switch (element.State) {
    case OutputDelayedStart:
        state = element.DelayTime + QLatin1Char('s');
        break;
    case OutputStop:
        state = QStringLiteral("g");
        break;
    case OutputIsolate:
        state = QStringLiteral("d");
        break;
    // States not listed above share "e", which decodeOutput() reads back as OutputRelease.
    default:
        state = QStringLiteral("e");
        break;
    }
    // One field more than an input term, since the action follows the type: "1,2,11,n30s" is a
    // start of device 2 in zone 1 delayed by 30, with Neighbor set.
    QString term = plain(element.Zone0) + QLatin1Char(',') + plain(element.DevNum0) + rangeText(element)
                   + QLatin1Char(',') + QString::number(element.DevType) + QLatin1Char(',')
                   + (element.Neighbor ? QStringLiteral("n") : QString()) + state;
    if (element.Step > 0)
        term += QLatin1Char(',') + QString::number(element.Step);
    return term;
}

bool CFormulaText::decode(const QString &record, CFormula *formula) const
{
    const QStringList fields = record.split(QLatin1Char('='));
    if (fields.size() < 2)
        return false;
    QString inputs = fields[0];
    formula->CanRestore = inputs.contains(QLatin1String("><"));
    // value() gives an empty text for a missing field, so bare code text without the descriptive
    // fields is read too, with lifetime 0.
    formula->Description = fields.value(2);
    formula->Title = fields.value(3);
    const QString lifetime = fields.value(4, QStringLiteral("0"));
    if (!isInteger(lifetime))
        qCWarning(lcFormulaText).noquote() << "formula lifetime is not a number, taken as 0:" << lifetime;
    formula->Lifetime = CElement::number(lifetime);

    // CanRestore has been read by now. Left in, the marker would stick to the last term and turn a
    // type "11" into "11><", which is no number.
    inputs.remove(QLatin1String("><"));
    for (const QString &groupText : inputs.split(QLatin1Char('+'))) {
        QList<CElement *> group;
        for (const QString &term : groupText.split(QLatin1Char('x'))) {
            if (CElement *element = decodeInput(term, formula->Type))
                group.append(element);
        }
        // Appended even when its terms were dropped, so the groups behind it keep their place. An
        // empty input text gives one empty group.
        formula->Inputs.append(group);
    }
    for (const QString &term : fields[1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (CElement *element = decodeOutput(term))
            formula->Outputs.append(element);
    }
    return true;
}

// A marker letter may stand anywhere in the term, and the first test that matches decides. Device
// terms have no marker of their own and are what remains at the end.
CElement *CFormulaText::decodeInput(const QString &term, quint8 type) const
{
    // Not logged, as an empty term also comes from an element kind that inputTerm() has no text
    // for.
    if (term.isEmpty())
        return nullptr;
    // Builds the kinds whose state follows from the kind and is not in the text. Addresses are
    // stored as given, without the padding of setAddress().
    auto special = [](int kind, int state, const QString &zone, const QString &device) {
        auto *element = new CElement;
        element->DevType = kind;
        element->State = static_cast<quint8>(state);
        element->Zone0 = zone;
        element->DevNum0 = device;
        return element;
    };
    if (term.contains(QLatin1Char('h'))) {
        const QStringList f = QString(term).remove(QLatin1Char('h')).split(QLatin1Char(','));
        if (f.size() < 2 || !isInteger(f[0]) || !isInteger(f[1]))
            return dropped(term, "a panel key needs a panel and a key number");
        return special(ZcpButton, KeyState, f[0], f[1]);
    }
    if (term.contains(QLatin1Char('u'))) {
        const int button = CElement::number(QString(term).remove(QLatin1Char('u')));
        return special(IndicatorButton, IndicatorState, QStringLiteral("999999"),
                       QStringLiteral("%1").arg(button, 2, 10, QLatin1Char('0')));
    }
    if (term.contains(QLatin1Char('z'))) {
        const QStringList f = QString(term).remove(QLatin1Char('z')).split(QLatin1Char(':'));
        if (f.size() < 2 || !isInteger(f[0]) || !isInteger(f[1]))
            return dropped(term, "a timer needs an hour and a minute");
        return special(Timer, TimerState, f[0], f[1]);
    }
    if (term.contains(QLatin1Char('r')))
        return special(Reset, ResetState, QStringLiteral("0"), QStringLiteral("0"));
    if (term.contains(QLatin1Char('j')))
        return special(SelfCheck, m_codes.selfCheck, QStringLiteral("0"), QStringLiteral("0"));
    if (term.contains(QLatin1Char('p')))
        return special(InputPoint, m_codes.action, QStringLiteral("900001"), QStringLiteral("00"));
    return decodeDeviceInput(term, type);
}

CElement *CFormulaText::decodeDeviceInput(QString term, quint8 type) const
{
    // Kept for the log, because the state letters are cut out of term below.
    const QString original = term;
    quint8 state = NoState;
    if (type == m_codes.alarm) {
        if (term.contains(QLatin1Char('l')))
            state = AlarmDisabled;
        term.remove(QLatin1Char('l'));
    } else if (type == MixedFormula) {
        // The first letter in this order decides; all of them are dropped.
        const QString letters = QStringLiteral("fltak");
        // Must stay parallel to the letters above, index by index.
        const quint8 states[] = {m_codes.alarm, quint8(AlarmDisabled), m_codes.fault, m_codes.action, m_codes.start};
        // Runs backwards so that the earliest letter is stored last and wins: "tk1,2,11" sets the
        // start state at 'k', then the fault state at 't', and leaves "1,2,11".
        for (int i = letters.size() - 1; i >= 0; --i) {
            if (term.contains(letters[i])) {
                state = states[i];
                term.remove(letters[i]);
            }
        }
    }
    const QStringList f = term.split(QLatin1Char(','));
    // Three or four fields: one address, with a step as the fourth; five or
    // six: a range, with a step as the sixth.
    if (f.size() < 3 || f.size() > 6)
        return dropped(original, "wrong number of fields");
    const bool ranged = f.size() > 4;
    const QString devType = f[ranged ? 4 : 2];
    // The kind is written into an integer column as it stands.
    if (!isInteger(devType))
        return dropped(original, "the device type is not a number");
    // Created after the last check, so a dropped term has nothing to free.
    auto *element = new CElement;
    element->State = state;
    element->DevType = devType.toInt();
    setAddress(element, ranged ? f : QStringList{f[0], f[1]});
    if (f.size() == 4 || f.size() == 6)
        element->Step = CElement::number(f.last());
    return element;
}

// Five or more fields mean a range that ends in fields 2 and 3. A term starting "3,1,3,9" stores
// zone 000003, devices 01 to 09 and no Zone1, while "3,0,3,0" keeps Zone1 as 000003.
void CFormulaText::setAddress(CElement *element, const QStringList &fields)
{
    element->Zone0 = padded(fields[0], 6);
    element->DevNum0 = padded(fields[1], 2);
    if (fields.size() < 5)
        return;
    element->DevNum1 = padded(fields[3], 2);
    // A device range inside one zone repeats the zone, which is dropped; a
    // range of whole zones keeps its end zone even when it is the first,
    // or the range (and its step) would be lost on the next download.
    const bool wholeZones = element->DevNum0.isEmpty() && element->DevNum1.isEmpty();
    element->Zone1 = fields[2] == fields[0] && !wholeZones ? QString() : padded(fields[2], 6);
}

CElement *CFormulaText::decodeOutput(const QString &term) const
{
    if (term.contains(QLatin1Char('h'))) {
        const QStringList f = QString(term).remove(QLatin1Char('h')).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (f.size() < 4 || !isInteger(f[0]) || !isInteger(f[1]) || !isInteger(f[3]))
            return dropped(term, "a panel LED needs a panel, an LED, a mode and a colour");
        auto *element = new CElement;
        element->IsOutput = true;
        element->DevType = ZcpLed;
        element->Zone0 = f[0];
        element->DevNum0 = f[1];
        element->State = f[2] == QLatin1String("b") ? LedFlashing : LedSteady;
        element->DelayTime = f[3];
        return element;
    }
    const QStringList f = term.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Four or five fields: one address and the state, with a step as the
    // fifth; six or seven: a range, with a step as the seventh.
    if (f.size() < 4 || f.size() > 7)
        return dropped(term, "wrong number of fields");
    const bool ranged = f.size() > 5;
    const QString devType = f[ranged ? 4 : 2];
    if (!isInteger(devType))
        return dropped(term, "the device type is not a number");
    QString state = f[ranged ? 5 : 3];
    // Taken out before the action is read, since "n30s" would otherwise leave "n30" as the delay,
    // which is no number.
    const bool neighbor = state.contains(QLatin1Char('n'));
    state.remove(QLatin1Char('n'));
    quint8 code = 0;
    QString delay = QStringLiteral("0");
    if (state.contains(QLatin1Char('g'))) {
        code = OutputStop;
    } else if (state.contains(QLatin1Char('d'))) {
        code = OutputIsolate;
    } else if (state.contains(QLatin1Char('e'))) {
        code = OutputRelease;
    } else if (state.contains(QLatin1Char('s'))) {
        code = OutputDelayedStart;
        // remove() changes state in place and returns it, so "30s" leaves "30".
        delay = state.remove(QLatin1Char('s'));
        // The delay goes into an integer column as it stands.
        if (!isInteger(delay))
            return dropped(term, "the delay is not a number");
    } else {
        return dropped(term, "no action");
    }
    auto *element = new CElement;
    element->IsOutput = true;
    element->DevType = devType.toInt();
    element->State = code;
    element->DelayTime = delay;
    element->Neighbor = neighbor;
    // A single address with a step has five fields, such as "1,2,11,e,3", which setAddress() would
    // take for a range; hence the cut to two.
    setAddress(element, ranged ? f : QStringList{f[0], f[1]});
    if (f.size() == 5 || f.size() == 7)
        element->Step = CElement::number(f.last());
    return element;
}
