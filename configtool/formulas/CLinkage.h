#pragma once

#include <QString>
#include <QStringList>

// Evaluates a formula written in fixed widths: input terms of 11 characters
// joined by "x" (all of a group) and "+" (any group), "=", then output terms
// of 14 characters back to back.  Fed input codes one at a time, it reports
// when a group has been completed.
class CLinkage
{
public:
    CLinkage(int number, qint16 value, const QString &text);
    virtual ~CLinkage() = default;

    bool isTriggered() const { return m_bTriggered; }
    void resetTriggered() { m_bTriggered = false; }
    void feedInput(const QString &code);
    QStringList outputsFor(const QString &code);

    int number() const { return m_nNumber; }
    qint16 value() const { return m_nValue; }
    QStringList groups() const { return m_lstGroups; }
    QStringList outputs() const { return m_lstOutputs; }

private:
    static const int InputWidth = 11;
    static const int OutputWidth = 14;
    // Groups of more than one term are longer than this.
    static const int SingleTermLimit = 15;

    void parse();

    bool m_bTriggered = false;
    qint16 m_nValue = 0;
    qint32 m_nNumber = 0;
    QString m_strText;
    QStringList m_lstGroups;
    QStringList m_lstOutputs;
};
