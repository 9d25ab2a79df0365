/*
 * Carries each server's place in its log, with the time the station's record was last current,
 * between the settings and the client socket. Construction hands the stored places to the socket;
 * later a moved place is stored whole, while a lost link or the application's quitting moves on
 * only the time. Both writes save the run log first and give up if that fails, so a stored place
 * does not run ahead of the rows. The socket's signals also make the run log hold rows back and
 * release them.
 */
#include "CRecordPlaces.h"

#include "CLivenessFiles.h"
#include "EventRecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSettings>
#include <QtDebug>

namespace {
// Each host is a subgroup with the three keys below: for a host srv1 the cursor stands at
// ServerRecords/srv1/cursor.
const QString PlacesGroup = QStringLiteral("ServerRecords");
const QString CursorKey = QStringLiteral("cursor");
const QString MarkKey = QStringLiteral("mark");
const QString CurrentAtKey = QStringLiteral("currentAt");
const QString LivenessFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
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
    // Loaded before the connections are made, so nothing signalled during loading is stored back.
    load();
    connect(socket, &CClientSocket::historyPlaceMoved, this, &CRecordPlaces::store);
    connect(socket, &CClientSocket::liveChanged, this, [this](bool live) {
        if (!live)
            storeCurrentAt();
    });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &CRecordPlaces::storeCurrentAt);
    holdUntilRecordEnds();
}

// A lost link ends the answer too: the next login asks again.
void CRecordPlaces::holdUntilRecordEnds()
{
    EventRecord *runLog = m_pRunLog;
    connect(m_pSocket, &CClientSocket::serverRecordAwaited, runLog, &EventRecord::holdForServerRecord);
    // While more is true another part of the answer follows, so the rows stay held until the last
    // one.
    connect(m_pSocket, &CClientSocket::serverHistoryEnded, runLog, [runLog](int, bool more) {
        if (!more)
            runLog->releaseHeldRows();
    });
    connect(m_pSocket, &CClientSocket::liveChanged, runLog, [runLog](bool live) {
        if (!live)
            runLog->releaseHeldRows();
    });
}

// The liveness files are written again only after the next login.
qint64 CRecordPlaces::lastAliveSecs() const
{
    const QString folder = QFileInfo(m_pRunLog->databasePath()).absolutePath();
    const QDateTime alive = QDateTime::fromString(CLivenessFiles::lastAlive(folder), LivenessFormat);
    // Text that does not parse in LivenessFormat gives 0, which storeCurrentAt() does not write.
    return alive.isValid() ? alive.toSecsSinceEpoch() : 0;
}

void CRecordPlaces::load()
{
    const qint64 lastAlive = lastAliveSecs();
    const QString earlierHost = m_pSettings->value(EarlierHostKey).toString();
    // Handed over before the grouped places, so one stored there for the same host comes later.
    if (!earlierHost.isEmpty())
        m_pSocket->setHistoryPlace(earlierHost,
                                   {m_pSettings->value(EarlierCursorKey).toString(), QString(), lastAlive});
    m_pSettings->beginGroup(PlacesGroup);
    for (const QString &host : m_pSettings->childGroups()) {
        m_pSettings->beginGroup(host);
        m_pSocket->setHistoryPlace(host, {m_pSettings->value(CursorKey).toString(),
                                          m_pSettings->value(MarkKey).toString(),
                                          m_pSettings->value(CurrentAtKey, lastAlive).toLongLong()});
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
    // The signal carries no time, so it is read from the socket.
    m_pSettings->setValue(CurrentAtKey, m_pSocket->historyPlace(host).currentAt);
    m_pSettings->endGroup();
    m_pSettings->endGroup();
    // Read only after both groups are closed, since the key is a full path. An earlier place of
    // another host stays.
    if (m_pSettings->value(EarlierHostKey).toString() == host) {
        m_pSettings->remove(EarlierHostKey);
        m_pSettings->remove(EarlierCursorKey);
    }
    m_pSettings->sync();
}

// Only a place stored already moves on: the rows it was told up to then
// are in the run log first.
void CRecordPlaces::storeCurrentAt()
{
    const QString host = m_pSocket->host();
    const QString group = PlacesGroup + QLatin1Char('/') + host;
    const qint64 currentAt = m_pSocket->historyPlace(host).currentAt;
    // The time only moves forward: with 1000 stored, 1000 or 900 changes nothing and 1060 is
    // written. A missing time reads as 0.
    if (currentAt <= 0 || !m_pSettings->contains(group + QLatin1Char('/') + CursorKey)
        || m_pSettings->value(group + QLatin1Char('/') + CurrentAtKey).toLongLong() >= currentAt)
        return;
    if (!m_pRunLog->saveAll())
        return;
    m_pSettings->setValue(group + QLatin1Char('/') + CurrentAtKey, currentAt);
    m_pSettings->sync();
}
