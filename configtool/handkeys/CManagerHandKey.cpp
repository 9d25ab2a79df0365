/*
 * Keeps one controller's hand-key panels, the PanelInfo rows of PanelType 3, in step with the
 * panel objects held by the project. setController files an object for each stored panel number
 * the project lacks, and uploads later look their panel up in that same project table, so it has
 * to run before an upload can find its target. Uploaded text is cut into pieces, written into the
 * key or LED records in memory and stored at once. A refused store is remembered in
 * m_bUploadRefused until storeUpload reads and resets it.
 */
#include "CManagerHandKey.h"

#include "CGlobal.h"
#include "CHandKey.h"
#include "CManagerController.h"
#include "HandKeyPanel.h"
#include "QProject.h"

#include <QDebug>
#include <QSqlQuery>

#include <memory>

namespace {

// Values bind to the question marks in list order. A failed statement is logged and its query
// still returned; next() on it gives false, so callers treat a failure like an empty result.
QSqlQuery boundQuery(const QString &statement, const QVariantList &values)
{
    QSqlQuery query;
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qWarning().noquote() << "hand-key manager statement failed:" << statement;
    return query;
}

// Field i of a piece; absent fields read as empty text.
QString field(const QStringList &fields, int i)
{
    return i < fields.size() ? fields.at(i) : QString();
}

// Non-numbers read as 0.
int number(const QStringList &fields, int i)
{
    return field(fields, i).toInt();
}

// Keeps the low eight bits only: "130" stays 130, but "300" becomes 44.
quint8 byte(const QStringList &fields, int i)
{
    return static_cast<quint8>(number(fields, i));
}

} // namespace

CManagerHandKey::CManagerHandKey(int controllerNumber)
    : CManager(nullptr)
    , m_nControllerId(controllerNumber)
{
}

// The factory hands the new manager the project that is current at that moment. If there is none
// yet, the manager ignores uploads until setController is called with one.
void CManagerHandKey::registerWithControllers()
{
    CManagerController::setChildFactory(CManagerController::HandKeyChild, [](int controllerId) -> CManager * {
        auto *manager = new CManagerHandKey(controllerId);
        manager->setController(CGlobal::instance()->project());
        return manager;
    });
}

void CManagerHandKey::setController(QProject *project)
{
    m_pProject = project;
    if (!m_pProject)
        return;
    const quint8 controller = static_cast<quint8>(m_nControllerId);
    QSqlQuery rows = boundQuery(
        QStringLiteral("select PanelNo from PanelInfo where controllerId = ? and paneltype = 3 order by PanelNo"),
        {m_nControllerId});
    QList<quint8> numbers;
    while (rows.next())
        numbers << static_cast<quint8>(rows.value(0).toInt());
    // Panels the project already knows are left alone, so calling this again keeps their records
    // instead of replacing them with new objects.
    const QHash<quint8, HandKeyPanel *> known = m_pProject->handKeyPanels(controller);
    for (quint8 panelNo : qAsConst(numbers)) {
        if (!known.contains(panelNo))
            m_pProject->setHandKeyPanel(panelNo, std::make_shared<HandKeyPanel>(controller, panelNo), controller);
    }
}

// Changes the record in memory only; nothing is stored here. Without a project, or with a number
// the project doesn't know, the call does nothing.
void CManagerHandKey::setFormulaKeyType(bool led, quint8 panelNo, quint8 number, int keyType)
{
    const QProject *project = CGlobal::instance()->project();
    CHandKey *record = !project ? nullptr : led ? project->handKeyLed(panelNo, number) : project->handKey(panelNo, number);
    if (record)
        record->keyType = keyType;
}

HandKeyPanel *CManagerHandKey::panel(quint8 panelNo) const
{
    return m_pProject ? m_pProject->handKeyPanels(static_cast<quint8>(m_nControllerId)).value(panelNo) : nullptr;
}

void CManagerHandKey::loadTree()
{
    QSqlQuery rows = boundQuery(QStringLiteral("select PanelNo, controllerId, panelname from PanelInfo "
                                               "where controllerId = ? and paneltype = 3 order by PanelNo"),
                                {m_nControllerId});
    while (rows.next()) {
        const int controller = rows.value(1).toInt();
        QSqlQuery name = boundQuery(QStringLiteral("select ControllerName from ControllerInfo where ControllerId = ?"),
                                    {controller});
        const QString panelName = rows.value(2).toString();
        CEvent node;
        node.m_nCommand = 2;
        node.m_nIoKey = 0;
        node.m_uchControllerId = static_cast<quint8>(controller);
        node.m_uchAddress = static_cast<quint8>(rows.value(0).toInt());
        node.m_uchKind = BranchHandKey;
        node.m_nCount = 1;
        // The panelname column works as a colour mark: "1" gives the single-colour caption,
        // anything else the plain one, including the '0' that addPanels writes. The raw value
        // travels along in m_strText4.
        node.m_strText1 = panelName == QLatin1String("1") ? tr("手动盘(单色)") : tr("手动盘");
        node.m_strText2 = name.next() ? name.value(0).toString() : QString();
        node.m_strText4 = panelName;
        emit sendEvent(QVariant::fromValue(node));
    }
}

void CManagerHandKey::addItem(CEvent event)
{
    addPanels(event);
}

// Panel numbers run upward from the event's address, and numbers already stored are skipped. With
// address 3, count 2 and panel 3 present, only panel 4 is inserted, yet the result is 2, the count
// asked for. Only rows are written; the panel objects come from setController.
int CManagerHandKey::addPanels(const CEvent &event)
{
    if (event.m_uchKind != ManagerKind || event.m_nIoKey != 1)
        return 0;
    const int controller = event.m_uchControllerId;
    for (int i = 0; i < event.m_nCount; ++i) {
        const int panelNo = event.m_uchAddress + i;
        QSqlQuery existing = boundQuery(QStringLiteral("select 1 from PanelInfo where ControllerID = ? and PanelNo = ? "
                                                       "and PanelType = 3"),
                                        {controller, panelNo});
        if (existing.next())
            continue;
        boundQuery(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, panelname) "
                                  "values (?, ?, 3, '0')"),
                   {controller, panelNo});
    }
    return event.m_nCount;
}

void CManagerHandKey::deleteItem(int panelNo)
{
    const int c = m_nControllerId;
    boundQuery(QStringLiteral("delete from PanelInfo where PanelNo = ? and PanelType = 3 and ControllerId = ?"),
               {panelNo, c});
    boundQuery(QStringLiteral("delete from KeyInfo where PanelNo = ? and ControllerId = ?"), {panelNo, c});
    // The light-key rows file the panel number under KeyNo.
    boundQuery(QStringLiteral("delete from LightKeyInfo where KeyNo = ? and ControllerId = ?"), {panelNo, c});
    if (m_pProject)
        m_pProject->removeHandKeyPanel(static_cast<quint8>(c), static_cast<quint8>(panelNo));
}


// Field 0 is the record number and field 1 the function, which decides how the rest is read. LED
// pieces carry a colour after their last regular field, so the same function can have different
// positions for a key and an LED.
void CManagerHandKey::applyUploadPiece(CHandKey *record, const QStringList &fields)
{
    const QString function = field(fields, 1);
    const bool led = record->type == 1;
    if (function == QLatin1String("ce") || function == QLatin1String("9")) {
        // keyType is set after clear(), so 9 stands whatever clear() leaves there.
        record->clear();
        record->keyType = 9;
        return;
    }
    const int code = function.toInt();
    if (function == QLatin1String("1") || function == QLatin1String("3")) {
        record->keyType = code;
        record->keyEventType = number(fields, 2);
        record->zoneNo = field(fields, 3);
        record->deviceNumber = field(fields, 4);
        record->deviceType = byte(fields, 5);
        if (led)
            record->lightColor = byte(fields, 6);
        return;
    }
    // This function names a zone but no device, so device values of an earlier definition are
    // wiped. A key piece has no event type: "5 2 000003" gives a key zone 000003, while an LED
    // needs "5 2 1 000003 2" for event type 1, the same zone and colour 2.
    if (function == QLatin1String("2")) {
        record->keyType = 2;
        record->deviceNumber.clear();
        record->deviceType = 0;
        if (led) {
            record->keyEventType = number(fields, 2);
            record->zoneNo = field(fields, 3);
            record->lightColor = byte(fields, 4);
        } else {
            record->keyEventType = 0;
            record->zoneNo = field(fields, 2);
        }
        return;
    }
    record->zoneNo.clear();
    record->deviceNumber.clear();
    record->deviceType = 0;
    if (function == QLatin1String("4")) {
        record->keyType = 4;
        record->keyEventType = number(fields, 2);
        if (led)
            record->lightColor = byte(fields, 3);
        return;
    }
    // An unknown or absent function ends here and leaves the record undefined.
    record->keyType = 0;
    record->keyEventType = 0;
    if (led)
        record->lightColor = 0;
}

void CManagerHandKey::upLoadDataUpdate(CEvent event)
{
    HandKeyPanel *target = panel(event.m_uchAddress);
    QString text = event.m_strText2;
    if (!target || text.isEmpty())
        return;
    QHash<quint8, CHandKey *> records;
    if (event.m_uchFirst == 2) {
        records = target->keys();
    } else if (event.m_uchFirst == 1) {
        records = target->leds();
        // The mark "scolor" in an LED text means a single-colour panel. The mode is switched only
        // when it differs from the panel's present one, and the mark is removed before splitting
        // so that it can't spoil a piece.
        const bool monochrome = text.contains(QLatin1String("scolor"));
        if (monochrome == target->colour)
            target->setColorMode(monochrome ? 1 : 0);
        text.remove(QStringLiteral("scolor"));
    } else {
        return;
    }
    qDebug() << "============type:" << event.m_uchFirst;

    QList<CHandKey *> changed;
    const QStringList pieces = text.split(QLatin1Char('+'));
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QStringList fields = piece.split(QLatin1Char(' '));
        bool numeric = false;
        const int n = fields.first().toInt(&numeric);
        // The range test comes before the cast to eight bits; otherwise 257 would wrap round to
        // record 1.
        CHandKey *record = numeric && n > 0 && n < 256 ? records.value(static_cast<quint8>(n)) : nullptr;
        if (!record) {
            qWarning().noquote() << "hand-key upload: piece" << piece << "of panel" << event.m_uchAddress
                                 << "names no" << (event.m_uchFirst == 1 ? "LED" : "key") << "of the panel; skipped";
            continue;
        }
        applyUploadPiece(record, fields);
        // A record named by several pieces is saved once, with the values of the last one.
        if (!changed.contains(record))
            changed << record;
    }
    // The refusal is reported here and flagged for storeUpload; the refresh below is sent either
    // way, as the records in memory have changed.
    if (!target->saveKeys(changed)) {
        m_bUploadRefused = true;
        warnSaveFailed();
    }
    emit sendrefresh(event.m_uchKind, event.m_uchAddress, event.m_uchControllerId);
}
