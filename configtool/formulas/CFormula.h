#pragma once

#include "CElement.h"

#include <QList>
#include <QString>

// One linkage formula: groups of inputs (a group acts when all of its inputs
// hold, the formula when any group acts) and the outputs it drives.  It owns
// its elements; copies are made with clone() so no element is listed twice.
class CFormula
{
public:
    CFormula() = default;
    ~CFormula();
    CFormula(const CFormula &) = delete;
    CFormula &operator=(const CFormula &) = delete;

    CFormula *clone() const;
    bool hasOutputStep() const;
    // Some group has all of its elements marked (an empty group counts).
    bool hasMarkedGroup() const;
    bool canAutoRestore() const;

    qint32 Id = -1;
    quint8 ControllerId = 0;
    quint8 Type = 1;
    quint8 Level = 0;
    bool CanRestore = false;
    qint32 Lifetime = 0;
    qint32 LifetimeUsed = 0;
    bool IsExample = false;
    QString Title;
    QString Description;
    QList<QList<CElement *>> Inputs;
    QList<CElement *> Outputs;
};
