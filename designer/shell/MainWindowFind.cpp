// The main window's device find: locating a device on its page.
#include "MainWindow.h"

#include "CDevice.h"
#include "CDialogCheck.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CZone.h"
#include "QDeviceList.h"

#include <QGraphicsItem>

// ---- device find ----

bool MainWindow::showFoundDevice(const QString &key)
{
    for (CProject *project : CGlobal::instance()->m_listProjects) {
        for (CZone *zone : qAsConst(project->m_listZones)) {
            for (CDevice *device : qAsConst(zone->m_hashDevices)) {
                // The key is built from the record and the project's kind, the same kind of key
                // the search dialog returns, so both sides must keep using one scheme. The first
                // match ends the search.
                if (QDeviceList::findKey(device, project->m_nProjectKind) != key)
                    continue;
                if (zone->m_pTreeItem) {
                    m_pTreeWidget->setCurrentItem(zone->m_pTreeItem);
                    setCurrentNode(zone->m_pTreeItem);
                    showItem(zone, device);
                }
                return true;
            }
        }
    }
    return false;
}

void MainWindow::slotDeviceNoExsit()
{
    // Only collects while the tables are being walked. Removing an entry inside these loops would
    // change the hash under its own iterator, so the deletions wait until the operator has agreed.
    QList<std::pair<CZone *, CDevice *>> missing;
    CDialogCheck check(this);
    for (CProject *project : CGlobal::instance()->m_listProjects) {
        for (CZone *zone : qAsConst(project->m_listZones)) {
            for (CDevice *device : qAsConst(zone->m_hashDevices)) {
                if (device->m_bExist)
                    continue;
                check.addDevice(device);
                missing.append({zone, device});
            }
        }
    }
    if (check.exec() != QDialog::Accepted || !check.deleteChosen() || missing.isEmpty())
        return;
    for (const auto &entry : qAsConst(missing)) {
        CDevice *device = entry.second;
        // The zone's table is keyed by controller number followed by device number, so controller
        // 3 with number 001002 is looked up as 3001002. The project's table uses the device number
        // alone.
        entry.first->m_hashDevices.remove(QStringLiteral("%1%2").arg(device->m_nControllerId).arg(device->m_strDeviceNumber));
        if (CProject *project = entry.first->m_pProject)
            project->m_hashAllDevices.remove(device->m_strDeviceNumber);
        // Its symbol must not outlive the record it shows.
        delete device->m_pGraphicsItem;
        // Goes last, because both removals above still read the number from the record.
        delete device;
    }
    CGlobal::instance()->m_bModified = true;
    // Runs the click handling again for the node that was current, so the window is brought up to
    // date after the deletions.
    if (QTreeWidgetItem *current = m_pCurrentTreeItem) {
        m_pTreeWidget->setCurrentItem(current);
        treeClicked(current, 0);
    }
}

void MainWindow::actionSlotDeviceFind()
{
    // A reference to the live list, not a copy: the test at the top of each round sees whatever
    // the list holds after the dialogs have run.
    const QList<CProject *> &projects = CGlobal::instance()->m_listProjects;
    if (projects.isEmpty()) {
        inform(tr("没有建立工程!"));
        return;
    }
    // Until a device is shown or the operator closes the search without a pick.
    forever {
        if (projects.isEmpty())
            return;
        QDeviceList search(projects.first(), this);
        if (search.exec() != QDialog::Accepted)
            return;
        if (showFoundDevice(search.pickedKey()))
            return;
        inform(tr("没找到此设备"));
    }
}
