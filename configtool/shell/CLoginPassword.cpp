#include "CLoginPassword.h"

#include "CPasswordHash.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTextCodec>

namespace {

const qint64 kMaxLineBytes = 1024;

QString filePath(const QString &applicationFolder)
{
    return applicationFolder + QStringLiteral("/UserInfo.cfg");
}

} // namespace

QString CLoginPassword::defaultPassword(const QString &applicationFolder)
{
    QSettings settings(applicationFolder + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    settings.setIniCodec("GBK");
    return settings.value(QStringLiteral("Login/DefaultPassword"), QStringLiteral("000")).toString();
}

QString CLoginPassword::load(const QString &applicationFolder)
{
    QFile file(filePath(applicationFolder));
    QByteArray line;
    // The stored form is one short line; a damaged file is not read whole.
    if (file.open(QIODevice::ReadOnly))
        line = file.readLine(kMaxLineBytes);
    const int end = line.indexOf('\0');
    if (end >= 0)
        line.truncate(end);
    const QString password = QString::fromUtf8(line);
    return password.isEmpty() ? defaultPassword(applicationFolder) : password;
}

bool CLoginPassword::save(const QString &applicationFolder, const QString &password)
{
    // Only the salted key is kept; an empty password stays an empty file,
    // which brings back the configured default.
    const QString stored = password.isEmpty() ? QString() : CPasswordHash::make(password);
    QTextCodec *codec = QTextCodec::codecForName("TSCII");
    QSaveFile file(filePath(applicationFolder));
    const QByteArray bytes = codec ? codec->fromUnicode(stored) : stored.toLatin1();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "login password not saved:" << file.errorString();
        return false;
    }
    return true;
}
