/*
 * Converts between the short text and CFormula objects in both directions, so a test can build a
 * formula from text and compare results as text. Elements within an input group are separated by
 * "x". Parsing reports no errors: missing or unreadable numbers become 0, missing texts stay
 * empty, and the objects returned are newly allocated.
 */
#pragma once

#include "CFormula.h"

#include <QStringList>

// Formulas are written in a short notation here, one text per formula:
//   "<type>[r]|<group>+<group>|<output>;<output>" where an element is
//   "kind:state:zone0:dev0:zone1:dev1[:step[:delay[:n]]]".
// It keeps the tables of formula tests readable; it is not the controller's text.
namespace FormulaNotation {

inline CElement *parseElement(const QString &text, bool output)
{
    const QStringList f = text.split(QLatin1Char(':'));
    auto *e = new CElement;
    e->IsOutput = output;
    e->DevType = f.value(0).toInt();
    e->State = static_cast<quint8>(f.value(1).toInt());
    e->Zone0 = f.value(2);
    e->DevNum0 = f.value(3);
    e->Zone1 = f.value(4);
    e->DevNum1 = f.value(5);
    e->Step = f.value(6).toInt();
    // Only an absent field defaults to "0"; one that is present but empty stays empty, which makes
    // describe() write the tail.
    e->DelayTime = f.value(7, QStringLiteral("0"));
    e->Neighbor = f.value(8) == QLatin1String("n");
    return e;
}

inline CFormula *parseFormula(const QString &text)
{
    auto *f = new CFormula;
    const QStringList parts = text.split(QLatin1Char('|'));
    QString head = parts.value(0);
    f->CanRestore = head.endsWith(QLatin1Char('r'));
    head.remove(QLatin1Char('r'));
    f->Type = static_cast<quint8>(head.toInt());
    // Without any bar the formula gets no input groups, whereas "1||" gives one group without
    // elements, since splitting an empty text still yields one part.
    if (!parts.value(1).isNull()) {
        for (const QString &group : parts.value(1).split(QLatin1Char('+'))) {
            QList<CElement *> elements;
            for (const QString &e : group.split(QLatin1Char('x'), Qt::SkipEmptyParts))
                elements.append(parseElement(e, false));
            f->Inputs.append(elements);
        }
    }
    for (const QString &e : parts.value(2).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        f->Outputs.append(parseElement(e, true));
    return f;
}

inline QString describe(const CElement &e)
{
    QString text = QStringLiteral("%1:%2:%3:%4:%5:%6").arg(e.DevType).arg(e.State).arg(e.Zone0, e.DevNum0, e.Zone1, e.DevNum1);
    // The tail is left out when step, delay and neighbor all have their defaults, so "3:1:5:7"
    // comes back as "3:1:5:7::", while a neighbor alone adds ":0:0:n".
    if (e.Step || e.DelayTime != QLatin1String("0") || e.Neighbor)
        text += QStringLiteral(":%1:%2").arg(e.Step).arg(e.DelayTime) + (e.Neighbor ? ":n" : "");
    return text;
}

inline QString describe(const CFormula &f)
{
    QStringList groups;
    for (const QList<CElement *> &group : f.Inputs) {
        QStringList elements;
        for (const CElement *e : group)
            elements.append(describe(*e));
        groups.append(elements.join(QLatin1Char('x')));
    }
    QStringList outputs;
    for (const CElement *e : f.Outputs)
        outputs.append(describe(*e));
    return QStringLiteral("%1%2|%3|%4").arg(f.Type).arg(f.CanRestore ? "r" : "").arg(groups.join('+'), outputs.join(';'));
}

} // namespace FormulaNotation
