#pragma once

#include <QString>

// One input or output item of a linkage formula.  Addresses are texts: a zone
// code of six digits and a device number of two, or the panel, button and
// time fields of the special kinds.
class CElement
{
public:
    CElement() = default;

    CElement *clone() const;
    // 0 one zone, 1 zone range, 2 device range in a zone, 3 one device,
    // 4 stepped zone range, 5 no address.
    int addressKind() const;
    // The element has an end address (a range).
    bool isAddressed() const;

    // A text as a decimal number, anything else counting as 0.
    static int number(const QString &text);

    bool Marked = false;
    bool IsOutput = false;
    bool Neighbor = false;
    qint32 DevType = 0;
    quint8 State = 0;
    qint32 Step = 0;
    QString Zone0;
    QString DevNum0;
    QString Zone1;
    QString DevNum1;
    QString DelayTime = QStringLiteral("0");
};
