#include "CQuietLink.h"

#include "CServerFixture.h"
#include "CSysLog.h"

#include <QRegularExpression>

namespace {
// The fixture's catalogue.
const qint32 kFault = 7;
const qint32 kFaultEnd = 913;
const qint32 kReset = 11;
// Faults and their ends: more places than a lap and a window.
const int kFaults = 200;
const qint64 kFirstPlace = 1000;
const qint64 kLap = 256;
const qint64 kWindow = 64;
const qint64 kLapAndWindow = kLap + kWindow;
// Two places off each edge of the window: a message there is placed as
// described whichever way the edge is counted.
const qint64 kEdge = 2;

QString deviceOf(int fault)
{
    return QStringLiteral("Q%1").arg(fault, 5, 10, QLatin1Char('0'));
}
} // namespace

CEvent CQuietLink::message(qint32 code, qint32 property, const QString &device, qint64 place)
{
    CEvent event = CServerFixture::event(code, property, device, quint8(kController));
    event.com = kLink;
    event.sequence = int(place & 0xFF);
    event.place = place;
    return event;
}

QList<CEvent> CQuietLink::messages()
{
    QList<CEvent> sent;
    qint64 place = kFirstPlace;
    for (int fault = 0; fault < kFaults; ++fault) {
        sent << message(kFault, 1, deviceOf(fault), place++);
        sent << message(kFaultEnd, 2, deviceOf(fault), place++);
    }
    sent << message(kReset, 1, QString(), place);
    return sent;
}

int CQuietLink::rows()
{
    return int(messages().size());
}

qint64 CQuietLink::newestPlace()
{
    return kFirstPlace + rows() - 1;
}

QList<CEvent> CQuietLink::repeats()
{
    const qint64 newest = newestPlace();
    QList<CEvent> again;
    for (const CEvent &event : messages()) {
        const bool fault = event.eventCode == kFault;
        const bool end = event.eventCode == kFaultEnd;
        // Its byte names no place within the window on either side.
        const bool beyondWindow = event.place < newest - kWindow - kEdge
            && event.place + kLap > newest + kWindow + kEdge;
        // Its byte names a place of the window ahead, a lap after it.
        const bool lapBehindAhead = event.place + kLap > newest + kEdge
            && event.place + kLap < newest + kWindow - kEdge;
        if ((fault && beyondWindow) || (end && lapBehindAhead))
            again << event;
    }
    return again;
}

CEvent CQuietLink::fresh()
{
    return message(kFault, 1, QStringLiteral("QNEW"), newestPlace() + 1);
}

bool CQuietLink::write(CSysLog &log)
{
    const QList<CEvent> sent = messages();
    for (const CEvent &event : sent) {
        if (!log.writeEvent(event))
            return false;
    }
    CLinkCounts::Kept kept;
    kept.place = sent.last().place;
    kept.surePlace = kept.place;
    kept.countFrom = kFirstPlace;
    kept.heldKnown = true;
    log.noteCount(kLink, kept);
    return log.flushPending();
}

QString CQuietLink::readBackMisses(int amongNewest, const QString &startLine)
{
    static const QRegularExpression figures(QStringLiteral("^(\\d+) rows .* places (-?\\d+) to (-?\\d+)$"));
    const QRegularExpressionMatch match = figures.match(startLine);
    if (!match.hasMatch())
        return QStringLiteral("the start told no rows read back (\"%1\")").arg(startLine);
    const int read = match.captured(1).toInt();
    const qint64 first = match.captured(2).toLongLong();
    const qint64 last = match.captured(3).toLongLong();
    const qint64 newest = newestPlace();
    if (amongNewest >= rows())
        return read == 0 ? QString() : QStringLiteral("%1 rows read back, none needed").arg(read);
    const qint64 newestNeeded = newest - amongNewest;
    const qint64 oldestNeeded = qMax(kFirstPlace, newest - kLapAndWindow);
    // One row at every place: as many rows as places from the first.
    if (first <= oldestNeeded && last == newestNeeded && read == int(last - first + 1))
        return QString();
    return QStringLiteral("%1 rows read back, places %2 to %3 in the order handed over; needed oldest first from "
                          "place %4 or before to %5, one at every place")
        .arg(read).arg(first).arg(last).arg(oldestNeeded).arg(newestNeeded);
}
