#include "CRecordPlaces.h"

#include "EventRecord.h"

#include <QSettings>
#include <QtDebug>

namespace {
const QString PlacesGroup = QStringLiteral("ServerRecords");
const QString CursorKey = QStringLiteral("cursor");
const QString MarkKey = QStringLiteral("mark");
// The one place an earlier version kept, for the server it last used.
const QString EarlierHostKey = QStringLiteral("ServerRecord/host");
const QString EarlierCursorKey = QStringLiteral("ServerRecord/cursor");
} // namespace

CRecordPlaces::CRecordPlaces(QSettings *settings, EventRecord *runLog, CClientSocket *socket)
    : QObject(socket)
    , m_pSettings(settings)
    , m_pRunLog(runLog)
    , m_pSocket(socket)
{
    load();
    connect(socket, &CClientSocket::historyPlaceMoved, this, &CRecordPlaces::store);
    holdUntilRecordEnds();
}

// A lost link ends the answer too: the next login asks again.
void CRecordPlaces::holdUntilRecordEnds()
{
    EventRecord *runLog = m_pRunLog;
    connect(m_pSocket, &CClientSocket::serverRecordAwaited, runLog, &EventRecord::holdForServerRecord);
    connect(m_pSocket, &CClientSocket::serverHistoryEnded, runLog, [runLog](int, bool more) {
        if (!more)
            runLog->releaseHeldRows();
    });
    connect(m_pSocket, &CClientSocket::liveChanged, runLog, [runLog](bool live) {
        if (!live)
            runLog->releaseHeldRows();
    });
}

void CRecordPlaces::load()
{
    const QString earlierHost = m_pSettings->value(EarlierHostKey).toString();
    if (!earlierHost.isEmpty())
        m_pSocket->setHistoryPlace(earlierHost, {m_pSettings->value(EarlierCursorKey).toString(), QString()});
    m_pSettings->beginGroup(PlacesGroup);
    for (const QString &host : m_pSettings->childGroups()) {
        m_pSettings->beginGroup(host);
        m_pSocket->setHistoryPlace(host, {m_pSettings->value(CursorKey).toString(),
                                          m_pSettings->value(MarkKey).toString()});
        m_pSettings->endGroup();
    }
    m_pSettings->endGroup();
}

void CRecordPlaces::store(const QString &host, const QString &cursor, const QString &mark)
{
    if (!m_pRunLog->saveAll()) {
        qWarning().noquote() << "run log: the place in the server's log is kept as it was until the rows are written";
        return;
    }
    m_pSettings->beginGroup(PlacesGroup);
    m_pSettings->beginGroup(host);
    m_pSettings->setValue(CursorKey, cursor);
    m_pSettings->setValue(MarkKey, mark);
    m_pSettings->endGroup();
    m_pSettings->endGroup();
    if (m_pSettings->value(EarlierHostKey).toString() == host) {
        m_pSettings->remove(EarlierHostKey);
        m_pSettings->remove(EarlierCursorKey);
    }
    m_pSettings->sync();
}
