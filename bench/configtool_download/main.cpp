// CPU time per record of a whole-controller loop download from the device
// manager through the UDP link, next to the same records handed straight to
// the link; and the device manager's delayed save of 2,000 edited rows (and
// of one loop's 242) next to a bare SQLite update of the same rows: each
// round times both back to back, and the median of the rounds' ratios is
// judged.  Every figure judged is the process's CPU time: the protocol's
// waits (scaled down, but long enough for a busy machine to answer in) and
// the commits' waits for the disk cost none, and a core held by another
// program for a few ms cannot flip a verdict; the wall-clock time of the
// download is printed beside it.
// Checked (the bench fails otherwise): what the controller received from the
// manager, and from the bare link, is record for record and in order the
// download records the bench wrote itself from the fields it gave each row
// (every field varied from row to row, each in a range of its own); and
// after every save and every bare update each row, found by its id, holds
// the text written into it.
//
//   check                                  catches
//   manager's records == the bench's       a field of a row read from another column or
//   records, in order                      written into another's place (loop/one-code,
//                                          config3/config4, PAS/panel ...), a row lost,
//                                          sent twice or out of order (a packet sent
//                                          again at once is a resend the controller
//                                          does not take twice, as a real one does not)
//   bare link's records == the bench's     the same faults in the link's own packing
//   records, in order
//   each packet's count == its records     a packet whose "$<count>$" belies its records
//   every row holds its round's text       the save writing a text into another row or
//   (by id, after save and bare update)    leaving rows unsaved
// --quick: 2 loops, a 200-row model, one save round.  --scale N: the
// download of N controllers of 8 loops x 242 devices (a loop and a
// controller hold no more than the 2400 model lets them), one after the
// other, each through a link of its own as the tool downloads them; the
// delayed saves stay those of one loop model (a save is of the loop shown).
// The targets are per record and ratios, the same at every scale.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CConfig.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManagerDevice.h"
#include "CMessageSink.h"
#include "CTempAppFolder.h"
#include "FakeControllerLinkSettings.h"
#include "QProject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Set by main: the full run or the quick one; the controllers by the scale.
int controllers = 1;
int loops = 8;
constexpr int devicesPerLoop = 242;
int records = loops * devicesPerLoop;
int editedRows = 2000;
int saveRounds = 7;
BenchChecks checks;
const QString modelName = QStringLiteral("bench-242");

bool run(const QString &statement)
{
    QSqlQuery query;
    return query.exec(statement);
}

// The fields the bench gives the loop's device at the one-code: each varies
// from device to device in a range of its own, so two fields exchanged, or
// one device's field in another's record, never read the same.  No device
// type 10 (a fire display panel goes out with a job of its own).
struct RowFields
{
    int deviceType;
    int config3;
    int config4;
    int pas;
    int panel;
    int online;
    QString zoneNo;
    int zoneLocal;
    QString description;
};

RowFields rowFields(int controller, int loop, int oneCode)
{
    RowFields f;
    f.deviceType = 1 + (oneCode + loop) % 9;
    f.config3 = 300 + (oneCode * 3 + loop) % 97;
    f.config4 = 500 + (oneCode * 5 + loop) % 89;
    f.pas = 150 + oneCode % 29;
    f.panel = 200 + (oneCode + loop) % 31;
    f.online = oneCode % 2;
    f.zoneNo = QStringLiteral("%1").arg((controller - 1) * 10000 + loop * 1000 + oneCode, 6, 10, QLatin1Char('0'));
    f.zoneLocal = 10 + oneCode * 7 % 90;
    f.description = QStringLiteral("点%1-%2-%3").arg(controller).arg(loop).arg(oneCode);
    return f;
}

bool writeRowFields()
{
    QSqlDatabase::database().transaction();
    QSqlQuery update;
    update.prepare(QStringLiteral("update DeviceInfo set DeviceType=?, Config3=?, Config4=?, PASProperty=?, PanelNo=?, "
                                  "IsOnline=?, ZoneNo=?, ZoneLocalNo=?, Description=? "
                                  "where ControllerID=? and LoopId=? and DevOneCode=?"));
    bool written = true;
    for (int controller = 1; controller <= controllers; ++controller) {
        for (int loop = 1; loop <= loops; ++loop) {
            for (int oneCode = 1; oneCode <= devicesPerLoop; ++oneCode) {
                const RowFields f = rowFields(controller, loop, oneCode);
                for (const QVariant &value : {QVariant(f.deviceType), QVariant(f.config3), QVariant(f.config4),
                                              QVariant(f.pas), QVariant(QString::number(f.panel)), QVariant(f.online),
                                              QVariant(f.zoneNo), QVariant(f.zoneLocal), QVariant(f.description),
                                              QVariant(controller), QVariant(loop), QVariant(oneCode)})
                    update.addBindValue(value);
                written = update.exec() && update.numRowsAffected() == 1 && written;
            }
        }
    }
    return QSqlDatabase::database().commit() && written;
}

// The row as the bare link is handed it: from the bench's fields, not read
// back through the code under test.
CDevice benchDevice(int controller, int loop, int oneCode)
{
    const RowFields f = rowFields(controller, loop, oneCode);
    CDevice d;
    d.m_uchRecordKind = 13;
    d.m_nControllerId = controller;
    d.m_uchLoopId = static_cast<quint8>(loop);
    d.m_uchOneCode = static_cast<quint8>(oneCode);
    d.m_uchDevType = static_cast<quint8>(f.deviceType);
    d.m_nConfig3 = f.config3;
    d.m_nConfig4 = f.config4;
    d.m_uchPASProperty = static_cast<quint8>(f.pas);
    d.m_uchPanelNo = static_cast<quint8>(f.panel);
    d.m_nOnline = f.online;
    d.m_strCode = f.zoneNo + QString::number(f.zoneLocal);
    d.m_strDescription = f.description;
    return d;
}

// The download record of the row as the controller's protocol defines it:
// "101&7&" and eleven fields, written here from the bench's own fields.
QString expectedRecord(int controller, int loop, int oneCode)
{
    const RowFields f = rowFields(controller, loop, oneCode);
    return QStringList{QStringLiteral("101"), QStringLiteral("7"), QString::number(controller), QString::number(loop),
                       QString::number(oneCode), f.zoneNo + QString::number(f.zoneLocal),
                       QStringLiteral("%1").arg(f.deviceType, 2, 10, QLatin1Char('0')), QString::number(f.config3),
                       f.description, QString::number(f.config4), QString::number(f.pas), QString::number(f.panel),
                       QString::number(f.online)}
        .join(QLatin1Char('&'));
}

// The records of the download packets the controller took, in order
// ("@Download$<count>$<record>&<record>...@", 13 fields a record); a packet
// whose count belies its fields is named in *badPackets.
QStringList receivedRecords(const QStringList &packets, QStringList *badPackets)
{
    constexpr int fieldsPerRecord = 13;
    QStringList records;
    for (const QString &packet : packets) {
        if (!packet.startsWith(QLatin1String("@Download$")) || !packet.endsWith(QLatin1Char('@'))) {
            *badPackets << packet.left(60);
            continue;
        }
        const QString inner = packet.mid(10, packet.size() - 11);
        const int dollar = inner.indexOf(QLatin1Char('$'));
        const int count = inner.left(dollar).toInt();
        const QStringList fields = inner.mid(dollar + 1).split(QLatin1Char('&'));
        if (dollar < 0 || fields.size() != count * fieldsPerRecord) {
            *badPackets << packet.left(60);
            continue;
        }
        for (int i = 0; i < fields.size(); i += fieldsPerRecord)
            records << fields.mid(i, fieldsPerRecord).join(QLatin1Char('&'));
    }
    return records;
}

// What the controllers received from one side against the bench's records,
// record for record in controller, loop and one-code order.
void checkDownload(const QString &side, const QStringList &packets)
{
    QStringList badPackets;
    const QStringList records = receivedRecords(packets, &badPackets);
    checks.expect(badPackets.isEmpty(), QStringLiteral("%1: %2 packets not of \"<count>$\" and as many records: %3")
                                            .arg(side).arg(badPackets.size())
                                            .arg(badPackets.mid(0, 3).join(QLatin1String(" / "))));
    QStringList wrong;
    int nWrong = 0;
    for (int i = 0; i < qMax(int(records.size()), ::records); ++i) {
        const QString expected = i < ::records ? expectedRecord(1 + i / (loops * devicesPerLoop),
                                                                1 + i / devicesPerLoop % loops, 1 + i % devicesPerLoop)
                                               : QStringLiteral("(none)");
        const QString got = records.value(i, QStringLiteral("(none)"));
        if (got != expected && ++nWrong <= 3)
            wrong << QStringLiteral("record %1 is \"%2\", expected \"%3\"").arg(i).arg(got, expected);
    }
    checks.expect(nWrong == 0, QStringLiteral("%1: the controller received %2 records in %3 packets for %4 rows, %5 "
                                              "not the row's record at its place: %6")
                                   .arg(side).arg(records.size()).arg(packets.size()).arg(::records).arg(nWrong)
                                   .arg(wrong.join(QLatin1String("; "))));
}

CEvent loopJob(int controller, int loop, int jobMode = 0)
{
    CEvent e;
    e.m_nCommand = 0;
    e.m_nIoKey = 4;
    e.m_uchControllerId = static_cast<quint8>(controller);
    e.m_uchAddress = static_cast<quint8>(loop);
    e.m_uchFirst = 1;
    e.m_nLast = devicesPerLoop;
    e.m_uchKind = BranchLoop;
    e.m_uchJobMode = static_cast<quint8>(jobMode);
    e.m_nJobPart = 1;  // a step of the controller download: no completion notice
    return e;
}

// Runs the event loop until done: woken by each event, not by a poll, so
// the wait costs next to no CPU time of its own.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return BenchTiming::waitUntil(done, timeoutMs);
}

// The link's waits, scaled: the 3 s wait before each packet becomes
// PacketWaitMs and the wait for the controller's answer (50 s and the
// packet's wait) some 530 ms, which a busy machine meets: the link does not
// resend a packet whose "OK" was merely late.  The waits cost no CPU time.
constexpr double LinkTimeScale = 1.0 / 100;
const int PacketWaitMs = qRound(3000 * LinkTimeScale);

struct Link
{
    std::unique_ptr<CIOUDP> udp;
    int packets = 0;
    // What the controller received of the download.
    QStringList received;
};

Link openLink(CFakeController &fake, const QString &folder, int controller)
{
    Link link;
    link.udp = std::make_unique<CIOUDP>(fakeControllerLinkSettings(fake), folder);
    link.udp->setTimeScale(LinkTimeScale);
    CEvent heartbeat;
    heartbeat.m_uchKind = 18;
    heartbeat.m_uchControllerId = static_cast<quint8>(controller);
    link.udp->sendCommand(QVariant::fromValue(heartbeat));
    waitFor([&] { return !link.udp->controllerAddress().isNull(); }, 10000);
    return link;
}

// The CPU and wall-clock milliseconds of one download, from its start to
// its end; negative when the download did not end.
struct DownloadCost
{
    double cpuMs = -1;
    double wallMs = -1;

    DownloadCost &operator+=(const DownloadCost &other)
    {
        cpuMs += other.cpuMs;
        wallMs += other.wallMs;
        return *this;
    }
};

// Starts timing a download.
struct DownloadTimer
{
    QElapsedTimer wall;
    double cpuAtStart = BenchTiming::processCpuMs();

    DownloadTimer() { wall.start(); }
};

DownloadCost finish(Link &link, const DownloadTimer &timer, const CFakeController &fake, int commandsBefore,
                    int downloadsBefore)
{
    const bool ended = waitFor([&] { return link.udp->pendingPackets() == 0 && !link.udp->progressDialog(); }, 120000);
    const DownloadCost cost{BenchTiming::processCpuMs() - timer.cpuAtStart, BenchTiming::elapsedMs(timer.wall)};
    link.packets = fake.commands().size() - commandsBefore;
    link.received = fake.downloads().mid(downloadsBefore);
    return ended ? cost : DownloadCost{};
}

// Each controller's download added up, per record; negative when one did
// not end.
DownloadCost perRecord(const std::function<DownloadCost(int)> &download)
{
    DownloadCost sum{0, 0};
    for (int controller = 1; controller <= controllers; ++controller) {
        const DownloadCost one = download(controller);
        if (one.cpuMs < 0)
            return DownloadCost{};
        sum += one;
    }
    return {sum.cpuMs / records, sum.wallMs / records};
}

DownloadCost managerMs(CManagerDevice &manager, int controller, CFakeController &fake, const QString &folder,
                       int *packets, QStringList *received)
{
    Link link = openLink(fake, folder, controller);
    QObject::connect(&manager, &CManager::sendData, link.udp.get(), &CIODevice::receiveData);
    QObject::connect(&manager, &CManager::sendEventToIoDevice, link.udp.get(), &CIODevice::receiveEvent);
    const int before = fake.commands().size();
    const int downloadsBefore = fake.downloads().size();
    const DownloadTimer timer;
    // One loop's job an event-loop turn, as the program's waits between the
    // steps of a download let the link take the controller's answers: jobs
    // piled up in one turn would outlast the link's squeezed answer wait.
    int next = 1;
    std::function<void()> issue = [&] {
        manager.receiveEvent(QVariant::fromValue(loopJob(controller, next)));
        if (++next <= loops)
            QTimer::singleShot(0, issue);
    };
    issue();
    waitFor([&] { return next > loops; }, 120000);
    const DownloadCost result = finish(link, timer, fake, before, downloadsBefore);
    QObject::disconnect(&manager, nullptr, link.udp.get(), nullptr);
    *packets += link.packets;
    *received += link.received;
    return result;
}

// The same records, made beforehand from the bench's own fields, handed
// straight to the link in the same groups: what the link costs without the
// manager.
DownloadCost linkMs(int controller, CFakeController &fake, const QString &folder, QStringList *received)
{
    QList<QList<CDevice>> groups;
    for (int loop = 1; loop <= loops; ++loop) {
        for (int first = 1; first <= devicesPerLoop; first += 50) {
            QList<CDevice> group;
            for (int oneCode = first; oneCode < qMin(first + 50, devicesPerLoop + 1); ++oneCode)
                group << benchDevice(controller, loop, oneCode);
            groups << group;
        }
    }
    Link link = openLink(fake, folder, controller);
    const int before = fake.commands().size();
    const int downloadsBefore = fake.downloads().size();
    const DownloadTimer timer;
    CEvent step = loopJob(controller, 1);
    step.m_nWaitMs = 3000;
    for (const QList<CDevice> &group : groups) {
        for (const CDevice &device : group)
            link.udp->receiveData(QVariant::fromValue(device));
        link.udp->receiveEvent(QVariant::fromValue(step));
    }
    CEvent start = loopJob(controller, 1, 5);
    start.m_nWaitMs = 3000;
    link.udp->receiveEvent(QVariant::fromValue(start));
    const DownloadCost result = finish(link, timer, fake, before, downloadsBefore);
    *received += link.received;
    return result;
}

QList<qlonglong> loopIds(int loop)
{
    QList<qlonglong> ids;
    QSqlQuery query(QStringLiteral("select id from DeviceInfo where LoopId=%1 and ControllerID=1 order by DevOneCode").arg(loop));
    while (query.next())
        ids << query.value(0).toLongLong();
    return ids;
}

// The text a round writes into the loop's row at the given place, by the
// bare update or through the model: distinct for every row and round, so a
// text landing in another row shows.
QString roundText(const QString &prefix, int round, int row)
{
    return QStringLiteral("%1 %2 %3").arg(prefix).arg(round).arg(row);
}

// CPU milliseconds of the bare update of the rows.
double bareUpdateMs(const QList<qlonglong> &ids, int round)
{
    const double cpuAtStart = BenchTiming::processCpuMs();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery query;
    query.prepare(QStringLiteral("update DeviceInfo set Description=? where id=?"));
    for (int i = 0; i < ids.size(); ++i) {
        query.addBindValue(roundText(QStringLiteral("bare"), round, i));
        query.addBindValue(ids[i]);
        query.exec();
    }
    db.commit();
    return BenchTiming::processCpuMs() - cpuAtStart;
}

// Each row of the loop, found by its id, holds the text the round wrote into
// it: rows are in DevOneCode order, both in ids and in the loop's model.
void checkStored(int loop, const QList<qlonglong> &ids, const QString &prefix, int round)
{
    QHash<qlonglong, QString> stored;
    QSqlQuery query(QStringLiteral("select id, Description from DeviceInfo where LoopId=%1 and ControllerID=1").arg(loop));
    while (query.next())
        stored.insert(query.value(0).toLongLong(), query.value(1).toString());
    QStringList wrong;
    for (int row = 0; row < ids.size(); ++row) {
        const QString expected = roundText(prefix, round, row);
        const QString held = stored.value(ids.at(row), QStringLiteral("(no row)"));
        if (held != expected)
            wrong << QStringLiteral("row %1 (id %2) holds \"%3\", expected \"%4\"").arg(row).arg(ids.at(row)).arg(held, expected);
    }
    checks.expect(stored.size() == ids.size() && wrong.isEmpty(),
                  QStringLiteral("loop %1, round %2 (%3): %4 rows stored of %5, %6 with another text: %7")
                      .arg(loop).arg(round).arg(prefix).arg(stored.size()).arg(ids.size()).arg(wrong.size())
                      .arg(wrong.mid(0, 3).join(QLatin1String("; "))));
}

// CPU milliseconds of the manager's delayed save of the loop's edited rows;
// -1 when the save did not end.
double managerSaveMs(CManagerDevice &manager, int loop, int round)
{
    manager.selectLoop(loop);
    QSqlTableModel *model = manager.currentModel();
    if (!model)
        return -1;
    while (model->canFetchMore())
        model->fetchMore();
    const int description = model->fieldIndex(QStringLiteral("Description"));
    for (int row = 0; row < model->rowCount(); ++row)
        model->setData(model->index(row, description), roundText(QStringLiteral("edit"), round, row));
    manager.scheduleSave();
    const double cpuAtStart = BenchTiming::processCpuMs();
    for (int i = 0; i < 3; ++i) {
        QTimerEvent tick(manager.saveTimerId());
        QCoreApplication::sendEvent(&manager, &tick);
    }
    const double ms = BenchTiming::processCpuMs() - cpuAtStart;
    return manager.isSavePending() || CGlobal::instance()->isModified() ? -1 : ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (BenchChecks::isQuick(argc, argv)) {
        loops = 2;
        records = loops * devicesPerLoop;
        editedRows = 200;
        saveRounds = 1;
    }
    controllers = BenchChecks::scale(argc, argv);
    records = controllers * loops * devicesPerLoop;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    CMessageSink::setHandler([](const CMessageSink::Message &) { return 0; });
    CManager::setWaiter([](int) {});

    CTempAppFolder appFolder;
    if (!appFolder.copyFromStaged(QStringLiteral("ZynFireSystem.db"))
        || !appFolder.copyFromStaged(QStringLiteral("SysSet.xml"))
        || !appFolder.makeFolder(QStringLiteral("Projects/bench"))) {
        std::fprintf(stderr, "cannot stage the project templates\n");
        return 1;
    }
    CConfig::instance()->setApplicationFolder(appFolder.path());
    QProject project(appFolder.filePath(QStringLiteral("Projects/bench/bench.prj")));
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_uchMode = 0;
    CConfig::instance()->controllerTypeEntry(modelName).deviceInLoop = devicesPerLoop;
    std::vector<std::unique_ptr<CManagerDevice>> managers;
    for (int controller = 1; controller <= controllers; ++controller) {
        run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) values (%1, '%2')")
                .arg(controller)
                .arg(modelName));
        for (int loop = 1; loop <= loops; ++loop)
            run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (%1, %2, 6, '0')")
                    .arg(controller)
                    .arg(loop));
        managers.push_back(std::make_unique<CManagerDevice>(controller));
        CEvent add;
        add.m_nCommand = 2;
        add.m_nIoKey = 1;
        add.m_uchControllerId = static_cast<quint8>(controller);
        add.m_uchAddress = 1;
        add.m_uchKind = BranchLoop;
        add.m_nCount = loops;
        managers.back()->addItem(add);
    }
    CManagerDevice &manager = *managers.front();
    if (!writeRowFields()) {
        std::fprintf(stderr, "cannot give the loops' rows their fields\n");
        return 1;
    }

    // A loop of 2,000 rows for the save: the save does not care how long a loop is.
    QSqlDatabase::database().transaction();
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, type, Description) "
                                  "values (?, 100, 1, 0, 'x')"));
    for (int n = 1; n <= editedRows; ++n) {
        insert.addBindValue(n);
        insert.exec();
    }
    QSqlDatabase::database().commit();
    run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 100, 6, '0')"));
    manager.loadTree();
    const QList<qlonglong> ids = loopIds(100);
    const QList<qlonglong> loopOneIds = loopIds(1);

    CFakeController fake;
    if (!fake.bind()) {
        std::fprintf(stderr, "cannot bind the fake controller\n");
        return 1;
    }
    QTemporaryDir linkFolder;
    QStringList bareReceived, managedReceived;
    const DownloadCost baseline = perRecord([&](int controller) {
        return linkMs(controller, fake, linkFolder.path(), &bareReceived);
    });
    int packets = 0;
    const DownloadCost managed = perRecord([&](int controller) {
        return managerMs(*managers.at(controller - 1), controller, fake, linkFolder.path(), &packets, &managedReceived);
    });
    std::printf("download: %d controller(s) x %d loops x %d devices = %d records in %d packets, the link's waits "
                "scaled to %d ms before each packet, CPU time of the process\n",
                controllers, loops, devicesPerLoop, records, packets, PacketWaitMs);
    std::printf("baseline: records handed straight to CIOUDP: %.4f ms per record (wall clock %.3f ms)\n",
                baseline.cpuMs, baseline.wallMs);
    std::printf("manager: CManagerDevice row jobs through CIOUDP: %.4f ms per record (wall clock %.3f ms; target "
                "under 1 ms)\n", managed.cpuMs, managed.wallMs);
    std::printf("manager beyond the bare link: %.4f ms per record\n", managed.cpuMs - baseline.cpuMs);
    std::fflush(stdout);
    checks.expectTarget(managed.cpuMs < 1,
                        QStringLiteral("manager download %1 ms per record, target under 1 ms").arg(managed.cpuMs, 0, 'f', 4));

    checks.expect(baseline.cpuMs >= 0, QStringLiteral("the bare link's download did not end"));
    checks.expect(managed.cpuMs >= 0, QStringLiteral("the manager's download did not end"));
    checkDownload(QStringLiteral("manager"), managedReceived);
    checkDownload(QStringLiteral("bare link"), bareReceived);
    // A loop holds at most 255 devices; the 2,000-row model is the stress case.
    // Each round times the save and the bare update of the same rows back to
    // back, in turns which goes first, and its ratio is the save over the
    // bare update: a change of machine load hits both sides of a round alike,
    // and the median ratio leaves out the rounds it hit unevenly.
    for (const auto &[loop, rowIds] : {std::pair<int, QList<qlonglong>>{100, ids}, {1, loopOneIds}}) {
        QList<double> bareRounds;
        QList<double> savedRounds;
        QList<double> ratios;
        // The loop's 242 rows take a few ms a side: three times the rounds,
        // so the median ratio rests on enough of them.
        const int rounds = rowIds.size() < editedRows ? 3 * saveRounds : saveRounds;
        for (int round = 0; round < rounds; ++round) {
            const auto bareSide = [&, loop = loop, &rowIds = rowIds] {
                bareRounds << bareUpdateMs(rowIds, round);
                checkStored(loop, rowIds, QStringLiteral("bare"), round);
            };
            const auto saveSide = [&, loop = loop, &rowIds = rowIds] {
                savedRounds << managerSaveMs(manager, loop, round);
                checks.expect(savedRounds.last() >= 0, QStringLiteral("loop %1: the delayed save did not end").arg(loop));
                checkStored(loop, rowIds, QStringLiteral("edit"), round);
            };
            if (round % 2 == 0) {
                bareSide();
                saveSide();
            } else {
                saveSide();
                bareSide();
            }
            ratios << savedRounds.last() / bareRounds.last();
        }
        const double bare = BenchTiming::percentile(bareRounds, 0.5);
        const double saved = BenchTiming::percentile(savedRounds, 0.5);
        const double ratio = BenchTiming::percentile(ratios, 0.5);
        std::printf("baseline: bare SQLite update of %d rows in one transaction: %.2f ms of CPU\n", int(rowIds.size()),
                    bare);
        std::printf("manager: delayed save of %d edited rows of one loop model: %.2f ms of CPU (%.2fx the bare update "
                    "of its round, median of %d rounds, target within 2x)\n",
                    int(rowIds.size()), saved, ratio, rounds);
        std::fflush(stdout);
        checks.expectAtMost(ratio, 2, QStringLiteral("loop %1: delayed save / bare update").arg(loop));
    }
    std::printf("medians of the rounds, each save next to its bare update, %s\n", BenchTiming::buildKind());
    return checks.exitCode();
}
