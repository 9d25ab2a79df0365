#pragma once

#include <QLabel>
#include <QMap>

// Lasting notices of the top panel, one per line in red, for as long as each
// holds; hidden while none does.  What the operator must know while it lasts
// does not belong on the status bar, whose message the link texts replace.
class CNoticeLine : public QLabel
{
    Q_OBJECT

public:
    enum Notice { SilentAlarms, ResetAtController, EventsNotStored, LayoutProblem, ServerCatalogueMissing, OwnCatalogueMissing };

    explicit CNoticeLine(QWidget *parent = nullptr);

    void setNotice(Notice notice, const QString &text);
    void clearNotice(Notice notice);
    bool hasNotice(Notice notice) const { return m_mapNotices.contains(notice); }

private:
    void refresh();

    QMap<Notice, QString> m_mapNotices;
};
