#include "CClientStartup.h"

#include "CMyApplication.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

bool CClientStartup::loadTranslation(CMyApplication &app)
{
    const QString folder = app.applicationDirPath();
    if (app.loadTranslation(QStringLiteral("ZynMonitor"), folder + QStringLiteral("/translations")))
        return true;
    app.loadTranslation(QStringLiteral("qt_zh_CN"), folder);
    return false;
}

void CClientStartup::createWorkingFolders(const QString &appFolder)
{
    for (const char *name : {"/BackData", "/Data", "/Log", "/sound"})
        QDir().mkpath(appFolder + QLatin1String(name));
}

QString CClientStartup::readStyleSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // One byte past the cap tells an oversized file without reading it whole.
    const QByteArray bytes = file.read(maxStyleSheetBytes + 1);
    if (bytes.size() > maxStyleSheetBytes) {
        qWarning("style sheet %s is larger than %lld bytes: the default look is used",
                 qPrintable(path), static_cast<long long>(maxStyleSheetBytes));
        return QString();
    }
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}
