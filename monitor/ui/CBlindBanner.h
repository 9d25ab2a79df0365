#pragma once

#include "CGapFires.h"

#include <QLabel>
#include <QVariant>

class EventRecord;

// Across the main screen while the station cannot show events (no server,
// not logged in): what the screen shows is then not the site's state, and a
// fire would not appear.  When the station can show events again, the
// status bar says so, with the number of events the server's record of the
// gap added to the run log; and when that record added any, came from
// another log or holds fires that ended in the gap, the top panel holds it,
// the count first, until the operator has seen it.
class CBlindBanner : public QLabel
{
    Q_OBJECT

public:
    CBlindBanner(EventRecord *runLog, QWidget *parent = nullptr);

signals:
    void sendConnectStatus(QString text, bool alarm, int kind);
    // A message to stay on screen until the operator has seen it.
    void holdMessage(QString text, bool alarm);

public slots:
    void onLiveChanged(bool live);
    void onServerHistoryEnded(int count, bool more);
    // The server's list of current events was taken: the links' states it
    // told are on the status bar before the count is.
    void onCurrentListClosed();
    // A row of the server's record of the gap, as the link received it.
    void onServerHistoryRow(QVariant row);
    // An event the link received live or in a list of current events.
    void onLiveRow(QVariant row);
    // The record is of a log other than the one the station's place was in.
    void onServerHistoryOfAnotherLog() { m_bAnotherLog = true; }

private:
    void tellRecord();
    QString recordText(const QList<CEvent> &endedFires) const;
    QString endedFiresText(const QList<CEvent> &endedFires) const;

    EventRecord *m_pRunLog = nullptr;
    // The station was live before it went blind: its return is news.
    bool m_bWasLive = false;
    bool m_bReturning = false;
    // The station is live and the server's record of what it missed
    // (while blind, stopped or switched off) has not ended yet.
    bool m_bAwaitingRecord = false;
    // The record ended with this many rows filed, and the list was taken,
    // since the station became live.
    bool m_bRecordEnded = false;
    bool m_bListClosed = false;
    int m_nFiled = 0;
    bool m_bAnotherLog = false;
    CGapFires m_gapFires;
};
