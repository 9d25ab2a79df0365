/*
 * Connects the edit dialogs with the project, folder or zone being edited. runZoneDialog fills the
 * dialog from the item, runs it and, once accepted, writes colour, owner and picture to the item;
 * the name is only returned, so setting it is left to the caller. An item stores its picture as a
 * bare file name inside the global project folder, so items that pick equally named files share
 * one file. takeOverPicture and pictureInUse are built around that sharing.
 */
#include "CItemEditing.h"

#include "CDialogFields.h"
#include "CDialogZone.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CLayoutShell.h"
#include "CProject.h"
#include "CZone.h"
#include "DesignerLog.h"
#include "Folder.h"

#include "CMessageSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QLabel>
#include <QSaveFile>
#include <QTreeWidgetItem>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CItemEditing", text);
}

// Collects what can carry a picture: the project itself first, then its zones and folders.
QList<const CItemView *> itemsOf(const CProject *project)
{
    QList<const CItemView *> items{project};
    for (const CZone *zone : project->m_listZones)
        items.append(zone);
    for (const Folder *folder : project->m_listFolders)
        items.append(folder);
    return items;
}

bool readablePicture(const QString &path, QByteArray *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    // An SVG passes when it has any content. For other formats QImageReader only checks that it
    // recognises the data, without decoding the whole picture.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return !content->isEmpty();
    QImageReader reader(path);
    return reader.canRead();
}

} // namespace

QWidget *CItemEditing::window()
{
    CLayoutShell *shell = CLayoutShell::current();
    return shell ? shell->window() : nullptr;
}

void CItemEditing::informText(const QString &text)
{
    CMessageSink::information(window(), tr("提示"), text, tr("确定"));
}

QString CItemEditing::shownPicture(const CItemView *item)
{
    return CGlobal::instance()->m_strProjectDir + QLatin1Char('/') + item->m_strPicPath;
}

// The name must match exactly, case included. Passing nullptr for `except` makes every item count.
bool CItemEditing::pictureInUse(const QString &fileName, const CItemView *except)
{
    for (const CProject *project : CGlobal::instance()->m_listProjects) {
        for (const CItemView *item : itemsOf(project)) {
            if (item != except && item->m_strPicPath == fileName)
                return true;
        }
    }
    return false;
}

bool CItemEditing::takeOverPicture(CItemView *item, const QString &shown, const QString &picked)
{
    const QString projectDir = CGlobal::instance()->m_strProjectDir;
    const QString fileName = QFileInfo(picked).fileName();
    // An emptied field only clears the item's path; the file stays in the project folder.
    if (picked.isEmpty()) {
        item->m_strPicPath.clear();
        return true;
    }
    const QString dest = projectDir + QLatin1Char('/') + fileName;
    // Covers a picture that is already in place, so a file is not copied onto itself. For an item
    // without a picture in folder /p, the dialog shows "/p/". Left untouched, that gives an empty
    // file name and dest "/p/", equal to shown, so the path stays empty. The QFileInfo comparison
    // catches the same file written as a different path.
    if ((dest == shown && picked.contains(projectDir)) || QFileInfo(picked) == QFileInfo(dest)) {
        item->m_strPicPath = fileName;
        return true;
    }
    QByteArray content;
    if (!readablePicture(picked, &content)) {
        informText(tr("无法读取图片文件：") + picked);
        return false;
    }
    QSaveFile file(dest);
    // commit() is reached only after a full write; a QSaveFile destroyed without it discards its
    // temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        informText(tr("无法复制图片文件：") + picked);
        return false;
    }
    // The file has already been replaced here, so this informs and does not ask. The item itself
    // is left out because it may have used this name before.
    if (pictureInUse(fileName, item))
        informText(tr("其他分区也使用图片文件%1，它们将显示新的图片").arg(fileName));
    item->m_strPicPath = fileName;
    return true;
}

void CItemEditing::fillOwnerChoice(CDialogZone &dialog, const CItemView *item)
{
    const CProject *project = item->m_pProject;
    const bool byUser = project && project->m_bDisplayByUser;
    dialog.lbUser->setVisible(byUser);
    dialog.cmbUserName->setVisible(byUser);
    if (byUser) {
        dialog.cmbUserName->clear();
        dialog.cmbUserName->addItems(project->m_listUsers);
        dialog.cmbUserName->addItem(QString());
        // The blank entry added last is the one an item without owner selects. An owner missing
        // from the list gives -1, which leaves no entry selected.
        dialog.cmbUserName->setCurrentIndex(dialog.cmbUserName->findText(item->m_strUserName, Qt::MatchExactly));
    }
    qCDebug(lcDesigner) << "dlg.ui->cmbUserName->currentText()1" << dialog.cmbUserName->currentText();
}

void CItemEditing::applyOwnerLook(CItemView *item)
{
    QTreeWidgetItem *node = item->m_pTreeItem;
    if (!node)
        return;
    const QString owner = item->m_strUserName;
    if (owner.isEmpty()) {
        node->setForeground(0, QBrush(Qt::black, Qt::SolidPattern));
        node->setToolTip(0, tr("用户名以super开始的超级用户可监视所有分区！"));
        return;
    }
    // An owner also counts as unknown, and turns red, when the item has no project.
    const bool known = item->m_pProject && item->m_pProject->m_listUsers.contains(owner);
    node->setForeground(0, QBrush(known ? Qt::green : Qt::red));
    node->setToolTip(0, tr("所属用户：%1").arg(owner));
}

QString CItemEditing::runZoneDialog(CItemView *item, const QString &title, const QList<CItemView *> &siblings,
                                    const QString &takenText)
{
    CDialogZone dialog(window());
    dialog.setWindowTitle(title);
    dialog.lineEditZone->setText(item->name());
    const QString shown = shownPicture(item);
    dialog.lineEditBP->setText(shown);
    CDialogFields::setFieldColor(dialog.lineEditBC, item->m_backColor);
    fillOwnerChoice(dialog, item);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString name = dialog.lineEditZone->text();
    // The name is checked before the item is touched, so a refusal changes nothing. The item
    // itself is skipped, which lets an unchanged name through.
    for (const CItemView *sibling : siblings) {
        if (sibling != item && sibling->name() == name) {
            informText(takenText);
            return QString();
        }
    }
    item->m_backColor = CDialogFields::fieldColor(dialog.lineEditBC);
    item->m_strUserName = dialog.cmbUserName->currentText();
    applyOwnerLook(item);
    // The result is not needed: if the picture cannot be taken over, the item keeps its old one
    // while colour, owner and the returned name still stand.
    takeOverPicture(item, shown, dialog.lineEditBP->text());
    return name;
}
