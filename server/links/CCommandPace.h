#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// What a logged-in station's connection may have carried out of its
// commands to the controllers, and which of them the daily log names.
//
// A person gives a few commands a second at most: kBurst at once, then one
// each kEveryMs (two a second).  A station sending more (a broken one, or
// one taken over) has the rest not carried out, and the controllers are
// spared them.  The daily log names a command one line each as long as the
// station stays within a person's pace for it (kNamedBurst, then one a
// each two minutes); the others, carried out or not, are told together, in
// one line kSummaryMs after the first of them and one when the connection
// ends: a station streaming commands all day costs the day's log a few
// lines an hour, and the day's other lines keep their room.
class CCommandPace
{
public:
    static constexpr int kBurst = 5;
    static constexpr int kEveryMs = 500;
    static constexpr int kNamedBurst = 20;
    static constexpr int kNamedEveryMs = 120000;
    static constexpr int kSummaryMs = 600000;

    enum class Verdict { CarriedNamed, CarriedUntold, Refused };
    // A command of that name came at the moment (a monotonic reading in
    // milliseconds).
    Verdict take(const QString &name, qint64 nowMs);
    bool hasUntold() const { return m_nCarriedUntold + m_nRefused > 0; }
    // The words of the commands not named since the last summary, and the
    // count starts again; empty when there were none.
    QString takeSummary(qint64 nowMs);

private:
    struct Bucket
    {
        int burst;
        int everyMs;
        double tokens;
        qint64 filledAt = -1;
        bool take(qint64 nowMs);
    };
    Bucket m_carry{kBurst, kEveryMs, kBurst};
    Bucket m_name{kNamedBurst, kNamedEveryMs, kNamedBurst};
    QMap<QString, int> m_untold;
    int m_nCarriedUntold = 0;
    int m_nRefused = 0;
    qint64 m_firstUntoldAt = -1;
};
