/*
 * Finds devices that the database no longer knows and marks them as not existing. The constructor
 * copies the ids to look up, run queries them on the worker thread, and markMissing applies the
 * results to the devices afterwards. The probe and device lists run in parallel, one index
 * standing for the same device in both.
 */
#include "CCheckThread.h"

#include "CDevice.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CZone.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Unknown covers a query that could not be prepared or run.
enum class Answer { Found, Absent, Unknown };

// Only a query that ran and gave no row says the device is absent: a
// database that cannot answer must not make every device look deleted.
Answer ask(QSqlDatabase &database, const QString &text, const QVariantList &values)
{
    QSqlQuery query(database);
    if (!query.prepare(text))
        return Answer::Unknown;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return Answer::Unknown;
    return query.next() ? Answer::Found : Answer::Absent;
}

} // namespace

// Takes the ids while still on the creating thread, so that run works on copies and does not touch
// the device objects.
CCheckThread::CCheckThread(QObject *parent)
    : QThread(parent)
{
    for (CProject *project : qAsConst(CGlobal::instance()->m_listProjects)) {
        for (CZone *zone : qAsConst(project->m_listZones)) {
            for (CDevice *device : qAsConst(zone->m_hashDevices)) {
                // Text items are not looked up and so are not marked missing here.
                if (device->m_nControllerType == kTextControllerType)
                    continue;
                Probe probe;
                probe.controller = device->m_nControllerId;
                probe.loop = device->m_nLoopNumber;
                probe.oneCode = device->m_nOneCode;
                m_probes.append(probe);
                m_devices.append(device);
            }
        }
    }
    // This object belongs to the thread that created it, so markMissing is queued there and needs
    // that thread's event loop.
    connect(this, &QThread::finished, this, &CCheckThread::markMissing);
}

CCheckThread::~CCheckThread()
{
    // run uses the members, so they must outlive it.
    wait();
}

void CCheckThread::run()
{
    // A Qt database connection may only be used in the thread that made it, hence a clone under a
    // name unique to this object.
    const QString name = QStringLiteral("CCheckThread-%1").arg(quintptr(this), 0, 16);
    {
        QSqlDatabase database = QSqlDatabase::cloneDatabase(QLatin1String(QSqlDatabase::defaultConnection), name);
        if (database.open()) {
            for (Probe &probe : m_probes) {
                Answer answer = ask(database,
                                    QStringLiteral("select ControllerId from DeviceInfo where ControllerId=? "
                                                   "and LoopId=? and DevOneCode=?"),
                                    {probe.controller, probe.loop, probe.oneCode});
                // Only a clear absence leads to the second table, and a device is missing only
                // when both lack it. If either query fails, it is not marked.
                if (answer == Answer::Absent)
                    answer = ask(database,
                                 QStringLiteral("select controllerId from RepeaterInfo where controllerId=? "
                                                "and KeyNo=?"),
                                 {probe.controller, probe.oneCode});
                probe.missing = answer == Answer::Absent;
            }
        }
        database.close();
    }
    // Must follow the inner block, because the connection can only be removed cleanly once the
    // database object and its queries are gone.
    QSqlDatabase::removeDatabase(name);
}

void CCheckThread::markMissing()
{
    bool any = false;
    for (int index = 0; index < m_probes.size(); ++index) {
        if (!m_probes.at(index).missing)
            continue;
        if (CDevice *device = m_devices.at(index)) {
            device->m_bExist = false;
            any = true;
        }
    }
    // The signal is sent once, after all marks are set, however many devices are missing.
    if (any)
        emit deviceNoExist();
}
