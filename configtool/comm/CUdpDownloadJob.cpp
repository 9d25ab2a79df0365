/*
 * Keeps the queue of one download and counts what the controller has taken. Packets are filed at
 * the back, and each acknowledgement moves the front one from the queue into the totals, which the
 * summary and log lines then read. Two counts run side by side: records carried by the commands,
 * and items as the engineer sees them.
 */
#include "CUdpDownloadJob.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CUdpDownloadJob", text);
}

} // namespace

void CUdpDownloadJob::clear()
{
    *this = CUdpDownloadJob();
}

int CUdpDownloadJob::recordsIn(const CUdpPacket &packet)
{
    // A download says how many records it carries; a zone block after a
    // count of whole hundreds says none, and none are counted for it.
    if (packet.text.startsWith(QLatin1String("@Download$"))) {
        bool read = false;
        // "@Download$3$..." gives 3 and "@Download$0$..." gives 0; a count that can't be read
        // falls through to 1.
        const int count = packet.text.section(QLatin1Char('$'), 1, 1).toInt(&read);
        if (read && count >= 0)
            return count;
    }
    return 1;
}

void CUdpDownloadJob::acknowledgeCurrent(const QString &takenBy)
{
    if (m_packets.isEmpty())
        return;
    if (!takenBy.isEmpty() && !m_takenBy.contains(takenBy))
        m_takenBy << takenBy;
    const CUdpPacket packet = m_packets.takeFirst();
    const int records = recordsIn(packet);
    m_recordsSent += records;
    ++m_packetsSent;
    m_lastStep = packet.step;
    const QPair<int, QString> key(packet.controller, packet.step);
    // This test has to come before m_taken[key] below, which inserts the key; otherwise the step
    // would never enter m_stepOrder and takenLines would omit it.
    if (!m_taken.contains(key))
        m_stepOrder.append(key);
    // The lines tell what the engineer made, not the records that carried it.
    m_taken[key] += packet.itemsMade < 0 ? records : packet.itemsMade;
}

int CUdpDownloadJob::recordsLeft() const
{
    // Uses the same count as acknowledgeCurrent, so total() stays steady while packets move from
    // waiting to sent.
    int count = 0;
    for (const CUdpPacket &packet : m_packets)
        count += recordsIn(packet);
    return count;
}

QString CUdpDownloadJob::currentStep(const QString &fallback) const
{
    if (!m_packets.isEmpty())
        return m_packets.first().step;
    return m_lastStep.isEmpty() ? fallback : m_lastStep;
}

QString CUdpDownloadJob::sentSummary() const
{
    return tr("已下载%1条记录，未下载%2条。").arg(m_recordsSent).arg(recordsLeft());
}

QStringList CUdpDownloadJob::takenLines() const
{
    QStringList lines;
    for (const QPair<int, QString> &key : m_stepOrder) {
        const QString step = key.second.isEmpty() ? tr("定义") : key.second;
        // Packets filed under controller 0 get a line without a controller number.
        if (key.first > 0)
            lines << tr("控制器%1 %2：%3条").arg(key.first).arg(step).arg(m_taken.value(key));
        else
            lines << tr("%1：%2条").arg(step).arg(m_taken.value(key));
    }
    return lines;
}

QString CUdpDownloadJob::takenLogLine() const
{
    return takenLines().join(QStringLiteral("; "));
}
