#include "CTempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

CTempAppFolder::CTempAppFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/zynapp-XXXXXX"))
{
}

QString CTempAppFolder::stagedFolder()
{
    return QStringLiteral(ZYN_STAGED_APP_DIR);
}

QString CTempAppFolder::testProgramFolder()
{
    return QStringLiteral(ZYN_TEST_PROGRAM_DIR);
}

bool CTempAppFolder::copyFromStaged(const QString &relativePath)
{
    // Programs come as their test builds, which record their message boxes.
    const QString testProgram = testProgramFolder() + QLatin1Char('/') + relativePath;
    const QString source = QFileInfo(testProgram).isFile()
                               ? testProgram
                               : stagedFolder() + QLatin1Char('/') + relativePath;
    const QString target = filePath(relativePath);
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    return QFile::copy(source, target);
}

bool CTempAppFolder::writeFile(const QString &relativePath, const QByteArray &content)
{
    const QString target = filePath(relativePath);
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray CTempAppFolder::readFile(const QString &relativePath) const
{
    QFile file(filePath(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CTempAppFolder::makeFolder(const QString &relativePath)
{
    return QDir().mkpath(filePath(relativePath));
}
