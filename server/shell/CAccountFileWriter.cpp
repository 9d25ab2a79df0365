/*
 * Builds the account file's text from the client link's account records, has CAccountFile encode
 * it and hands the result to CPrivateFile to replace the file. The line layout has to stay the one
 * CAccountFile::parse reads. isEncodedForm and fieldError are separate checks that write does not
 * call, so a caller who needs them runs them beforehand.
 */
#include "CAccountFileWriter.h"

#include "CAccountFile.h"
#include "CPrivateFile.h"

#include <QtDebug>

QString CAccountFileWriter::serialise(const QList<ClientAccount> &accounts, bool clientConnect,
                                      const QString &operatorPassword)
{
    QString text;
    for (const ClientAccount &account : accounts) {
        // An account without a name is left out, since the reader skips such a line.
        if (account.m_strUserName.isEmpty())
            continue;
        text += QStringList{QStringLiteral("user"), account.m_strUserName, account.m_strPassword,
                            account.m_strUserType}
                    .join(QLatin1Char('|'))
                + QLatin1Char('\n');
    }
    text += QStringLiteral("ClientConnect|") + (clientConnect ? QLatin1Char('1') : QLatin1Char('0'))
            + QLatin1Char('\n');
    text += QStringLiteral("PassWord|") + operatorPassword + QLatin1Char('\n');
    return text;
}

bool CAccountFileWriter::write(const QString &path, const QList<ClientAccount> &accounts, bool clientConnect,
                               const QString &operatorPassword)
{
    if (CPrivateFile::replace(path, CAccountFile::encode(serialise(accounts, clientConnect, operatorPassword))))
        return true;
    qWarning("Account file %s not written", qPrintable(path));
    return false;
}

bool CAccountFileWriter::isEncodedForm(const QByteArray &bytes)
{
    // The layers are peeled one after another and the text inside is not looked at. Plain account
    // lines fail in the first round, because "|" is no Base64 character; empty bytes pass, as they
    // decode to nothing without an error.
    QByteArray layer = bytes.trimmed();
    for (int i = 0; i < 3; ++i) {
        const QByteArray::FromBase64Result result =
            QByteArray::fromBase64Encoding(layer, QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return false;
        layer = result.decoded;
    }
    return true;
}

QString CAccountFileWriter::fieldError(const QString &value)
{
    // The separator is looked for before line breaks, so a value holding both is reported for the
    // separator.
    if (value.contains(QLatin1Char('|')))
        return QStringLiteral("|");
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return QStringLiteral("\\n");
    return QString();
}
