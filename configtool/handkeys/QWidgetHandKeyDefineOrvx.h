#pragma once

#include <QWidget>

class CHandKey;
class QComboBox;
class QComboBoxEx;
class QFrame;
class QLabel;
class QProject;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The small panel in which the operator defines one key or LED of an Orvx
// hand-key panel: function, state or operation, device type, zone, number
// and the colour of an LED of a colour panel.  It edits the panel's own
// record in place and stores it with the record's save.
class QWidgetHandKeyDefineOrvx : public QWidget
{
    Q_OBJECT

public:
    explicit QWidgetHandKeyDefineOrvx(QWidget *parent = nullptr);

    void refreshCombos();
    void setLedDefine(CHandKey *led, bool isColorPanel);
    void setKeyDefine(CHandKey *key);
    CHandKey *currentRecord() const { return m_pRecord; }

    // The incomplete-definition message OK gives; empty when the definition
    // shown is complete.
    QString incompleteMessage() const;

signals:
    void sendOk(bool ok);

public slots:
    void on_comboBox_function_activated(int index);
    void on_comboBox_dev_devType_currentIndexChanged(int index);
    void on_comboBox_action_devType_currentIndexChanged(int index);
    void on_comboBox_dev_zoneNum_currentIndexChanged(const QString &zone);
    void on_comboBox_action_zoneNum_currentIndexChanged(const QString &zone);
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();

protected:
    // Escape leaves the definition as 取消 does.
    void keyPressEvent(QKeyEvent *event) override;
    // The keys go to the definition while it is shown.
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The zone the chosen function names; empty for functions without one.
    QString zoneOfFunction(int function) const;
    bool isProjectZone(const QString &zone) const;
    void buildForm();
    void initCombos();
    void refreshDeviceTypes();
    void refreshZones();
    void refreshActionEvents();
    void loadRecord(CHandKey *record, bool led, bool isColorPanel);
    void positionPage(CHandKey *record);
    int selectedColor() const;
    static void selectData(QComboBox *box, int data);
    // Selects the item of that text, inserting it at index `at` when absent.
    static void selectText(QComboBox *box, const QString &text, int at);
    static void fillZones(QComboBox *box, const QMap<QString, QString> &zones);

    QProject *m_pProject = nullptr;
    CHandKey *m_pRecord = nullptr;
    QPoint m_dragOffset;
    QPoint m_dragLimit;
    bool m_bDragging = false;

    QFrame *frame_set = nullptr;
    QLabel *labSetTitle = nullptr;
    QComboBox *comboBox_function = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QComboBoxEx *comboBox_dev_devType = nullptr;
    QComboBoxEx *comboBox_dev_zoneNum = nullptr;
    QComboBoxEx *comboBox_dev_devNum = nullptr;
    QComboBox *comboBox_dev_event = nullptr;
    QComboBoxEx *comboBox_zone_zoneNum = nullptr;
    QLabel *label_zone_event = nullptr;
    QComboBox *comboBox_zone_event = nullptr;
    QComboBoxEx *comboBox_action_devType = nullptr;
    QComboBoxEx *comboBox_action_zoneNum = nullptr;
    QComboBoxEx *comboBox_action_devNum = nullptr;
    QComboBox *comboBox_action_event = nullptr;
    QComboBox *comboBox_bc_type = nullptr;
    QFrame *frame_color = nullptr;
    QRadioButton *radioButton_red = nullptr;
    QRadioButton *radioButton_green = nullptr;
    QRadioButton *radioButton_yellow = nullptr;
};
