#pragma once

#include "CManager.h"

#include <utility>

class CHandKey;
class HandKeyPanel;
class QProject;

// The definition manager of the hand-key panels of one Orvx-series
// controller: tree nodes of its PanelInfo rows of type 3, adding and
// deleting panels, and the keys and LEDs a controller uploads.
class CManagerHandKey : public CManager
{
public:
    enum { ManagerKind = BranchHandKey };

    explicit CManagerHandKey(int controllerNumber);

    // Builds a panel object for each of the controller's panels and files it
    // with the project, as the controller's panel table.
    void setController(QProject *project);
    QProject *controllerProject() const { return m_pProject; }
    int controllerNumber() const { return m_nControllerId; }

    // Makes every controller of type 240 get one of these managers.
    static void registerWithControllers();
    // For the formula store: marks or unmarks a key (led false) or LED of a
    // panel of the selected controller in the panel objects.
    static void setFormulaKeyType(bool led, quint8 panel, quint8 number, int keyType);

    void loadTree() override;
    void addItem(CEvent event) override;
    // The number of panels an add event made room for; 0 when the event is
    // not a panel add for this manager.
    int addPanels(const CEvent &event);
    void deleteItem(int number) override;
    bool undo() override { return true; }
    bool acceptRecord(uchar) override { return true; }
    void upLoadDataUpdate(CEvent event) override;
    CDevice toDevice(QSqlRecord) override { return CDevice(); }
    QSqlRecord toRecord(CDevice) override { return QSqlRecord(); }

    void DataSubmit() override {}
    void receiveData(QVariant device) override { CManager::receiveData(device); }
    void receiveUpdate(QString, int, int, int) override {}

    // Applies one uploaded piece ("number function fields...") to a record.
    static void applyUploadPiece(CHandKey *record, const QStringList &fields);

protected:
    // Key and LED texts of any branch kind: the panel is found by the event.
    bool takesUpload(const CEvent &) const override { return true; }
    // The keys are stored as each record comes: a refusal was told then.
    bool storeUpload() override { return !std::exchange(m_bUploadRefused, false) && saveEdits(); }

private:
    HandKeyPanel *panel(quint8 panelNo) const;

    int m_nControllerId = 0;
    QProject *m_pProject = nullptr;
    bool m_bUploadRefused = false;
};
