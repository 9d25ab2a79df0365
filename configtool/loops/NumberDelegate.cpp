/*
 * Edits how many panels of a kind a controller has and turns a new count into add and remove
 * records. Column 0 of a row gives its kind, which selects the choices that setItems prepared. A
 * pick passes through setModelData and getArg to commitAndCloseEditor, whose deferred call runs
 * applyCount; that compares the count with the panels in PanelInfo and calls addPanels or
 * removePanels. The class only reads the database itself and leaves changes to the receivers of
 * its signals.
 */
#include "NumberDelegate.h"

#include "CConfig.h"
#include "DeferredCellApply.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CRowRuns.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDebug>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Panel numbers travel in one byte of the records.
constexpr int kHighestPanelNumber = 255;

} // namespace

NumberDelegate::NumberDelegate(QObject *view, int rowKind, QProject *project)
    : QItemDelegate(view),
      m_pView(qobject_cast<QAbstractItemView *>(view)),
      m_nRowKind(rowKind),
      m_pProject(project)
{
    // The connection is direct so that getArg has stored the text and index before the emit in
    // setModelData returns; commitAndCloseEditor relies on them after the commit.
    connect(this, &NumberDelegate::getEmit, this, &NumberDelegate::getArg, Qt::DirectConnection);
}

// Gives the panelType under which PanelInfo files a kind. Hand-key panels depend on the
// controller, 3 for type 240 and 4 otherwise; a kind that is not listed gives 0.
int NumberDelegate::panelType(int rowKind, int controllerType)
{
    switch (rowKind) {
    case BranchDirectPanel: return 11;
    case BranchHandKey: return controllerType == 240 ? 3 : 4;
    case BranchDisplay: return 12;
    case BranchNetNode: return 7;
    default: return 0;
    }
}

QString NumberDelegate::panelWord(int rowKind) const
{
    const bool orvx = CConfig::instance()->controllerType() == 240;
    switch (rowKind) {
    case BranchDirectPanel: return tr("直控盘");
    case BranchHandKey: return orvx ? tr("手动盘") : tr("总线控制盘");
    case BranchDisplay: return orvx ? tr("显示盘") : tr("广播盘");
    case BranchNetNode: return tr("网络节点");
    default: return QString();
    }
}

// Must run for each kind whose count can be picked, or createEditor finds no choices for it. It
// also sets the controller that the queries and signals use, so the last call decides that.
void NumberDelegate::setItems(int controllerId, const QString &modelName, int rowKind)
{
    m_nControllerId = controllerId;
    m_strModelName = modelName;
    m_nRowKind = rowKind;
    const ControllerTypeInfo &info = CConfig::instance()->controllerTypeEntry(modelName);
    // With -1 the loop below does not run, so a kind that is not listed gets an empty list; a
    // bound of 1 gives the choices 0 and 1.
    int bound = -1;
    switch (rowKind) {
    case BranchDirectPanel: bound = info.maxMulDevPanel; break;
    case BranchHandKey: bound = info.maxHandKeyPanel; break;
    case BranchDisplay: bound = info.maxDisplayPanel + 1; break;
    case BranchNetNode: bound = 1; break;
    default: break;
    }
    QStringList list;
    for (int count = 0; count <= bound; ++count)
        list << QString::number(count);
    m_hashChoices.insert(rowKind, list);
}

// The kind is read from the row itself, so one delegate can serve rows of different kinds. An
// index without a model, such as a persistent one whose row has been removed, gives 0.
int NumberDelegate::rowKindOf(const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    if (!model)
        return 0;
    const QModelIndex kindCell = model->index(index.row(), 0);
    return kindCell.isValid() ? kindCell.data(Qt::DisplayRole).toInt() : 0;
}

QWidget *NumberDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    const int kind = rowKindOf(index);
    QWidget *editor = nullptr;
    // Loops and formulas have no count to pick here. They get a label, which setEditorData and
    // setModelData ignore because it is not a combo.
    if (kind == BranchLoop || kind == BranchFormula) {
        editor = new QLabel(parent);
    } else {
        auto *combo = new QComboBox(parent);
        connect(combo, &QComboBox::textActivated, this, &NumberDelegate::commitAndCloseEditor);
        combo->addItems(m_hashChoices.value(kind));
        editor = combo;
    }
    editor->installEventFilter(const_cast<NumberDelegate *>(this));
    return editor;
}

void NumberDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentText(index.data(Qt::DisplayRole).toString());
}

void NumberDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                  const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString text = combo->currentText();
    if (m_pView && m_pView->selectionModel()) {
        const QModelIndexList selected = m_pView->selectionModel()->selectedIndexes();
        for (const QModelIndex &cell : selected) {
            if (cell.column() == index.column())
                model->setData(model->index(cell.row(), cell.column()), text, Qt::EditRole);
        }
    }
    emit const_cast<NumberDelegate *>(this)->getEmit(text, index);
}

void NumberDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                          const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void NumberDelegate::getArg(QString text, QModelIndex index)
{
    m_strPendingText = text;
    m_pendingIndex = index;
}

void NumberDelegate::receiveDevType(QString)
{
}

void NumberDelegate::receiveLoopType(QString text)
{
    m_strLoopType = text;
}

// The pick may ask the engineer before panels go (see DeferredCellApply.h).
void NumberDelegate::commitAndCloseEditor(QString)
{
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (!combo)
        return;
    // The index is held as a persistent one, so it follows its row if the model changes before the
    // deferred call, and turns invalid if the row goes.
    commitCloseThenApply(this, combo, [this] {
        return [this, text = m_strPendingText, index = QPersistentModelIndex(m_pendingIndex)] { applyCount(text, index); };
    });
}

// The ascending order is part of the contract: applyCount and removePanels take the tail of the
// list as the highest numbers. False separates a failed read from a controller without panels.
bool NumberDelegate::panelNumbers(int rowKind, QList<int> *numbers) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select panelNo from PanelInfo where paneltype = ? and controllerId = ? "
                                 "order by panelNo"));
    query.addBindValue(panelType(rowKind, CConfig::instance()->controllerType()));
    query.addBindValue(m_nControllerId);
    if (!query.exec()) {
        qWarning().noquote() << "panel numbers of kind" << rowKind << "not read:" << query.lastError().text();
        return false;
    }
    while (query.next())
        numbers->append(query.value(0).toInt());
    return true;
}

bool NumberDelegate::isNumberFree(int rowKind, int number) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select panelNo from PanelInfo where panelNo = ? and paneltype = ? "
                                 "and controllerId = ?"));
    query.addBindValue(number);
    query.addBindValue(panelType(rowKind, CConfig::instance()->controllerType()));
    query.addBindValue(m_nControllerId);
    return !query.exec() || !query.next();
}

// The wanted count is compared with the number of panels, not with the highest number: panels 1, 2
// and 5 count as three. An equal count sends no record, but the counts are still read again and
// the refresh goes out.
void NumberDelegate::applyCount(const QString &text, const QPersistentModelIndex &index)
{
    const int kind = rowKindOf(index);
    const int wanted = text.toInt();
    if (kind == BranchDirectPanel || kind == BranchHandKey || kind == BranchDisplay
        || kind == BranchNetNode) {
        CEvent base;
        base.m_nIoKey = 1;
        base.m_uchControllerId = quint8(m_nControllerId);
        // Records file direct panels under BranchMultiLine, while the tree signal in removePanels
        // keeps the row's own kind.
        base.m_uchKind = quint8(kind == BranchDirectPanel ? BranchMultiLine : kind);
        base.m_strText1 = panelWord(kind);
        base.m_strText2 = m_strModelName;
        base.m_strText3 = QString(QChar(1));
        // The panels that exist now decide what changes: a count taken when
        // the table was shown would be stale after an earlier pick, and with
        // gaps in the numbering "count from the first number" would miss.
        QList<int> numbers;
        if (!panelNumbers(kind, &numbers)) {
            // When the table cannot be read, the count CGlobal holds stands in and the panels are
            // taken as numbered from 1 without gaps.
            const int current = CGlobal::instance()->panelCount(kind);
            for (int number = 1; number <= current; ++number)
                numbers << number;
        }
        if (wanted > numbers.size()) {
            addPanels(base, numbers, wanted);
        } else if (wanted < numbers.size()) {
            // mid(wanted) is what lies beyond the wanted count: for panels 1, 2 and 5 with 2
            // wanted, that is panel 5.
            if (!mayRemovePanels(kind, numbers.mid(wanted))) {
                // The cell shows the panels that are still there.
                if (m_pView && m_pView->model() && index.isValid() && index.model() == m_pView->model())
                    m_pView->model()->setData(index, QString::number(numbers.size()), Qt::EditRole);
                return;
            }
            removePanels(base, kind, numbers, wanted);
        }
        // Comes after the signals, so that changes made by directly connected receivers are
        // already included.
        CGlobal::instance()->panelCounts(m_nControllerId);
    }
    emit sendrefresh();
}

void NumberDelegate::addPanels(const CEvent &base, const QList<int> &numbers, int wanted)
{
    // The lowest free numbers, so gaps in the numbering are filled first.
    QMap<int, QString> added;
    // With panels 1, 2 and 5 present and 5 wanted, two are lacking and numbers 3 and 4 are taken.
    for (int number = 1; added.size() < wanted - numbers.size(); ++number) {
        // Numbers are gathered before anything is sent, so running past the limit adds no panel at
        // all rather than some of them.
        if (number > kHighestPanelNumber) {
            qWarning() << "panel count" << wanted << "needs numbers beyond" << kHighestPanelNumber
                       << "- nothing added";
            return;
        }
        if (!numbers.contains(number))
            added.insert(number, QString());
    }
    // The texts are all empty, so only gaps in the numbers split the runs: 3, 4 and 6 give one
    // record from 3 with count 2 and one for 6 with count 1.
    for (const RowRun &run : CRowRuns::fromRows(added)) {
        CEvent record = base;
        record.m_nCommand = 2;
        record.m_uchAddress = quint8(run.firstRow);
        record.m_nCount = run.count;
        emit sendBranchType(QVariant::fromValue(record));
    }
}

// Returns -1 when the keys cannot be read, so that the caller does not mistake a failure for a
// panel without definitions.
int NumberDelegate::definedHandKeys(int panelNo) const
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(*) from KeyInfo where ControllerId = ? and PanelNo = ? "
                                 "and KeyType <> 0"));
    query.addBindValue(m_nControllerId);
    query.addBindValue(panelNo);
    if (!query.exec() || !query.next()) {
        qWarning().noquote() << "defined keys of hand-key panel" << panelNo << "not read:" << query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

// An Orvx hand-key panel takes its key and LED rows with it: the engineer
// says so first when any of them is defined.  The other groups keep their
// definitions when a panel goes.
bool NumberDelegate::mayRemovePanels(int rowKind, const QList<int> &removed) const
{
    if (rowKind != BranchHandKey || panelType(rowKind, CConfig::instance()->controllerType()) != 3)
        return true;
    QStringList panels;
    int defined = 0;
    for (int number : removed) {
        const int count = definedHandKeys(number);
        // One panel that cannot be read refuses the whole removal, without a question.
        if (count < 0)
            return false;
        if (count > 0) {
            // Only panels with definitions are named: if panel 3 has none and panel 4 has 12, the
            // question speaks of panel 4 and 12 definitions.
            panels << panelWord(rowKind) + QString::number(number);
            defined += count;
        }
    }
    if (defined == 0)
        return true;
    return CMessageSink::question(m_pView, tr("提示"),
                                  tr("%1上有%2个已定义的按键和指示灯，减少数量将删除这些定义。是否继续?")
                                      .arg(panels.join(tr("、")))
                                      .arg(defined),
                                  tr("Yes"), tr("No"), false);
}

void NumberDelegate::removePanels(const CEvent &base, int rowKind, const QList<int> &numbers, int wanted)
{
    // The highest numbers go, so what stays is numbered below what went and
    // only panels that exist are asked to be removed.
    const QList<int> removed = numbers.mid(wanted);
    for (int number : removed) {
        // The tree signal carries the number counted from 0 and the record the panel number
        // itself: panel 5 goes out as 4 here and as 5 below.
        emit delTreeNode(m_nControllerId, eumBranchType(rowKind), wanted, number - 1, 0);
        // Each panel gets a record of its own with count 1, so gaps among the removed numbers need
        // no splitting into runs.
        CEvent record = base;
        record.m_nCommand = 3;
        record.m_uchAddress = quint8(number);
        record.m_nCount = 1;
        emit sendBranchType(QVariant::fromValue(record));
    }
}
