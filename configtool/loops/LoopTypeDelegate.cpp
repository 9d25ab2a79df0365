/*
 * Edits the board kind of a controller slot and carries the change through to PanelInfo, the
 * project's slot table and the tree. A pick in the combo is committed by setModelData, which hands
 * the new text, the row and the old text to getArg through a direct signal; commitAndCloseEditor
 * then has applySlotKind work with those values. Slot k owns loops 2k-1 and 2k, and each change of
 * kind has its own order of steps for them. Rows are written by SQL here, while sendBranchType
 * carries the add and remove records and delTreeNode the branches that leave the tree.
 */
#include "LoopTypeDelegate.h"

#include "CConfig.h"
#include "DeferredCellApply.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "CTransactionGuard.h"
#include "QProject.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDebug>
#include <QItemSelectionModel>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// The board kinds in the generic translation context.
QString kindText(const char *text)
{
    // The offered lists and applySlotKind both take board texts such as 单回路 from here, so a
    // translated label still matches when the pick is compared.
    return QObject::tr(text);
}

} // namespace

// The base class gets no parent, so the view passed in does not own this delegate. A parent that
// is not an item view leaves m_pView null, which restoreSlotCell checks for.
LoopTypeDelegate::LoopTypeDelegate(QObject *parent, int kind, QProject *project)
    : QItemDelegate(nullptr),
      m_pView(qobject_cast<QAbstractItemView *>(parent)),
      m_pProject(project)
{
    Q_UNUSED(kind)
    connect(this, &LoopTypeDelegate::getEmit, this, &LoopTypeDelegate::getArg, Qt::DirectConnection);
    m_nControllerType = CConfig::instance()->controllerType();
    // This is the panelType of a network card's PanelInfo row, 77 for controller type 240 and 7
    // for the others. clearSlotRow and setSlotRow compare with it to tell a card from a loop.
    m_nNetworkCardCode = m_nControllerType == 240 ? 77 : 7;
    // The controller is fixed when the delegate is made: the queries, records and tree signals
    // below use this id, even if another controller is selected later.
    m_uchControllerId = CGlobal::instance()->selectedControllerId();
    if (m_pProject) {
        if (CManagerController *controller = m_pProject->controllerManager(m_uchControllerId))
            m_strModelName = controller->controllerName();
    }
    m_nSubType = CConfig::instance()->controllerTypeInfo(m_strModelName);

    const QString single = kindText("单回路");
    const QString network = kindText("联网卡");
    const QString none = tr("NONE");
    if (m_nControllerType == 240) {
        const QString dual = kindText("双回路");
        m_listGeneral = QStringList{dual, single, none};
        m_listNetworkSlot = QStringList{single, network, none};
        m_listExtended = QStringList{dual, single, network, none};
    } else {
        // There is only one loop card here. applySlotKind treats its text as the double-loop kind,
        // so a slot given this card uses both of its loops.
        m_listGeneral = QStringList{kindText("回路卡"), none};
        m_listNetworkSlot = QStringList{network, none};
    }
}

LoopTypeDelegate::~LoopTypeDelegate() = default;

bool LoopTypeDelegate::eventFilter(QObject *object, QEvent *event)
{
    return QItemDelegate::eventFilter(object, event);
}

// The exact label decides the list. Type 240 gives the general list for a label it does not name,
// and type 250 does the same for subtypes 0 and 1. Other controllers get an empty list and so an
// empty combo.
QStringList LoopTypeDelegate::choicesFor(const QString &label) const
{
    if (m_nControllerType == 240) {
        if (label == QLatin1String("S1") || label == QLatin1String("S2"))
            return m_listNetworkSlot;
        return label == QLatin1String("L5/L6") ? m_listExtended : m_listGeneral;
    }
    if (m_nControllerType == 250 && (m_nSubType == 0 || m_nSubType == 1)) {
        if (label == QLatin1String("C1/C2") || label == QLatin1String("C3/C4"))
            return m_listNetworkSlot;
        // The large model's last loop slot is also its first network slot.
        if (m_nSubType == 0 && label == QLatin1String("L9/L10"))
            return QStringList{m_listGeneral.first()} << m_listNetworkSlot;
        return m_listGeneral;
    }
    return {};
}

QWidget *LoopTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    auto *combo = new QComboBox(parent);
    // textActivated fires when the user picks an entry, not when setEditorData sets the text, so
    // opening the editor commits nothing.
    connect(combo, &QComboBox::textActivated, this, &LoopTypeDelegate::commitAndCloseEditor);
    // The position label stands in column 1 of the row being edited, whichever column the editor
    // sits in.
    combo->addItems(choicesFor(index.sibling(index.row(), 1).data(Qt::DisplayRole).toString()));
    combo->installEventFilter(const_cast<LoopTypeDelegate *>(this));
    return combo;
}

void LoopTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentText(index.data(Qt::DisplayRole).toString());
}

void LoopTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString newText = combo->currentText();
    // The old text has to be read before setData overwrites the cell. applySlotKind compares it
    // with the new kind, and restoreSlotCell writes it back when the change is refused.
    const QString oldText = index.data(Qt::DisplayRole).toString();
    // Only the edited slot changes kind, so only its cell shows the new one:
    // other selected slots keep theirs.
    model->setData(index, newText, Qt::EditRole);
    // getArg is connected directly, so the pending members are filled by the time this emit
    // returns, and commitAndCloseEditor can pick them up after the commit.
    emit const_cast<LoopTypeDelegate *>(this)->getEmit(newText, QString::number(index.row()), oldText);
}

void LoopTypeDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void LoopTypeDelegate::getArg(QString value, QString curLoop, QString strOldType)
{
    m_strPendingKind = value;
    m_strPendingRow = curLoop;
    m_strPreviousKind = strOldType;
}

// Taking a card out may ask the engineer first (see DeferredCellApply.h).
void LoopTypeDelegate::commitAndCloseEditor(QString)
{
    // The combo is known only through sender(), so a call that does not come from its signal ends
    // here.
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (!combo)
        return;
    // The outer lambda copies the pending values into the inner one, so the deferred change keeps
    // its own pick even if a later one overwrites the members. The inner one puts
    // m_strPreviousKind back first, because applySlotKind and restoreSlotCell read it from the
    // member.
    commitCloseThenApply(this, combo, [this] {
        return [this, kind = m_strPendingKind, row = m_strPendingRow, previous = m_strPreviousKind] {
            m_strPreviousKind = previous;
            applySlotKind(kind, row);
        };
    });
}

// Moves a slot from its old kind to the picked one. The old kind comes from the project's slot
// table rather than from the cell, and a pair of kinds without a branch below, such as single to
// single, changes nothing. sendrefresh closes the method, except when the text did not change or
// the change was refused.
void LoopTypeDelegate::applySlotKind(const QString &newKind, const QString &rowText)
{
    if (m_strPreviousKind == newKind)
        return;
    const quint8 c = m_uchControllerId;
    // Rows count from 0 and slots from 1: row 2 is slot 3, with loops 5 and 6.
    const int k = rowText.toInt() + 1;
    const int a = 2 * k - 1;
    const int b = 2 * k;
    // A text that matches none of the kinds stays Other; the slot is then left alone and only the
    // refresh goes out.
    enum { Single, Double, None, Network, Other } wanted = Other;
    if (newKind == kindText("单回路"))
        wanted = Single;
    else if (newKind == kindText("双回路") || newKind == kindText("回路卡"))
        wanted = Double;
    else if (newKind == kindText("NONE"))
        wanted = None;
    else if (newKind == kindText("联网卡"))
        wanted = Network;

    // This has to come before the next test, which lets a slot through only if its first loop is
    // already in the slot table.
    if (wanted == Network)
        addMissingSlotRows(a, b);
    if (wanted != Other && m_pProject && m_pProject->hasSlotTable(c) && m_pProject->slotTable(c).contains(a)) {
        // The branches change this copy; the project sees the new kinds only when store() hands
        // the whole table back.
        QMap<int, SlotEntry> table = m_pProject->slotTable(c);
        const int t = table.value(a).m_uchKind;
        // The contains test matters because operator[] on a QMap would add a default entry for a
        // loop the table does not have.
        const auto setKind = [&table](int loop, int kind) {
            if (table.contains(loop))
                table[loop].m_uchKind = quint8(kind);
        };
        // The number of entry a is the card's number while a network card is in the slot and goes
        // back to the loop number when the card leaves, so kind and number change together.
        const auto setKindNumber = [&table](int loop, int kind, int number) {
            if (table.contains(loop)) {
                table[loop].m_uchKind = quint8(kind);
                table[loop].m_uchNumber = quint8(number);
            }
        };
        const auto store = [this, &table, c] { m_pProject->setSlotTable(c, table); };
        const auto clear = [this](int loop) { clearSlotRow(loop, SlotEntry::Empty, 0); };
        const auto del4 = [this, c](int loop) { emit delTreeNode(c, BranchLoop, loop, loop, 0); };
        const int n = CGlobal::instance()->networkCardOfSlot(k, m_strModelName);
        const int card = table.value(a).m_uchNumber;
        // The questions come before any row, table or tree entry of the slot is touched, so a
        // refusal leaves nothing to undo but the cell. The three tests need different old kinds,
        // so at most one question is put.
        const bool kept = (t == SlotEntry::NetworkCard && wanted != Network && !mayRemoveNetworkCard(card))
                          || (wanted == None && t == SlotEntry::SingleLoop && !mayHideLoops({a}))
                          || (wanted == None && t == SlotEntry::DoubleLoop && !mayHideLoops({a, b}));
        if (kept) {
            // The cell is found by its table row, counted from 0, not by the slot number k.
            restoreSlotCell(rowText.toInt());
            return;
        }
        // A network card leaves with its network node: the node's rows, the
        // node row and the node's tree entry go.
        const auto removeNetworkCard = [&] {
            dropNodeRows(card);
            clearSlotRow(a, m_nNetworkCardCode, card);
            if (m_nControllerType == 250) {
                emit delTreeNode(c, BranchNetNode, a, n, 0);
            } else {
                // This must follow clearSlotRow: while this card's own row still carried the
                // network code, the search for remaining cards would find it and the node row
                // would stay.
                dropOrvxNodeRowWithLastCard();
                emit delTreeNode(c, BranchNetNode, a, card - 1, 2);
            }
        };

        switch (wanted) {
        case Single:
            if (t == SlotEntry::DoubleLoop) {
                // Loop a stays in use, so its row is rewritten without a record or a tree signal.
                // Only loop b is emptied, reported as removed and taken out of the tree.
                setKind(b, SlotEntry::Empty);
                setKind(a, SlotEntry::SingleLoop);
                store();
                resetLoopRow(a, SlotEntry::SingleLoop);
                clear(b);
                del4(b);
            } else if (t == SlotEntry::NetworkCard) {
                // The card goes first, so its remove record is sent before the insert record of
                // the loop, and setSlotRow then writes to a row that has been emptied.
                removeNetworkCard();
                setKindNumber(a, SlotEntry::SingleLoop, a);
                store();
                setSlotRow(a, SlotEntry::SingleLoop, 0);
            } else if (t == SlotEntry::Empty) {
                // A single-loop board uses the first loop only: in slot 3 loop 5 is filled, and
                // the row and table entry of loop 6 are left as they are.
                setKind(a, SlotEntry::SingleLoop);
                store();
                setSlotRow(a, SlotEntry::SingleLoop, 0);
            }
            break;
        case Double:
            if (t == SlotEntry::SingleLoop) {
                // Loop a is already in the tree, so only loop b is announced with an insert
                // record; the row of a just changes its kind.
                setSlotRow(b, SlotEntry::DoubleLoop, 0);
                resetLoopRow(a, SlotEntry::DoubleLoop);
                setKind(b, SlotEntry::DoubleLoop);
                setKind(a, SlotEntry::DoubleLoop);
                store();
            } else if (t == SlotEntry::NetworkCard) {
                removeNetworkCard();
                setKindNumber(a, SlotEntry::DoubleLoop, a);
                // Only the entry of loop a held the card's number, so b needs its kind changed but
                // not its number.
                setKind(b, SlotEntry::DoubleLoop);
                store();
                setSlotRow(a, SlotEntry::DoubleLoop, 0);
                setSlotRow(b, SlotEntry::DoubleLoop, 0);
            } else if (t == SlotEntry::Empty) {
                // The last argument ends up as the row's panelName. A loop's record takes its
                // address from the loop number, so 1 and 0 do not show there.
                setSlotRow(a, SlotEntry::DoubleLoop, 1);
                setSlotRow(b, SlotEntry::DoubleLoop, 0);
                setKind(b, SlotEntry::DoubleLoop);
                setKind(a, SlotEntry::DoubleLoop);
                store();
            }
            break;
        // Any question has been answered by now. For loops the SQL run here empties the PanelInfo
        // rows and leaves their DeviceInfo rows alone, whereas removeNetworkCard also deletes the
        // node rows of the card.
        case None:
            if (t == SlotEntry::SingleLoop) {
                setKind(a, SlotEntry::Empty);
                store();
                del4(a);
                clear(a);
            } else if (t == SlotEntry::DoubleLoop) {
                clear(a);
                clear(b);
                setKind(b, SlotEntry::Empty);
                setKind(a, SlotEntry::Empty);
                store();
                del4(b);
                del4(a);
            } else if (t == SlotEntry::NetworkCard) {
                removeNetworkCard();
                setKindNumber(a, SlotEntry::Empty, a);
                store();
            }
            break;
        // The card number n belonging to the slot goes into the row's name, the address of the
        // insert record and the slot table. A slot that already holds a network card has no branch
        // here and keeps it.
        case Network:
            qDebug() << "slot" << k << "old board type" << t;
            if (t == SlotEntry::SingleLoop) {
                clear(a);
                del4(a);
                setSlotRow(a, m_nNetworkCardCode, n);
                setKindNumber(a, SlotEntry::NetworkCard, n);
                store();
            } else if (t == SlotEntry::DoubleLoop) {
                // The card occupies the row of loop a alone. Both loops leave the tree, and b
                // stays behind as an empty entry.
                clear(a);
                clear(b);
                del4(b);
                del4(a);
                setSlotRow(a, m_nNetworkCardCode, n);
                setKindNumber(a, SlotEntry::NetworkCard, n);
                setKind(b, SlotEntry::Empty);
                store();
            } else if (t == SlotEntry::Empty) {
                setSlotRow(a, m_nNetworkCardCode, n);
                setKindNumber(a, SlotEntry::NetworkCard, n);
                store();
            }
            break;
        case Other:
            break;
        }
    }
    emit sendrefresh();
}

// Counts, per loop number, the rows of the kind (0 loop devices, 4 network
// nodes) on one or two loops that carry a definition; false when they
// cannot be read, so nothing goes unasked.
bool LoopTypeDelegate::definedRows(int rowType, const QList<int> &loops, QMap<int, int> *counts) const
{
    QSqlQuery query;
    // A row counts as defined if it has a zone number other than blank or all zeros, a description
    // or, for loop devices only, a device type other than 0. Adding 0 makes the database compare
    // the type as a number even if it is stored as text.
    query.prepare(QStringLiteral("select LoopId, count(*) from DeviceInfo where ControllerId = ? and type = ? "
                                 "and LoopId in (?, ?) and (ifnull(ZoneNo, '') not in ('', '000000') "
                                 "or ifnull(Description, '') <> '' or (type = 0 and ifnull(DeviceType, 0) + 0 <> 0)) "
                                 "group by LoopId order by LoopId"));
    query.addBindValue(m_uchControllerId);
    query.addBindValue(rowType);
    query.addBindValue(loops.value(0));
    // With a single loop the second placeholder repeats the first: loop 5 alone gives "in (5, 5)",
    // which counts no row twice.
    query.addBindValue(loops.value(1, loops.value(0)));
    if (!query.exec()) {
        qWarning().noquote() << "defined rows of type" << rowType << "on" << loops
                             << "not read:" << query.lastError().text();
        return false;
    }
    // A loop without defined rows forms no group and is missing from the map, so callers can take
    // an empty map as nothing to lose.
    while (query.next())
        counts->insert(query.value(0).toInt(), query.value(1).toInt());
    return true;
}

// Nothing defined goes without a word: yes is never the default answer.
bool LoopTypeDelegate::askBeforeLosingSight(const QString &question) const
{
    return CMessageSink::question(m_pView, tr("提示"), question, tr("Yes"), tr("No"), false);
}

// The node's rows go with the card: defined nodes are not dropped without a
// word.
bool LoopTypeDelegate::mayRemoveNetworkCard(int card) const
{
    QMap<int, int> defined;
    // Node rows keep the card number in LoopId, so the card is passed where a loop is expected. A
    // failed read counts as a refusal, and applySlotKind then puts the old kind back in the cell.
    if (!definedRows(4, {card}, &defined))
        return false;
    if (defined.isEmpty())
        return true;
    return askBeforeLosingSight(tr("移除联网卡将同时移除网络节点%1，其中%2个节点已定义。是否继续?")
                                    .arg(card)
                                    .arg(defined.value(card)));
}

// A loop card taken out keeps its device rows in the project but out of the
// tree and out of downloads; the engineer is told so, and that the card put
// back brings them again.
bool LoopTypeDelegate::mayHideLoops(const QList<int> &loops) const
{
    QMap<int, int> defined;
    if (!definedRows(0, loops, &defined))
        return false;
    if (defined.isEmpty())
        return true;
    QStringList names;
    int total = 0;
    // Only loops with defined rows are named, in ascending order: 3 devices on loop 5 and 2 on
    // loop 6 name both loops with a total of 5, while devices on loop 6 alone name just that one.
    for (auto it = defined.cbegin(); it != defined.cend(); ++it) {
        names << tr("回路%1").arg(it.key());
        total += it.value();
    }
    return askBeforeLosingSight(tr("%1上有%2个已定义的设备。取下该卡后这些设备不再显示，也不会下载；"
                                   "定义仍保留在工程中，装回该卡即可恢复显示。是否继续?")
                                    .arg(names.join(tr("、")))
                                    .arg(total));
}

// No node row outlives its card: a card put back starts a fresh node.
void LoopTypeDelegate::dropNodeRows(int card) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("delete from DeviceInfo where ControllerId = ? and LoopId = ? and type = 4"));
    query.addBindValue(m_uchControllerId);
    query.addBindValue(card);
    // A failed delete is only logged; removeNetworkCard still goes on with the slot row and the
    // tree.
    if (!query.exec())
        qWarning().noquote() << "nodes of network card" << card << "not removed:" << query.lastError().text();
}

// An Orvx controller files its network node as node 1 whichever card brought
// it, so the card's remove record does not reach it: the node row goes with
// the controller's last network card.
void LoopTypeDelegate::dropOrvxNodeRowWithLastCard()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select 1 from PanelInfo where ControllerId = ? and panelType = ?"));
    query.addBindValue(m_uchControllerId);
    query.addBindValue(m_nNetworkCardCode);
    // Without an answer the node row is kept, since another card may still be using it.
    if (!query.exec()) {
        qWarning().noquote() << "network cards not read:" << query.lastError().text();
        return;
    }
    if (query.next())
        return;
    // On controller type 240 the card rows carry 77 and the node row carries 7, so this delete
    // does not reach the slot rows.
    query.prepare(QStringLiteral("delete from PanelInfo where ControllerId = ? and panelType = 7"));
    query.addBindValue(m_uchControllerId);
    if (!query.exec())
        qWarning().noquote() << "network node row not removed:" << query.lastError().text();
}

// setModelData has already put the new kind in column 2, so a refused change has to write the old
// text back. This relies on m_strPreviousKind belonging to the same pick.
void LoopTypeDelegate::restoreSlotCell(int row)
{
    if (m_pView && m_pView->model())
        m_pView->model()->setData(m_pView->model()->index(row, 2), m_strPreviousKind, Qt::EditRole);
}

// The network slots came after the loop slots: a controller added before
// has no rows for them yet, so they are made empty when first used.
void LoopTypeDelegate::addMissingSlotRows(int a, int b)
{
    // (a + 1) / 2 turns the first loop back into its slot number, so loop 5 gives slot 3. Nothing
    // is added without a project, for a slot with card number 0, or when the table already has the
    // loop.
    if (!m_pProject || CGlobal::instance()->networkCardOfSlot((a + 1) / 2, m_strModelName) == 0
        || (m_pProject->hasSlotTable(m_uchControllerId) && m_pProject->slotTable(m_uchControllerId).contains(a)))
        return;
    // Both loops get a row of type 6, one of the types runUpdate accepts, so the setSlotRow that
    // follows finds a row to rewrite.
    for (int loop : {a, b}) {
        QSqlQuery insert;
        insert.prepare(QStringLiteral("insert into PanelInfo (ControllerId, PanelNo, PanelType, PanelName) "
                                      "values (?, ?, 6, '99')"));
        insert.addBindValue(m_uchControllerId);
        insert.addBindValue(loop);
        if (!insert.exec())
            qWarning().noquote() << "slot row of loop" << loop << "not added:" << insert.lastError().text();
    }
    m_pProject->panelList(m_uchControllerId);
}

// Rewrites the PanelInfo row of one loop. The table also holds other panels whose number may equal
// the loop's, so the row must have type 106, 6 or otherType to be touched. True means that the
// statement ran, even if it matched no row.
bool LoopTypeDelegate::runUpdate(int type, const QString &name, int loop, int otherType,
                                 bool inTransaction) const
{
    QSqlDatabase db = QSqlDatabase::database();
    // The pointer stays null when no transaction is asked for, and the update then runs without
    // one being opened here.
    std::unique_ptr<CTransactionGuard> guard;
    if (inTransaction)
        guard = std::make_unique<CTransactionGuard>(db, QStringLiteral("slot kind"));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("update PanelInfo set panelType = ?, panelName = ? where ControllerId = ? "
                                 "and panelno = ? and (panelType = 106 or panelType = 6 or panelType = ?)"));
    query.addBindValue(type);
    query.addBindValue(name);
    query.addBindValue(m_uchControllerId);
    query.addBindValue(loop);
    query.addBindValue(otherType);
    const bool ok = query.exec();
    if (!ok)
        qWarning().noquote() << "slot row of loop" << loop << "not written:" << query.lastError().text();
    // The transaction is committed only after a good update; after a failed one the guard goes out
    // of scope uncommitted.
    if (guard && ok)
        return guard->commit();
    return ok;
}

// Serves a loop that stays in use while its board changes between single and double. Unlike
// setSlotRow it sends no record, so the loop is not announced a second time.
void LoopTypeDelegate::resetLoopRow(int loop, int type)
{
    // 106 or 6 only: the extra type repeats one of them. The name is the
    // empty text, never NULL: a NULL name matches no comparison, and a
    // board that reads as neither empty nor a board is left out of counts
    // and downloads.
    runUpdate(type, QStringLiteral(""), loop, 106, false);
}

// Empties a slot row and reports the removal. The emptied row gets the same type as a double loop,
// so the type alone does not tell them apart; the name 99 marks the empty one. The kind passed in
// only decides whether a network card or a loop is leaving.
void LoopTypeDelegate::clearSlotRow(int loop, int kind, int value)
{
    const bool network = kind == m_nNetworkCardCode;
    // A loop row is 106 or 6 only: a network node's row (7) numbered as the
    // loop belongs to the node, and emptying the loop must leave it whole.
    runUpdate(SlotEntry::DoubleLoop, QStringLiteral("99"), loop, network ? m_nNetworkCardCode : 106, true);
    CEvent event;
    event.m_nCommand = 3;
    event.m_uchControllerId = m_uchControllerId;
    event.m_uchKind = network ? BranchNetNode : BranchLoop;
    // A network node is addressed by its card number and a loop by its own number, the same rule
    // as in setSlotRow, so the remove record names what the insert record named.
    event.m_uchAddress = quint8(network ? value : loop);
    event.m_strText2 = controllerName();
    emit sendBranchType(QVariant::fromValue(event));
}

// Fills a slot row and announces what came in. The value becomes the row's name and, for a network
// card, the address as well: card 2 gives name "2" and address 2, while loop 5 with value 0 gives
// name "0" and address 5.
void LoopTypeDelegate::setSlotRow(int loop, int type, int value)
{
    const bool network = type == m_nNetworkCardCode;
    qDebug().noquote() << "slot row of loop" << loop << "becomes type" << type << "name" << value;
    runUpdate(type, QString::number(value), loop, m_nNetworkCardCode, false);
    CEvent event;
    event.m_nCommand = 2;
    event.m_nIoKey = 1;
    event.m_uchControllerId = m_uchControllerId;
    event.m_uchKind = network ? BranchNetNode : BranchLoop;
    event.m_uchAddress = quint8(network ? value : loop);
    event.m_strText1 = network ? tr("网络节点") : tr("回路");
    event.m_strText2 = controllerName();
    event.m_strText3 = QStringLiteral("insert");
    event.m_nTotal = type;
    emit sendBranchType(QVariant::fromValue(event));
}

// The name is read from the database at each call, so a record carries the name as it is stored
// then. A failed query or an absent controller gives an empty text.
QString LoopTypeDelegate::controllerName() const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName, ControllerId, Description from ControllerInfo "
                                 "where ControllerId = ?"));
    query.addBindValue(m_uchControllerId);
    if (query.exec() && query.next())
        return query.value(0).toString();
    return QString();
}
