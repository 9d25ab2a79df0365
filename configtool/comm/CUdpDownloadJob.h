#pragma once

#include "CUdpDownloadText.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The bookkeeping of one download: the packets still to go, the records the
// controller has taken of each step, and the records that could not be
// packed.  Its counts are the job's own, from its first record to its last:
// a cancelled or lost job is dropped whole, so nothing of it reaches the next.
class CUdpDownloadJob
{
public:
    void clear();

    void file(const CUdpPacket &packet) { m_packets.append(packet); }
    void reject(const QStringList &reasons) { m_rejected += reasons; }
    // Unsent packets go; what was taken stays counted for the operator.
    void dropUnsent() { m_packets.clear(); }

    QList<CUdpPacket> &packets() { return m_packets; }
    const QList<CUdpPacket> &packets() const { return m_packets; }
    bool hasPackets() const { return !m_packets.isEmpty(); }
    const CUdpPacket &current() const { return m_packets.first(); }
    // The packet under way was taken by the controller at that address.
    void acknowledgeCurrent(const QString &takenBy = QString());
    // The addresses that took the records, in the order they did.
    QStringList takenBy() const { return m_takenBy; }

    int recordsSent() const { return m_recordsSent; }
    int recordsLeft() const;
    int total() const { return m_recordsSent + recordsLeft(); }
    int packetsSent() const { return m_packetsSent; }
    QStringList rejected() const { return m_rejected; }
    // The step of the packet under way, else of the last one taken.
    QString currentStep(const QString &fallback) const;

    // "已下载N条记录，未下载M条。"
    QString sentSummary() const;
    // What the controller took, one line per controller and step.
    QStringList takenLines() const;
    // The same for the daily log, on one line.
    QString takenLogLine() const;

    // "@Download$<count>$..." names how many records it carries; any other
    // command is one.
    static int recordsIn(const CUdpPacket &packet);

private:
    QList<CUdpPacket> m_packets;
    QStringList m_rejected;
    int m_recordsSent = 0;
    int m_packetsSent = 0;
    QString m_lastStep;
    QStringList m_takenBy;
    // Items taken by (controller, step), in the order the steps went out.
    QList<QPair<int, QString>> m_stepOrder;
    QMap<QPair<int, QString>, int> m_taken;
};
