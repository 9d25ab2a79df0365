/*
 * Splits a linkage text once, at construction, into input groups and outputs, then matches
 * incoming codes against the groups. Matched terms are struck out of the stored groups, so earlier
 * codes count towards setting m_bTriggered.
 */
#include "CLinkage.h"

CLinkage::CLinkage(int number, qint16 value, const QString &text)
    : m_nValue(value), m_nNumber(number), m_strText(text)
{
    parse();
}

// Terms joined by 'x' run together into one group: with A, B and C for whole terms, "AxB+C=" gives
// "AB" and "C". A group is stored only when '+' or '=' ends it.
void CLinkage::parse()
{
    int start = 0;
    QChar separator;
    QString group;
    bool outputs = false;
    int outputStart = -1;
    for (int i = 0; i < m_strText.size(); ++i) {
        const QChar c = m_strText.at(i);
        if (outputs) {
            if (outputStart < 0) {
                if (c == QLatin1Char('=') || c == QLatin1Char('x'))
                    continue;
                outputStart = i;
            }
            // Output terms are only cut once most of one has been seen.
            if (i - outputStart == InputWidth) {
                // A tail of InputWidth characters or fewer never gets here and gives no output.
                m_lstOutputs.append(m_strText.mid(outputStart, OutputWidth));
                outputStart += OutputWidth;
            }
            continue;
        }
        if (c == QLatin1Char('x')) {
            group += m_strText.mid(start, InputWidth);
        } else if (c == QLatin1Char('+') || c == QLatin1Char('=')) {
            if (separator == QLatin1Char('x')) {
                group += m_strText.mid(start, InputWidth);
                m_lstGroups.append(group);
                group.clear();
            } else {
                m_lstGroups.append(m_strText.mid(start, InputWidth));
            }
            outputs = c == QLatin1Char('=');
        } else {
            continue;
        }
        start = i + 1;
        separator = c;
    }
}

void CLinkage::feedInput(const QString &code)
{
    // A copy, because the loop changes m_lstGroups.
    const QStringList groups = m_lstGroups;
    for (const QString &group : groups) {
        if (group.size() > SingleTermLimit) {
            if (!group.contains(code))
                continue;
            m_lstGroups.removeOne(group);
            const QString rest = QString(group).remove(code);
            // Fed A, the group "AB" shrinks to "B" and waits for the other code, in whichever
            // order they come.
            m_lstGroups.append(rest);
            if (rest.isEmpty())
                m_bTriggered = true;
        } else if (group == code) {
            m_bTriggered = true;
        }
    }
}

QStringList CLinkage::outputsFor(const QString &code)
{
    feedInput(code);
    return m_lstOutputs;
}
