/*
 * Manages the lifetime of a formula's elements and answers questions about them. The destructor
 * deletes the elements of the input groups and of the outputs, so clone() copies elements rather
 * than pointers; an element shared by two formulas would be deleted twice.
 */
#include "CFormula.h"

#include "FormulaCodes.h"

CFormula::~CFormula()
{
    for (const QList<CElement *> &group : qAsConst(Inputs))
        qDeleteAll(group);
    qDeleteAll(Outputs);
}

// The copy keeps the Id, so updating the tables from it reaches the same row. The caller owns the
// result.
CFormula *CFormula::clone() const
{
    auto *copy = new CFormula;
    copy->Id = Id;
    copy->ControllerId = ControllerId;
    copy->Type = Type;
    copy->Level = Level;
    copy->CanRestore = CanRestore;
    copy->Lifetime = Lifetime;
    copy->LifetimeUsed = LifetimeUsed;
    copy->IsExample = IsExample;
    copy->Title = Title;
    copy->Description = Description;
    for (const QList<CElement *> &group : Inputs) {
        QList<CElement *> copied;
        for (const CElement *element : group)
            copied.append(element->clone());
        copy->Inputs.append(copied);
    }
    for (const CElement *element : Outputs)
        copy->Outputs.append(element->clone());
    return copy;
}

bool CFormula::hasOutputStep() const
{
    for (const CElement *element : Outputs) {
        if (element->Step > 0)
            return true;
    }
    return false;
}

bool CFormula::hasMarkedGroup() const
{
    for (const QList<CElement *> &group : Inputs) {
        bool all = true;
        for (const CElement *element : group)
            all = all && element->Marked;
        if (all)
            return true;
    }
    // Also the answer for a formula without groups.
    return false;
}

bool CFormula::canAutoRestore() const
{
    // 3, 6 and 8: fault, action and start of the Orvx series, the only
    // family that asks.
    if (Type == 3 || Type == 6)
        return true;
    if (Type != MixedFormula)
        return false;
    bool restorable = false;
    for (const QList<CElement *> &group : Inputs) {
        for (const CElement *element : group) {
            // One such input rules the formula out, even if an earlier input had already set
            // restorable. Without any input in state 3, 6 or 8 the answer is false too.
            if (element->DevType >= ZcpButton && element->DevType != InputPoint)
                return false;
            if (element->State == 3 || element->State == 6 || element->State == 8)
                restorable = true;
        }
    }
    return restorable;
}
