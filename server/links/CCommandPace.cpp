/*
 * Sorts commands with two token buckets, one for carrying them out and one for naming them in the
 * log. What gets no name is counted by name until takeSummary turns the counts into one text and
 * starts them afresh. The caller passes the time in, and both calls need it from the same clock.
 */
#include "CCommandPace.h"

#include <QStringList>

bool CCommandPace::Bucket::take(qint64 nowMs)
{
    // A new bucket is full, so the first call only notes the time. Later calls refill in
    // fractions, up to the burst: 250 ms at 500 ms a token adds half a token, which is kept even
    // when this call is refused.
    if (filledAt >= 0)
        tokens = qMin<double>(burst, tokens + double(nowMs - filledAt) / everyMs);
    filledAt = nowMs;
    if (tokens < 1)
        return false;
    tokens -= 1;
    return true;
}

CCommandPace::Verdict CCommandPace::take(const QString &name, qint64 nowMs)
{
    const bool carried = m_carry.take(nowMs);
    // A command not carried out costs no name of its own either.
    if (carried && m_name.take(nowMs))
        return Verdict::CarriedNamed;
    // Set by the first untold command only, so that the summary's span starts there.
    if (m_firstUntoldAt < 0)
        m_firstUntoldAt = nowMs;
    ++m_untold[name];
    if (carried)
        ++m_nCarriedUntold;
    else
        ++m_nRefused;
    return carried ? Verdict::CarriedUntold : Verdict::Refused;
}

QString CCommandPace::takeSummary(qint64 nowMs)
{
    if (!hasUntold())
        return QString();
    QStringList names;
    for (auto it = m_untold.cbegin(); it != m_untold.cend(); ++it)
        names << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    const QString text = QStringLiteral("%1 commands within a person's pace and %2 beyond it, not carried out "
                                        "(beyond %3 at once and one each %4 ms), in %5 s, not named one by one: %6")
                             .arg(m_nCarriedUntold)
                             .arg(m_nRefused)
                             .arg(kBurst)
                             .arg(kEveryMs)
                             .arg((nowMs - m_firstUntoldAt) / 1000)
                             .arg(names.join(QStringLiteral(", ")));
    // All four go back together: hasUntold reads the two counts, and -1 lets the next untold
    // command begin a new span.
    m_untold.clear();
    m_nCarriedUntold = 0;
    m_nRefused = 0;
    m_firstUntoldAt = -1;
    return text;
}
