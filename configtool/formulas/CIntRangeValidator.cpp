/*
 * Judges typed text by its characters first and by its value second, so a sign, space or separator
 * is refused before any number is read.
 */
#include "CIntRangeValidator.h"

CIntRangeValidator::CIntRangeValidator(int bottom, int top, QObject *parent)
    : QValidator(parent),
      m_nBottom(bottom),
      m_nTop(top)
{
}

QValidator::State CIntRangeValidator::validate(QString &input, int &position) const
{
    Q_UNUSED(position)
    if (input.isEmpty())
        return Intermediate;
    for (const QChar c : input) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
    }
    bool ok = false;
    // Read as 64 bits so that values beyond int still compare correctly with top; longer ones fail
    // the conversion and are refused.
    const qlonglong value = input.toLongLong(&ok);
    if (!ok || value > m_nTop)
        return Invalid;
    // More digits may still bring a small value into the range.
    return value < m_nBottom ? Intermediate : Acceptable;
}
