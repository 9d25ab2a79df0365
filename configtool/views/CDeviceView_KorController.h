#pragma once

#include "CFillPanelView.h"

#include <QItemDelegate>
#include <QPointer>
#include <QProgressDialog>

#include <functional>

class QAction;
class QTimer;
class QWidgetRealCurve;

// The devices of one loop: the 13-column device table of the device manager
// with an editor per column linked to the manager, increase, decrease and
// clear of the selected cells within the loop capacity of the controller
// model, and the detector dirtiness values the controller reports written
// into the last column.
class CDeviceView_KorController : public CFillPanelView
{
    Q_OBJECT

public:
    enum Column {
        ColumnLoop = 0,
        ColumnNumber = 1,
        ColumnZone = 2,
        ColumnZoneLocal = 3,
        ColumnType = 4,
        ColumnDayNight = 9,
        ColumnDescription = 10,
        ColumnDirtiness = 12,
        ColumnCount = 13
    };
    static constexpr int kDirtinessIntervalMs = 2000;

    // The main window owns the dirtiness progress dialog; the shell says
    // where to find it while the query runs.
    using DialogSource = std::function<QProgressDialog *()>;

    explicit CDeviceView_KorController(QWidget *mainWindow = nullptr);

    void connectManager(QAbstractItemModel *model) override;
    QList<QAction *> menuActions() const override;

    void setDirtinessDialogSource(DialogSource source) { m_dialogSource = std::move(source); }
    QTimer *dirtinessTimer() const { return m_pTimer; }
    int controllerType() const { return m_nControllerType; }

public slots:
    void DataSubmit();
    void slotCurve();
    void slotgetDirtyValue(QVariant value);

protected:
    bool stepsZoneCodes() const override;

private:
    void installEditors();
    bool isShownController(const CEvent &record) const;

    QAction *m_pCurveAction = nullptr;
    int m_nControllerType = 0;
    QPointer<QWidgetRealCurve> m_pCurve;
    QTimer *m_pTimer = nullptr;
    DialogSource m_dialogSource;
};
