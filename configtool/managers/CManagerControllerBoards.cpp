// The controller view's tables (overview, panel summaries, board slots) and
// the board-information record built from them.

#include "CManagerController.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "QProject.h"

#include <QDebug>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>

namespace {

// The column count is set first because QStandardItemModel refuses header text for a section
// beyond it. Run this before appendRow for the same reason: a cell past the last column has no
// valid index and would be dropped.
void setHeaders(QStandardItemModel *model, const QStringList &headers)
{
    model->setColumnCount(headers.size());
    for (int column = 0; column < headers.size(); ++column)
        model->setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);
}

void appendRow(QStandardItemModel *model, const QVariantList &cells)
{
    const int row = model->rowCount();
    model->insertRow(row);
    for (int column = 0; column < cells.size(); ++column)
        model->setData(model->index(row, column), cells.at(column), Qt::EditRole);
}

// Reads column 2, the count column of the tables fillOverview builds. A null model or a row past
// the end gives an empty string, so the field made from it is blank rather than zero.
QString countText(const QAbstractItemModel *model, int row)
{
    return model && row < model->rowCount() ? model->index(row, 2).data(Qt::DisplayRole).toString() : QString();
}

} // namespace

// Position matters here: fillSlots reads entry i as slot number 2 * i + 1. For family 240 the five
// names stand for slots 1, 3, 5, 7 and 9, so S1 is slot 7. Inserting a name shifts the slot of
// every name after it.
QStringList CManagerController::slotNames() const
{
    const QStringList four{QStringLiteral("L1/L2"), QStringLiteral("L3/L4"), QStringLiteral("L5/L6"),
                           QStringLiteral("L7/L8")};
    // A KorSeries controller takes its network cards in the slots after its
    // loop slots (the slot numbers that carry a network-card number); the
    // large model's first such slot is its last loop slot, which offers both.
    if (m_nControllerFamily == 240)
        return QStringList{four.mid(0, 3)} << QStringLiteral("S1") << QStringLiteral("S2");
    if (m_nControllerFamily == 250 && m_nSeriesSubType == 1)
        return QStringList{four} << QStringLiteral("C1/C2") << QStringLiteral("C3/C4");
    if (m_nControllerFamily == 250 && m_nSeriesSubType == 0)
        return QStringList{four} << four << QStringLiteral("L9/L10") << QStringLiteral("C3/C4");
    // Any other family or subtype has no names, so fillSlots then leaves a table with headers and
    // no rows.
    return QStringList();
}

// Adds one row per slot name, with kindCode in the first column. networkCard is the panelType that
// means a network card: 77 for family 240, 7 for the others.
void CManagerController::fillSlots(QStandardItemModel *model, int controllerId, int kindCode, int networkCard)
{
    setHeaders(model, {tr("类型"), tr("槽"), tr("板卡类型")});
    const QStringList names = slotNames();
    for (int i = 0; i < names.size(); ++i) {
        QSqlQuery query;
        // A slot may match several rows but only the first is read, so the lowest panelType
        // decides: 6 comes before 7, 77 and 106.
        query.prepare(QStringLiteral("select panelType ,panelno,panelName from PanelInfo where ControllerId = ? "
                                     "and panelno = ? and (panelType=106 or panelType=6 or panelType=?) "
                                     "order by panelType"));
        query.addBindValue(controllerId);
        query.addBindValue(2 * i + 1);
        query.addBindValue(networkCard);
        QString word;
        if (query.exec() && query.next()) {
            // The name 99 on a type 6 row marks an empty slot, so that test has to come before the
            // plain type 6 branch.
            const int type = query.value(0).toInt();
            if (type == 106)
                word = tr("单回路");
            else if (type == 6 && query.value(2).toString() == QLatin1String("99"))
                word = QStringLiteral("NONE");
            else if (type == 6)
                word = m_nControllerFamily == 240 ? tr("双回路") : tr("回路卡");
            else if (type == networkCard)
                word = tr("联网卡");
        } else if (query.lastError().isValid()) {
            qWarning().noquote() << "slot" << i << "of controller" << controllerId << "not read:"
                                 << query.lastError().text();
        }
        // Appended even when the slot has no row or its query failed. The last cell is then blank,
        // and the row position still equals the slot index.
        appendRow(model, {kindCode, names.at(i), word});
    }
}

// Takes the controller id as number. Each handled kind builds a new source model, and the caller
// gets a proxy over it. Family, subtype and panel counts are refreshed first because slotNames,
// fillOverview and the summaries read them.
QAbstractItemModel *CManagerController::getModel(int kind, int number)
{
    CConfig *config = CConfig::instance();
    CGlobal *global = CGlobal::instance();
    m_nControllerFamily = config->controllerType();
    const QString name = nameOfController(number);
    m_nSeriesSubType = config->controllerTypeInfo(name);
    config->setName(name);
    global->panelCounts(number);
    const QString panelWord = m_nControllerFamily == 250 ? tr("总线控制盘") : tr("手动盘");

    QStandardItemModel *model = nullptr;
    // Builds the one-row table of the kinds that show just a count. It assigns model through the
    // captured reference, so the code after the switch picks it up.
    const auto summary = [&](int codeKind, const QString &word, int count) {
        model = new QStandardItemModel(this);
        setHeaders(model, {tr("类型"), tr("控制器名称"), word, tr("数量")});
        appendRow(model, {codeKind, name, word, count});
    };
    switch (kind) {
    case BranchController:
        model = new QStandardItemModel(this);
        setHeaders(model, {tr("类型"), tr("名称"), tr("数量")});
        fillOverview(model, name, number);
        break;
    case BranchHandKey:
        summary(3, panelWord, global->panelCount(3));
        break;
    case BranchLoop:
        model = new QStandardItemModel(this);
        fillSlots(model, number, 4, m_nControllerFamily == 240 ? 77 : 7);
        break;
    case BranchMultiLine:
        summary(2, tr("直控盘"), global->panelCount(2));
        break;
    case BranchDisplay:
        summary(7, tr("显示盘"), global->panelCount(7));
        break;
    case BranchNetNode:
        if (m_nControllerFamily == 240) {
            summary(8, tr("网络节点"), global->panelCount(8));
        } else {
            model = new QStandardItemModel(this);
            fillSlots(model, number, 8, 7);
        }
        break;
    case BranchAlarmDisplay:
        model = new QStandardItemModel(this);
        setHeaders(model, {tr("类型"), tr("槽"), tr("板卡类型")});
        break;
    default:
        break;
    }
    // An unhandled kind leaves model null; the previous current model then stays and the proxy is
    // laid over that one.
    if (model) {
        m_pCurrentBoardModel = model;
        m_hashBoardModels.insert(number, model);
    }
    auto *proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(m_pCurrentBoardModel);
    return proxy;
}

// Row order is a contract with boardInfoDownload, which picks counts by row index: row 2 is the
// hand-key or bus-control count, and for family 250 row 3 is the direct-control count and row 4
// the formula count.
void CManagerController::fillOverview(QStandardItemModel *model, const QString &name, int controllerId)
{
    CGlobal *global = CGlobal::instance();
    int networkCards = 0;
    // slotTable takes an 8-bit id, so an id such as 256 would wrap to 0 and count another
    // controller's cards.
    if (m_pProject && controllerId >= 0 && controllerId <= 255) {
        const QMap<int, SlotEntry> table = m_pProject->slotTable(static_cast<quint8>(controllerId));
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // Only odd slot numbers are counted, the same numbering fillSlots uses for its
            // panelno.
            if (it.key() % 2 != 0 && it->m_uchKind == SlotEntry::NetworkCard)
                ++networkCards;
        }
    }
    const int loopBoards = global->resetControllerMap(controllerId);
    appendRow(model, {1, name, 0});
    appendRow(model, {4, tr("回路卡"), loopBoards});
    appendRow(model, {3, m_nControllerFamily == 250 ? tr("总线控制盘") : tr("手动盘"), global->panelCount(3)});
    if (m_nControllerFamily == 240) {
        // This limit decides what row 3 holds for family 240: display panels when at least one is
        // allowed, network cards otherwise.
        if (CConfig::instance()->controllerTypeEntry(name).maxDisplayPanel >= 1) {
            appendRow(model, {7, tr("显示盘"), global->panelCount(7)});
            appendRow(model, {8, tr("联动公式"), m_nFormulaCount});
            appendRow(model, {4, tr("联网卡"), networkCards});
        } else {
            appendRow(model, {4, tr("联网卡"), networkCards});
            appendRow(model, {8, tr("联动公式"), m_nFormulaCount});
        }
    } else if (m_nControllerFamily == 250) {
        appendRow(model, {2, tr("直控盘"), global->panelCount(2)});
        appendRow(model, {8, tr("联动公式"), m_nFormulaCount});
    }
}

// Lists the kinds at the odd slot numbers in ascending slot order, since QMap iterates by key.
// Kinds 6, 6, 7, 7 at slots 1 to 4 give "6,7". Without a project, or with an id outside 0 to 255,
// the text is empty.
QString CManagerController::boardCodes(int controllerId) const
{
    if (!m_pProject || controllerId < 0 || controllerId > 255)
        return QString();
    QStringList codes;
    const QMap<int, SlotEntry> table = m_pProject->slotTable(static_cast<quint8>(controllerId));
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.key() % 2 != 0)
            codes << QString::number(it->m_uchKind);
    }
    return codes.join(QLatin1Char(','));
}

bool CManagerController::boardInfoDownload(int controllerId)
{
    m_nControllerFamily = CConfig::instance()->controllerType();
    const QString name = nameOfController(controllerId);
    const int fitType = CConfig::instance()->controllerTypeEntry(name).fitType;
    // Counts from an overview built now: the one on show may be another
    // controller's, or older than the last edit.
    delete getModel(BranchController, controllerId);
    // Deleting the returned proxy leaves its source model alive, because that is a child of this
    // manager. The overview just built is therefore still the current model here.
    const QStandardItemModel *overview = m_pCurrentBoardModel;

    // Six fields joined by '&', blanks included, so each keeps its position. For family 250 with
    // codes "6,7", row 2 = 3, row 3 = 2 and row 4 = 8 the text is "6,7&3&&8&&2".
    QStringList fields{boardCodes(controllerId), countText(overview, 2), QString(), QStringLiteral("0"),
                       QString(), QStringLiteral("0")};
    if (m_nControllerFamily == 240) {
        qDebug().noquote() << "--------------------下载板块信息--------------------" << countText(overview, 3);
        if (fitType != 0)
            fields[2] = countText(overview, 3);
    } else if (m_nControllerFamily == 250) {
        fields[3] = countText(overview, 4);
        fields[5] = countText(overview, 3);
    } else {
        fields[3].clear();
    }

    CEvent event;
    event.m_nCommand = 0;
    event.m_nIoKey = 4;
    event.m_uchControllerId = static_cast<quint8>(controllerId);
    event.m_uchKind = BranchBoardInfo;
    event.m_strText2 = fields.join(QLatin1Char('&'));
    event.m_nCount = 1;
    // Taken before the event goes out and the pause starts, so the return value can tell whether
    // this object outlived both.
    const QPointer<CManagerController> self(this);
    handToSelf(event);
    wait(800);
    // A project closed during the pause ends the download.
    return !self.isNull();
}
