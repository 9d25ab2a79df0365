#pragma once

#include <QValidator>

// Accepts decimal digits whose value lies in [bottom, top] and refuses any
// text above top as it is typed.  QIntValidator lets such text through as
// "intermediate" while it has no more digits than top, so an out-of-range
// number could be left in the field and written; group separators it
// accepts would be read back as no number at all.
class CIntRangeValidator : public QValidator
{
    Q_OBJECT

public:
    CIntRangeValidator(int bottom, int top, QObject *parent = nullptr);

    State validate(QString &input, int &position) const override;

    int bottom() const { return m_nBottom; }
    int top() const { return m_nTop; }

private:
    int m_nBottom;
    int m_nTop;
};
