#pragma once

#include "ClientRecords.h"
#include "EventTypeInfo.h"

#include <QHash>
#include <QWidget>

class ControllerStatus;
class QComboBox;
class QHBoxLayout;
class QLabel;

// The strip under the event lists: a choice of controller and, for the chosen
// one, main power, backup power and the automatic, manual and gas modes as
// the server reports them. The states of every controller are kept whether or
// not it is shown; choosing one makes it the target of the operator commands.
class QBottomWidget : public QWidget
{
    Q_OBJECT

public:
    enum Field { MainPower, BackupPower, AutomaticMode, ManualMode, GasMode };

    explicit QBottomWidget(QWidget *parent = nullptr);

    void loadControllers();
    // The systems in use of the loaded layout, which decide the mode rows.
    void setSystemsInUse(const QHash<QString, EventTypeInfo> &systems) { m_hashSystems = systems; }

    QLabel *label(int key) const { return m_hashLabels.value(key); }
    QComboBox *controllerList() const { return m_pControllerList; }

    static void saveControllerState(const ControllerStatus &event, int controller, Field field);
    // A catalogue text without its first two characters.
    static QString shownText(const QString &text);

public slots:
    void onSystemEvent(UCHAR type, UCHAR value, UCHAR controller, UCHAR source, int extra = 0);
    // The list of current events no longer holds the power fault.
    void onPowerFaultEndedUnseen(UCHAR code, UCHAR controller);
    void onChangePanelID(int index);
    // What a reset of that source and controller ends (CEventIdentity::resetCovers).
    void onReset(int source = 0, int controller = 0);

private:
    void createWidgets();
    void buildLayout();
    int chosenController() const;
    void showPower(int labelKey, int eventType, bool fault);
    void showModes(const ControllerStatus &status);

    QHash<int, QLabel *> m_hashLabels;
    QHBoxLayout *m_pLayout = nullptr;
    QComboBox *m_pControllerList = nullptr;
    QHash<QString, EventTypeInfo> m_hashSystems;
};
