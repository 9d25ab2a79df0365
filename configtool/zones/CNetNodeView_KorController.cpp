/*
 * Shows one network card's nodes in a grid and turns menu commands into a run of cell texts. The
 * manager comes first: setManager creates the zone editor, and connectManager then installs it
 * with the other column editors and links them all to that manager. menuActions decides from the
 * current column, the selection size and the cell texts which actions are offered. The three slots
 * all end in fillNodes, which works out one text per selected cell and passes each through report
 * instead of setting it on the model itself.
 */
#include "CNetNodeView_KorController.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "DescriptionDelegate.h"
#include "DevZoneDelegate.h"
#include "NoEditDelegate.h"
#include "PropertyDelegate.h"
#include "SlaveTypeDelegate.h"
#include "ZoneLocalNoDelegate.h"

#include <QAction>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Model columns, which are also the positions in m_editors; a moved column has to change in both
// places.
constexpr int kZoneColumn = 2;
constexpr int kLocalColumn = 3;
constexpr int kDescriptionColumn = 6;
// Counts bytes, not characters, so a description in Chinese reaches it with far fewer characters
// than one in Latin letters.
constexpr int kMaxTextBytes = 40;

} // namespace

CNetNodeView_KorController::CNetNodeView_KorController(QWidget *mainWindow)
    : CPanelView(mainWindow), m_pMainWindow(mainWindow)
{
    m_pIncrease = new QAction(tr("&递增"), this);
    m_pDecrease = new QAction(tr("&递减"), this);
    m_pClear = new QAction(tr("&清除"), this);
    connect(m_pIncrease, &QAction::triggered, this, &CNetNodeView_KorController::slotIncrease);
    connect(m_pDecrease, &QAction::triggered, this, &CNetNodeView_KorController::slotDecrease);
    connect(m_pClear, &QAction::triggered, this, &CNetNodeView_KorController::slotClear);
}

void CNetNodeView_KorController::setManager(CManager *manager)
{
    m_pManager = manager;
    // The QPointer copy in m_editors turns null with this delete, so connectManager will not
    // delete the editor twice. The grid gets the new editor only when connectManager runs again.
    delete m_pZoneEditor;
    m_pZoneEditor = new DevZoneDelegate(this, manager, 0);
}

QItemDelegate *CNetNodeView_KorController::columnEditor(int column) const
{
    // Gives null for the read-only columns 0 and 1, and also for a column outside the list,
    // because value() falls back to an empty pointer.
    return m_editors.value(column);
}

void CNetNodeView_KorController::connectManager(QAbstractItemModel *model)
{
    // Has to come before installSelectionModel below, since setModel gives a Qt view a new
    // selection model.
    setModel(model);
    // Editors of an earlier card go with their connections; the zone editor is setManager's.
    for (const QPointer<QItemDelegate> &editor : qAsConst(m_editors)) {
        if (editor && editor != m_pZoneEditor)
            delete editor;
    }
    // Deleted on its own because m_editors holds null for the two columns it serves.
    delete m_pReadOnly;
    auto *readOnly = new NoEditDelegate(this);
    m_pReadOnly = readOnly;
    auto *description = new DescriptionDelegate(this);
    auto *local = new ZoneLocalNoDelegate(this, 0);
    auto *property = new PropertyDelegate(this);
    auto *slaveType = new SlaveTypeDelegate(this);
    setItemDelegateForColumn(0, readOnly);
    setItemDelegateForColumn(1, readOnly);
    setItemDelegateForColumn(kZoneColumn, m_pZoneEditor);
    setItemDelegateForColumn(kLocalColumn, local);
    setItemDelegateForColumn(4, slaveType);
    setItemDelegateForColumn(5, property);
    setItemDelegateForColumn(kDescriptionColumn, description);
    // The position in this list is the column number that columnEditor looks up, hence the two
    // leading nulls.
    m_editors = {nullptr, nullptr, m_pZoneEditor, local, slaveType, property, description};
    const QList<int> widths{50, 50, 250, 50, 200, 50, 200};
    for (int column = 0; column < widths.size(); ++column)
        setColumnWidth(column, widths[column]);
    // Hiding leaves the column in the model, so the description stays column 6, and the property
    // editor is still linked below.
    setColumnHidden(5, true);

    installSelectionModel(model);
    linkUndo(m_pManager, m_pMainWindow);
    // Every editable column is captured for undo: a row comes back whole.
    for (QItemDelegate *editor : {static_cast<QItemDelegate *>(description), static_cast<QItemDelegate *>(local),
                                  m_pZoneEditor.data(), static_cast<QItemDelegate *>(property),
                                  static_cast<QItemDelegate *>(slaveType)})
        linkEditor(editor, m_pManager);
}

int CNetNodeView_KorController::selectionLimit() const
{
    // The first 250 is a controller type, the second a number of cells. Just that type takes its
    // limit from the netnodeInPanel capacity.
    if (CConfig::instance()->controllerType() != 250)
        return 250;
    return selectedControllerCapacity(&ControllerTypeInfo::netnodeInPanel);
}

QList<QAction *> CNetNodeView_KorController::menuActions() const
{
    const QModelIndexList cells = selectedCells();
    const int n = cells.size();
    const int limit = selectionLimit();
    switch (currentIndex().column()) {
    case kDescriptionColumn:
        if (n <= limit && allInColumn(cells, kDescriptionColumn))
            return {m_pIncrease, nullptr, m_pDecrease, nullptr, m_pClear, nullptr};
        return {};
    case kZoneColumn:
        if (n > limit)
            return {};
        // A single cell with fewer than six characters, such as an empty one, withholds both
        // actions for the whole selection.
        for (const QModelIndex &cell : cells) {
            if (cell.data().toString().size() < 6)
                return {};
        }
        return {m_pIncrease, nullptr, m_pDecrease, nullptr};
    case kLocalColumn:
        if (n > limit)
            return {};
        // Empty cells pass this test: increasing from an empty current cell writes 00, then 01,
        // then 02.
        for (const QModelIndex &cell : cells) {
            if (cell.data().toString().size() > 2)
                return {};
        }
        return {m_pIncrease, nullptr, m_pDecrease, nullptr};
    default:
        return {};
    }
}

void CNetNodeView_KorController::slotIncrease()
{
    fillNodes(FillIncrease, m_pManager, currentIndex().column() == kZoneColumn);
}

void CNetNodeView_KorController::slotDecrease()
{
    fillNodes(FillDecrease, m_pManager, currentIndex().column() == kZoneColumn);
}

void CNetNodeView_KorController::slotClear()
{
    // The zone flag has no effect here, because fillNodes tests for clear before it looks at the
    // column.
    fillNodes(FillClear, m_pManager, false);
}

// The zone number of a zone cell: the digits in its closing brackets, or its
// first six characters when it holds a bare number.
QString CNetNodeView_KorController::zoneOf(const QString &cellText)
{
    // The pattern is tied to the end of the text, so earlier brackets are ignored:
    // "Hall(2)(000012)" gives 000012.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\((\\d+)\\)$")).match(cellText);
    return match.hasMatch() ? match.captured(1) : cellText.left(6);
}

QString CNetNodeView_KorController::steppedNumber(const QString &text, int width, int step, int lowest)
{
    // Padding never shortens: 99 plus 1 at width 2 gives 100. The lower bound makes a decrease
    // stay put, so 000001 with lowest 1 remains 000001. Text that is no number counts as 0.
    return QString::number(qMax(lowest, text.toInt() + step)).rightJustified(width, QLatin1Char('0'));
}

void CNetNodeView_KorController::report(const QModelIndex &cell, const QString &text)
{
    reportCell(cell, text, text, cell.column());
}

void CNetNodeView_KorController::fillNodes(int mode, CManager *manager, bool zoneColumn)
{
    QModelIndexList cells = selectedCells();
    if (cells.isEmpty() || !manager)
        return;
    // A selection lists its cells in no promised order; sorting puts them by row, so the numbers
    // run down the grid.
    std::sort(cells.begin(), cells.end());
    const FillLinks links(this, manager);
    const int step = mode == FillIncrease ? 1 : -1;
    // Counting starts from the current cell's text but is written from the topmost cell on. With
    // rows 3 to 5 selected and 000007 current in row 5, an increase writes 000007, 000008 and
    // 000009. The text is read before the first report can change it.
    const QString first = currentIndex().isValid() ? currentIndex().data().toString() : cells.first().data().toString();
    if (mode == FillClear) {
        // An empty text, not a null one: the cleared field is stored as '' and not as NULL.
        for (const QModelIndex &cell : qAsConst(cells))
            report(cell, QStringLiteral(""));
    } else if (zoneColumn) {
        QString zone = zoneOf(first);
        for (const QModelIndex &cell : qAsConst(cells)) {
            // The first cell receives the starting number itself; stepping happens after each
            // report.
            report(cell, zone.rightJustified(6, QLatin1Char('0')));
            zone = steppedNumber(zone, 6, step, 1);
        }
    } else if (currentIndex().column() == kLocalColumn) {
        QString number = first;
        for (const QModelIndex &cell : qAsConst(cells)) {
            report(cell, number.rightJustified(2, QLatin1Char('0')));
            number = steppedNumber(number, 2, step, 0);
        }
    } else {
        // Descriptions count their trailing number, keeping its width.
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(.*?)(\\d*)(\\D*)$")).match(first);
        // "Room 09A" splits into "Room ", "09" and "A", so an increase writes Room 09A, Room 10A,
        // Room 11A.
        const QString prefix = match.captured(1);
        QString number = match.captured(2).isEmpty() ? QStringLiteral("1") : match.captured(2).right(5);
        const QString suffix = match.captured(3);
        for (const QModelIndex &cell : qAsConst(cells)) {
            report(cell, CGlobal::instance()->truncateToBytes(prefix + number + suffix, kMaxTextBytes));
            // The width is that of the number just written, so 10 steps down to 09, and 99 grows
            // to 100.
            number = steppedNumber(number, number.size(), step, 0);
        }
    }
}
