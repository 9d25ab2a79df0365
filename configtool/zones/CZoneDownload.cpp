/*
 * Works out how a zone download is cut into blocks and builds both the job event that announces
 * them and their texts. For the zone view, a selection is fixed first and then passed to the job
 * and to the passes, so that the announced count matches the blocks built. A project download
 * instead asks for one block at a time, straight from a controller's zone map. Nothing is sent or
 * stored here, and the record format itself comes from CZoneTexts.
 */
#include "CZoneDownload.h"

#include "CConfig.h"
#include "CManager.h"
#include "CZoneTexts.h"
#include "ZoneItem.h"

namespace {

// Rounds up, so a part-filled block counts as one: 250 zones make 3 blocks of 100, and 0 zones
// make none.
int blocksOf(int zones, int size)
{
    return (zones + size - 1) / size;
}

} // namespace

// The last row is inclusive and cut to the view. The total runs from the top of the view to the
// end of the selection, not over the selected rows alone: first row 10 and count 5 in a view of
// 100 give last 14 and total 15. An empty view gives last -1, which isEmpty reports.
CZoneDownload::Selection CZoneDownload::selection(int firstRow, int count, int viewRows)
{
    Selection rows;
    rows.all = count <= 0;
    rows.first = rows.all ? 0 : firstRow;
    rows.last = rows.all ? viewRows - 1 : qMin(firstRow + count, viewRows) - 1;
    rows.total = rows.all ? viewRows : firstRow + count;
    return rows;
}

CEvent CZoneDownload::selectionJob(const Selection &rows, int controllerId, bool wholeNetwork,
                                   const QStringList &networkControllers)
{
    const int zones = rows.zones();
    CEvent job;
    job.m_nCommand = 0;
    job.m_nIoKey = 4;
    job.m_uchControllerId = static_cast<quint8>(controllerId & 0xFF);
    job.m_uchKind = BranchZone;
    // Must agree with the blocks selectionPasses returns: 250 zones over the whole network
    // announce 3 + 25 = 28.
    job.m_nCount = blocksOf(zones, 100) + (wholeNetwork ? blocksOf(zones, 10) : 0);
    // The controller stores each block before it takes the next one.
    job.m_nWaitMs = !rows.all ? 1000 : wholeNetwork ? 0 : 8000;
    if (wholeNetwork)
        job.m_strText1 = networkControllers.join(QLatin1Char(','));
    return job;
}

QList<QStringList> CZoneDownload::selectionPasses(const Selection &rows, int controllerId, bool wholeNetwork,
                                                  const CellText &cell)
{
    const int controllerType = CConfig::instance()->controllerType();
    const int fitType = CConfig::instance()->m_nFitType;
    auto recordAt = [&](int row, const QString &controller) {
        CZoneTexts::Record record;
        record.controller = controller;
        // Positions count from 1 over the whole view, not from the start of the selection.
        record.position = row + 1;
        record.zoneNo = cell(row, 0);
        record.description = cell(row, 1);
        record.total = rows.total;
        record.settings = CZoneTexts::settingsField(controllerType, fitType,
                                                    {cell(row, 2), cell(row, 3), cell(row, 4), cell(row, 5)});
        record.allFlag = rows.all ? QStringLiteral("1") : QStringLiteral("0");
        return CZoneTexts::recordText(record);
    };
    auto pass = [&](int size, const QString &controller) {
        QStringList blocks;
        // Blocks start at the first selected row, not at a multiple of the size: rows 95 to 204 in
        // hundreds become 95 to 194 and 195 to 204. The inner limit cuts the last block short.
        for (int start = rows.first; start <= rows.last; start += size) {
            QStringList records;
            for (int row = start; row <= qMin(start + size - 1, rows.last); ++row)
                records << recordAt(row, controller);
            blocks << CZoneTexts::blockText(records);
        }
        return blocks;
    };
    QList<QStringList> passes{pass(100, QString::number(controllerId))};
    // Any mode but the whole-network one sends the hundred-blocks only: a
    // second pass without a controller field would reach no controller.
    if (wholeNetwork)
        passes << pass(10, QStringLiteral("@@Net@@"));
    return passes;
}

CEvent CZoneDownload::controllerJob(int controllerId, int zoneCount)
{
    CEvent job;
    job.m_nCommand = 0;
    job.m_nIoKey = 4;
    job.m_uchControllerId = static_cast<quint8>(controllerId & 0xFF);
    job.m_uchKind = BranchZone;
    job.m_nCount = zoneCount / 100 + 1;
    // One step of a project download: the download reports the whole.
    job.m_nJobPart = 2;
    return job;
}

// Blocks count from 0 while keys count from 1, so block 2 of 250 zones covers keys 201 to 250.
QString CZoneDownload::controllerBlock(const QMap<int, ZoneItem *> &zones, int zoneCount, int block, int controllerId)
{
    QStringList records;
    for (int key = 100 * block + 1; key <= qMin(100 * block + 100, zoneCount); ++key) {
        const ZoneItem *zone = zones.value(key);
        // A gap in the map shortens the block, but later zones keep their own key as position.
        if (!zone)
            continue;
        CZoneTexts::Record record;
        record.controller = QString::number(controllerId);
        record.position = key;
        record.zoneNo = zone->zoneNo;
        record.description = zone->description;
        // The total here is the configured maximum, not the number of zones this controller has.
        record.total = CConfig::instance()->m_nMaxZone;
        record.settings = QStringLiteral("0*0*0*0");
        records << CZoneTexts::recordText(record);
    }
    return CZoneTexts::blockText(records);
}
