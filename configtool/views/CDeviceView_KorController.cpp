/*
 * Shows the devices of a loop, with one editor per column, fill commands in the context menu,
 * dirtiness readings and a curve window. connectManager sets the model, rereads the controller
 * family, installs the editors that suit it and links them to the manager. Dirtiness records
 * arrive one at a time in slotgetDirtyValue, which writes them into matching rows and starts a
 * timer; when it fires, DataSubmit cancels the progress dialog.
 */
#include "CDeviceView_KorController.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "DescriptionDelegate.h"
#include "DevProperty2.h"
#include "DevProperty3.h"
#include "DevZoneDelegate.h"
#include "DevtypeDelegate.h"
#include "FlashlightSet.h"
#include "IsOnLineDelegate.h"
#include "NoEditDelegate.h"
#include "ProgressBarDelegate.h"
#include "QWidgetRealCurve.h"
#include "ZoneLocalNoDelegate.h"
#include "bCheckDelegate.h"

#include <QAction>
#include <QSqlQuery>
#include <QTimer>

namespace {

constexpr int kOrvxFamily = 240;
constexpr int kKorFamily = 250;

} // namespace

CDeviceView_KorController::CDeviceView_KorController(QWidget *mainWindow)
    : CFillPanelView(mainWindow, BranchLoop)
    , m_nControllerType(CConfig::instance()->controllerType())
{
    // The timer repeats by default, so DataSubmit has to stop it; that also lets a later record
    // start it again.
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kDirtinessIntervalMs);
    m_pCurveAction = new QAction(tr("&曲线"), this);
    connect(m_pTimer, &QTimer::timeout, this, &CDeviceView_KorController::DataSubmit);
    connect(m_pCurveAction, &QAction::triggered, this, &CDeviceView_KorController::slotCurve);
}

void CDeviceView_KorController::connectManager(QAbstractItemModel *model)
{
    setModel(model);
    // The project open decides the family; a view made before it learns it here.
    m_nControllerType = CConfig::instance()->controllerType();
    // Must follow the family look-up above, which decides the zone-local editor, and precede the
    // loop below, which links the installed editors.
    installEditors();
    setColumnWidths({30, 45, 250, 45, 150, 110, 110, 110, 90, 90, 200, 90, 120});
    // Passing the condition, rather than only hiding, shows the column again when the family is no
    // longer 250.
    setColumnHidden(ColumnDayNight, m_nControllerType == kKorFamily);
    installSelectionModel(model);
    linkUndo(m_pManager, m_pMainWindow);
    // The zone editor is handed in again for each model; linkEditor connects uniquely, so its
    // edits still reach the manager once.
    for (QAbstractItemDelegate *editor : qAsConst(m_editors)) {
        if (!qobject_cast<NoEditDelegate *>(editor) && !qobject_cast<ProgressBarDelegate *>(editor))
            linkEditor(editor, m_pManager);
    }
}

void CDeviceView_KorController::installEditors()
{
    auto *readOnly = new NoEditDelegate(this);
    // Zone-local numbers can be edited only in family 240. Otherwise the column shares the
    // read-only delegate, which then stands in the list three times as one object, so it must not
    // be freed once per entry.
    QAbstractItemDelegate *zoneLocal = m_nControllerType == kOrvxFamily
                                           ? static_cast<QAbstractItemDelegate *>(new ZoneLocalNoDelegate(this, 0))
                                           : readOnly;
    replaceEditors({readOnly,
                    readOnly,
                    m_pZoneEditor.data(),
                    zoneLocal,
                    new DevtypeDelegate(this, 0),
                    new FlashlightSet(this, 0),
                    new DevProperty2(this, 0),
                    new DevProperty3(this, 0),
                    new bCheckDelegate(this, 0),
                    new bCheckDelegate(this, 1),
                    new DescriptionDelegate(this),
                    new IsOnLineDelegate(this),
                    new ProgressBarDelegate(this)});
}

// An empty list means no menu at all. The column is tested first because the capacity look-up runs
// a database query. With a capacity of 200, for example, 201 selected cells get no menu, nor does
// a selection that reaches into a second column.
QList<QAction *> CDeviceView_KorController::menuActions() const
{
    const QModelIndexList cells = selectedCells();
    const int column = currentIndex().column();
    if (column != ColumnDescription && column != ColumnZone && column != ColumnZoneLocal)
        return {};
    if (cells.size() > selectedControllerCapacity(&ControllerTypeInfo::deviceInLoop) || !allInColumn(cells, column))
        return {};
    // Clear is not offered here: fillZoneLocal has no clearing step and would write the first
    // cell's number into each selected cell.
    if (column == ColumnZoneLocal)
        return {m_pIncrease, nullptr, m_pDecrease, nullptr};
    return {m_pIncrease, nullptr, m_pDecrease, nullptr, m_pClear, nullptr};
}

bool CDeviceView_KorController::stepsZoneCodes() const
{
    return currentIndex().column() == ColumnZone;
}

// ---------------------------------------------------------------- dirtiness

// A record of another controller would otherwise land on the device with the
// same number and type in the loop that happens to be shown; the loop itself
// is compared row by row.
bool CDeviceView_KorController::isShownController(const CEvent &record) const
{
    return record.m_uchControllerId == CGlobal::instance()->selectedControllerId();
}

void CDeviceView_KorController::slotgetDirtyValue(QVariant value)
{
    if (!value.canConvert<CEvent>())
        return;
    const CEvent record = value.value<CEvent>();
    // The closing record carries no reading, so it writes no row but still starts the timer below.
    const bool endOfReply = record.m_uchControllerId == 0 && record.m_strText2 == QLatin1String("0");
    QAbstractItemModel *rows = model();
    if (!endOfReply && rows && isShownController(record)) {
        const QString number = QString::number(record.m_uchFirst);
        // The type cell begins with a three-digit code, so the number is padded to match: 5
        // becomes "005" and fits a cell starting with "005".
        const QString type = QString::number(record.m_nLast).rightJustified(3, QLatin1Char('0'));
        const QString loop = QString::number(record.m_uchAddress);
        for (int row = 0; row < rows->rowCount(); ++row) {
            if (rows->index(row, ColumnLoop).data().toString() != loop
                || rows->index(row, ColumnNumber).data().toString() != number
                || rows->index(row, ColumnType).data().toString().left(3) != type)
                continue;
            // The loop goes on after a match, so each row with the same loop, number and type gets
            // the value. Text that is not a number is written as 0.
            rows->setData(rows->index(row, ColumnDirtiness), record.m_strText2.toInt(), Qt::EditRole);
        }
    }
    // A running timer is not restarted, so the interval counts from the first record and a steady
    // stream cannot postpone DataSubmit.
    if (!m_pTimer->isActive())
        m_pTimer->start();
}

void CDeviceView_KorController::DataSubmit()
{
    m_pTimer->stop();
    // Both the source and the dialog it returns may be absent; then there is nothing to cancel.
    if (QProgressDialog *dialog = m_dialogSource ? m_dialogSource() : nullptr)
        dialog->cancel();
}

// ---------------------------------------------------------------- curve

void CDeviceView_KorController::slotCurve()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    const QString code = model()->index(current.row(), ColumnType).data().toString().left(3);
    const int loop = model()->index(current.row(), ColumnLoop).data().toString().toInt();
    QWidgetRealCurve *curve = QWidgetRealCurve::ofLoopDevice(this, loop, current.row(), code);
    if (!curve)
        return;
    // The earlier curve goes only once a new one exists, so a device that yields none leaves
    // m_pCurve as it was.
    delete m_pCurve;
    m_pCurve = curve;
    m_pCurve->exec();
}
