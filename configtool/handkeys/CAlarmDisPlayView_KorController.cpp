/*
 * Table view over a manager's rows in which columns 4 and 5, the start and end zone, can be edited
 * and the other five are read-only. setManager has to run before connectManager, because it
 * creates the zone editor that connectManager installs and links. The increase and decrease
 * actions both go through fill, which hands the selected cells and the manager to the base view.
 */
#include "CAlarmDisPlayView_KorController.h"

#include "CGlobal.h"
#include "DevZoneDelegate.h"
#include "NoEditDelegate.h"
#include "QWidgetRealCurve.h"

#include <QAction>
#include <QSqlQuery>

#include <algorithm>

CAlarmDisPlayView_KorController::CAlarmDisPlayView_KorController(QWidget *mainWindow)
    : CPanelView(mainWindow), m_pMainWindow(mainWindow)
{
    m_pIncrease = new QAction(tr("&递增"), this);
    m_pDecrease = new QAction(tr("&递减"), this);
    m_pCurveAction = new QAction(tr("&曲线"), this);
    connect(m_pIncrease, &QAction::triggered, this, &CAlarmDisPlayView_KorController::slotIncrease);
    connect(m_pDecrease, &QAction::triggered, this, &CAlarmDisPlayView_KorController::slotDecrease);
    connect(m_pCurveAction, &QAction::triggered, this, &CAlarmDisPlayView_KorController::slotCurve);
}

void CAlarmDisPlayView_KorController::setManager(CManager *manager)
{
    // The editor is bound to one manager, so a new manager needs a new editor; the QPointer lets
    // the delete also cope with one already gone.
    delete m_pZoneEditor;
    m_pZoneEditor = new DevZoneDelegate(this, manager, BranchAlarmDisplay);
    // The main window is a plain QWidget here, so its slot is looked up by name first and windows
    // without it are left unconnected. UniqueConnection keeps a repeated call with the same
    // manager from refreshing twice.
    if (manager && m_pMainWindow && m_pMainWindow->metaObject()->indexOfSlot("onTreeClick(int,int,int)") >= 0)
        connect(manager, SIGNAL(sendrefresh(int,int,int)), m_pMainWindow, SLOT(onTreeClick(int,int,int)),
                Qt::UniqueConnection);
    m_pManager = manager;
}

void CAlarmDisPlayView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    delete m_pReadOnly.data();
    auto *readOnly = new NoEditDelegate(this);
    m_pReadOnly = readOnly;
    const QList<int> widths{30, 45, 50, 205, 250, 250, 250};
    for (int column = 0; column < widths.size(); ++column) {
        const bool zone = column == 4 || column == 5;
        setItemDelegateForColumn(column, zone ? static_cast<QAbstractItemDelegate *>(m_pZoneEditor.data()) : readOnly);
        setColumnWidth(column, widths[column]);
    }
    installSelectionModel(model);
    linkUndo(m_pManager, m_pMainWindow);
    linkEditor(m_pZoneEditor, m_pManager);
}

QList<QAction *> CAlarmDisPlayView_KorController::menuActions() const
{
    // Without a current cell the column is -1, which gives no entries.
    const int column = currentIndex().column();
    if (column != 4 && column != 5)
        return {};
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(*) from DeviceInfo where DeviceType = '10' and type = 0 "
                                 "and ControllerID = ?"));
    query.addBindValue(static_cast<int>(CGlobal::instance()->selectedControllerId()));
    const int panels = query.exec() && query.next() ? query.value(0).toInt() : 0;
    const QModelIndexList cells = selectedCells();
    // Each selected cell must hold at least six characters, so "001203" passes and an empty cell
    // hides the menu. The menu is also withheld when more cells are selected than the controller
    // has matching device rows; a failed query counts as 0 rows.
    const bool fullZones = std::all_of(cells.cbegin(), cells.cend(),
                                       [](const QModelIndex &c) { return c.data().toString().size() >= 6; });
    if (panels < cells.size() || !fullZones)
        return {};
    return {m_pIncrease, nullptr, m_pDecrease, nullptr};
}

void CAlarmDisPlayView_KorController::fill(int mode)
{
    // The manager raises this flag when it refuses a zone range; clearing it first keeps an
    // earlier refusal from carrying over into this fill.
    CGlobal::instance()->m_bZoneWarningShown = false;
    fillColumnFromFirstSelected(mode, m_pManager);
}

void CAlarmDisPlayView_KorController::slotIncrease()
{
    fill(FillIncrease);
}

void CAlarmDisPlayView_KorController::slotDecrease()
{
    fill(FillDecrease);
}

void CAlarmDisPlayView_KorController::slotCurve()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    // The type cell begins with the three-digit type number, so "010-" followed by a name gives
    // "010".
    const QString code = model()->index(current.row(), 3).data().toString().left(3);
    // The view lists only the display panels: the device is found by its
    // loop and primary number, not by its place in the loop.
    const int loop = model()->index(current.row(), 0).data().toString().toInt();
    const int oneCode = model()->index(current.row(), 1).data().toString().toInt();
    QWidgetRealCurve *curve = QWidgetRealCurve::ofNumberedDevice(this, loop, oneCode, code);
    if (!curve)
        return;
    // The previous window is dropped only once a new one exists, so a device without a curve
    // leaves it alone.
    delete m_pCurve;
    m_pCurve = curve;
    m_pCurve->exec();
}
