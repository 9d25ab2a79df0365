#pragma once

#include <QLabel>

class EventRecord;

// Across the main screen while the station cannot show events (no server,
// not logged in): what the screen shows is then not the site's state, and a
// fire would not appear.  When the station can show events again, the
// status bar says so, with the number of events the server's record of the
// gap added to the run log.
class CBlindBanner : public QLabel
{
    Q_OBJECT

public:
    CBlindBanner(EventRecord *runLog, QWidget *parent = nullptr);

signals:
    void sendConnectStatus(QString text, bool alarm, int kind);

public slots:
    void onLiveChanged(bool live);
    void onServerHistoryEnded(int count, bool more);
    // The server's list of current events was taken: the links' states it
    // told are on the status bar before the count is.
    void onCurrentListClosed();

private:
    void tellRecord();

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
};
