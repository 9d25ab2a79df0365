/*
 * Remembers which accounts have logged in from which addresses, as salted hashes in memory and,
 * once a path is set, in a file. keepIn loads that file and settles the salt, so it has to come
 * before logins are noted or looked up. loggedIn adds entries, failed drops a station after
 * repeated failures, and both save when the set changes. m_nLogins serves as a clock that orders
 * stations by last login.
 */
#include "CTrustedStations.h"

#include "CPrivateFile.h"
#include "CRegularFile.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace {
const QByteArray kSaltTag = "salt";
const int kSaltBytes = 16;
} // namespace

QByteArray CTrustedStations::digest(const QString &text) const
{
    // Gives 64 hex characters, the length load checks for, and no space that could split a line's
    // fields.
    return QCryptographicHash::hash(m_salt + text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QByteArray CTrustedStations::pairDigest(const QString &account, const QString &address) const
{
    // Without the newline, "ab" with "c" and "a" with "bc" would give the same hash.
    return digest(account + QLatin1Char('\n') + address);
}

bool CTrustedStations::isTrusted(const QString &account, const QString &address) const
{
    const auto it = m_stations.constFind(digest(address));
    return it != m_stations.cend() && it->accounts.contains(pairDigest(account, address));
}

void CTrustedStations::loggedIn(const QString &account, const QString &address)
{
    const QByteArray key = digest(address);
    // Room is made before the insertion below, so the new station cannot be the one erased. An
    // address already held pushes nothing out.
    if (!m_stations.contains(key) && m_stations.size() >= kMaxStations)
        makeRoom();
    Station &station = m_stations[key];
    const QByteArray pair = pairDigest(account, address);
    const bool known = station.accounts.contains(pair);
    station.accounts.insert(pair);
    station.lastLogin = ++m_nLogins;
    station.failures = 0;
    // Only a station or an account it did not have costs a write; the order
    // of the last logins is kept as it stands in memory.
    if (!known)
        save();
}

void CTrustedStations::failed(const QString &address)
{
    const auto it = m_stations.find(digest(address));
    // A station survives kSlipsKept failures in a row; the next one drops it with all its
    // accounts. The count is not written to the file, so a restart begins it anew.
    if (it == m_stations.end() || ++it->failures <= kSlipsKept)
        return;
    m_stations.erase(it);
    save();
}

void CTrustedStations::makeRoom()
{
    auto oldest = m_stations.begin();
    for (auto it = m_stations.begin(); it != m_stations.end(); ++it) {
        if (it->lastLogin < oldest->lastLogin)
            oldest = it;
    }
    if (oldest != m_stations.end())
        m_stations.erase(oldest);
}

void CTrustedStations::keepIn(const QString &path)
{
    m_path = path;
    m_stations.clear();
    m_nLogins = 0;
    load();
    // Hashes cannot be matched without the salt they were made with, so stations read beside a
    // missing or damaged salt are dropped and a new one is drawn.
    if (m_salt.size() != kSaltBytes) {
        m_stations.clear();
        m_salt.resize(kSaltBytes);
        for (char &byte : m_salt)
            byte = char(QRandomGenerator::system()->bounded(256));
    }
}

// "salt <hex>", then a line per station, the oldest login first: the
// address's digest, then the digests of its accounts.  What does not read
// so is left out.
void CTrustedStations::load()
{
    if (!CRegularFile::isMissingOrRegular(m_path))
        qWarning("Trusted stations file %s is no regular file: it is not read", qPrintable(m_path));
    const QList<QByteArray> lines = CPrivateFile::read(m_path, 4 * 1024 * 1024).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 2 && fields.first() == kSaltTag) {
            m_salt = QByteArray::fromHex(fields.at(1));
            continue;
        }
        if (fields.size() < 2 || fields.first().size() != 64 || m_stations.size() >= kMaxStations)
            continue;
        Station &station = m_stations[fields.first()];
        for (int i = 1; i < fields.size(); ++i) {
            if (fields.at(i).size() == 64)
                station.accounts.insert(fields.at(i));
        }
        // Line order stands in for login time: the first station read gets 1, and logins after
        // loading get higher numbers, so makeRoom still finds the oldest.
        station.lastLogin = ++m_nLogins;
    }
}

void CTrustedStations::save() const
{
    if (m_path.isEmpty())
        return;
    QList<QByteArray> keys = m_stations.keys();
    // Oldest login first, the order from which load numbers the stations again.
    std::sort(keys.begin(), keys.end(), [this](const QByteArray &a, const QByteArray &b) {
        return m_stations.value(a).lastLogin < m_stations.value(b).lastLogin;
    });
    QByteArray text = kSaltTag + ' ' + m_salt.toHex() + '\n';
    for (const QByteArray &key : qAsConst(keys)) {
        text += key;
        for (const QByteArray &account : m_stations.value(key).accounts)
            text += ' ' + account;
        text += '\n';
    }
    if (!CPrivateFile::replace(m_path, text))
        qWarning("Trusted stations cannot be kept in %s: after a restart each station is answered as a new one",
                 qPrintable(m_path));
}
