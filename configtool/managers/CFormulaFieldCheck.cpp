/*
 * Checks and cleans formula texts against one list of separator characters, so that what refusal()
 * rejects is exactly what withoutSeparators() removes. An empty result means the text passed.
 */
#include "CFormulaFieldCheck.h"

#include <QCoreApplication>

namespace {

// The message in refusal() spells these characters out, so a change here must be made there too.
const QString kSeparators = QStringLiteral("=&$@");

QString tr(const char *text)
{
    return QCoreApplication::translate("CFormulaFieldCheck", text);
}

} // namespace

QString CFormulaFieldCheck::refusal(const QString &field, const QString &text)
{
    for (const QChar separator : kSeparators) {
        if (text.contains(separator))
            return tr("%1不能包含“=”、“&”、“$”或“@”：%2").arg(field, text);
    }
    return QString();
}

QString CFormulaFieldCheck::recordRefusal(int id, const QString &title, const QString &description)
{
    // The title goes first; the description is looked at only when the title passes.
    QString problem = refusal(titleField(), title);
    if (problem.isEmpty())
        problem = refusal(descriptionField(), description);
    return problem.isEmpty() ? QString() : tr("联动公式%1的%2").arg(id).arg(problem);
}

QString CFormulaFieldCheck::withoutSeparators(QString text)
{
    for (const QChar separator : kSeparators)
        text.remove(separator);
    return text;
}

QString CFormulaFieldCheck::titleField()
{
    return tr("名称");
}

QString CFormulaFieldCheck::descriptionField()
{
    return tr("注释");
}
