#pragma once

#include "FormulaCodes.h"

#include <QString>

#include <functional>

class CElement;
class CFormula;

// The readable one-line form of a formula that the formula list shows.  The
// words are fixed English; nothing here is translated.
class CFormulaDisplayText
{
public:
    // The catalogue's event type of a device type (alarm or supervise).
    using EventTypeLookup = std::function<quint8(int deviceType)>;

    CFormulaDisplayText(const CFormulaCodes &codes, EventTypeLookup eventType)
        : m_codes(codes), m_eventType(std::move(eventType)) {}

    QString text(const CFormula &formula) const;

private:
    QString inputText(const CElement &element, quint8 type) const;
    QString outputText(const CElement &element) const;
    QString eventWord(const CElement &element, quint8 type) const;
    QString typeNumber(const CElement &element) const;
    static QString deviceOrStar(const QString &device);
    static QString rangeText(const CElement &element);
    static QString actionWord(const CElement &element);
    static QString twoDigits(const QString &text);

    CFormulaCodes m_codes;
    EventTypeLookup m_eventType;
};
