/*
 * Converts client accounts between memory and their stored form: GBK text under three layers of
 * base64, one record a line, its fields split by a bar. read() chains the file checks of
 * readEncoded() with parse(), while encode() reverses only the text and base64 steps. install()
 * replaces the shared clientAccounts with heap copies.
 */
#include "CAccountFile.h"

#include "CPrivateFile.h"

#include <QFileInfo>
#include <QSet>
#include <QTextCodec>

namespace {
QTextCodec *gbk()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}
} // namespace

bool CAccountFile::read(const QString &path, Contents &contents)
{
    QByteArray encoded;
    if (!readEncoded(path, encoded))
        return false;
    // Assigned only after a successful read, so a failure leaves the caller's contents as they
    // were.
    contents = parse(encoded);
    return true;
}

bool CAccountFile::readEncoded(const QString &path, QByteArray &encoded)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > MaxFileBytes)
        return false;
    // The read itself refuses a link put in place since: it then comes
    // short of the size.
    encoded = CPrivateFile::read(path, MaxFileBytes + 1);
    // A file whose length changed between the check and the read is refused, not parsed in part.
    return encoded.size() == info.size();
}

CAccountFile::Contents CAccountFile::parse(const QByteArray &encoded)
{
    QByteArray bytes = encoded;
    for (int i = 0; i < 3; ++i)
        bytes = QByteArray::fromBase64(bytes);
    Contents contents;
    const QString text = gbk() ? gbk()->toUnicode(bytes) : QString::fromLatin1(bytes);
    for (const QString &part : text.split(QLatin1Char('\n'))) {
        const QString line = part.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        // The tag is matched without regard to case: "user|a|b|c" gives name a, password b and
        // type c. A missing field becomes an empty string.
        if (line.left(4).toUpper() == QLatin1String("USER")) {
            ClientAccount account;
            account.m_strUserName = fields.value(1);
            account.m_strPassword = fields.value(2);
            account.m_strUserType = fields.value(3);
            contents.accounts.append(account);
        }
        if (line.startsWith(QLatin1String("ClientConnect")))
            contents.clientConnect = fields.value(1).trimmed() == QLatin1String("1");
        if (line.startsWith(QLatin1String("PassWord"))) {
            // Set even for an empty value, so that an empty password can be told from an absent
            // line.
            contents.hasPassword = true;
            contents.operatorPassword = fields.value(1).trimmed();
        }
    }
    keepLastOfEachName(contents.accounts);
    return contents;
}

// A name listed twice keeps its last line, placed where that line stands.
void CAccountFile::keepLastOfEachName(QList<ClientAccount> &accounts)
{
    QSet<QString> seen;
    QList<ClientAccount> kept;
    // Going backwards meets a name's last line first, and prepend() restores the file's order: A1,
    // B, A2 becomes B, A2.
    for (auto it = accounts.crbegin(); it != accounts.crend(); ++it) {
        if (!seen.contains(it->m_strUserName)) {
            seen.insert(it->m_strUserName);
            kept.prepend(*it);
        }
    }
    accounts = kept;
}

QByteArray CAccountFile::encode(const QString &text)
{
    QByteArray bytes = gbk() ? gbk()->fromUnicode(text) : text.toLatin1();
    for (int i = 0; i < 3; ++i)
        bytes = bytes.toBase64();
    return bytes;
}

void CAccountFile::install(const QList<ClientAccount> &accounts)
{
    // This frees the records but leaves their pointers in the container, hence the clear().
    // Pointers to old records held elsewhere are invalid from here on.
    qDeleteAll(clientAccounts);
    clientAccounts.clear();
    int counter = 0;
    for (const ClientAccount &account : accounts) {
        auto *record = new ClientAccount(account);
        // The mark is one character, numbered from 1 in list order; the 256th account gets 0 and
        // the 257th gets 1 again.
        record->m_strMark = QString(QChar(++counter & 0xFF));
        clientAccounts.insert(record->m_strUserName, record);
    }
}
