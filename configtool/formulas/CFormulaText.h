#pragma once

#include "FormulaCodes.h"

#include <QString>
#include <QStringList>

class CElement;
class CFormula;

// The formula code text the controller takes and sends back, and the formula
// record around it: code text, "=", description, "=", title, "=", lifetime.
// Nothing in either is escaped: the controller knows no escapes.
class CFormulaText
{
public:
    explicit CFormulaText(const CFormulaCodes &codes) : m_codes(codes) {}

    QString encode(const CFormula &formula) const;
    QString record(const CFormula &formula) const;

    // Fills CanRestore, Description, Title, Lifetime, Inputs and Outputs of a
    // formula whose Type the caller has set (the letters depend on it).
    // False, with the formula unchanged, when the record has no "=".
    // Terms that cannot be read whole are left out and logged.
    bool decode(const QString &record, CFormula *formula) const;

private:
    QString inputTerm(const CElement &element, quint8 type) const;
    QString outputTerm(const CElement &element) const;
    QString stateLetter(const CElement &element, quint8 type) const;
    static QString rangeText(const CElement &element);

    CElement *decodeInput(const QString &term, quint8 type) const;
    CElement *decodeDeviceInput(QString term, quint8 type) const;
    CElement *decodeOutput(const QString &term) const;
    static void setAddress(CElement *element, const QStringList &fields);

    CFormulaCodes m_codes;
};
