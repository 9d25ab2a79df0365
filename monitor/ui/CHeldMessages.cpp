/*
 * Keeps at most one message of each importance and rebuilds the whole label from them after every
 * change. hold and acknowledge alter the map and then call refresh, which alone sets the text, the
 * colour and the visibility.
 */
#include "CHeldMessages.h"

#include <QCursor>

CHeldMessages::CHeldMessages(QWidget *parent)
    : QClickedLabel(parent)
{
    setObjectName(QStringLiteral("heldMessages"));
    setWordWrap(true);
    // Plain text shows characters such as < in a message as they are, not as markup.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("看过后点击此处，消息即消失"));
    connect(this, &QClickedLabel::clicked, this, &CHeldMessages::acknowledge);
    hide();
}

void CHeldMessages::hold(const QString &text, bool alarm)
{
    // The map has one entry per key, so a new alarm replaces the held alarm and leaves the plain
    // message alone.
    m_held.insert(alarm, Held{QDateTime::currentDateTime(), text});
    refresh();
}

QStringList CHeldMessages::heldTexts() const
{
    QStringList texts;
    for (bool alarm : {true, false})
        if (m_held.contains(alarm))
            texts << m_held.value(alarm).text;
    return texts;
}

void CHeldMessages::acknowledge()
{
    m_held.clear();
    refresh();
}

void CHeldMessages::refresh()
{
    QStringList lines;
    for (bool alarm : {true, false}) {
        if (!m_held.contains(alarm))
            continue;
        const Held &held = m_held[alarm];
        lines << held.since.toString(tr("hh:mm:ss")) + QLatin1Char(' ') + held.text;
    }
    if (lines.isEmpty()) {
        clear();
        hide();
        return;
    }
    // The click hint stands once, after the last line, even when two messages are held.
    lines.last() += tr("（看过请点击此处）");
    setText(lines.join(QLatin1Char('\n')));
    setStyleSheet(m_held.contains(true) ? QStringLiteral("color: red; font-weight: bold;")
                                        : QStringLiteral("color: #004080; font-weight: bold;"));
    show();
}
