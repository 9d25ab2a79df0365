#pragma once

#include "QClickedLabel.h"

#include <QDateTime>
#include <QMap>
#include <QString>

// What the operator must know of what happened while nobody could see it
// (events missed and filed after a gap, a command not carried out, a record
// from another log): on the top panel, whole at any window size, until the
// operator clicks it as seen or a later message of the same importance
// takes its place.  The status bar's line is the links' and the commands'
// of the moment, which the next of them replaces.
class CHeldMessages : public QClickedLabel
{
    Q_OBJECT

public:
    explicit CHeldMessages(QWidget *parent = nullptr);

    // Held from now; an alarm (red) stands above a plain one.
    void hold(const QString &text, bool alarm);
    bool isHolding() const { return !m_held.isEmpty(); }
    // The texts held, the alarm's first, without the times or the hint.
    QStringList heldTexts() const;

private:
    struct Held
    {
        QDateTime since;
        QString text;
    };

    void acknowledge();
    void refresh();

    // By importance: true for the alarm.
    QMap<bool, Held> m_held;
};
