#pragma once

#include <QString>

// The title and description of a linkage formula travel inside its record:
// "=" separates the record's own fields and "&", "$" and "@" those of the
// controller's download text, so neither field may hold one of them.
class CFormulaFieldCheck
{
public:
    // The refusal for a text of the named field; empty when it may be sent.
    static QString refusal(const QString &field, const QString &text);
    // The first refusal for the title and description of formula id.
    static QString recordRefusal(int id, const QString &title, const QString &description);
    // text without the characters refused above.
    static QString withoutSeparators(QString text);
    static QString titleField();
    static QString descriptionField();
};
