#pragma once

#include <QtGlobal>

// The server's own clock as the system log reads it: when a row was logged
// and what "now" is for a station's gap.  A test build shifts it to play a
// server whose clock is behind or ahead of a station's; the site never does.
class CServerClock
{
public:
    // Seconds since 1970 (UTC) on the server's clock.
    static qint64 nowSecs();
    static void setOffsetSecs(qint64 offset);

private:
    static qint64 s_offsetSecs;
};
