/*
 * One client logs in over TCP and keeps, from the messages it reads, a picture of the states now
 * active and a record of when each was told. The socket is used on the thread the object lives on:
 * calls from other threads are passed there, and what they read back is shared under m_lock. Each
 * read is stamped once, split into messages and taken in under the lock, then handed to the tap
 * with the lock released. A new login clears what belongs to the connection, while the totals, the
 * history pages and the record of each state run on.
 */
#include "CStormClient.h"

#include "BenchTiming.h"
#include "CStormMessage.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>

namespace {
const int kMarkerNumber = -1;

QByteArray messageBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
} // namespace

// The socket has the client as its parent, so moving the client to another thread takes the socket
// along.
CStormClient::CStormClient(const QElapsedTimer &clock, const QString &user, const QHostAddress &station)
    : m_clock(clock)
    , m_user(user)
    , m_station(station)
    , m_server(this)
{
    connect(&m_server, &QTcpSocket::readyRead, this, &CStormClient::readServer);
    connect(&m_server, &QTcpSocket::disconnected, this, [this] {
        const QMutexLocker locker(&m_lock);
        m_connected = false;
        m_closedAtMs = BenchTiming::elapsedMs(m_clock);
    });
}

// Waits until the work is done, so callers may capture locals by reference. On the client's own
// thread the work runs directly, because a blocking queued call to the current thread would
// deadlock.
void CStormClient::onOwnThread(const std::function<void()> &work)
{
    if (thread() == QThread::currentThread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

bool CStormClient::logIn(quint16 port)
{
    startLogIn(port);
    QElapsedTimer waited;
    waited.start();
    // Running the event loop here lets a client that lives on the calling thread connect and get
    // its reads.
    while (!answered() && !loginFailed() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return answered();
}

void CStormClient::startLogIn(quint16 port)
{
    {
        const QMutexLocker locker(&m_lock);
        // An earlier login may have left m_answered true; this flag makes answered() say false
        // from now on, before the queued login has begun.
        m_loginStarting = true;
        m_loginFailed = false;
    }
    QMetaObject::invokeMethod(this, [this, port] {
        if (connectAndLogIn(port))
            return;
        const QMutexLocker locker(&m_lock);
        m_loginFailed = true;
    }, Qt::QueuedConnection);
}

bool CStormClient::loginFailed() const
{
    const QMutexLocker locker(&m_lock);
    return m_loginFailed;
}

bool CStormClient::connectAndLogIn(quint16 port)
{
    // Done before the lock is taken: dropping an open connection can run the disconnected handler,
    // which locks m_lock itself and sets a closing time that the block below then resets.
    m_server.abort();
    {
        const QMutexLocker locker(&m_lock);
        m_connected = false;
        m_closedAtMs = -1;
        m_lastBeatMs = -1;
        m_framer.clear();
        m_picture.clear();
        m_listedTimes.clear();
        m_numbersSeen.clear();
        m_messagesOnConnection = 0;
        m_repeatedInRun = 0;
        // The count of closed lists is not reset but noted, so lists closed before this login can
        // be told from later ones.
        m_listsAtLogin = m_listsClosed;
        m_firstFire = StormState();
        // Both flags change under one lock, so answered() cannot see the old answer in between.
        m_answered = false;
        m_loginStarting = false;
        // Counts attempts, including those that fail to bind or connect below.
        ++m_logins;
    }
    // The local address must be chosen before connecting; a false from here makes startLogIn() set
    // m_loginFailed.
    if (!m_server.bind(m_station))
        return false;
    m_server.connectToHost(QHostAddress::LocalHost, port);
    if (!m_server.waitForConnected(30000))
        return false;
    QJsonObject login{{QStringLiteral("b"), QStringLiteral("Login")}, {QStringLiteral("t"), m_user},
                      {QStringLiteral("u"), QStringLiteral("pw")}, {QStringLiteral("q"), 1},
                      {QStringLiteral("s"), m_station.toString()}};
    {
        const QMutexLocker locker(&m_lock);
        m_connected = true;
    }
    m_server.write(messageBytes(login));
    m_server.flush();
    return true;
}

bool CStormClient::askHistory(const QString &cursor, int patienceMs)
{
    // A page is appended when its HistoryEnd arrives, so a grown count means the whole page is in.
    // An empty cursor is left out of the request, and a closed connection ends the wait early.
    const int pages = historyPages().size();
    QJsonObject request{{QStringLiteral("b"), QStringLiteral("GetHistory")}};
    if (!cursor.isEmpty())
        request.insert(QStringLiteral("l"), cursor);
    onOwnThread([&] {
        m_server.write(messageBytes(request));
        m_server.flush();
    });
    QElapsedTimer waited;
    waited.start();
    while (historyPages().size() == pages && isConnected() && waited.elapsed() < patienceMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return historyPages().size() > pages;
}

void CStormClient::beat()
{
    onOwnThread([this] {
        if (!isConnected())
            return;
        m_server.write(messageBytes(QJsonObject{{QStringLiteral("b"), QStringLiteral("BEAT")}}));
        // Locked only now, as isConnected() above takes the same lock.
        const QMutexLocker locker(&m_lock);
        const double now = BenchTiming::elapsedMs(m_clock);
        // A login sets m_lastBeatMs to -1, so the first beat on a connection has no gap, and the
        // time between two connections is not taken for one.
        if (m_lastBeatMs >= 0)
            m_longestBeatGapMs = qMax(m_longestBeatGapMs, now - m_lastBeatMs);
        m_lastBeatMs = now;
    });
}

void CStormClient::setTap(Tap tap)
{
    // readServer() uses the tap without a lock, so it is replaced on the thread that reads.
    onOwnThread([&] { m_tap = std::move(tap); });
}

void CStormClient::keepListedTimes()
{
    const QMutexLocker locker(&m_lock);
    m_keepListedTimes = true;
}

// Each message is timed at the read that brought it: the moment the bench
// had it, however long the parsing of the read's other messages takes.
void CStormClient::readServer()
{
    const QByteArray bytes = m_server.readAll();
    const double readMs = BenchTiming::elapsedMs(m_clock);
    QList<QByteArray> messages;
    {
        const QMutexLocker locker(&m_lock);
        m_serverBytes += bytes.size();
        // Each entry holds the total read so far, not the size of this read, which lets
        // bytesReadBetween() subtract two entries.
        m_reads.append({readMs, m_serverBytes});
        m_largestRead = qMax(m_largestRead, qint64(bytes.size()));
        messages = m_framer.feed(bytes);
        for (const QByteArray &frame : qAsConst(messages))
            take(frame, readMs);
    }
    if (!m_tap || messages.isEmpty())
        return;
    // The server writes each message as indented JSON, a line's end after it.
    for (QByteArray &message : messages)
        message += '\n';
    // Called after the lock is released, so the tap may ask this client for its state without
    // blocking on it.
    m_tap(messages);
}

// A list opens on a clean screen, an occurrence adds its state, an end
// removes it.
void CStormClient::take(const QByteArray &frame, double readMs)
{
    const CStormMessage message(frame);
    checkNumber(message.number('a'));
    if (message.is('b', "LogOK")) {
        m_answered = true;
        m_answeredAtMs = readMs;
        // Forgets the closing time of an earlier list, so that the next one noted belongs to this
        // login.
        m_listClosedAtMs = -1;
    }
    if (message.is('b', "HistoryEvent")) {
        const StormState state{message.number('g'), message.number('d'), message.number('i'), message.number('j')};
        // An odd number in h is kept as true, the same parity that adds a state to the picture
        // further down.
        m_historyPage.events.append({state, message.number('h') % 2});
        return;
    }
    if (message.is('b', "HistoryEnd")) {
        m_historyPage.cursor = QString::fromLatin1(message.text('l'));
        m_historyPage.count = message.number('p');
        m_historyPage.more = message.number('h') != 0;
        // Events gathered since the last end become one page, and the gathering page is then
        // emptied for the next request.
        m_historyPages.append(m_historyPage);
        m_historyPage = HistoryPage();
        return;
    }
    if (!message.is('b', "NewEvent"))
        return;
    const int eventNumber = message.number('g');
    const int property = message.number('h');
    if (eventNumber == kMarkerNumber) {
        // A marker with property 1 opens a list and one with another value closes it; neither is
        // counted as an event.
        m_inList = property == 1;
        if (m_inList)
            m_picture.clear();
        else
            ++m_listsClosed;
        if (!m_inList && listClosedLocked())
            m_listClosedAtMs = readMs;
        return;
    }
    ++m_events;
    const StormState state{eventNumber, message.number('d'), message.number('i'), message.number('j')};
    // Until listClosedLocked() holds, an event counts as listed even when no marker has opened a
    // list.
    const bool listed = m_inList || !listClosedLocked();
    // The record outlives logins: the last values change with each event, the first ones are set
    // once.
    Told &told = m_told[state];
    told.lastMs = readMs;
    told.lastNumber = message.number('a');
    told.lastProperty = property;
    told.lastListed = listed;
    // An even property, such as 2, ends the state and leaves the first times alone; an odd one,
    // such as 3, goes on to add it.
    if (property % 2 == 0) {
        m_picture.remove(state);
        return;
    }
    m_picture.insert(state);
    // Number 0 stands for no fire yet; connectAndLogIn() puts it back for each login.
    if (eventNumber == StormPlan::kFireNumber && m_firstFire.number == 0)
        m_firstFire = state;
    if (told.firstMs < 0) {
        told.firstMs = readMs;
        told.firstLogin = m_logins;
        told.firstListed = listed;
    }
    if (listed) {
        if (m_keepListedTimes)
            m_listedTimes.insert(state, message.text('o'));
    } else if (told.firstLiveMs < 0) {
        // A state first told in a list gets this time later, at its first event outside one, so it
        // can be well after firstMs.
        told.firstLiveMs = readMs;
    }
}

bool CStormClient::answered() const
{
    const QMutexLocker locker(&m_lock);
    return m_answered && !m_loginStarting;
}

double CStormClient::closedAtMs() const
{
    const QMutexLocker locker(&m_lock);
    return m_closedAtMs;
}

double CStormClient::longestBeatGapMs() const
{
    const QMutexLocker locker(&m_lock);
    return m_longestBeatGapMs;
}

bool CStormClient::isConnected() const
{
    const QMutexLocker locker(&m_lock);
    return m_connected;
}

QList<CStormClient::HistoryPage> CStormClient::historyPages() const
{
    const QMutexLocker locker(&m_lock);
    return m_historyPages;
}

bool CStormClient::listClosed() const
{
    const QMutexLocker locker(&m_lock);
    // take() already holds the lock and so asks listClosedLocked() directly; this is the way in
    // for callers without it.
    return listClosedLocked();
}

QSet<StormState> CStormClient::picture() const
{
    const QMutexLocker locker(&m_lock);
    return m_picture;
}

bool CStormClient::shows(const QSet<StormState> &picture) const
{
    const QMutexLocker locker(&m_lock);
    return m_picture == picture;
}

CStormClient::Told CStormClient::told(const StormState &state) const
{
    const QMutexLocker locker(&m_lock);
    // A state that was not told gives a default record, whose firstMs is negative.
    return m_told.value(state);
}

QHash<StormState, QByteArray> CStormClient::listedTimes() const
{
    const QMutexLocker locker(&m_lock);
    return m_listedTimes;
}

int CStormClient::numbersRepeated() const
{
    const QMutexLocker locker(&m_lock);
    return m_numbersRepeated;
}

qint64 CStormClient::eventsReceived() const
{
    const QMutexLocker locker(&m_lock);
    return m_events;
}

qint64 CStormClient::serverBytes() const
{
    const QMutexLocker locker(&m_lock);
    return m_serverBytes;
}

qint64 CStormClient::largestRead() const
{
    const QMutexLocker locker(&m_lock);
    return m_largestRead;
}

double CStormClient::answeredAtMs() const
{
    const QMutexLocker locker(&m_lock);
    return m_answeredAtMs;
}

double CStormClient::listClosedAtMs() const
{
    const QMutexLocker locker(&m_lock);
    return m_listClosedAtMs;
}

StormState CStormClient::firstFireSinceLogin() const
{
    const QMutexLocker locker(&m_lock);
    return m_firstFire;
}

qint64 CStormClient::bytesReadBetween(double afterMs, double untilMs) const
{
    const QMutexLocker locker(&m_lock);
    // Takes reads after afterMs up to and including untilMs. With totals of 100, 250 and 400 bytes
    // at 10, 20 and 30 ms, asking from 10 to 30 gives 400 - 100 = 300.
    const auto after = std::upper_bound(m_reads.cbegin(), m_reads.cend(), afterMs,
                                        [](double ms, const Read &read) { return ms < read.ms; });
    const auto until = std::upper_bound(m_reads.cbegin(), m_reads.cend(), untilMs,
                                        [](double ms, const Read &read) { return ms < read.ms; });
    // No read had come by then, and there is no entry before the first to look at.
    if (until == m_reads.cbegin())
        return 0;
    const qint64 before = after == m_reads.cbegin() ? 0 : (after - 1)->bytes;
    return (until - 1)->bytes - before;
}

int CStormClient::runsMostlyRepeated() const
{
    const QMutexLocker locker(&m_lock);
    const qint64 inRun = m_messagesOnConnection % kNumbersRemembered;
    // The unfinished run counts too once a tenth of it is in. If a run were 1000 messages, 150
    // with 80 repeats would count, but 90 with 80 repeats would not yet.
    const bool current = inRun >= kNumbersRemembered / 10 && m_repeatedInRun > inRun / 2;
    return m_runsMostlyRepeated + (current ? 1 : 0);
}

// Every message the server writes takes a number of its own: one that
// came again on the same connection within a short run of messages was
// not numbered afresh.
void CStormClient::checkNumber(int messageNumber)
{
    const auto seen = m_numbersSeen.constFind(messageNumber);
    // The distance is counted in messages since the number last came, not in time: a number seen
    // at position 5 and again at 20 is 15 apart, and a repeat if that is below kNumbersRemembered.
    if (seen != m_numbersSeen.cend() && m_messagesOnConnection - *seen < kNumbersRemembered) {
        ++m_numbersRepeated;
        ++m_repeatedInRun;
    }
    // Stores the position before the count goes up and replaces any older one, so the next
    // comparison is with the latest sighting.
    m_numbersSeen.insert(messageNumber, m_messagesOnConnection++);
    if (m_messagesOnConnection % kNumbersRemembered == 0) {
        // A full run is judged by whether more than half of it was repeats, then the count starts
        // again. The number of such runs is kept across logins.
        m_runsMostlyRepeated += m_repeatedInRun > kNumbersRemembered / 2 ? 1 : 0;
        m_repeatedInRun = 0;
    }
}
