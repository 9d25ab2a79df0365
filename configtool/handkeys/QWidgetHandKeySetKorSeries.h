#pragma once

#include <QHash>
#include <QMap>
#include <QWidget>

class CHandKey;
class HandKeyPanel;
class QComboBox;
class QComboBoxEx;
class QLabel;
class QProject;
class QPushButton;

// The first 16 keys of a hand-key panel as two columns of eight buttons with
// a caption beside each.  The selected key gets a device type and a start and
// end of a zone and device-number range, kept in order and stored in the
// key's KeyInfo row at every choice.
class QWidgetHandKeySetKorSeries : public QWidget
{
    Q_OBJECT

public:
    enum { Keys = 16, DefinedKey = 5 };

    explicit QWidgetHandKeySetKorSeries(QWidget *parent = nullptr);
    ~QWidgetHandKeySetKorSeries() override;

    void showPanel(int panelNo);
    void lockEditing(bool locked);

    static QString keyCaption(const CHandKey &key);
    // Puts the range of a key in order: the start before the end, and a
    // range of one device as that device alone.
    static void normaliseRange(CHandKey &key);

    HandKeyPanel *currentPanel() const { return m_pPanel; }
    int currentKey() const { return m_nCurrentKey; }
    int rowPitch() const { return m_nRowPitch; }
    QPushButton *keyButton(int n) const { return m_keyButtons.value(n); }
    QPushButton *captionButton(int n) const { return m_captionButtons.value(n); }
    QLabel *selectionFrame() const { return m_pFrame; }

public slots:
    void on_btnBack_clicked();
    void handKey_clicked();
    void on_comboBox_handkey_currentIndexChanged(const QString &text);
    void on_comboBox_devType_activated(int index);
    void on_comboBox_zoneNum_activated(const QString &text);
    void on_comboBox_devNum_activated(const QString &text);
    void on_comboBox_zoneNum_1_activated(const QString &text);
    void on_comboBox_devNum_1_activated(const QString &text);
    void on_comboBox_devType_currentIndexChanged(int index);
    void on_comboBox_zoneNum_currentIndexChanged(const QString &text);
    void on_comboBox_zoneNum_1_currentIndexChanged(const QString &text);
    void on_comboBox_devNum_currentIndexChanged(const QString &text);

private:
    void setupForm();
    void buildKeyArea();
    void buildRangeArea();
    QComboBoxEx *rangeField(const char *name, int x, int y, int width, const char *labelName, const QString &label,
                            int labelX);
    void fillLists();
    void selectKey(int n);
    void writeCaption(int n);
    CHandKey *currentRecord() const;
    int chosenDeviceType() const;
    QString allText() const;
    void setStart(const QString &number);
    void setEnd(const QString &number);
    void storeCurrentKey();
    static void pickText(QComboBox *box, const QString &text);
    static QString typeText(int deviceType);

    QProject *m_pProject = nullptr;
    QMap<quint8, HandKeyPanel *> m_panels;
    HandKeyPanel *m_pPanel = nullptr;
    QHash<quint8, CHandKey *> m_keys;
    QHash<int, QPushButton *> m_keyButtons;
    QHash<int, QPushButton *> m_captionButtons;
    QLabel *m_pTitle = nullptr;
    QLabel *m_pKeyNumber = nullptr;
    QLabel *m_pFrame = nullptr;
    QWidget *m_pKeyArea = nullptr;
    QWidget *m_pRangeArea = nullptr;
    QComboBox *m_pPanelBox = nullptr;
    QComboBoxEx *m_pDevType = nullptr;
    QComboBoxEx *m_pZone = nullptr;
    QComboBoxEx *m_pNumber = nullptr;
    QComboBoxEx *m_pEndZone = nullptr;
    QComboBoxEx *m_pEndNumber = nullptr;
    int m_nRowPitch = 0;
    int m_nCurrentKey = 0;
};
