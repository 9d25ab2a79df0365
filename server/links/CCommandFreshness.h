#pragma once

#include <QJsonObject>
#include <QtGlobal>

// How long a station's message took from its writing to the server's
// reading of it, for the commands to the controllers: one carried out
// late (the server hung, the network held it) may act on a state nobody
// saw, as a reset that wipes a fire no screen showed.
//
// Each message of a station carries the station's monotonic clock in
// milliseconds when it was written ("p").  The server's monotonic reading
// at arrival minus that is the two clocks' offset plus the message's time
// on the way; the smallest such difference the connection has shown is the
// offset plus its quickest trip, so what a message shows above it is the
// time it was held.  Neither machine's wall clock enters: two machines'
// clocks that disagree, a clock set back or a time zone change nothing,
// and no clock needs to be set.  A message of a station that stamps none
// (an earlier version) has no age.
//
// A station whose monotonic clock stood still for a while (a machine
// suspended and woken) stamps every later message as if held that long.
// Held messages come in a crowd, read together once the hold ends, each
// held less than the one before; a clock that stood still shows the same
// excess on messages that keep arriving over seconds.  A run of such
// messages in a row, kSteadyMessages at least over kSteadySpanMs at least,
// gives the connection its new quickest: the station's commands are
// carried out again within seconds, without a new login.
class CCommandFreshness
{
public:
    static constexpr int DefaultFreshMs = 5000;
    static constexpr int kSteadyMessages = 3;
    static constexpr int kSteadySpanMs = 4000;
    // How far the excess of steady messages may differ (the trips' jitter).
    static constexpr int kSteadyJitterMs = 250;

    explicit CCommandFreshness(int freshMs = DefaultFreshMs)
        : m_freshMs(freshMs)
    {
    }

    // The server's monotonic clock in milliseconds.
    static qint64 serverNowMs();

    // A message read at the server's reading receivedMs: it becomes the
    // last one, and its stamp (when valid) joins the connection's quickest.
    void noteArrival(const QJsonObject &object, qint64 receivedMs);

    bool lastStamped() const { return m_bLastStamped; }
    // How long the last message was held beyond the connection's quickest
    // trip (0 without a stamp).
    qint64 lastHeldMs() const { return m_nLastHeldMs; }
    // Whether a command in the last message may still be carried out: held
    // no longer than the limit, or not stamped.
    bool lastIsFresh() const { return !m_bLastStamped || m_nLastHeldMs <= m_freshMs; }
    int freshMs() const { return m_freshMs; }

private:
    // Messages in a row whose differences agree, all beyond the limit.
    struct SteadyRun
    {
        int count = 0;
        qint64 sinceMs = 0;
        qint64 least = 0;
        qint64 most = 0;
    };
    // The message joins the run, begins one, or ends it; true when the run
    // shows the station's clock moved.
    bool steadyAbove(qint64 receivedMs, qint64 difference);

    int m_freshMs;
    SteadyRun m_run;
    bool m_bHasQuickest = false;
    qint64 m_nQuickest = 0;
    bool m_bLastStamped = false;
    qint64 m_nLastHeldMs = 0;
};
