/*
 * Holds the state that the tool shares, with helpers for model transactions, text encoding, board
 * and panel lookups and property options. The project type steers the lookups, so they read it
 * again from CConfig before use. The property methods clear the option lists, refill them through
 * CDeviceOptionTexts and leave them filled for the caller. panelCounts queries and stores the
 * counts that panelCount later reads.
 */
#include "CGlobal.h"

#include "CConfig.h"
#include "CDeviceOptionTexts.h"
#include "CSysSetFile.h"
#include "CTransactionGuard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomNode>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTextCodec>
#include <QTimer>

namespace {

const QString kPanelConnection = QStringLiteral("KorPanelData");

struct PanelCountQuery
{
    // Serves both as the column alias in the query and as the key under which panelCount finds the
    // result.
    const char *key;
    // 0 stands for the hand-key panel type of the project family.
    int panelType;
    // When set, rows named '99' are not counted. The query wraps the name in ifnull, because
    // comparing NULL with '99' would drop unnamed rows as well.
    bool skipEmptySlots;
};

const PanelCountQuery kPanelCountQueries[] = {
    {"displaynumber", 12, false},  {"doubleLoopNumber", 6, true}, {"singleLoopNumber", 106, false},
    {"netnodeNumber", 7, false},   {"handkeyNumber", 0, false},   {"MulDeviceNumber", 11, false},
};

int handKeyPanelType(int projectType)
{
    switch (projectType) {
    case 240: return 3;
    case 250: return 4;
    default: return 7;
    }
}

} // namespace

CGlobal *CGlobal::instance()
{
    // Never destroyed: the managers may still reach it while the process ends.
    static CGlobal *const global = new CGlobal;
    return global;
}

CGlobal::CGlobal()
    : pasDeviceTypes{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "51", "52"}
{
    m_nProjectType = CConfig::instance()->controllerType();
    deviceTypeWidth = m_nProjectType == 240 ? 2 : 3;
    const auto caption = [this](const QString &table, const QString &text) {
        m_mapTableCaptions.insert(table, text);
    };
    // The first two tables are entered both ways, so their captions also lead back to the table
    // names.
    caption(QStringLiteral("ControllerInfo"), tr("控制器信息表"));
    caption(tr("控制器信息表"), QStringLiteral("ControllerInfo"));
    caption(QStringLiteral("DeviceInfo"), tr("回路信息表"));
    caption(tr("回路信息表"), QStringLiteral("DeviceInfo"));
    caption(QStringLiteral("FormulaInfo"), tr("联动公式"));
    caption(QStringLiteral("RecordInfo"), tr("操作记录"));
    caption(QStringLiteral("MultiKzinfo"), tr("直控盘定义"));
    for (const char *table : {"Alarm", "Supervisory", "Trouble", "ActivePoint", "Disable"})
        caption(QLatin1String(table), tr(table));
    caption(QStringLiteral("KeyInfo"), tr("手动键定义"));
    caption(QStringLiteral("ZoneInfo"), tr("分区信息"));
    caption(QStringLiteral("NetNodeInfo"), tr("网络节点定义"));
}

CGlobal::~CGlobal() = default;

// The transaction starts before the model writes, so that a failure partway through undoes the
// rows already written. A null model or a transaction that does not start returns false with
// nothing submitted.
bool CGlobal::submitModel(QSqlTableModel *model, bool (*submit)(QSqlTableModel *))
{
    if (!model)
        return false;
    CTransactionGuard transaction(model->database(), QStringLiteral("submit of ") + model->tableName());
    if (!transaction.isActive())
        return false;
    if (!(submit ? submit(model) : model->submitAll())) {
        transaction.rollback(QStringLiteral("database Error:----------")
                             + model->lastError().text());
        return false;
    }
    if (!transaction.commit()) {
        // The rows were rolled back: show what the database holds again.
        model->select();
        return false;
    }
    qDebug() << "save--------------------";
    return true;
}

// Returns false on every path, so the result does not tell whether anything was reverted.
bool CGlobal::revertModel(QSqlTableModel *model)
{
    if (!model)
        return false;
    CTransactionGuard transaction(model->database(), QStringLiteral("revert of ") + model->tableName());
    model->revertAll();
    transaction.commit();
    return false;
}

// Input and other events are handled during the wait, so shared state may have changed when this
// returns. Zero returns at once without handling events.
void CGlobal::waitMs(unsigned int milliseconds)
{
    if (milliseconds == 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(milliseconds), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}

QSqlDatabase CGlobal::openPanelDatabase()
{
    const QString path = CConfig::instance()->applicationFolder() + QStringLiteral("/KorPanelData.db");
    // SQLite would create an empty database for a missing file. Without the file, the handle held
    // so far is returned, an invalid one if there was none.
    if (QFileInfo(path).isFile()) {
        // The member has to let go of the connection first, because Qt requires that no handle
        // still uses a connection when removeDatabase is called.
        m_dbPanel = QSqlDatabase();
        if (QSqlDatabase::contains(kPanelConnection))
            QSqlDatabase::removeDatabase(kPanelConnection);
        m_dbPanel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kPanelConnection);
        m_dbPanel.setDatabaseName(path);
        if (!m_dbPanel.open())
            qWarning().noquote() << "KorPanelData.db cannot be opened:" << m_dbPanel.lastError().text();
    }
    return m_dbPanel;
}

QTextCodec *CGlobal::localCodec() const
{
    const QString traditional =
        CConfig::instance()->applicationFolder() + QStringLiteral("/translations/NZynCfg_zh_TW.qm");
    return QTextCodec::codecForName(QFileInfo::exists(traditional) ? "BIG5" : "GB2312");
}

QByteArray CGlobal::toLocalBytes(const QString &text) const
{
    return localCodec()->fromUnicode(QString::fromUtf8(text.toUtf8()));
}

// Measures encoded bytes, not characters, and shortens the text from the end until it fits. With
// GB2312 and a limit of 3, "中文A" takes 5 bytes, then 4, then 2, which leaves "中". Both halves of a
// surrogate pair go together so that no broken half remains.
QString CGlobal::truncateToBytes(const QString &text, int limit) const
{
    const QTextCodec *codec = localCodec();
    QString kept = QString::fromUtf8(text.toUtf8());
    while (!kept.isEmpty() && codec->fromUnicode(kept).size() > limit)
        kept.chop(kept.size() > 1 && QChar(kept.back()).isLowSurrogate() ? 2 : 1);
    return kept;
}

// Accepts ASCII digits only, not those of other scripts. An empty text passes, so a caller that
// needs a number must test for it.
bool CGlobal::isDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

void CGlobal::refreshProjectType()
{
    m_nProjectType = CConfig::instance()->controllerType();
}

// Type 240 numbers slots 3 to 5 as cards 1 to 3. For type 250 the subtype sets the first of two
// slots: with subtype 1, slot 6 gives 6 - 5 + 1 = 2; with subtype 0 the slots are 9 and 10.
// Another subtype gives -1 and so 0.
int CGlobal::networkCardOfSlot(int slot, const QString &modelName)
{
    refreshProjectType();
    if (m_nProjectType == 240)
        return slot >= 3 && slot <= 5 ? slot - 2 : 0;
    if (m_nProjectType != 250)
        return 0;
    const int subType = CConfig::instance()->controllerTypeInfo(modelName);
    const int firstSlot = subType == 1 ? 5 : subType == 0 ? 9 : -1;
    return firstSlot > 0 && (slot == firstSlot || slot == firstSlot + 1) ? slot - firstSlot + 1 : 0;
}

// The same board number differs by project type and subtype: 5 is three loops for type 240, one
// for type 250 with subtype 1, and none with subtype 0.
int CGlobal::loopCountOfBoard(int boardType, const QString &modelName)
{
    refreshProjectType();
    const int subType = CConfig::instance()->controllerTypeInfo(modelName);
    if (m_nProjectType == 240) {
        switch (boardType) {
        case 3: return 1;
        case 4: return 2;
        case 5: return 3;
        default: return 0;
        }
    }
    if (m_nProjectType != 250)
        return 0;
    if (subType == 1)
        return boardType == 5 ? 1 : boardType == 6 ? 2 : 0;
    if (subType == 0)
        return boardType == 9 ? 1 : boardType == 10 ? 2 : 0;
    return 0;
}

// Runs on the default database connection, not on the one that openPanelDatabase opens. A query
// that fails is logged and leaves the count stored earlier.
void CGlobal::panelCounts(int controllerId)
{
    refreshProjectType();
    for (const PanelCountQuery &count : kPanelCountQueries) {
        const QString key = QLatin1String(count.key);
        const int panelType = count.panelType ? count.panelType : handKeyPanelType(m_nProjectType);
        QSqlQuery query;
        query.prepare(QStringLiteral("select count() as %1 from PanelInfo where paneltype = ?%2"
                                     " and controllerId = ?")
                          .arg(key, count.skipEmptySlots ? QStringLiteral(" and ifnull(panelname, '') <> '99'")
                                                         : QString()));
        query.addBindValue(QString::number(panelType));
        query.addBindValue(QString::number(controllerId));
        if (!query.exec()) {
            qWarning().noquote() << "panel count" << key << "failed:" << query.lastError().text();
            continue;
        }
        if (query.next())
            m_hashPanelCounts.insert(key, query.value(0).toInt());
    }
}

// A count that was never stored reads as 0. The single and double loop counts have no kind here
// and are reached through panelCountTable.
int CGlobal::panelCount(int kind) const
{
    const auto count = [this](const char *key) { return m_hashPanelCounts.value(QLatin1String(key)); };
    switch (kind) {
    case 2: return count("MulDeviceNumber");
    case 3: return count("handkeyNumber");
    case 7: return count("displaynumber");
    case 8: return count("netnodeNumber");
    default: return 0;
    }
}

QMap<QString, QString> CGlobal::attributeMap(const QDomNode &node)
{
    return CSysSetFile::attributeMap(node);
}

// For slots {1:3, 2:4, 3:99, 5:7, 7:4} the result is 2: slots 1 and 7 count, 2 is even, 3 is empty
// and 5 holds a network card.
int CGlobal::countLoopSlots(const QMap<int, int> &slotKinds)
{
    int inUse = 0;
    for (auto it = slotKinds.cbegin(); it != slotKinds.cend(); ++it) {
        // Odd slots hold the boards; 99 marks an empty slot, 7 a network card.
        if (it.key() % 2 != 0 && it.value() != 99 && it.value() != 7)
            ++inUse;
    }
    return inUse;
}

int CGlobal::resetControllerMap(int controllerId) const
{
    QMap<int, int> slotKinds;
    // Without an installed lookup, or for a controller without a slot table, the count is 0.
    if (!m_slotKindsLookup || !m_slotKindsLookup(controllerId, &slotKinds))
        return 0;
    return countLoopSlots(slotKinds);
}

void CGlobal::clearOptionLists(int mode)
{
    if (mode == 1) {
        m_listPanelOption1.clear();
        m_listPanelOption2.clear();
    } else {
        m_listOptionA.clear();
        m_listOptionB.clear();
        m_listOptionC.clear();
    }
}

// Appends to the lists, so clearOptionLists with the same mode must run first or entries repeat.
void CGlobal::loadPropertyOptions(int mode, const QString &deviceType)
{
    // The lists follow the family of the project open now, not of the last lookup.
    refreshProjectType();
    if (mode == 1) {
        m_listPanelOption1 << CDeviceOptionTexts::panelOutputModes();
        m_listPanelOption2 << CDeviceOptionTexts::panelLineChecks();
        return;
    }
    const CDeviceOptionTexts::Options options =
        CDeviceOptionTexts::optionsFor(m_nProjectType, deviceType);
    QStringList *const lists[3] = {&m_listOptionA, &m_listOptionB, &m_listOptionC};
    for (int i = 0; i < 3; ++i) {
        if (options.usesList[i])
            *lists[i] << options.lists[i];
    }
    // Otherwise the titles of the device type loaded before stay in place.
    if (options.setsTitles) {
        m_strPropertyTitle1 = options.titles[0];
        m_strPropertyTitle2 = options.titles[1];
        m_strPropertyTitle3 = options.titles[2];
    }
}

// A word that is not a number converts to 0 and is read as that value. Modes other than 0 and 1
// still reload the device lists.
QString CGlobal::devicePropertyText(int mode, const QString &deviceType, const QString &config3,
                                    const QString &config4)
{
    refreshProjectType();
    clearOptionLists(mode);
    loadPropertyOptions(mode, deviceType);
    if (mode == 1)
        return CDeviceOptionTexts::panelText(config3.toInt(), config4.toInt());
    if (mode != 0)
        return QStringLiteral("&&");
    return CDeviceOptionTexts::deviceText(m_nProjectType, deviceType, config3.toInt(),
                                          config4.toInt());
}

int CGlobal::propertyOptionIndex(int mode, int editor, const QString &deviceType,
                                 const QString &text)
{
    refreshProjectType();
    clearOptionLists(mode);
    loadPropertyOptions(mode, deviceType);
    if (mode == 1) {
        // The line-check list is searched first and editor plays no part, so the two panel lists
        // must not share a text. An unknown text gives 0.
        if (m_listPanelOption2.contains(text))
            return m_listPanelOption2.indexOf(text);
        return qMax(0, m_listPanelOption1.indexOf(text));
    }
    if (mode != 0)
        return 0;
    const int notFound = m_nProjectType == 240 ? -1 : 0;
    // Must come before the search: some types have a list with one blank entry, where an empty
    // text would be found at 0.
    if (m_nProjectType == 240 && text.isEmpty())
        return -1;
    const QStringList *lists[3] = {&m_listOptionA, &m_listOptionB, &m_listOptionC};
    // editor counts from 1, so 2 searches m_listOptionB; a number outside 1 to 3 ends at notFound.
    for (int i = 0; i < 3; ++i) {
        if (editor == i + 1 && lists[i]->contains(text))
            return lists[i]->indexOf(text);
    }
    return notFound;
}

QStringList CGlobal::propertyOptionList()
{
    refreshProjectType();
    return CDeviceOptionTexts::typesWithOptions(m_nProjectType);
}

void CGlobal::mulDevPropertyCode(int mode, const QString &deviceType, int first, int second,
                                 int third)
{
    Q_UNUSED(deviceType)
    Q_UNUSED(third)
    refreshProjectType();
    // Other modes leave the stored panel codes unchanged.
    if (mode != 1)
        return;
    m_nPanelCode1 = first;
    m_nPanelCode2 = second;
}

void CGlobal::preparePropertyOptions(const QStringList &list, int argument)
{
    Q_UNUSED(list)
    Q_UNUSED(argument)
}
