#include "CLayoutFile.h"

#include "CGlobal.h"
#include "XMLProject.h"
#include "XMLProjectWriter.h"

#include "CMessageSink.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The last load met a malformed file: its backup, when one could be made.
bool g_readDamaged = false;
QString g_damagedBackup;

QString tr(const char *text)
{
    return QCoreApplication::translate("CLayoutFile", text);
}

void inform(QWidget *parent, const QString &text)
{
    CMessageSink::information(parent, tr("提示"), text, tr("确定"));
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString CLayoutFile::layoutPath()
{
    return CGlobal::instance()->m_strProjectDir + QStringLiteral("/config.xml");
}

QString CLayoutFile::damagedBackup()
{
    return g_damagedBackup;
}

QStringList CLayoutFile::load()
{
    const QString path = layoutPath();
    g_readDamaged = false;
    g_damagedBackup.clear();
    QStringList messages;
    if (!createMissing()) {
        messages.append(tr("无法创建保存文件"));
        return messages;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // What the file holds is unknown: it must not be saved over either.
        g_readDamaged = true;
        messages.append(tr("无法打开文件：") + path);
        return messages;
    }
    XMLProject reader;
    reader.read(&file);
    messages = reader.m_listMessages;
    if (reader.errorLine() > 0) {
        g_readDamaged = true;
        g_damagedBackup = keepBackup(path);
        messages.insert(1, g_damagedBackup.isEmpty() ? tr("无法备份原文件") : tr("原文件已备份为：") + g_damagedBackup);
    }
    return messages;
}

bool CLayoutFile::createMissing()
{
    const QString path = layoutPath();
    return QFile::exists(path) || writeNewLayout(path, QFileInfo(CGlobal::instance()->m_strProjectFile).completeBaseName());
}

bool CLayoutFile::writeNewLayout(const QString &path, const QString &projectName)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    XMLProjectWriter writer;
    writer.writeNewProject(&content, projectName);
    return writeWhole(file, content.data()).isEmpty();
}

QString CLayoutFile::writeWhole(QSaveFile &file, const QByteArray &content)
{
    // A short write (full disk, size limit) is not always reported by the
    // write itself: check that the file holds every byte before it replaces
    // the old one.
    // Qt's description of the failure is English: it goes to the log, the
    // person reads a text of ours.
    if (file.write(content) != content.size() || !file.flush() || file.size() != content.size()) {
        qWarning().noquote() << "layout file not written whole:" << file.fileName() << file.errorString();
        file.cancelWriting();
        file.commit();
        return tr("写入不完整，磁盘可能已满");
    }
    if (file.commit())
        return QString();
    qWarning().noquote() << "layout file not replaced:" << file.fileName() << file.errorString();
    return tr("无法替换原文件");
}

bool CLayoutFile::save(QWidget *parent)
{
    CGlobal *global = CGlobal::instance();
    const QString path = layoutPath();
    if (g_readDamaged && !confirmSaveOverDamaged(parent, path))
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        inform(parent, tr("无法创建保存文件"));
        return false;
    }
    const bool wasModified = global->m_bModified;
    const bool wasNew = global->m_bNewProject;
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    XMLProjectWriter writer;
    writer.writeProject(&content);
    const QString error = writeWhole(file, content.data());
    if (!error.isEmpty()) {
        global->m_bModified = wasModified;
        global->m_bNewProject = wasNew;
        inform(parent, tr("保存文件失败：") + path + QLatin1Char('\n') + error);
        return false;
    }
    g_readDamaged = false;
    g_damagedBackup.clear();
    return true;
}

bool CLayoutFile::confirmSaveOverDamaged(QWidget *parent, const QString &path)
{
    // The model holds at most what preceded the error: the file may be
    // replaced only while a copy of it is kept, and only when the operator agrees.
    if (g_damagedBackup.isEmpty())
        g_damagedBackup = keepBackup(path);
    if (g_damagedBackup.isEmpty()) {
        inform(parent, tr("原文件未能完整读入，且无法备份原文件，未保存。"));
        return false;
    }
    return CMessageSink::question(parent, tr("提示"),
                                  tr("原文件未能完整读入，只读入了一部分；原文件已备份为：%1\n"
                                     "保存将用当前内容替换它，是否继续？").arg(g_damagedBackup),
                                  tr("是"), tr("否"), false);
}

QString CLayoutFile::messageText(const QStringList &messages)
{
    QString text = messages.mid(0, 10).join(QLatin1Char('\n'));
    if (messages.size() > 10)
        text += QStringLiteral("\n......");
    return text;
}

QString CLayoutFile::keepBackup(const QString &path)
{
    const QByteArray content = fileContent(path);
    for (int index = 0; index < 1000; ++index) {
        const QString candidate = path + (index == 0 ? QStringLiteral(".bak") : QStringLiteral(".bak%1").arg(index));
        if (QFile::exists(candidate)) {
            if (fileContent(candidate) == content)
                return candidate;
            continue;
        }
        return QFile::copy(path, candidate) ? candidate : QString();
    }
    return QString();
}
