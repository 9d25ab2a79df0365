#pragma once

#include <QDialog>
#include <QVariant>

class QComboBox;
class QLineEdit;

// The remote-control command dialog: one start, stop, isolate or release
// command for one device or a run of devices of one zone code on one
// controller, limited to one device type.  A confirmed input becomes one
// "SetControl" record and one run-log record, both handed to the top panel.
class qdlgSetPanel : public QDialog
{
    Q_OBJECT

public:
    explicit qdlgSetPanel(QWidget *parent = nullptr);

    bool checkInput();
    void fillDeviceTypes(bool allTypes);

    // The last characters of prefix + text, width of them.
    static QString padded(const QString &text, const QString &prefix, int width);

    QLineEdit *panelEdit() const { return lePanelID; }
    QLineEdit *zoneEdit() const { return leDevZoneID; }
    QLineEdit *startEdit() const { return leDevStart; }
    QLineEdit *endEdit() const { return leDevEnd; }
    QComboBox *commandBox() const { return combCommandType; }
    QComboBox *deviceTypeBox() const { return combDeviceType; }

signals:
    void sendCmdToTop(QString command, QVariant data);
    void sendWriteEventRec(QVariant record);

private slots:
    void on_combCommandType_currentIndexChanged(int index);
    void on_pbOK_clicked();
    void on_pbCancel_clicked();

private:
    void buildForm();
    bool refuse(const QString &title, const QString &text);
    int controllerNumber() const;

    QLineEdit *lePanelID = nullptr;
    QComboBox *combCommandType = nullptr;
    QComboBox *combDeviceType = nullptr;
    QLineEdit *leDevZoneID = nullptr;
    QLineEdit *leDevStart = nullptr;
    QLineEdit *leDevEnd = nullptr;
};
