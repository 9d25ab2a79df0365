/*
 * Converts between the account file on disk and account records held in memory. Reading peels the
 * Base64 layers, turns the bytes into text with the file's codec and parses the text line by line;
 * writing takes the same steps in reverse, so the two directions must agree on codec, layer count
 * and separator. The functions share no state and report through their results, their output
 * parameters and the log. A value meant for an account line has to pass fieldError first, because
 * serialise joins the fields without escaping them.
 */
#include "CAccountFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextCodec>
#include <QtDebug>

namespace {
const int kEncodingLayers = 3;
const QChar kSeparator = QLatin1Char('|');

// Reading and writing both take their codec here, so names in Chinese survive the round trip.
// codecForName gives null where Qt has no GBK codec, and the locale's codec then stands in.
QTextCodec *fileCodec()
{
    QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec ? codec : QTextCodec::codecForLocale();
}
} // namespace

QByteArray CAccountFile::encode(const QByteArray &plain)
{
    QByteArray bytes = plain;
    // Each layer grows the data by about a third, rounded up to groups of four: 3 plain bytes
    // become 4, then 8, then 12.
    for (int i = 0; i < kEncodingLayers; ++i)
        bytes = bytes.toBase64();
    return bytes;
}

bool CAccountFile::decode(const QByteArray &encoded, QByteArray *plain)
{
    // Decoding is strict about foreign characters, so a line break at the end of the file would
    // fail the first layer if it were not trimmed.
    QByteArray bytes = encoded.trimmed();
    for (int i = 0; i < kEncodingLayers; ++i) {
        const QByteArray::FromBase64Result result =
            QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
        // *plain is assigned only after the last layer, so a failure leaves the caller's bytes as
        // they were.
        if (!result)
            return false;
        bytes = result.decoded;
    }
    *plain = bytes;
    return true;
}

CAccountFile::Content CAccountFile::parse(const QString &text)
{
    Content content;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(kSeparator);
        // The account keyword matches in any case, while the two keywords below must be spelled
        // exactly as serialise writes them.
        if (line.left(4).toUpper() == QLatin1String("USER")) {
            // A line cut short would give an account without password or type.
            if (fields.size() < 4 || fields.at(1).isEmpty()) {
                // The count lets the caller learn that the file held more account lines than the
                // list returned.
                ++content.skippedLines;
                qWarning("Account file: an account line without name, password and type is skipped");
                continue;
            }
            AccountRecord account;
            account.userName = fields.at(1);
            account.password = fields.at(2);
            account.userType = fields.at(3);
            content.accounts.append(account);
        }
        if (line.left(13) == QLatin1String("ClientConnect")) {
            content.clientConnectSeen = true;
            // value(1) gives an empty string when the line has no second field, so a bare keyword
            // counts as seen with the flag off. If the line occurs twice, the later one wins.
            content.clientConnect = fields.value(1).trimmed() == QLatin1String("1");
        }
        if (line.left(8) == QLatin1String("PassWord")) {
            content.passwordSeen = true;
            content.operatorPassword = fields.value(1).trimmed();
        }
    }
    return content;
}

QString CAccountFile::serialise(const QList<AccountRecord> &accounts, bool clientConnect,
                                const QString &operatorPassword)
{
    QString text;
    for (const AccountRecord &account : accounts) {
        // parse would skip a line without a name, so none is written.
        if (account.userName.isEmpty())
            continue;
        text += QStringList{QStringLiteral("user"), account.userName, account.password, account.userType}.join(
                    kSeparator)
                + QLatin1Char('\n');
    }
    text += QStringLiteral("ClientConnect|") + (clientConnect ? QLatin1Char('1') : QLatin1Char('0'))
            + QLatin1Char('\n');
    text += QStringLiteral("PassWord|") + operatorPassword + QLatin1Char('\n');
    return text;
}

bool CAccountFile::read(const QString &path, Content *content)
{
    *content = Content();
    QFile file(path);
    // A missing file leaves undecodable false, which sets it apart from a file that exists but
    // could not be opened or decoded.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Account file %s cannot be opened: no account is read", qPrintable(path));
        content->undecodable = true;
        return false;
    }
    QByteArray plain;
    if (!decode(file.readAll(), &plain)) {
        qWarning("Account file %s is not in its encoded form: no account is read, the file is kept",
                 qPrintable(path));
        content->undecodable = true;
        return false;
    }
    *content = parse(fileCodec()->toUnicode(plain));
    return true;
}

bool CAccountFile::write(const QString &path, const QList<AccountRecord> &accounts, bool clientConnect,
                         const QString &operatorPassword, QString *error)
{
    const QByteArray bytes = encode(fileCodec()->fromUnicode(serialise(accounts, clientConnect, operatorPassword)));
    QSaveFile file(path);
    // The order matters: permissions are narrowed before the passwords are written, and commit
    // comes last because it is what puts the new file in place of the old one. A failure at an
    // earlier step stops the chain, and the old file stays.
    bool ok = file.open(QIODevice::WriteOnly)
              && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
              && file.write(bytes) == bytes.size() && file.commit();
    if (!ok) {
        if (error)
            *error = file.errorString();
        qWarning("Account file %s not written: %s", qPrintable(path), qPrintable(file.errorString()));
        file.cancelWriting();
    }
    return ok;
}

QString CAccountFile::fieldError(const QString &value)
{
    // The result is text to show the operator, so a line break is returned as a visible backslash
    // and n. When a value holds both kinds, the separator is the one reported.
    if (value.contains(kSeparator))
        return QStringLiteral("|");
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return QStringLiteral("\\n");
    return QString();
}
