// The copies of the open project: save-as, publishing to the server folder,
// and the panel database a controller is exported to or imported from.
#include "QProject.h"

#include "CConfig.h"
#include "CFolderCopy.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CPanelExport.h"
#include "CPanelImport.h"
#include "CPanelRecordImport.h"
#include "CProjectSchema.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>

// Opens the file at path under connectionName and keeps the handle in m_dbExport, which
// isLoopEmpty and convertToPanelDatabase use afterwards. Each successful call replaces the handle
// of the one before.
QSqlDatabase QProject::openDatabaseFile(const QString &path, const QString &connectionName)
{
    // SQLite would create an empty database for a missing file. Without a file nothing is opened
    // here and m_dbExport comes back as it was, so the caller has to test isOpen.
    if (QFileInfo(path).isFile()) {
        if (QSqlDatabase::contains(connectionName)) {
            // Qt wants no handle left on a connection when it is removed, so the member lets go
            // first. The false in the next line fetches the connection without opening it again.
            m_dbExport = QSqlDatabase();
            QSqlDatabase::database(connectionName, false).close();
            QSqlDatabase::removeDatabase(connectionName);
        }
        m_dbExport = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        m_dbExport.setDatabaseName(path);
        m_dbExport.open();
    }
    return m_dbExport;
}

// Asks the database last opened through openDatabaseFile, not the project's own. One matching row
// settles the answer, hence the limit of 1.
bool QProject::isLoopEmpty(int controllerId, int loopNumber, int deviceType) const
{
    QSqlQuery query(m_dbExport);
    query.prepare(QStringLiteral("select 1 from DeviceInfo where type = ? and loopid = ? and "
                                 "ControllerId = ? limit 1"));
    query.addBindValue(deviceType);
    query.addBindValue(loopNumber);
    query.addBindValue(controllerId);
    return !(query.exec() && query.next());
}

// Null when the parent is not a widget; the message boxes that get this value then have no parent
// window.
QWidget *QProject::mainWindow() const
{
    return qobject_cast<QWidget *>(parent());
}

void QProject::notice(const QString &text) const
{
    CMessageSink::information(nullptr, tr("提示"), text, tr("确定"));
}

// An installed m_folderChooser takes the place of the dialog and gets the same caption and start
// folder. An empty result means that nothing was chosen, and the callers then stop without a
// message.
QString QProject::chooseFolder(const QString &caption) const
{
    const QString start = applicationFile(QStringLiteral("Projects"));
    if (m_folderChooser)
        return m_folderChooser(caption, start);
    return QFileDialog::getExistingDirectory(nullptr, caption, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

bool QProject::copyDirectory(const QString &source, const QString &target, bool replace)
{
    return CFolderCopy::copyDirectory(source, target, replace);
}

namespace {

// Puts the project folder's files into the published folder, made first
// when the application folder has none yet (a fresh one has not even
// "Project"); what went wrong, empty when nothing did.
QString publishInto(const QString &projectFolder, const QString &published)
{
    // mkpath also creates missing parents, so Project and Project/Server both come into being on
    // the first publish.
    if (!QFileInfo(published).isDir() && !QDir().mkpath(published))
        return QProject::tr("无法创建%1").arg(published);
    QString error;
    // The outcome travels in the error text alone; slotRelease takes an empty text for success.
    CFolderCopy::replaceFiles(projectFolder, published, &error);
    return error;
}

} // namespace

void QProject::slotRelease()
{
    const QString server = applicationFile(QStringLiteral("Project/Server"));
    // A project opened from the published folder is already in place; copying it would put its
    // files onto themselves.
    if (CFolderCopy::isSameFolder(m_strFolder, server)) {
        notice(tr("发布成功"));
        return;
    }
    // Only a publish that happened can be overwritten: the first one asks nothing.
    const bool publishedBefore =
        !QDir(server).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Hidden and system entries count as an earlier publish too, while a missing folder counts as
    // empty. So a first publish goes straight on to the copying.
    if (publishedBefore
        && !CMessageSink::question(nullptr, tr("提示"), tr("此操作会覆盖以前发布的工程，是否继续?"), tr("是"),
                                   tr("否"), false))
        return;
    const QString error = publishInto(m_strFolder, server);
    if (!error.isEmpty()) {
        qWarning().noquote() << "publishing failed:" << error;
        // The server and the clients go on with what was published before:
        // the engineer is told which folder stayed as it was, and why.
        notice(tr("发布失败，以下目录保持原样：") + QLatin1Char('\n') + server + QLatin1Char('\n') + tr("原因：")
               + error);
        return;
    }
    notice(tr("发布成功"));
}

// Sets the password in the copied database only; the open project's database is not touched. True
// also means that the copy had no password table, false that it could not be opened or written.
bool QProject::writeSaveAsPassword(const QString &databasePath)
{
    QSqlDatabase copy = openDatabaseFile(databasePath, QStringLiteral("ZynFireSystem"));
    if (!copy.isOpen())
        return false;
    bool written = true;
    // A KorSeries copy has no password table and needs none.
    if (CProjectSchema::tableExists(copy, QStringLiteral("password"))) {
        // The update has no condition, so each row the table holds gets the password.
        QSqlQuery query(copy);
        query.prepare(QStringLiteral("update password set password = ?"));
        query.addBindValue(CGlobal::instance()->saveAsPassword);
        written = query.exec();
        // An update of a table without rows succeeds with 0 rows affected. The password then needs
        // a row of its own, which the insert adds.
        if (written && query.numRowsAffected() == 0) {
            query.prepare(QStringLiteral("insert into password (password) values (?)"));
            query.addBindValue(CGlobal::instance()->saveAsPassword);
            written = query.exec();
        }
        if (!written)
            qWarning().noquote() << "password of the copy not written:" << query.lastError().text();
    }
    // The copy's file is released here, but the connection name stays registered until
    // openDatabaseFile meets it again and removes it.
    copy.close();
    return written;
}

void QProject::saveProjectAs()
{
    const QString chosen = chooseFolder(tr("请选择工程文件夹所在路径"));
    if (chosen.isEmpty())
        return;
    // With "/data" chosen and a project named "Hall.prj", the target is "/data/Hall".
    const QString target = chosen + QLatin1Char('/') + QString(m_strName).remove(QStringLiteral(".prj"));
    // Copying the project into itself, onto itself or around itself would
    // remove or multiply its own files.
    if (CFolderCopy::isInside(chosen, m_strFolder) || CFolderCopy::isInside(target, m_strFolder)
        || CFolderCopy::isInside(m_strFolder, target)) {
        CMessageSink::Message message;
        message.icon = CMessageSink::Warning;
        message.title = tr("提示");
        message.text = tr("不能另存到当前文件夹内，请更换文件夹！");
        message.buttons = QStringList{tr("是")};
        CMessageSink::show(nullptr, message);
        return;
    }
    if (QFileInfo::exists(target)
        && !CMessageSink::question(mainWindow(), tr("提示"), tr("工程已经存在，是否替换?"), tr("是"), tr("否"), false))
        return;
    // The steps form one chain that stops at the first failure. When copyFiles fails and fills
    // error, the && skips copyDirectory and the last branch sees a text in error, so the password
    // step is skipped too. That step comes last because it needs the copied database.
    QString error;
    if (!QDir().mkpath(target))
        error = QStringLiteral("cannot create ") + target;
    else if (CFolderCopy::copyFiles(m_strFolder, target, &error) && !copyDirectory(m_strFolder, target, true))
        error = QStringLiteral("cannot copy the folders of the project to ") + target;
    else if (error.isEmpty() && !writeSaveAsPassword(target + QStringLiteral("/ZynFireSystem.db")))
        error = QStringLiteral("the copy's database cannot be opened or written");
    if (!error.isEmpty()) {
        qWarning().noquote() << "saving as failed:" << error;
        notice(tr("另存失败"));
        return;
    }
    emit savedAs();
    notice(tr("另存成功"));
}

bool QProject::importPanelRecords()
{
    return CPanelRecordImport::importPanelRecords(m_db, CConfig::instance()->applicationFolder());
}

// Reads the controller from the panel database, writes it to the project database and only then
// replaces the slot tables in memory. A failed read or write returns before the tables are
// changed, and controllerImported is sent after all of them are up to date.
bool QProject::importPanelController(int controllerId)
{
    QSqlDatabase panelDatabase = CGlobal::instance()->openPanelDatabase();
    if (panelDatabase.databaseName().isEmpty() || !QFileInfo(panelDatabase.databaseName()).isFile())
        return false;
    CPanelImport import(controllerId, CConfig::instance()->controllerType());
    import.setDialogParent(mainWindow());
    QString problem;
    // A long read runs the window's events while its progress dialog shows.
    const QPointer<QProject> self(this);
    // The project may be deleted by an event handled during this call. Until self has been
    // checked, only local variables may be used, no members.
    const bool read = import.read(panelDatabase, &problem);
    panelDatabase.close();
    if (!self)
        return false;
    // The write is tried only after a complete read; problem carries the reason of whichever step
    // failed.
    if (!read || !import.write(m_db, &problem)) {
        qWarning().noquote() << "controller" << controllerId << "not imported:" << problem;
        CMessageSink::Message message;
        message.icon = CMessageSink::Warning;
        message.title = tr("提示");
        message.text = tr("控制器数据库无法导入：%1").arg(problem);
        message.buttons = QStringList{tr("确定")};
        CMessageSink::show(mainWindow(), message);
        return false;
    }
    m_mapWorkingSlots = import.slotTable();
    // Counts the slots that carry a running loop number: texts "1", "", "2", "" give 2.
    loopCounter = 0;
    for (const SlotEntry &entry : qAsConst(m_mapWorkingSlots))
        loopCounter += entry.m_strText3.isEmpty() ? 0 : 1;
    // The table's key is a quint8, so an id of 256 would wrap to 0 and replace the table of
    // controller 0.
    if (controllerId >= 0 && controllerId <= 255) {
        if (m_mapWorkingSlots.isEmpty())
            m_hashSlotTables.remove(quint8(controllerId));
        else
            m_hashSlotTables.insert(quint8(controllerId), m_mapWorkingSlots);
    }
    emit controllerImported(controllerId);
    return true;
}

// Turns the project database copy at path into a panel database in place. The controller's name
// comes from the default connection, not from that copy, and its slots from m_hashSlotTables.
bool QProject::convertToPanelDatabase(const QString &path, const QString &controllerId)
{
    bool numeric = false;
    const int n = controllerId.toInt(&numeric);
    if (!numeric || !QFileInfo(path).isFile())
        return false;
    // Stays 0 when the controller has no row or its name is not in the configured types.
    int deviceInLoop = 0;
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName from ControllerInfo where ControllerID = ?"));
    query.addBindValue(n);
    if (query.exec() && query.next()) {
        const QString name = query.value(0).toString();
        if (CConfig::instance()->m_mapControllerType.contains(name))
            deviceInLoop = CConfig::instance()->m_mapControllerType.value(name).deviceInLoop;
    }
    // Ends the read on the default connection before the conversion starts.
    query.finish();
    const QString connection = QStringLiteral("KorPanelData");
    openDatabaseFile(path, connection);
    bool converted = false;
    {
        // The block ends the life of the conversion, with any database handle it holds, before the
        // connection is removed below. An id without a stored table is converted with an empty
        // one.
        CPanelExport conversion(m_dbExport, n, CConfig::instance()->controllerType(), deviceInLoop);
        converted = conversion.convert(n >= 0 && n <= 255 ? m_hashSlotTables.value(quint8(n)) : QMap<int, SlotEntry>());
    }
    // The order matters: close, drop the member's handle, then remove the name. Removing it while
    // m_dbExport still refers to it would make Qt warn that the connection is in use.
    m_dbExport.close();
    m_dbExport = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
    return converted;
}

// Copies the project database into the chosen folder and converts that copy, so the project's own
// file is only read.
void QProject::exportDatabase(quint8 controllerId)
{
    const QString chosen = chooseFolder(tr("请选择文件夹所在路径"));
    if (chosen.isEmpty())
        return;
    const QString target = chosen + QStringLiteral("/ZynFireSystem.db");
    if (QFileInfo::exists(target)
        && !CMessageSink::question(mainWindow(), tr("提示"), tr("文件已经存在，是否替换?"), tr("是"), tr("否"), false))
        return;
    // The project's own database is in use by the open project: it is never
    // removed to make room for its copy.
    if (QFileInfo::exists(target)
        && (CFolderCopy::isSameFolder(chosen, m_strFolder) || !QFile::remove(target))) {
        // Reached when the chosen folder is the project's own or when the old file could not be
        // removed.
        notice(chosen + tr("内数据库被占用，请关闭数据库后，重新导出！"));
        return;
    }
    // QFile::copy does not overwrite, which is why an existing target had to be removed above.
    const bool copied = QFile::copy(projectFile(QStringLiteral("ZynFireSystem.db")), target);
    const bool converted = copied && convertToPanelDatabase(target, QString::number(controllerId));
    notice(converted ? tr("导出成功") : tr("导出失败"));
}
