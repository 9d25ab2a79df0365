/*
 * Keeps one text per notice, a repeated one replacing the earlier, and rebuilds the label from
 * that map, so lines follow the enum's order, not arrival.
 */
#include "CNoticeLine.h"

CNoticeLine::CNoticeLine(QWidget *parent)
    : QLabel(parent)
{
    setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    setWordWrap(true);
    hide();
}

void CNoticeLine::setNotice(Notice notice, const QString &text)
{
    m_mapNotices.insert(notice, text);
    refresh();
}

void CNoticeLine::clearNotice(Notice notice)
{
    if (m_mapNotices.remove(notice) > 0)
        refresh();
}

void CNoticeLine::refresh()
{
    setText(QStringList(m_mapNotices.values()).join(QLatin1Char('\n')));
    setVisible(!m_mapNotices.isEmpty());
}
