/*
 * Shows a linkage formula as a grid of boxes and turns drags, drops and clicks into changes of
 * that formula. The formula's lists are the master and the scene is a disposable picture: a
 * handler works out the list position from a box's cell, edits the lists and calls rebuild, which
 * clears the scene and draws it anew. Input groups are the rows on the left, then comes one
 * relation column, then the outputs. The column count, element count and relation item date from
 * the last rebuild, so a change to the lists must be followed by one before the next gesture.
 */
#include "CElementContainer.h"

#include "CBlankGraphicsItem.h"
#include "CConfig.h"
#include "CElement.h"
#include "CElementGraphicsItem.h"
#include "CElementMerge.h"
#include "CElementTreeWidget.h"
#include "CFormula.h"
#include "CGlobal.h"
#include "CLineGraphicsItem.h"
#include "CMessageSink.h"
#include "CRelationGraphicsItem.h"
#include "FormulaCodes.h"
#include "QProject.h"
#include "QWidgetSetRelation.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QGraphicsScene>
#include <QMimeData>
#include <QTreeWidgetItem>

namespace {

// Inputs and outputs are counted together, and a drop is refused once the count has reached the
// limit: a 17th element still goes in, an 18th does not.
constexpr int ElementLimit = 17;
constexpr int SteppedElementLimit = 10;

bool isOrvx()
{
    return CConfig::instance()->controllerType() == 240;
}

bool isKorSeries()
{
    return CConfig::instance()->controllerType() == 250;
}

void refuseDrop(const QString &text)
{
    CMessageSink::show(nullptr, {CMessageSink::Critical, QStringLiteral("提示"), text, {}, 0});
}

} // namespace

CElementContainer::CElementContainer(QWidget *parent)
    : QGraphicsView(parent),
      m_dWidth(CGlobal::instance()->elementWidth),
      m_dHeight(CGlobal::instance()->elementHeight),
      m_pProject(CGlobal::instance()->project())
{
    setCacheMode(QGraphicsView::CacheBackground);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setDragMode(QGraphicsView::RubberBandDrag);
    setEditable(false);
    // These codes are fixed at construction, while isOrvx asks for the controller type anew at
    // each call; a view must therefore be created after the type is known.
    m_uchFault = isOrvx() ? 3 : 7;
    m_uchStart = isOrvx() ? 8 : 4;
    m_uchSelfCheck = isOrvx() ? 12 : 16;
}

CElementContainer::~CElementContainer() = default;

// Gives the centre of a cell, because the items draw themselves around their position: with a
// width of 100, column 2 lies at 250.
double CElementContainer::columnX(int column) const
{
    return column * m_dWidth + m_dWidth / 2;
}

double CElementContainer::rowY(int row) const
{
    return row * m_dHeight + m_dHeight / 2;
}

// The reverse of columnX for an item resting at its cell centre: 250 gives (250 - 50) / 100 = 2.
// It is meant for box positions; the mouse handlers compute free points differently.
int CElementContainer::columnAt(double x) const
{
    return static_cast<int>((x - m_dWidth / 2) / m_dWidth);
}

int CElementContainer::rowAt(double y) const
{
    return static_cast<int>((y - m_dHeight / 2) / m_dHeight);
}

// Call this before rebuild, which reads the flag when it makes boxes movable and connects their
// editing signals; boxes already drawn keep their old behaviour. Switching editing on also picks
// the zone that newly dropped devices start with.
void CElementContainer::setEditable(bool editable)
{
    m_bEditable = editable;
    setAcceptDrops(editable);
    if (!editable)
        return;
    m_strDefaultZone.clear();
    if (!m_pFormula || m_pFormula->Inputs.isEmpty())
        return;
    if (isKorSeries()) {
        if (!m_pFormula->Inputs.first().isEmpty())
            m_strDefaultZone = m_pFormula->Inputs.first().first()->Zone0;
        return;
    }
    for (const QList<CElement *> &group : qAsConst(m_pFormula->Inputs)) {
        for (const CElement *element : group) {
            // Kinds from ZcpButton upward do not supply the default zone; the first ordinary
            // device in reading order does.
            if (element->DevType < ZcpButton) {
                m_strDefaultZone = element->Zone0;
                return;
            }
        }
    }
}

void CElementContainer::connectBox(CElementGraphicsItem *box, bool output)
{
    // Captured by value, so a signal still queued when rebuild raises the counter is recognised as
    // belonging to a deleted picture and dropped.
    const quint64 generation = m_nGeneration;
    // Queued because the handlers rebuild the scene, which deletes the very box that is emitting.
    connect(box, &CElementGraphicsItem::itemMove, this, [this, generation, output](QPointF from, QPointF to) {
        if (generation != m_nGeneration)
            return;
        if (output)
            handleOutItemMove(from, to);
        else
            handleInItemMove(from, to);
    }, Qt::QueuedConnection);
    if (m_bEditable) {
        connect(box, &CElementGraphicsItem::doubleClick, this, [this, generation](CElementGraphicsItem *item) {
            // The box is only compared, never read, until it is known to be
            // part of the current picture.
            if (generation == m_nGeneration && scene() && scene()->items().contains(item))
                handleItemDoubleClick(item);
        }, Qt::QueuedConnection);
    }
}

CElementGraphicsItem *CElementContainer::addBox(CElement *element, int column, int row, bool output)
{
    auto *box = new CElementGraphicsItem;
    connectBox(box, output);
    box->setMovable(m_bEditable);
    box->m_pElement = element;
    box->setPos(columnX(column), rowY(row));
    // From here on the scene owns the box and deletes it in clear; the element stays with the
    // formula.
    scene()->addItem(box);
    return box;
}

// Draws the whole formula from its lists. The inputs go first because their longest row fixes the
// place of the relation and output columns. A formula without inputs gives an empty scene and an
// element count of 0.
void CElementContainer::rebuild()
{
    ++m_nGeneration;
    if (!m_pFormula || !scene())
        return;
    // Handlers may leave a group empty after moving or deleting its last element; it is dropped
    // here so that it takes up no row.
    m_pFormula->Inputs.removeAll(QList<CElement *>());
    scene()->clear();
    // clear has just deleted the item, so the pointer must not outlive it.
    m_pRelationItem = nullptr;
    m_nElementCount = 0;
    if (m_pFormula->Inputs.isEmpty())
        return;

    m_dInputColumns = 0;
    QList<bool> groupComplete;
    bool anyComplete = false;
    const QList<QList<CElement *>> &groups = m_pFormula->Inputs;
    for (int g = 0; g < groups.size(); ++g) {
        m_nElementCount += groups[g].size();
        m_dInputColumns = qMax(m_dInputColumns, double(groups[g].size()));
        bool complete = true;
        for (int i = 0; i < groups[g].size(); ++i) {
            CElement *element = groups[g][i];
            CElementGraphicsItem *box = addBox(element, i, g, false);
            box->m_bLineLeft = true;
            box->m_bLineRight = true;
            box->m_bMarked = element->Marked;
            box->m_bStateCaption = m_pFormula->Type == MixedFormula;
            // The remembered cell carries the selection over to the new boxes, since the old ones
            // are gone.
            box->setSelected(g == m_nSelectedRow && i == m_nSelectedColumn);
            // A group is complete when all its elements are marked; one complete group is enough
            // to turn the outputs active.
            complete = complete && element->Marked;
        }
        groupComplete.append(complete);
        anyComplete = anyComplete || complete;
    }
    addFillers(groupComplete);
    addRelationItem(anyComplete);

    const int outputColumn = static_cast<int>(m_dInputColumns) + 1;
    m_nElementCount += m_pFormula->Outputs.size();
    for (int o = 0; o < m_pFormula->Outputs.size(); ++o) {
        CElementGraphicsItem *box = addBox(m_pFormula->Outputs[o], outputColumn, o, true);
        box->m_bLineLeft = true;
        box->m_bMarked = anyComplete;
        box->setSelected(o == m_nSelectedRow && m_nSelectedColumn == outputColumn);
    }
    m_dRows = qMax(groups.size(), m_pFormula->Outputs.size());
    addConnectors(groupComplete, anyComplete);
    // Added last, after addConnectors has set its flag for complete groups in the rows below.
    scene()->addItem(m_pRelationItem);
    fitSceneRect();
}

void CElementContainer::addFillers(const QList<bool> &groupComplete)
{
    const QList<QList<CElement *>> &groups = m_pFormula->Inputs;
    for (int g = 0; g < groups.size(); ++g) {
        // Carries short rows on to the relation column: with groups of 3 and 1 elements, the
        // second row gets fillers in columns 1 and 2.
        for (int c = groups[g].size(); c < m_dInputColumns; ++c) {
            auto *filler = new CBlankGraphicsItem;
            filler->m_bLine = true;
            filler->m_bActive = groupComplete.value(g);
            filler->setPos(columnX(c), rowY(g));
            scene()->addItem(filler);
        }
    }
}

void CElementContainer::addRelationItem(bool anyComplete)
{
    // Created here but not yet in the scene; rebuild adds it once the connectors are done.
    m_pRelationItem = new CRelationGraphicsItem;
    m_pRelationItem->setPos(columnX(static_cast<int>(m_dInputColumns)), rowY(0));
    m_pRelationItem->m_bAnyGroupComplete = anyComplete;
    m_pRelationItem->m_bInputsBelow = m_pFormula->Inputs.size() > 1;
    m_pRelationItem->m_bOutputsBelow = m_pFormula->Outputs.size() > 1;
    if (isOrvx() && m_pFormula->Type != m_uchAlarm)
        m_pRelationItem->m_bRestore = m_pFormula->CanRestore;
    if (m_pFormula->hasOutputStep()) {
        m_pRelationItem->m_nCount = m_pFormula->Lifetime;
        m_pRelationItem->m_nUsedCount = m_pFormula->LifetimeUsed;
    }
    m_pRelationItem->m_nLevel = m_pFormula->Level;
    // Connected directly, unlike the boxes, because the handler only opens a panel and does not
    // rebuild the scene.
    if (m_bEditable)
        connect(m_pRelationItem, &CRelationGraphicsItem::itemClick, this, &CElementContainer::handleRelationClick);
}

// Draws the vertical joints below the relation item, one per row from the last up to row 1; row 0
// is the relation item itself. With 3 groups and 1 output, row 2 gets the upper left piece, row 1
// both left pieces, and neither a right one. m_pRelationItem must exist already.
void CElementContainer::addConnectors(const QList<bool> &groupComplete, bool anyComplete)
{
    const int groups = m_pFormula->Inputs.size();
    const int outputs = m_pFormula->Outputs.size();
    bool completeBelow = false;
    for (int r = static_cast<int>(m_dRows) - 1; r >= 1; --r) {
        auto *line = new CLineGraphicsItem;
        line->m_bUpperLeft = r < groups;
        line->m_bLowerLeft = r < groups - 1;
        line->m_bUpperRight = r < outputs;
        line->m_bLowerRight = r < outputs - 1;
        line->m_bUpperLeftActive = completeBelow;
        line->m_bLowerLeftActive = completeBelow;
        // The lowest complete group lights only the piece above it, and the rows further up are
        // lit throughout. If only row 1 of 3 is complete, row 2 stays dark and row 1 is active in
        // its upper piece, on the way to the relation item.
        if (!completeBelow && r < groups && groupComplete.value(r)) {
            line->m_bUpperLeftActive = true;
            completeBelow = true;
            m_pRelationItem->m_bLowerGroupComplete = true;
        }
        line->m_bUpperRightActive = anyComplete;
        line->m_bLowerRightActive = anyComplete;
        line->setPos(columnX(static_cast<int>(m_dInputColumns)), rowY(r));
        scene()->addItem(line);
    }
}

void CElementContainer::fitSceneRect()
{
    // The scene fills the view unless the grid needs more. Three input columns of width 100 need
    // (3 + 2.4) * 100 + 20 = 560, which covers the relation and output columns and some margin; a
    // view 500 wide offers 480, so the scene becomes 580 wide.
    int width = this->width() - 20;
    if (width < (m_dInputColumns + 2.4) * m_dWidth + 20)
        width = static_cast<int>((m_dInputColumns + 2.4) * m_dWidth + 40);
    int height = this->height() - 20;
    if (height < m_dRows * m_dHeight + 20)
        height = static_cast<int>(m_dRows * m_dHeight + 40);
    scene()->setSceneRect(-20, -20, width, height);
}

QList<CElementGraphicsItem *> CElementContainer::selectedBoxes() const
{
    QList<CElementGraphicsItem *> boxes;
    if (!scene())
        return boxes;
    for (QGraphicsItem *item : scene()->selectedItems()) {
        // Other kinds of item in the selection are left out by the cast.
        if (auto *box = dynamic_cast<CElementGraphicsItem *>(item))
            boxes.append(box);
    }
    return boxes;
}

void CElementContainer::deleteSelected()
{
    if (!m_pFormula)
        return;
    // Cells first: the lists shift as elements go, so the elements are
    // picked by cell before any is removed and removed by identity.
    QList<CElement *> doomed;
    const int inputColumns = static_cast<int>(m_dInputColumns);
    for (CElementGraphicsItem *box : selectedBoxes()) {
        const int row = rowAt(box->pos().y());
        const int column = columnAt(box->pos().x());
        // Columns below inputColumns are inputs, and the one after the relation column holds the
        // outputs; a box anywhere else is ignored.
        if (column < inputColumns) {
            if (row < 0 || row >= m_pFormula->Inputs.size() || column < 0
                || column >= m_pFormula->Inputs[row].size())
                continue;
            doomed.append(m_pFormula->Inputs[row][column]);
            m_nSelectedRow = row;
            // The left neighbour becomes the selected cell; for an output it is the one above.
            m_nSelectedColumn = column - 1;
        } else if (column == inputColumns + 1) {
            if (row < 0 || row >= m_pFormula->Outputs.size())
                continue;
            doomed.append(m_pFormula->Outputs[row]);
            m_nSelectedRow = row - 1;
            m_nSelectedColumn = column;
        }
    }
    for (CElement *element : qAsConst(doomed)) {
        for (QList<CElement *> &group : m_pFormula->Inputs)
            group.removeAll(element);
        m_pFormula->Outputs.removeAll(element);
    }
    // The boxes still point to the deleted elements, so rebuild has to follow at once.
    qDeleteAll(doomed);
    rebuild();
}

void CElementContainer::toggleSelectedInputs()
{
    if (!m_pFormula)
        return;
    for (CElementGraphicsItem *box : selectedBoxes()) {
        const int row = rowAt(box->pos().y());
        const int column = columnAt(box->pos().x());
        if (row < 0 || row >= m_pFormula->Inputs.size() || column < 0 || column >= m_pFormula->Inputs[row].size())
            continue;
        CElement *element = m_pFormula->Inputs[row][column];
        // Flips each selected input by itself, so a mixed selection stays mixed. After the rebuild
        // only the last one handled is still selected.
        element->Marked = !element->Marked;
        m_nSelectedRow = row;
        m_nSelectedColumn = column;
    }
    rebuild();
}

void CElementContainer::handleItemDoubleClick(CElementGraphicsItem *item)
{
    // The flag is false for an element already in the formula; dropEvent sends true for one just
    // dropped.
    if (item && item->m_pElement)
        emit elementEdit(item->m_pElement, false);
}

// Result 0 counts as consent; with any other answer the callers move the element instead of
// merging it.
bool CElementContainer::confirmMerge() const
{
    return CMessageSink::show(nullptr, {CMessageSink::Warning, QStringLiteral("合并确认"),
                                        QStringLiteral("是否合并为跨区/设备元素?"), {tr("Yes"), tr("No")}, 0})
        == 0;
}

// Moves an input within its group, into another group or into a new one, or merges it with the
// element it is dropped on. Each way out after the first check rebuilds, because the dragged box
// must snap back into the grid even when nothing has changed.
void CElementContainer::handleInItemMove(QPointF from, QPointF to)
{
    if (!m_pFormula)
        return;
    QList<QList<CElement *>> &groups = m_pFormula->Inputs;
    const int fr = rowAt(from.y());
    const int fc = columnAt(from.x());
    // The target is a free point, so it is divided by the full cell size: with a height of 60, a y
    // of 119 is still row 1. Inside this function tr is the target row and hides the translation
    // function.
    const int tr = static_cast<int>(to.y() / m_dHeight);
    const int tc = static_cast<int>(to.x() / m_dWidth);
    m_nSelectedRow = fr;
    m_nSelectedColumn = fc;
    const bool sourceValid = fr >= 0 && fr < groups.size() && fc >= 0 && fc < groups[fr].size();
    // A column equal to m_dInputColumns is still allowed: it means the end of the row and is
    // clamped below.
    if (!sourceValid || tc < 0 || tr < 0 || tc > m_dInputColumns) {
        rebuild();
        return;
    }
    if (tr < groups.size()) {
        if (tr == fr && tc == fc) {
            rebuild();
            return;
        }
        CElement *moved = groups[fr][fc];
        if (tc < groups[tr].size() && canMergeElements(*groups[tr][tc], *moved) && confirmMerge()) {
            // The target element takes over the address of the moved one, which is then removed
            // from its group and deleted, as nothing else in the lists holds it.
            mergeElements(*groups[tr][tc], *moved);
            groups[fr].removeAt(fc);
            delete moved;
            m_nSelectedRow = tr;
            m_nSelectedColumn = tc;
            rebuild();
            return;
        }
        if (tr == fr) {
            groups[fr].move(fc, qMin(tc, groups[fr].size() - 1));
        } else {
            // Inserted before it is removed; the two groups differ here, so the insertion does not
            // shift fc. The column is clamped to the end of a shorter row.
            groups[tr].insert(qMin(tc, groups[tr].size()), moved);
            groups[fr].removeAt(fc);
        }
        m_nSelectedRow = tr;
        m_nSelectedColumn = tc;
        rebuild();
        return;
    }
    // Dropped below the last row: the element starts a group of its own.
    CElement *moved = groups[fr].takeAt(fc);
    groups.append(QList<CElement *>{moved});
    m_nSelectedRow = groups.size() - 1;
    m_nSelectedColumn = 0;
    rebuild();
}

void CElementContainer::handleOutItemMove(QPointF from, QPointF to)
{
    if (!m_pFormula)
        return;
    QList<CElement *> &outputs = m_pFormula->Outputs;
    const int fr = rowAt(from.y());
    const int fc = columnAt(from.x());
    const int tr = static_cast<int>(to.y() / m_dHeight);
    const int tc = static_cast<int>(to.x() / m_dWidth);
    m_nSelectedRow = fr;
    m_nSelectedColumn = fc;
    // Outputs have only one column, so a drop anywhere right of the inputs counts and just the row
    // matters. A drop on its own row changes nothing.
    if (fr < 0 || fr >= outputs.size() || tr < 0 || tc < m_dInputColumns || tr == fr) {
        rebuild();
        return;
    }
    if (tr < outputs.size()) {
        CElement *moved = outputs[fr];
        if (canMergeElements(*outputs[tr], *moved) && confirmMerge()) {
            mergeElements(*outputs[tr], *moved);
            outputs.removeAt(fr);
            delete moved;
        } else {
            outputs.move(fr, tr);
        }
        m_nSelectedRow = tr;
        rebuild();
        return;
    }
    // Dropped below the last output, the element goes to the end of the list.
    outputs.move(fr, outputs.size() - 1);
    m_nSelectedRow = outputs.size() - 1;
    rebuild();
}

void CElementContainer::handleRelationClick()
{
    if (!m_pFormula)
        return;
    const bool restorable = m_pFormula->canAutoRestore();
    const bool stepped = m_pFormula->hasOutputStep();
    // On this controller type the level cannot be set, so without restore or lifetime the panel
    // would have nothing to show.
    if (isOrvx() && !restorable && !stepped)
        return;
    // Created at the first click as a child of this view and reused afterwards, so its rows and
    // values must be set anew each time before it is shown.
    if (!m_pSetRelation) {
        m_pSetRelation = new QWidgetSetRelation(this);
        connect(m_pSetRelation, &QWidgetSetRelation::sendOk, this, &CElementContainer::handleSetRelationOk);
        m_pSetRelation->move(90, 20);
    }
    if (isOrvx()) {
        m_pSetRelation->setRowVisible(RelationRow::Restore, restorable);
        if (restorable)
            m_pSetRelation->setOptionChecked(m_pFormula->CanRestore);
    } else {
        m_pSetRelation->setRowVisible(RelationRow::Level, true);
        m_pSetRelation->setRelationType(m_pFormula->Level);
    }
    m_pSetRelation->setRowVisible(RelationRow::Lifetime, stepped);
    if (stepped)
        m_pSetRelation->setCount(m_pFormula->Lifetime);
    m_pSetRelation->showNormal();
}

// Takes over only the rows that are visible, so values left in a hidden row from an earlier
// formula do not get into this one. The relation item is updated directly, which saves a rebuild.
void CElementContainer::handleSetRelationOk(bool ok)
{
    if (!ok || !m_pFormula || !m_pSetRelation)
        return;
    if (m_pSetRelation->isRowVisible(RelationRow::Restore)) {
        m_pFormula->CanRestore = m_pSetRelation->isOptionChecked();
        if (m_pRelationItem)
            m_pRelationItem->m_bRestore = m_pFormula->CanRestore;
    }
    if (m_pSetRelation->isRowVisible(RelationRow::Level)) {
        m_pFormula->Level = m_pSetRelation->relationType() ? 1 : 0;
        if (m_pRelationItem)
            m_pRelationItem->m_nLevel = m_pFormula->Level;
    }
    if (m_pSetRelation->isRowVisible(RelationRow::Lifetime)) {
        m_pFormula->Lifetime = m_pSetRelation->count();
        if (m_pRelationItem)
            m_pRelationItem->m_nCount = m_pFormula->Lifetime;
    }
    if (m_pRelationItem)
        m_pRelationItem->update();
}

void CElementContainer::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(CElementTreeWidget::mimeType()))
        event->accept();
    else
        event->ignore();
}

void CElementContainer::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(CElementTreeWidget::mimeType()))
        event->accept();
    else
        event->ignore();
}

void CElementContainer::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

// An IndicatorButton does not share the input side: it cannot join existing inputs, and once it is
// the first input no other can follow. Outputs are not restricted here. The caller must have
// checked m_pFormula.
bool CElementContainer::dropRefused(int kind, bool input) const
{
    if (!input || m_pFormula->Inputs.isEmpty())
        return false;
    const QList<CElement *> &first = m_pFormula->Inputs.first();
    return kind == IndicatorButton || (!first.isEmpty() && first.first()->DevType == IndicatorButton);
}

// Puts the element into the formula's lists and remembers its cell. On false nothing has been
// stored, and the caller still owns the element.
bool CElementContainer::placeDrop(CElement *element, bool input, const QPointF &point)
{
    QList<QList<CElement *>> &groups = m_pFormula->Inputs;
    if (groups.isEmpty()) {
        // The first element must be an input, and the point does not matter because there is no
        // relation item to compare with.
        if (!input)
            return false;
        groups.append(QList<CElement *>{element});
        m_nSelectedRow = 0;
        m_nSelectedColumn = 0;
        return true;
    }
    const bool leftOfRelation = m_pRelationItem && m_pRelationItem->x() > point.x();
    // Inputs are accepted only left of the relation item and outputs only to its right.
    if (input != leftOfRelation)
        return false;
    if (!input) {
        m_nSelectedRow = m_pFormula->Outputs.size();
        m_nSelectedColumn = static_cast<int>(m_dInputColumns) + 1;
        m_pFormula->Outputs.append(element);
        return true;
    }
    // The grid is shifted by a sixth of a cell: with a height of 60, row 1 begins at y = 70. A
    // point outside the rows opens a new group, and the column is clamped to the length of the
    // row.
    const int row = static_cast<int>((point.y() - m_dHeight / 6) / m_dHeight);
    int column = static_cast<int>((point.x() - m_dWidth / 6) / m_dWidth);
    if (row >= 0 && row < groups.size()) {
        column = qBound(0, column, groups[row].size());
        groups[row].insert(column, element);
        m_nSelectedRow = row;
        m_nSelectedColumn = column;
    } else {
        m_nSelectedRow = groups.size();
        m_nSelectedColumn = 0;
        groups.append(QList<CElement *>{element});
    }
    // An input of one of the special kinds switches off the restore setting of the formula.
    if (m_pFormula->CanRestore && element->DevType >= ZcpButton)
        m_pFormula->CanRestore = false;
    return true;
}

// Checks run from the palette entry over the element limits to the kind, and the element is
// created only after they pass. It then goes into the lists before its defaults are set, since
// placeDrop settles its cell and the defaults depend on its neighbours.
void CElementContainer::dropEvent(QDropEvent *event)
{
    qDebug() << "*****************CElementContainer::dropEvent";
    if (!event->mimeData()->hasFormat(CElementTreeWidget::mimeType()) || !m_pFormula || !m_bEditable) {
        event->ignore();
        return;
    }
    // Only entries of our own palettes that still exist, and silently: a
    // list head names no element kind.
    const QTreeWidgetItem *entry = CElementTreeWidget::entryFromMimeData(event->mimeData());
    if (!entry || entry->data(0, Qt::UserRole).toInt() == 0) {
        event->ignore();
        return;
    }
    if (m_nElementCount >= ElementLimit) {
        refuseDrop(QStringLiteral("输入输出元素不能超过17个"));
        event->ignore();
        return;
    }
    if (m_nElementCount >= SteppedElementLimit && m_pFormula->hasOutputStep()) {
        refuseDrop(QStringLiteral("带步长公式输入输出元素不能超过10个!"));
        event->ignore();
        return;
    }
    const bool input = entry->data(0, Qt::UserRole).toInt() == 1;
    const int kind = entry->data(1, Qt::UserRole).toInt();
    if (dropRefused(kind, input)) {
        event->ignore();
        return;
    }
    const QPointF point = mapToScene(event->pos());
    auto *element = new CElement;
    element->DevType = kind;
    element->IsOutput = !input;
    if (!placeDrop(element, input, point)) {
        delete element;
        event->ignore();
        return;
    }
    applyDropDefaults(element);
    rebuild();
    // Without a default zone an ordinary device cannot be addressed, so it gets a blank zone,
    // which number reads as 0, and goes straight to editing. This comes after rebuild, so the box
    // already exists when a receiver reacts.
    if (kind < ZcpButton && m_strDefaultZone.isEmpty()) {
        element->Zone0 = QStringLiteral(" ");
        emit elementEdit(element, true);
    } else if (!(input && kind != ZcpButton && kind != ZcpLed && !element->Zone0.isEmpty())) {
        // Outputs, ZcpButton and ZcpLed are always handed on for editing; another input is skipped
        // when the defaults have given it a zone.
        emit elementEdit(element, true);
    }
    // The action is set explicitly, and accept keeps it.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CElementContainer::applyDropDefaults(CElement *element)
{
    if (!m_pFormula)
        return;
    if (!isKorSeries() && element->DevType >= ZcpButton) {
        // Six digits made of 9, the controller number padded to three, and 01: controller 5 gives
        // 900501.
        const QString nacZone = QStringLiteral("9%1").arg(CGlobal::instance()->selectedControllerId(), 3, 10,
                                                           QLatin1Char('0'))
            + QStringLiteral("01");
        auto fixed = [element](const QString &zone, const QString &device, quint8 state) {
            element->Zone0 = zone;
            element->DevNum0 = device;
            element->State = state;
        };
        switch (element->DevType) {
        case ZcpButton: fixed("0", "0", KeyState); break;
        case ZcpLed: fixed("0", "0", LedSteady); element->DelayTime = QStringLiteral("3"); break;
        case IndicatorButton: fixed("999999", "01", IndicatorState); break;
        case InputPoint: fixed("900001", "00", m_uchAction); break;
        case Nac1: fixed(nacZone, "00", OutputDelayedStart); break;
        case Nac2: fixed(nacZone, "01", OutputDelayedStart); break;
        case FireRelay: fixed(nacZone, "00", OutputDelayedStart); break;
        case Reset: fixed("0", "0", ResetState); break;
        case SelfCheck: fixed("0", "0", m_uchSelfCheck); break;
        case Timer: fixed("0", "0", TimerState); break;
        default: break;
        }
        return;
    }
    defaultAddress(element);
}

// Looks only at single-device addresses of the same kind and zone on the element's own side of the
// formula. Ranges are passed over, and so is the element itself, which is already in the list.
// Returns an empty text when none is found.
QString CElementContainer::highestUsedNumber(const CElement &element) const
{
    QList<const CElement *> side;
    if (element.IsOutput) {
        for (const CElement *e : qAsConst(m_pFormula->Outputs))
            side.append(e);
    } else {
        for (const QList<CElement *> &group : qAsConst(m_pFormula->Inputs)) {
            for (const CElement *e : group)
                side.append(e);
        }
    }
    QString highest;
    for (const CElement *e : qAsConst(side)) {
        if (e == &element || e->DevType != element.DevType || e->Zone0 != element.Zone0 || e->addressKind() != 3)
            continue;
        if (highest.isEmpty() || CElement::number(e->DevNum0) > CElement::number(highest))
            highest = e->DevNum0;
    }
    return highest;
}

// Starts a dropped device at the default zone and at the next device number there. The zone is
// kept only if the project has devices of this kind in it; otherwise zone and number stay empty.
void CElementContainer::defaultAddress(CElement *element)
{
    const int zone = CElement::number(m_strDefaultZone);
    const bool zoneHasType = m_pProject && m_pProject->deviceCountInZone(zone, element->DevType);
    element->Zone0 = zoneHasType ? m_strDefaultZone : QString();

    // Zone0 must be set before this call, because the search compares it.
    QString used = element->Zone0.isEmpty() ? QString() : highestUsedNumber(*element);

    if (element->IsOutput) {
        const auto type = CConfig::instance()->m_mapDeviceType.constFind(element->DevType);
        element->State = type != CConfig::instance()->m_mapDeviceType.cend() && type->canStart
            ? OutputDelayedStart
            : OutputIsolate;
    } else if (m_pFormula->Type == MixedFormula) {
        const quint8 eventType = CConfig::instance()->deviceEventType(element->DevType & 0xFF);
        // A kind without an event type of its own gets the fault code, and supervise is turned
        // into alarm; other event types are used as they are.
        element->State = eventType == 0 ? m_uchFault : eventType == m_uchSupervise ? m_uchAlarm : eventType;
    } else {
        element->State = m_pFormula->Type;
    }

    if (!element->Zone0.isEmpty() && m_pProject) {
        const QStringList numbers = m_pProject->zoneLocalNumbers(element->DevType, element->Zone0).keys();
        for (const QString &number : numbers) {
            // Takes the first number in key order above the highest one used: with 03 in use and
            // 01, 03, 05 in the zone, this gives 05. An empty text counts as 0, so an unused zone
            // gives its first number above 0.
            if (CElement::number(number) > CElement::number(used)) {
                used = number;
                break;
            }
        }
    }
    element->DevNum0 = used;
}

void CElementContainer::mousePressEvent(QMouseEvent *event)
{
    QGraphicsView::mousePressEvent(event);
}

void CElementContainer::keyPressEvent(QKeyEvent *event)
{
    QGraphicsView::keyPressEvent(event);
}
