#pragma once

#include <QHash>
#include <QVariant>
#include <QWidget>

#include <memory>

class CHandKey;
class HandKeyPanel;
class QComboBox;
class QLabel;
class QProject;
class QPushButton;
class QWidgetHandKeyDefineOrvx;

// The picture of one Orvx hand-key panel: its 20 keys and 40 LEDs, each a
// number button with a caption beside it, drawn from the panel's records.
// A click opens the definition editor on that record; the tree's two clear
// actions clear the shown panel in the controller or in the project.
class QWidgetHandKeySetOrvx : public QWidget
{
    Q_OBJECT

public:
    QWidgetHandKeySetOrvx(QWidget *parent, uchar panelNo);
    ~QWidgetHandKeySetOrvx() override;

    void refreshPanel(int panelNo);

    // Captions and colour style texts, by record.
    static QString keyCaption(const CHandKey &key);
    static QString ledCaption(const CHandKey &led);
    static QString colorStyle(uchar code);
    static int ledColorCode(const CHandKey &led, bool colourPanel);
    // The download text that undefines numbers 1..count: "1 un+2 un+...".
    static QString clearText(int count);

    HandKeyPanel *currentPanel() const { return m_pPanel; }
    QWidgetHandKeyDefineOrvx *defineEditor() const { return m_pDefine; }
    QString title() const;
    QPushButton *keyButton(int n) const { return m_keyButtons.value(static_cast<uchar>(n)); }
    QPushButton *keyLabel(int n) const { return m_keyLabels.value(static_cast<uchar>(n)); }
    QPushButton *ledButton(int n) const { return m_ledButtons.value(static_cast<uchar>(n)); }
    QPushButton *ledLabel(int n) const { return m_ledLabels.value(static_cast<uchar>(n)); }
    QPushButton *keyFrame() const { return m_pCurKey; }
    QPushButton *ledFrame() const { return m_pCurLed; }
    QWidget *keyArea() const { return m_pKeyArea; }
    QWidget *ledArea() const { return m_pLedArea; }

signals:
    void sendEvent(QVariant event);

public slots:
    void led_clicked();
    void key_clicked();
    void on_comboBox_handkey_currentIndexChanged(const QString &text);
    void handleDefineOk(bool ok);
    void slotZCPAction(uchar action);

private:
    void arrangeWidgets();
    QWidget *buildArea(const char *name, const char *buttonName, const char *labelName, int count,
                       QHash<uchar, QPushButton *> *buttons, QHash<uchar, QPushButton *> *labels);
    void updateKeyView(uchar n, CHandKey *key);
    void updateLedView(uchar n, CHandKey *led);
    void select(uchar n, bool led);
    void edit(uchar n, bool led);
    void clearControllerPanel();
    void clearPanel();

    QWidget *m_pMainWindow = nullptr;
    QWidgetHandKeyDefineOrvx *m_pDefine = nullptr;
    QProject *m_pProject = nullptr;
    quint8 m_uchControllerId = 0;
    quint8 m_uchPanelNo = 0;
    HandKeyPanel *m_pPanel = nullptr;
    // Keeps a panel the project would not file alive while it is shown.
    std::shared_ptr<HandKeyPanel> m_pUnfiledPanel;
    QHash<uchar, CHandKey *> m_keyRecords;
    QHash<uchar, CHandKey *> m_ledRecords;
    QHash<uchar, QPushButton *> m_keyButtons;
    QHash<uchar, QPushButton *> m_keyLabels;
    QHash<uchar, QPushButton *> m_ledButtons;
    QHash<uchar, QPushButton *> m_ledLabels;
    QPushButton *m_pCurKey = nullptr;
    QPushButton *m_pCurLed = nullptr;
    QLabel *m_pTitle = nullptr;
    QLabel *m_pPanelLabel = nullptr;
    QComboBox *m_pPanelBox = nullptr;
    QLabel *m_pKeyTitle = nullptr;
    QLabel *m_pLedTitle = nullptr;
    QWidget *m_pKeyArea = nullptr;
    QWidget *m_pLedArea = nullptr;
    int m_nCurrent = 0;
    CHandKey *m_pCurrentRecord = nullptr;
};
